// The pages of a print job: rows x columns cells a page in fixed proportions
// of the page (margins of 3 %, gaps of 2 %), each cell with its corner lines
// above and below, its picture scaled to fit and turned, its measurements,
// its middle lines and its localizer picture in the picture's bottom-left
// corner.
#include "ZePrintPainter.h"

#include "ZeLocalizerImage.h"
#include "ZePrintMeasures.h"
#include "ZeTextOutline.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace {

QMutex gateMutex;
std::function<void()> printGate;

void runGate()
{
    // The gate is copied under the lock and called after it is released, so a gate that blocks
    // keeps neither zeSetPrintGateForTests nor another job waiting on the mutex.
    std::function<void()> gate;
    {
        QMutexLocker lock(&gateMutex);
        gate = printGate;
    }
    if (gate)
        gate();
}

// The line width of the outline in a printed localizer picture.
constexpr double kLocalizerLineWidth = 7.0;

// The place of one cell on the page, in device pixels. paintPrintJob moves the x and y of a single
// one from cell to cell; its size stays the same for the whole job.
struct Cell
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

void drawLine(QPainter* painter, const tag_Annotation& line, const QRectF& rect, const QTextOption& option)
{
    zeDrawOutlinedText(painter, rect, line.text, option, line.color);
}

// The lines of positions 0, 2, 5 and 7, around the top and bottom of the cell.
void drawCornerLines(QPainter* painter, const QList<tag_Annotation>& lines, const Cell& cell, double lineH)
{
    for (const tag_Annotation& line : lines) {
        const int p = line.position;
        if (p != 0 && p != 2 && p != 5 && p != 7)
            continue;
        const int y = (p == 0 || p == 2) ? int(cell.y + line.line * lineH)
                                         : int(cell.y + cell.height - (line.line + 1) * lineH);
        const QTextOption option = (p == 2 || p == 7) ? QTextOption(Qt::AlignRight) : QTextOption();
        drawLine(painter, line, QRectF(int(cell.x), y, cell.width, lineH), option);
    }
}

// The lines of positions 1, 3, 4 and 6, over the picture's band.
void drawMiddleLines(QPainter* painter, const QList<tag_Annotation>& lines, const Cell& cell, double lineH,
                     int pictureHeight, double areaTop)
{
    for (const tag_Annotation& line : lines) {
        const int p = line.position;
        int y = 0;
        QTextOption option;
        if (p == 1) {
            // Counted from the cell's top edge like the corner lines, so a centre line shares its
            // row with them; paintCell has the texts shortened for that beforehand.
            y = int(cell.y + line.line * lineH);
            option = QTextOption(Qt::AlignHCenter | Qt::AlignVCenter);
        } else if (p == 3 || p == 4) {
            y = int(line.line * lineH + pictureHeight / 2 + areaTop);
            if (p == 4)
                option = QTextOption(Qt::AlignRight);
        } else if (p == 6) {
            y = int(cell.y + cell.height - (line.line + 1) * lineH);
            option = QTextOption(Qt::AlignHCenter | Qt::AlignVCenter);
        } else {
            continue;
        }
        drawLine(painter, line, QRectF(int(cell.x), y, cell.width, lineH), option);
    }
}

// The localizer picture with the outline of the printed plane, at most a
// fifth of the printed picture, in its bottom-left corner with a grey frame.
void drawLocalizer(QPainter* painter, const ZePrintJobLocalizer& localizer, QPointF pictureCorner, QSize picture)
{
    if (localizer.picture.isNull() || localizer.sourceWidth <= 0 || localizer.sourceHeight <= 0)
        return;
    const QSize fifth(picture.width() / 5, picture.height() / 5);
    if (fifth.isEmpty())
        return;
    const QImage thumbnail = localizer.picture.scaled(fifth, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (thumbnail.isNull() || thumbnail.width() <= 0 || thumbnail.height() <= 0)
        return;
    ZeLocalizerOutline outline;
    outline.picture = thumbnail;
    outline.canvasSize = thumbnail.size();
    for (int i = 0; i < 4; ++i) {
        outline.rows[i] = localizer.rows[i];
        outline.columns[i] = localizer.columns[i];
    }
    outline.rowA = localizer.rowA;
    outline.columnA = localizer.columnA;
    outline.rowB = localizer.rowB;
    outline.columnB = localizer.columnB;
    // Source pixels per thumbnail pixel: a source 512 wide with a thumbnail 128 wide gives 4. They
    // are taken from the thumbnail's real size, which the kept proportions can make smaller than a
    // fifth in one direction.
    outline.ratioX = double(localizer.sourceWidth) / thumbnail.width();
    outline.ratioY = double(localizer.sourceHeight) / thumbnail.height();
    outline.lineWidth = kLocalizerLineWidth;
    outline.frame = QRect(QPoint(0, 0), thumbnail.size());
    outline.flips = localizer.mirrorCode;
    const QImage drawn = drawLocalizerOutline(outline);
    if (drawn.isNull())
        return;
    const QPointF corner(pictureCorner.x(), pictureCorner.y() + picture.height() - drawn.height());
    painter->drawImage(QPoint(int(corner.x()), int(corner.y())), drawn);
    painter->setPen(QPen(QBrush(Qt::gray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(corner, QSizeF(drawn.size())));
}

void paintCell(QPainter* painter, const ZePrintJobData& data, const ZePrintJobCell& jobCell, const Cell& place)
{
    ZePrintJobCell cell = jobCell;
    int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    // The rows the corner lines are drawn in: a line's number is its row,
    // so the bands reach the last one and the picture covers none of them.
    int topRows = 0, bottomRows = 0;
    for (const tag_Annotation& line : cell.lines) {
        topLeft += line.position == 0;
        topRight += line.position == 2;
        bottomLeft += line.position == 5;
        bottomRight += line.position == 7;
        if (line.position == 0 || line.position == 2)
            topRows = std::max(topRows, line.line + 1);
        else if (line.position == 5 || line.position == 7)
            bottomRows = std::max(bottomRows, line.line + 1);
    }
    QFont font;
    if (!cell.lines.isEmpty())
        font = cell.lines.first().font;
    else
        font.setFamily(QStringLiteral("TimesNewRoman"));
    // A cell of 2400 by 3000 device pixels gets 6 points. A result of zero is not handed to the
    // font, which then keeps the size it has.
    const double pointSize = std::min(place.width, place.height) / 400;
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    painter->setFont(font);
    const double lineH = painter->fontMetrics().height();
    // A long name stops short of the texts beside it instead of running through them.
    const QFontMetricsF metrics(painter->font(), painter->device());
    cell.lines = zeFitCellLines(cell.lines, place.width, true, [&metrics](const tag_Annotation&) { return metrics; });
    // The band is as high as the larger of the line count and the last row used: two lines on rows
    // 0 and 3 need four rows. It is reserved even when annotations are not printed, so the picture
    // keeps its size and place either way.
    double top = std::max({topLeft, topRight, topRows}) * lineH;
    double bottom = std::max({bottomLeft, bottomRight, bottomRows}) * lineH;
    if (top == 0)
        top = 1;
    if (bottom == 0)
        bottom = 1;

    if (data.printAnnotations)
        drawCornerLines(painter, cell.lines, place, lineH);
    // A cell without a picture still gets its corner lines, but nothing else.
    if (cell.picture.isNull())
        return;
    const QSize area(int(place.width), int(place.height - top - bottom));
    if (area.isEmpty())
        return;
    const QImage scaled = cell.picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return;
    const int w = scaled.width();
    const int h = scaled.height();
    const double areaTop = place.y + top;
    const double areaH = place.height - top - bottom;
    // Centres the picture in the area between the bands, as keeping its proportions can leave room
    // on two sides.
    const QPointF corner(place.width * 0.5 - w / 2 + place.x, areaH * 0.5 - h / 2 + areaTop);

    // The turn is limited to the picture and its measurements; the middle lines and the localizer
    // are drawn after the restore and stay upright.
    painter->save();
    if (cell.rotation) {
        const QPointF centre(place.x + place.width * 0.5, areaTop + areaH * 0.5);
        QTransform turn;
        // The steps take effect in reverse order on a point: the area's centre goes to the origin,
        // the turn is made there, and the centre goes back. The result is combined with the
        // transform the painter already has.
        turn.translate(centre.x(), centre.y());
        turn.rotate(*cell.rotation);
        turn.translate(-centre.x(), -centre.y());
        painter->setTransform(turn, true);
    }
    painter->drawImage(QPoint(int(corner.x()), int(corner.y())), scaled);
    zePaintPaperMeasures(painter, cell.measures,
                         zePaperMeasureFrame(cell, QSizeF(w, h), corner, place.width, place.height,
                                             data.showLineResizer));
    painter->restore();

    if (data.printAnnotations)
        drawMiddleLines(painter, cell.lines, place, lineH, h, areaTop);
    if (data.printLocalizer && cell.localizer)
        drawLocalizer(painter, *cell.localizer, corner, QSize(w, h));
}

} // namespace

// Works in two passes on its own copy of the list: the first shortens the centre lines and notes
// their widths, the second fits the others into what is left. The order matters, since a corner
// line's room depends on the finished centre line on its row.
QList<tag_Annotation> zeFitCellLines(QList<tag_Annotation> lines, double cellWidth, bool sharedRows,
                                     const std::function<QFontMetricsF(const tag_Annotation&)>& metricsOf)
{
    const double half = std::max(0.0, cellWidth / 2);
    // The centre lines first: the widest on each row, top (0) and bottom (1).
    QHash<QPair<int, int>, double> centreWidths;
    for (tag_Annotation& line : lines) {
        if (line.position != 1 && line.position != 6)
            continue;
        const QFontMetricsF metrics = metricsOf(line);
        line.text = metrics.elidedText(line.text, Qt::ElideMiddle, half);
        if (line.text.isEmpty())
            continue;
        double& widest = centreWidths[qMakePair(line.position == 1 ? 0 : 1, line.line)];
        widest = std::max(widest, metrics.horizontalAdvance(line.text));
    }
    for (tag_Annotation& line : lines) {
        const int p = line.position;
        // Centre lines are done already; a position outside 0 to 7 passes through unchanged.
        if (p == 1 || p == 6 || p < 0 || p > 7)
            continue;
        const QFontMetricsF metrics = metricsOf(line);
        double width = half;
        const bool corner = p == 0 || p == 2 || p == 5 || p == 7;
        if (sharedRows && corner) {
            const double centre = centreWidths.value(qMakePair(p <= 2 ? 0 : 1, line.line), 0.0);
            // In a cell 1000 wide with a centre line of 400 and a space of 5, a corner line gets
            // (1000 - 400) / 2 - 5 = 295 instead of 500.
            if (centre > 0.0)
                width = std::min(width, (cellWidth - centre) / 2 - metrics.horizontalAdvance(QLatin1Char(' ')));
        }
        const Qt::TextElideMode mode = (p == 2 || p == 4 || p == 7) ? Qt::ElideLeft : Qt::ElideRight;
        // In a very narrow cell the space can be wider than the room beside the centre line, and
        // the width would turn negative.
        line.text = metrics.elidedText(line.text, mode, std::max(0.0, width));
    }
    return lines;
}

void zeSetPrintGateForTests(std::function<void()> gate)
{
    QMutexLocker lock(&gateMutex);
    printGate = std::move(gate);
}

bool paintPrintJob(const ZePrintJobData& data, QPagedPaintDevice* device)
{
    runGate();
    if (!device)
        return false;
    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    const int rows = std::max(1, data.rows);
    const int columns = std::max(1, data.columns);
    const double W = device->width();
    const double H = device->height();
    const double marginX = 0.03 * W;
    const double marginY = 0.03 * H;
    Cell place;
    // For 2 columns on a page 1000 wide, the margins take 60 and the gap 20, so each cell is 460
    // wide; the second starts at 30 + 460 + 20 = 510 and ends at 970, where the right margin
    // begins.
    place.width = (W - ((columns - 1) * 0.02 * W + 2 * marginX)) / columns;
    place.height = (H - ((rows - 1) * 0.02 * H + 2 * marginY)) / rows;
    place.x = marginX;
    place.y = marginY;
    int column = 0;
    int row = 0;
    int counter = 1;
    for (const ZePrintJobCell& cell : data.cells) {
        // The counter is the number, from 1, of the next cell on this page. With 2 by 2 cells the
        // fifth one turns the page; a job of exactly four ends without a blank page.
        if (rows * columns < counter) {
            device->newPage();
            place.x = marginX;
            place.y = marginY;
            counter = 1;
            column = 0;
            row = 0;
        }
        // paintCell leaves its font, pen and brush changed, so each cell starts from a saved
        // state.
        painter.save();
        paintCell(&painter, data, cell, place);
        painter.restore();
        ++column;
        if (column >= columns) {
            ++row;
            // After the last row the place is left as it is; the next cell, if there is one,
            // starts a page and resets it.
            if (row < rows) {
                column = 0;
                place.y += 0.02 * H + place.height;
                place.x = marginX;
            }
        } else {
            place.x += 0.02 * W + place.width;
        }
        ++counter;
    }
    // The painter lets go of the device before true is returned. A job with no cells comes here as
    // well and also gives true.
    painter.end();
    return true;
}
