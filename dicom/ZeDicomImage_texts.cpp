// Overlay texts, the zoom step and the rule grid of the image object.
#include "ZeDicomImage.h"

#include "ZeGridItem.h"
#include "ZeRuleGrid.h"
#include "ZeRuleGridLine.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QThread>

#include <cmath>

namespace {

// No run of the rule grid needs more lines than this on any screen.
const int kMaxLines = 4096;
// The same limit as a double: createRuleGrid compares line counts with it as they are, since a
// huge count would not fit an int.
const double kMaxGridLines = kMaxLines;

// Six significant digits without trailing zeros: 40.0 gives "40", -0.5 stays "-0.5", and 1234567
// turns into "1.23457e+06".
QString windowNumber(double value)
{
    return QString::number(value, 'g', 6);
}

int plainWidth(const QGraphicsTextItem* text, const QString& plain)
{
    return QFontMetrics(text->font()).boundingRect(plain).width();
}

// Right minus left of the text's bounding rectangle in the item's font.
int spanWidth(const QGraphicsTextItem* text, const QString& plain)
{
    // QRect::right() is left + width - 1, so a rectangle 50 wide gives 49 here, where plainWidth
    // gives 50.
    const QRect r = QFontMetrics(text->font()).boundingRect(plain);
    return r.right() - r.left();
}

// Accepts null. The grid leaves its scene before it is deleted, and its lines go with it as
// members of the group. Callers clear m_ruleGrid right afterwards.
void deleteGrid(ZeRuleGrid* grid)
{
    if (!grid)
        return;
    if (QGraphicsScene* scene = grid->scene())
        scene->removeItem(grid);
    delete grid;
}

} // namespace

// --- Window texts ----------------------------------------------------------------

void ZeDicomImage::ownWindow(double* center, double* width) const
{
    // The presentation state's window comes first, before the monochrome and colour cases, and
    // only while the state is enabled, applies and brings a window of its own.
    if (m_presentationStateEnabled && m_presentationStateApplies && m_stateHasWindow) {
        *center = m_stateWindowCenter;
        *width = m_stateWindowWidth;
        return;
    }
    if (m_monochrome) {
        *center = m_windowCenter;
        *width = m_windowWidth;
        return;
    }
    // A colour picture is shown as its samples are, 0 to 255, whatever its
    // modality and colour model: that range is its window where it was
    // given none (an ultrasound's default is the same).
    const bool ownDefault = m_defaultWindowWidth > 0.0;
    *center = ownDefault ? m_defaultWindowCenter : 127.0;
    *width = ownDefault ? m_defaultWindowWidth : 255.0;
}

bool ZeDicomImage::mayTouchTexts()
{
    // Text items lay out their documents with the GUI thread's fonts, and a
    // document is a QObject of the thread that made it; an item that another
    // thread owns may be on its way there, with its markers.
    QCoreApplication* application = QCoreApplication::instance();
    // The cast gives null both without an application and with a plain QCoreApplication, so
    // application->thread() is never reached through a null pointer.
    return qobject_cast<QApplication*>(application) && QThread::currentThread() == application->thread() &&
           ownerThread() == QThread::currentThread();
}

// Returns null on the wrong thread even when the slot is already filled, so callers have to test
// the result or pass it to something that accepts null, as keepRightEdge does. The slot is a
// QPointer: a text deleted elsewhere reads as null and is made anew.
ZeAnnotationText* ZeDicomImage::ensureText(QPointer<ZeAnnotationText>& slot)
{
    if (!mayTouchTexts())
        return nullptr;
    if (!slot)
        slot = new ZeAnnotationText(0, nullptr);
    return slot.data();
}

void ZeDicomImage::keepRightEdge(ZeAnnotationText* text, const QString& newText)
{
    if (!text)
        return;
    // Has to be measured before setPlainText replaces the old text. It is 0 for a text without a
    // parent item, which has no place to keep yet, and for an empty one; both stay at their x.
    const int oldWidth = text->parentItem() ? plainWidth(text, text->toPlainText()) : 0;
    text->setPlainText(newText);
    if (oldWidth != 0) {
        const int newWidth = plainWidth(text, newText);
        // Growth goes to the left: a text at x 100 that widens from 60 to 72 moves to x 88, and
        // its right edge stays at 160.
        text->setPos(text->x() - (newWidth - oldWidth), text->y());
    }
}

QPointer<ZeAnnotationText> ZeDicomImage::windowLevelText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    if (!m_windowLevelText) {
        ensureText(m_windowLevelText);
        // Zeros ask for the window in force. This call also creates and fills the minimum, centre
        // and maximum texts. Off the GUI thread the slot stays empty, a null pointer is returned
        // and the next call tries again.
        updateWindowLevelText(0.0, 0.0);
    }
    return m_windowLevelText;
}

QPointer<ZeAnnotationText> ZeDicomImage::windowMinText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    if (!m_windowMinText) {
        ensureText(m_windowMinText);
        updateWindowMinText();
    }
    return m_windowMinText;
}

QPointer<ZeAnnotationText> ZeDicomImage::windowCenterText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    if (!m_windowCenterText) {
        ensureText(m_windowCenterText);
        updateWindowCenterText();
    }
    return m_windowCenterText;
}

QPointer<ZeAnnotationText> ZeDicomImage::windowMaxText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    if (!m_windowMaxText) {
        ensureText(m_windowMaxText);
        updateWindowMaxText();
    }
    return m_windowMaxText;
}

void ZeDicomImage::updateWindowLevelText(double center, double width)
{
    ZeAnnotationText* text = ensureText(m_windowLevelText);
    double c = center, w = width;
    const bool stateWindow = m_presentationStateEnabled && m_presentationStateApplies && m_stateHasWindow;
    // A state's window overrides the caller's values. Zeros stand for "use the own window", except
    // while a VOI LUT is applied: then they are shown as given.
    if (stateWindow || (c == 0.0 && w == 0.0 && !m_voiLutApplied))
        ownWindow(&c, &w);
    keepRightEdge(text, QStringLiteral("WC: ") + windowNumber(c) + QStringLiteral(" WW: ") + windowNumber(w));
    // These three ignore the arguments and read ownWindow, so the window members must already hold
    // the new values if all four texts are to agree.
    updateWindowMinText();
    updateWindowCenterText();
    updateWindowMaxText();
}

void ZeDicomImage::updateWindowMinText()
{
    double c = 0.0, w = 0.0;
    ownWindow(&c, &w);
    // With the colour fallback of centre 127 and width 255 this shows -0.5, and
    // updateWindowMaxText shows 254.5.
    keepRightEdge(ensureText(m_windowMinText), windowNumber(c - w / 2.0));
}

void ZeDicomImage::updateWindowCenterText()
{
    double c = 0.0, w = 0.0;
    ownWindow(&c, &w);
    keepRightEdge(ensureText(m_windowCenterText), windowNumber(c));
}

void ZeDicomImage::updateWindowMaxText()
{
    double c = 0.0, w = 0.0;
    ownWindow(&c, &w);
    keepRightEdge(ensureText(m_windowMaxText), windowNumber(c + w / 2.0));
}

// --- Angle and zoom ------------------------------------------------------------------

QPointer<ZeAnnotationText> ZeDicomImage::rotationText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    // Unlike the window texts, the item is not filled here; updateRotationText does that.
    ensureText(m_rotationText);
    return m_rotationText;
}

QPointer<ZeAnnotationText> ZeDicomImage::zoomText()
{
    if (isPlaceholder() || m_mpegVideo)
        return QPointer<ZeAnnotationText>();
    ensureText(m_zoomText);
    return m_zoomText;
}

void ZeDicomImage::updateRotationText(int degrees)
{
    if (isPlaceholder() || m_mpegVideo || !ensureText(m_rotationText))
        return;
    m_rotationText->setPlainText(QStringLiteral("%1: %2").arg(tr("Angle")).arg(degrees));
    placeRotationText();
    // The zoom text is placed by the combined width of both texts, so it has to follow each change
    // of the angle, after the angle text is set.
    updateZoomText();
}

// The item is emptied, not deleted. Only the zoom text's place changes then, not its words, so
// placing it is enough.
void ZeDicomImage::clearRotationText()
{
    if (!m_rotationText || m_rotationText->toPlainText().isEmpty())
        return;
    m_rotationText->setPlainText(QString());
    placeZoomText();
}

void ZeDicomImage::placeRotationText()
{
    if (!m_rotationText || !parentItem())
        return;
    const double cellWidth = parentItem()->boundingRect().width();
    const int w = spanWidth(m_rotationText, m_rotationText->toPlainText());
    // Only x changes. In a cell 500 wide a span of 69 gives x 420, which leaves a margin of 11.
    m_rotationText->setPos(cellWidth - (w + 11), m_rotationText->y());
}

void ZeDicomImage::updateZoomText()
{
    if (isPlaceholder() || m_mpegVideo || !ensureText(m_zoomText))
        return;
    // Converting NaN or a value beyond int's range is undefined, so such zooms show 0. Below 1e7
    // the product stays under 1e9, which fits. The fraction is cut, not rounded: 1.259 shows 125.
    const int percent =
        std::isfinite(m_displayedZoom) && std::fabs(m_displayedZoom) < 1e7 ? int(m_displayedZoom * 100.0) : 0;
    m_zoomText->setPlainText(
        QStringLiteral("%1: %2  ").arg(tr("Zoom")).arg(QString::number(percent) + QLatin1Char('%')));
    placeZoomText();
}

void ZeDicomImage::placeZoomText()
{
    if (!m_zoomText || !parentItem())
        return;
    const double cellWidth = parentItem()->boundingRect().width();
    const QString angle = m_rotationText ? m_rotationText->toPlainText() : QString();
    // Both texts are measured as one string in the zoom text's font, which leaves room for the
    // angle at the right edge.
    const int w = spanWidth(m_zoomText, m_zoomText->toPlainText() + QLatin1Char(' ') + angle);
    m_zoomText->setPos(cellWidth - (w + 11), m_zoomText->y());
}

// Changes the label only; the item's transform is left alone.
void ZeDicomImage::setDisplayedZoom(double zoom)
{
    m_displayedZoom = zoom;
    updateZoomText();
}

// --- Status marks --------------------------------------------------------------------

ZeAnnotationText* ZeDicomImage::createStatusMark(const QString& text, const QColor& colour)
{
    if (!mayTouchTexts())
        return nullptr;
    auto* mark = new ZeAnnotationText(7, this);
    mark->setPlainText(text);
    mark->setDefaultTextColor(colour);
    // Marks start hidden; whoever shows the state they stand for has to show them.
    mark->hide();
    return mark;
}

// The create method must be the one that fills this same slot. The mark is placed only when it was
// made just now and the cell places marks itself. The slot is tested again because creation fails
// off the GUI thread.
void ZeDicomImage::makeMark(QPointer<ZeAnnotationText>& slot, void (ZeDicomImage::*create)(),
                            void (ZeGridItem::*place)())
{
    if (slot)
        return;
    (this->*create)();
    ZeGridItem* shownIn = slot ? cell() : nullptr;
    if (shownIn && shownIn->placesStatusMarks())
        (shownIn->*place)();
}

void ZeDicomImage::createGspsEightBitText()
{
    // A repeated call keeps the mark there is; after a failed creation the slot is still null and
    // the call tries again.
    if (!m_gspsTextItem)
        m_gspsTextItem = createStatusMark(tr("GSPS 8-bit applied"), Qt::red);
}

void ZeDicomImage::createVoiLutText()
{
    if (!m_voiLutTextItem)
        m_voiLutTextItem = createStatusMark(tr("VOI LUT applied"), Qt::red);
}

void ZeDicomImage::createHorizontalFlipMark()
{
    if (!m_horizontalFlipItem)
        m_horizontalFlipItem = createStatusMark(tr("HF"), Qt::yellow);
}

void ZeDicomImage::createVerticalFlipMark()
{
    if (!m_verticalFlipItem)
        m_verticalFlipItem = createStatusMark(tr("VF"), Qt::yellow);
}

// --- Zoom step -------------------------------------------------------------------------

void ZeDicomImage::scaleToFit(int width, int height, bool withRulers)
{
    if (m_displaySize.width() <= 0.0 || m_displaySize.height() <= 0.0 || m_boundingRectangle.width() <= 0.0)
        return;
    // The fit starts from the size shown last, so f is a step relative to that and z the zoom
    // relative to the picture. A 512 x 512 picture fitted into 256 x 300 gives f 0.5 and z 0.5;
    // then into 384 x 400, f 1.5 and z 0.75.
    const QSizeF fitted = m_displaySize.scaled(QSizeF(width, height), Qt::KeepAspectRatio);
    // Written as negations so that NaN is refused too. Nothing has been changed up to here.
    if (!(fitted.width() >= 20.0) || !(fitted.height() >= 20.0))
        return;
    const double f = fitted.width() / m_displaySize.width();
    m_displaySize = fitted;
    const double z = fitted.width() / m_boundingRectangle.width();
    const int cx = int(m_boundingRectangle.width() / 2.0);
    const int cy = int(m_boundingRectangle.height() / 2.0);
    // QTransform applies the last call first: the centre moves to the origin, the picture is
    // scaled, and the centre moves back. Without the translations it would grow away from its top
    // left corner.
    QTransform step;
    step.translate(cx, cy);
    step.scale(f, f);
    step.translate(-cx, -cy);
    // Combined with the present transform, which is why f must be the step and not the total zoom.
    setTransform(step, true);
    m_fitScale = f;
    m_scaleFactor *= f;

    m_displayedZoom = z;
    updateZoomText();

    if (withRulers) {
        // Each ruler stretches along its own edge about its anchor, like the
        // picture; its ticks keep their length across it.
        const bool alongX[] = {true, false};
        const ZeRules* rulers[] = {m_firstRuler.data(), m_secondRuler.data()};
        for (int i = 0; i < 2; ++i) {
            const ZeRules* ruler = rulers[i];
            if (!ruler)
                continue;
            for (QGraphicsItem* child : ruler->childItems()) {
                auto* line = dynamic_cast<QGraphicsLineItem*>(child);
                if (!line)
                    continue;
                QLineF l = line->line();
                if (alongX[i]) {
                    // With the anchor at 10 and f 0.5, an end at 110 moves to 60.
                    l.setP1(QPointF(ruler->anchorX + (l.x1() - ruler->anchorX) * f, l.y1()));
                    l.setP2(QPointF(ruler->anchorX + (l.x2() - ruler->anchorX) * f, l.y2()));
                } else {
                    l.setP1(QPointF(l.x1(), ruler->anchorY + (l.y1() - ruler->anchorY) * f));
                    l.setP2(QPointF(l.x2(), ruler->anchorY + (l.y2() - ruler->anchorY) * f));
                }
                line->setLine(l);
            }
        }
    }
    // The grid covers the cell in picture coordinates, which the new transform has changed. The
    // old one must go first, as createRuleGrid does nothing while a grid is among the children.
    if (m_ruleGridVisible) {
        deleteGrid(m_ruleGrid.data());
        m_ruleGrid.clear();
        createRuleGrid();
    }
    if (parentItem())
        parentItem()->update();
}

// --- Rule grid ---------------------------------------------------------------------------

void ZeDicomImage::setRuleGridVisible(bool on)
{
    if (m_ruleGridVisible == on)
        return;
    // Set before createRuleGrid, which reads it for the new grid's visibility.
    m_ruleGridVisible = on;
    if (on) {
        if (m_ruleGrid)
            m_ruleGrid->show();
        else
            createRuleGrid();
    } else {
        deleteGrid(m_ruleGrid.data());
        m_ruleGrid.clear();
    }
}

bool ZeDicomImage::hasRuleGrid() const
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (dynamic_cast<ZeRuleGrid*>(child))
            return true;
    }
    return false;
}

void ZeDicomImage::createRuleGrid()
{
    ZeGridItem* gridCell = cell();
    // The spacing is taken from a single region, so none or several give no grid.
    if (!gridCell || hasRuleGrid() || m_measurementRegions.size() != 1)
        return;
    const ZeCalibrationRegion& record = m_measurementRegions.at(0);
    if (record.physicalDeltaX == -1.0 || record.physicalDeltaY == -1.0)
        return;
    // A quarter centimetre in image pixels.
    double dx = 0.0, dy = 0.0;
    displaySpacing(record.physicalDeltaX, record.physicalDeltaY, &dx, &dy);
    // A spacing of 0.5 gives 10 / 0.5 / 4 = 5 image pixels between lines.
    const double sx = 10.0 / dx / 4.0;
    const double sy = 10.0 / dy / 4.0;
    const double cx = m_boundingRectangle.x() + m_boundingRectangle.width() / 2.0;
    const double cy = m_boundingRectangle.y() + m_boundingRectangle.height() / 2.0;
    const QRectF cellRect = gridCell->boundingRect();
    const QPointF bottomRight = mapFromItem(gridCell, cellRect.bottomRight());
    const QPointF topLeft = mapFromItem(gridCell, cellRect.topLeft());
    const double xMax = bottomRight.x(), yMax = bottomRight.y();
    const double xMin = topLeft.x(), yMin = topLeft.y();

    // A spacing of 0, below 0, not a number or so fine that a run would need
    // thousands of lines gives no grid: the runs would never end.
    auto runLength = [](double from, double to, double step) {
        // Counts both ends: from 0 to 10 in steps of 2.5 is 5 lines. A reversed range gives 0, and
        // the loops below draw nothing for it.
        return to >= from ? std::floor((to - from) / step) + 1.0 : 0.0;
    };
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0.0) || !(sy > 0.0) || !std::isfinite(xMax) ||
        !std::isfinite(yMax) || !std::isfinite(xMin) || !std::isfinite(yMin))
        return;
    if (runLength(cx, xMax, sx) > kMaxGridLines || runLength(cy, yMax, sy) > kMaxGridLines ||
        runLength(xMin, cx - sx, sx) > kMaxGridLines || runLength(yMin, cy - sy, sy) > kMaxGridLines)
        return;

    auto* grid = new ZeRuleGrid(0, this);
    m_ruleGrid = grid;
    grid->setVisible(m_ruleGridVisible);
    const QPen pen(Qt::lightGray);
    auto addLine = [&](int index, bool vertical, double at) {
        auto* line = new ZeRuleGridLine(index, pen, gridCell, vertical, this);
        // All lines are made, but only every eighth starts visible: 0, 8, 16 and so on, two
        // centimetres apart.
        line->setVisible(index % 8 == 0);
        if (vertical)
            line->setLine(at, 0.0, at, 200.0);
        else
            line->setLine(0.0, at, 200.0, at);
        grid->addToGroup(line);
    };
    int last = -1;
    int index = 0;
    // The index bound also ends the run when sx is too small beside x to change it in double
    // arithmetic.
    for (double x = cx; x <= xMax && index < kMaxLines; x += sx)
        addLine(index++, true, x);
    last = index - 1;
    // Keeps the highest index over the four runs; an empty run ends with -1 or 0 and cannot lower
    // it.
    grid->number = qMax(grid->number, last);
    index = 0;
    for (double y = cy; y <= yMax && index < kMaxLines; y += sy)
        addLine(index++, false, y);
    last = index - 1;
    grid->number = qMax(grid->number, last);
    // The backward runs start one step off the centre with index 1: the centre line is not drawn
    // twice, and an index means the same distance on both sides.
    index = 1;
    for (double x = cx - sx; x >= xMin && index <= kMaxLines; x -= sx)
        addLine(index++, true, x);
    last = index - 1;
    grid->number = qMax(grid->number, last);
    index = 1;
    for (double y = cy - sy; y >= yMin && index <= kMaxLines; y -= sy)
        addLine(index++, false, y);
    last = index - 1;
    grid->number = qMax(grid->number, last);
}
