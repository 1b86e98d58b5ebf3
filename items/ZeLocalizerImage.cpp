/*
 * Draws a small localizer picture with a four-cornered outline and a middle line over it, and
 * offers it as a clickable scene item. The item's outline() copies its state into a plain
 * description, drawLocalizerOutline() turns that into an image without touching the item, and
 * renderImage() joins the two. Painting takes this path at the screen's pixel ratio. resizeTo()
 * changes the rectangle, thumbnail size and scales together, because outline() relies on their
 * agreement.
 */
#include "ZeLocalizerImage.h"

#include "ZeAnnotationText.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

#include <cmath>

QImage drawLocalizerOutline(const ZeLocalizerOutline& o)
{
    if (o.canvasSize.isEmpty() || o.ratioX <= 0.0 || o.ratioY <= 0.0)
        return QImage();
    // A 30-bit picture keeps its 10 bits per channel; an 8-bit canvas would drop two of them.
    const QImage::Format format =
        o.picture.format() == QImage::Format_RGB30 ? QImage::Format_RGB30 : QImage::Format_ARGB32;
    QImage canvas(o.canvasSize, format);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (!o.picture.isNull())
            painter.drawImage(QRect(QPoint(0, 0), o.canvasSize), o.picture);
        // Truncated to the canvas pixel, drawn through its centre so that a
        // one-pixel line covers exactly that pixel row or column.
        auto point = [&o](int column, int row) {
            // The ratios are source pixels per canvas pixel. With ratioX 2 and offset 0.5, column
            // 301 gives int(150.5) + 0.5 = 150.5.
            return QPointF(int(column / o.ratioX) + o.lineOffset, int(row / o.ratioY) + o.lineOffset);
        };
        // The outline first: for a slice across the localizer it collapses
        // onto the middle line, which must stay visible on top of it.
        QPen pen(o.outlineColor);
        pen.setCosmetic(true);
        pen.setWidthF(o.lineWidth > 0.0 ? o.lineWidth : 1.0);
        painter.setPen(pen);
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            painter.drawLine(point(o.columns[i], o.rows[i]), point(o.columns[j], o.rows[j]));
        }
        pen.setColor(o.middleColor);
        painter.setPen(pen);
        painter.drawLine(point(o.columnA, o.rowA), point(o.columnB, o.rowB));
        if (!o.frame.isEmpty()) {
            QPen framePen(Qt::gray);
            framePen.setWidthF(o.frameWidth);
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            // A stroke is centred on its path, so the rectangle moves in by half the width to keep
            // the whole frame on the canvas.
            const double half = o.frameWidth / 2.0;
            painter.drawRect(QRectF(o.frame).adjusted(half, half, -half, -half));
        }
    }
    // Mirroring comes after the drawing so that the lines turn with the picture and corners stay
    // in unflipped source coordinates. Bit 2 swaps top and bottom, bit 1 left and right; 3 does
    // both, a half turn.
    if (o.flips & 2)
        canvas = canvas.mirrored(false, true);
    if (o.flips & 1)
        canvas = canvas.mirrored(true, false);
    return canvas;
}

namespace {
// The size of a picture in the logical pixels its device pixel ratio gives.
QSize logicalSize(const QImage& picture)
{
    const qreal ratio = qMax<qreal>(1.0, picture.devicePixelRatioF());
    return QSize(qRound(picture.width() / ratio), qRound(picture.height() / ratio));
}
} // namespace

ZeLocalizerImage::ZeLocalizerImage(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setZValue(ZeOverlayZ);
}

// The thumbnail sizes are read from m_rect in the initialiser list, so the class must declare
// m_rect before them. Corners are copied, so the caller's arrays need not outlive the call.
ZeLocalizerImage::ZeLocalizerImage(QImage thumbnail, QString sop, int frame, QString recordType, int sourceWidth,
                                   int sourceHeight, const int rows[4], const int columns[4], int rowA,
                                   int columnA, int rowB, int columnB, double cellWidth, double cellHeight,
                                   double lineWidth, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_sopInstanceUid(sop), m_frameNumber(frame), m_directoryRecordType(recordType),
      m_picture(thumbnail), m_rect(QPoint(0, 0), logicalSize(thumbnail)), m_sourceWidth(sourceWidth),
      m_sourceHeight(sourceHeight), m_thumbWidth(m_rect.width()), m_thumbHeight(m_rect.height()),
      m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_lineWidth(lineWidth)
{
    setZValue(ZeOverlayZ);
    for (int i = 0; i < 4; ++i) {
        m_cornerRows[i] = rows[i];
        m_cornerColumns[i] = columns[i];
    }
    m_middleLine[0] = rowA;
    m_middleLine[1] = columnA;
    m_middleLine[2] = rowB;
    m_middleLine[3] = columnB;
    // An empty thumbnail keeps the ratios at 1: the box never builds one.
    if (m_rect.width() > 0 && m_rect.height() > 0) {
        m_scaleX = double(sourceWidth) / m_rect.width();
        m_scaleY = double(sourceHeight) / m_rect.height();
    }
    // Keeps the thumbnail the same size on screen when the view zooms.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    setCursor(Qt::PointingHandCursor);
}

QRectF ZeLocalizerImage::boundingRect() const
{
    return QRectF(m_rect);
}

// The pair -1, -1 selects the screen version; other values of w and h select the print version but
// do not set its size. For a source 512 wide, a thumbnail 128 wide and ratio 2, the screen canvas
// is 256 wide and ratioX is 4 / 2 = 2.
ZeLocalizerOutline ZeLocalizerImage::outline(double w, double h, qreal ratio) const
{
    ZeLocalizerOutline o;
    o.picture = m_picture;
    const bool screen = w == -1.0 && h == -1.0;
    if (screen) {
        // Written as a negation so that NaN also falls back to 1.
        if (!(ratio >= 1.0))
            ratio = 1.0;
        o.canvasSize = QSize(qRound(int(m_thumbWidth) * ratio), qRound(int(m_thumbHeight) * ratio));
        o.ratioX = m_scaleX / ratio;
        o.ratioY = m_scaleY / ratio;
        o.lineWidth = (m_lineWidth > 0.0 ? m_lineWidth : 1.0) * ratio;
        // Odd widths need a half-pixel shift to fill whole pixels, even ones none: width 1 or 3
        // gives 0.5, width 2 gives 0.
        o.lineOffset = std::fmod(o.lineWidth / 2.0, 1.0);
        o.frame = QRect(QPoint(0, 0), o.canvasSize);
        o.frameWidth = ratio;
    } else {
        // The picture's logical size: the same print at every screen scale.
        o.canvasSize = logicalSize(m_picture);
        o.frame = m_rect;
        if (!o.canvasSize.isEmpty()) {
            o.ratioX = double(m_sourceWidth) / o.canvasSize.width();
            o.ratioY = double(m_sourceHeight) / o.canvasSize.height();
        }
        o.lineWidth = 10.0;
    }
    for (int i = 0; i < 4; ++i) {
        o.rows[i] = m_cornerRows[i];
        o.columns[i] = m_cornerColumns[i];
    }
    o.rowA = m_middleLine[0];
    o.columnA = m_middleLine[1];
    o.rowB = m_middleLine[2];
    o.columnB = m_middleLine[3];
    o.flips = m_flips;
    return o;
}

QImage ZeLocalizerImage::renderImage(double w, double h, qreal ratio) const
{
    return drawLocalizerOutline(outline(w, h, ratio));
}

void ZeLocalizerImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_picture.isNull() || m_rect.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Drawn in the device pixels of the screen the painter paints on.
    const qreal ratio = painter->device() ? qMax<qreal>(1.0, painter->device()->devicePixelRatioF()) : 1.0;
    QImage shown = renderImage(-1, -1, ratio);
    // Null comes back for an empty canvas or a scale that is not positive, such as one from a
    // source width of 0.
    if (shown.isNull())
        return;
    shown.setDevicePixelRatio(ratio);
    painter->drawImage(QRectF(m_rect), shown);
}

void ZeLocalizerImage::resizeTo(double w, double h)
{
    if (m_picture.isNull())
        return;
    // Starts from the picture, not the current rectangle, so repeated resizing adds up no rounding
    // errors. A 200 x 100 picture fitted into 300 x 300 becomes 300 x 150.
    const QSize size = logicalSize(m_picture).scaled(QSize(int(w), int(h)), Qt::KeepAspectRatio);
    // An empty result leaves the old geometry whole and keeps zero out of the divisions below.
    if (size.isEmpty())
        return;
    prepareGeometryChange();
    m_thumbWidth = size.width();
    m_thumbHeight = size.height();
    m_rect = QRect(QPoint(0, 0), size);
    m_scaleX = double(m_sourceWidth) / size.width();
    m_scaleY = double(m_sourceHeight) / size.height();
    update();
}

void ZeLocalizerImage::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    emit localizerPressed();
    // Accepting keeps the press from items underneath.
    event->accept();
}
