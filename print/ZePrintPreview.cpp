// A page of the print queue and its drawing in the print preview dock.
#include "ZePrintPreview.h"

#include "ZeDicomImage.h"
#include "ZePrintPainter.h"
#include "ZeUtilities.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// An image is known by its UID, frame number and record type together, since the frames of one
// object share a UID. A null image matches nothing.
bool sameImage(const ZeDicomImage* image, const tag_BUFFER_ELEMENT& element)
{
    return image && image->sopInstanceUid() == element.sSOP && image->frameNumber() == element.iFrameNumber &&
           image->directoryRecordType() == element.sType;
}

void drawLine(QPainter* painter, const tag_Annotation& line, const QRectF& rect, const QColor& color,
              int pixelSize, const QTextOption& option)
{
    QFont font = line.font;
    font.setPixelSize(pixelSize);
    painter->setFont(font);
    painter->setPen(QPen(color));
    painter->drawText(rect, line.text, option);
}

} // namespace

ZePrintPreview::ZePrintPreview(int rows, int columns, double width, double height, bool printAnnotations,
                               bool printLocalizer, QWidget* parent)
    : QFrame(parent), m_rows(qMax(1, rows)), m_columns(qMax(1, columns)), m_pageRect(0, 0, width, height),
      m_printAnnotations(printAnnotations), m_printLocalizer(printLocalizer)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    computeCells();
    if (parent && parent->metaObject()->indexOfSlot("showPrintPreviewMenu(QPointF)") >= 0)
        connect(this, SIGNAL(showPrintPreviewMenu(QPointF)), parent, SLOT(showPrintPreviewMenu(QPointF)));
}

// Each queued cell holds one reference on its image, which ends here. Cells handed out by
// takeCells are no longer in the list and keep theirs.
ZePrintPreview::~ZePrintPreview()
{
    for (const ZePrintCell& cell : qAsConst(m_cells)) {
        if (cell.image)
            cell.image->release();
    }
}

void ZePrintPreview::computeCells()
{
    // A page 300 wide with margins of 6, a gap of 3 and 2 columns gives cells of (300 - 15) / 2 =
    // 142.5. The second starts at 6 + 142.5 + 3 = 151.5 and ends at 294.
    m_cellWidth = (m_pageRect.width() - ((m_columns - 1) * m_spacing.x() + 2 * m_margin.x())) / m_columns;
    m_cellHeight = (m_pageRect.height() - ((m_rows - 1) * m_spacing.y() + 2 * m_margin.y())) / m_rows;
}

// Takes over the caller's reference on the cell's image: a full page doesn't take the cell and
// releases the image at once, so the caller has nothing to release in either case.
void ZePrintPreview::addCell(const ZePrintCell& cell, const QList<tag_CHANGES*>& changes)
{
    if (m_full) {
        if (cell.image)
            cell.image->release();
        return;
    }
    // The list is replaced, not extended, and holds copies, so the caller's pointers need not
    // outlive the call. paintEvent applies it to the cells queued without print values.
    m_changes.clear();
    for (const tag_CHANGES* change : changes) {
        if (change)
            m_changes.append(*change);
    }
    m_cells.append(cell);
    m_empty = false;
    if (m_cells.size() >= m_rows * m_columns)
        m_full = true;
    update();
}

void ZePrintPreview::removeImage(int number)
{
    if (number < 1 || number > m_cells.size())
        return;
    // The selection steps back by one, from 3 to 2; from 1, or with nothing selected, it becomes
    // -1, which stands for none.
    m_selectedImage = m_selectedImage <= 1 ? -1 : m_selectedImage - 1;
    const ZePrintCell cell = m_cells.takeAt(number - 1);
    if (cell.image)
        cell.image->release();
    if (m_cells.isEmpty())
        m_empty = true;
    update();
}

// Hands the cells over with their image references, so the caller has to release them; clearing
// the list keeps the destructor from doing it a second time.
QList<ZePrintCell> ZePrintPreview::takeCells()
{
    QList<ZePrintCell> cells = m_cells;
    m_cells.clear();
    m_empty = true;
    m_selectedImage = -1;
    return cells;
}

// One entry for each cell in queue order, null pictures included, so that an index means the same
// cell here and in the other lists below.
QList<QImage> ZePrintPreview::images() const
{
    QList<QImage> list;
    for (const ZePrintCell& cell : m_cells)
        list.append(cell.picture);
    return list;
}

QList<ZeDicomImage*> ZePrintPreview::realImages() const
{
    QList<ZeDicomImage*> list;
    for (const ZePrintCell& cell : m_cells)
        list.append(cell.image);
    return list;
}

QList<QList<tag_Annotation>> ZePrintPreview::annotations() const
{
    QList<QList<tag_Annotation>> list;
    for (const ZePrintCell& cell : m_cells)
        list.append(cell.lines);
    return list;
}

QList<QImage> ZePrintPreview::localizerImages() const
{
    QList<QImage> list;
    for (const ZePrintCell& cell : m_cells)
        list.append(cell.localizerPicture);
    return list;
}

QList<tag_BUFFER_ELEMENT> ZePrintPreview::localizerReferences() const
{
    QList<tag_BUFFER_ELEMENT> list;
    for (const ZePrintCell& cell : m_cells)
        list.append(cell.localizerReference);
    return list;
}

// Centres the page in the widget: 400 wide with a page of 300 gives 50. Painting and mouse clicks
// both start from this point, which keeps a click on the cell that is drawn under it.
QPointF ZePrintPreview::pageOrigin() const
{
    return QPointF(width() / 2.0 - m_pageRect.width() / 2.0, height() / 2.0 - m_pageRect.height() / 2.0);
}

void ZePrintPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double w = m_pageRect.width();
    const double h = m_pageRect.height();
    const double mx = m_margin.x(), my = m_margin.y();
    const double sx = m_spacing.x(), sy = m_spacing.y();
    const double cw = m_cellWidth, ch = m_cellHeight;
    painter.translate(pageOrigin());

    painter.fillRect(m_pageRect.translated(6, 6), Qt::black);
    painter.fillRect(m_pageRect, Qt::white);
    painter.setPen(QPen(Qt::black));
    painter.drawRect(m_pageRect);

    painter.setPen(QPen(Qt::lightGray));
    painter.drawRect(QRectF(mx, my, w - 2 * mx, h - 2 * my));
    if (m_rows > 1 || m_columns > 1) {
        for (int i = 1; i < m_columns; ++i) {
            // The lines split the space between the margins evenly and so fall into the gaps
            // between cells: at 300 wide with margins of 6, a gap of 3 and 2 columns the line is
            // at 150, between cells that end at 148.5 and start at 151.5.
            const double x = mx + i * (w - 2 * mx) / m_columns;
            painter.drawLine(QPointF(x, my), QPointF(x, h - my));
        }
        for (int j = 1; j < m_rows; ++j) {
            const double y = my + j * (h - 2 * my) / m_rows;
            painter.drawLine(QPointF(mx, y), QPointF(w - mx, y));
        }
    }

    double x = mx, y = my;
    int column = 0, row = 0;
    const int pixelSize = int(std::max(1.0, std::min(cw, ch) / 30.0));
    QFont lineFont(QStringLiteral("TimesNewRoman"));
    lineFont.setPixelSize(pixelSize);
    const double lineHeight = QFontMetricsF(lineFont).boundingRect(QStringLiteral("A")).height();
    QTextOption right;
    right.setAlignment(Qt::AlignRight);
    QTextOption centre;
    centre.setAlignment(Qt::AlignHCenter);
    for (int i = 0; i < m_cells.size(); ++i) {
        // A copy, so that shortening the lines for this size leaves the queued ones whole for a
        // later, larger painting.
        ZePrintCell cell = m_cells.at(i);
        // Elided to half the cell as on screen, so that neighbours stay apart.
        cell.lines = zeFitCellLines(cell.lines, cw, false, [pixelSize](const tag_Annotation& line) {
            QFont font = line.font;
            font.setPixelSize(pixelSize);
            return QFontMetricsF(font);
        });
        double top = 0.0, bottom = 0.0, L = 0.0;
        if (m_printAnnotations) {
            int counts[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            // A line's number is its row: the bands reach the last row drawn,
            // as on paper, so the picture covers no corner line.
            int topRows = 0, bottomRows = 0;
            for (const tag_Annotation& line : cell.lines) {
                // Only positions 0 to 7 have a counter; another value would write outside the
                // array.
                if (line.position >= 0 && line.position < 8)
                    ++counts[line.position];
                if (line.position == 0 || line.position == 2)
                    topRows = std::max(topRows, line.line + 1);
                else if (line.position == 5 || line.position == 7)
                    bottomRows = std::max(bottomRows, line.line + 1);
            }
            L = lineHeight;
            annotationMargins(counts[0], counts[2], counts[5], counts[7], &top, &bottom, L);
            top = std::max(top, topRows * L);
            bottom = std::max(bottom, bottomRows * L);
            for (const tag_Annotation& line : cell.lines) {
                const int n = line.line;
                switch (line.position) {
                case 0:
                    drawLine(&painter, line, QRectF(int(x), int(y + n * L), cw, L), line.color, pixelSize, QTextOption());
                    break;
                case 2:
                    drawLine(&painter, line, QRectF(int(x), int(y + n * L), cw, L), line.color, pixelSize, right);
                    break;
                case 5:
                    drawLine(&painter, line, QRectF(int(x), int(y + ch - (n + 1) * L), cw, L), line.color, pixelSize,
                             QTextOption());
                    break;
                case 7:
                    drawLine(&painter, line, QRectF(int(x), int(y + ch - (n + 1) * L), cw, L), line.color, pixelSize,
                             right);
                    break;
                default:
                    break;
                }
            }
        }
        const double areaHeight = ch - top - bottom;
        // Made for the device pixels it covers (twice its size on a screen at 200 %).
        const qreal ratio = qMax<qreal>(1.0, devicePixelRatioF());
        QImage scaled;
        // Below one pixel there is nothing to scale into; the image then stays null, its size
        // counts as 0 and the turn, drawing and localizer are skipped.
        if (!cell.picture.isNull() && cw >= 1 && areaHeight >= 1) {
            // At a ratio of 2 an area of 140 by 100 is filled with up to 280 by 200 pixels; the
            // ratio set on the result makes it draw within 140 by 100 again.
            scaled = cell.picture.scaled(QSize(int(cw * ratio), int(areaHeight * ratio)), Qt::KeepAspectRatio,
                                         Qt::FastTransformation);
            scaled.setDevicePixelRatio(ratio);
        }
        const int iw = qRound(scaled.width() / ratio), ih = qRound(scaled.height() / ratio);
        const double imageTop = y + top + (sy + areaHeight) / 2.0 - ih / 2;
        if (!scaled.isNull()) {
            painter.save();
            const QPointF pivot(x + cw / 2.0, y + top + areaHeight / 2.0);
            // A cell queued with its print values turns as it will print:
            // by the turn it had when it was queued.
            if (cell.printed) {
                // Print values without a rotation mean no turn; the change list isn't asked in
                // that case.
                if (cell.printed->rotation) {
                    painter.translate(pivot);
                    painter.rotate(*cell.printed->rotation);
                    painter.translate(-pivot);
                }
            } else {
                for (const tag_CHANGES& change : qAsConst(m_changes)) {
                    // Turns about the same pivot add up, so two recorded turns of 90 degrees show
                    // the picture at 180.
                    if (change.mode == tag_CHANGES::Rotate && sameImage(cell.image, change)) {
                        painter.translate(pivot);
                        painter.rotate(change.rotation);
                        painter.translate(-pivot);
                    }
                }
            }
            painter.drawImage(QPoint(int(x + (cw + sx) / 2.0 - iw / 2), int(imageTop)), scaled);
            painter.restore();
        }
        if (m_printAnnotations) {
            for (const tag_Annotation& line : cell.lines) {
                const int n = line.line;
                switch (line.position) {
                case 1:
                    // Centre lines start below the top band here, not on the rows of the corner
                    // lines, which is why zeFitCellLines is called without shared rows.
                    drawLine(&painter, line, QRectF(int(x), int(y + top + n * L), cw, L), Qt::white, pixelSize, centre);
                    break;
                case 3:
                    drawLine(&painter, line, QRectF(int(x), int(y + top + ih / 2.0 + n * L), cw, L), Qt::white,
                             pixelSize, QTextOption());
                    break;
                case 4:
                    drawLine(&painter, line, QRectF(int(x), int(y + top + ih / 2.0 + n * L), cw, L), Qt::white,
                             pixelSize, right);
                    break;
                case 6:
                    drawLine(&painter, line, QRectF(int(x), int(y + ch - bottom - (n + 1) * L), cw, L), Qt::white,
                             pixelSize, centre);
                    break;
                default:
                    break;
                }
            }
        }
        if (m_selectedImage == i + 1) {
            const QPen old = painter.pen();
            QPen frame(Qt::darkGray, 4, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin);
            painter.setPen(frame);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(x, y, (w - 2 * mx) / m_columns, (h - 2 * my) / m_rows));
            painter.setPen(old);
        }
        // From 5 pixels on, a fifth of the cell is at least one pixel. The picture has to be there
        // too, since the localizer is placed by its left and lower edges.
        if (m_printLocalizer && !cell.localizerPicture.isNull() && cw >= 5 && ch >= 5 && !scaled.isNull()) {
            const QImage small = cell.localizerPicture.scaled(QSize(int(cw / 5), int(ch / 5)), Qt::KeepAspectRatio,
                                                              Qt::FastTransformation);
            painter.drawImage(QPoint(int(x + (cw + sx) / 2.0 - iw / 2), int(imageTop + ih - small.height())), small);
        }
        ++column;
        if (column >= m_columns) {
            ++row;
            if (row >= m_rows)
                break;
            x = mx;
            y += ch + sy;
            column = 0;
        } else {
            x += cw + sx;
        }
    }
}

void ZePrintPreview::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->pos();
    if (event->button() == Qt::RightButton) {
        emit showPrintPreviewMenu(QPointF(mapToGlobal(p)));
        return;
    }
    const QPointF origin = pageOrigin();
    const QRectF page = m_pageRect.translated(origin);
    if (!page.contains(p))
        return;
    const double w = m_pageRect.width(), h = m_pageRect.height();
    // The inverse of the grid in paintEvent, with the gaps counted to the cells beside them. On a
    // page 300 wide with margins of 6 and 2 columns, a click 160 from the page's left edge gives
    // (160 - 6) / 144 = 1.07, so column 1, and in row 0 that is cell 2.
    const int column = int((p.x() - origin.x() - m_margin.x()) / ((w - 2 * m_margin.x()) / m_columns));
    const int row = int((p.y() - origin.y() - m_margin.y()) / ((h - 2 * m_margin.y()) / m_rows));
    const int number = row * m_columns + column + 1;
    m_selectedImage = number > m_cells.size() ? -1 : number;
    update();
}

void ZePrintPreview::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QSizeF target(event->size().width() - 6, event->size().height() - 6);
    // The page is scaled from its own present size, so an empty size must not be stored: its
    // proportions would be lost for all later resizes.
    if (target.width() <= 0 || target.height() <= 0 || m_pageRect.isEmpty())
        return;
    const QSizeF scaled = m_pageRect.size().scaled(target, Qt::KeepAspectRatio);
    m_pageRect = QRectF(0, 0, scaled.width(), scaled.height());
    // Margins and gaps are fixed pixel sizes that don't grow with the page, so the cells have to
    // be computed again after them.
    m_margin = QPointF(6, 6);
    m_spacing = QPointF(3, 3);
    computeCells();
}

// Works out the dock's place from numbers alone and leaves applying it to the caller, by the
// resize and move flags. The dock goes into the half of the window the cursor is in.
ZePrintDockPlacement zePlacePrintDock(int windowWidth, int firstBoxTop, int statusBarY, int cursorX, int dockX,
                                      int dockHeight, bool placed)
{
    ZePrintDockPlacement result;
    const int x = int(windowWidth * 0.5);
    const int height = int((statusBarY - firstBoxTop) * 0.9);
    result.height = height;
    result.placed = true;
    if (!placed) {
        result.resize = true;
        result.move = true;
        result.position = QPoint(cursorX <= x ? 0 : x, firstBoxTop);
        return result;
    }
    // A dock that is already placed asks for the new height only when it is taller than that.
    result.resize = dockHeight > height;
    // In a window 1000 wide, a dock at 0 moves to 500 once the cursor is at 700; with the cursor
    // at 300 it stays.
    if (dockX <= x && cursorX > x) {
        result.move = true;
        result.position = QPoint(x, firstBoxTop);
    } else if (dockX >= x && cursorX <= x) {
        result.move = true;
        result.position = QPoint(0, firstBoxTop);
    }
    return result;
}
