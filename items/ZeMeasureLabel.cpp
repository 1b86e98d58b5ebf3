/*
 * Implements the movable text of a measurement and the dashed curve drawn between it and a start
 * point. A text has two placements: its position, and a screen offset held as the translation of
 * its own transform. A new font size moves only the position, while mirroring and relative offsets
 * work on the screen offset. The curve keeps its points relative to its own position, which
 * setPoints updates together with them.
 */
#include "ZeMeasureLabel.h"
#include "ZeSceneText.h"

#include "ZeMeasureItems.h"

#include <QFontMetrics>
#include <QGraphicsItemGroup>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cmath>

// ---- Resizable text ---------------------------------------------------------------------

ZeResizableItem::ZeResizableItem(QGraphicsItem* parent) : QGraphicsTextItem(parent) {}

void ZeResizableItem::decreaseFontSize()
{
    const int size = font().pointSize();
    if (size >= 12)
        applyPointSize(size - 10);
}

void ZeResizableItem::increaseFontSize()
{
    const int size = font().pointSize() + 10;
    if (size <= 398)
        applyPointSize(size);
}

QPointF ZeResizableItem::screenOffset() const
{
    return QPointF(transform().dx(), transform().dy());
}

void ZeResizableItem::setScreenOffset(QPointF offset)
{
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        offset = QPointF();
    if (offset == screenOffset())
        return;
    // This replaces the whole transform, so a scale or rotation set on the text would be lost.
    setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
}

QPointF ZeResizableItem::relativeOffset() const
{
    const QSizeF size = boundingRect().size();
    const QPointF offset = screenOffset();
    // An offset of (40, -10) on an 80 by 20 text gives (0.5, -0.5); a side without extent gives 0
    // instead of a division by zero.
    return QPointF(size.width() > 0 ? offset.x() / size.width() : 0.0,
                   size.height() > 0 ? offset.y() / size.height() : 0.0);
}

void ZeResizableItem::setRelativeOffset(QPointF offset)
{
    const QSizeF size = boundingRect().size();
    setScreenOffset(QPointF(offset.x() * size.width(), offset.y() * size.height()));
}

// The text itself stays readable, so its far edge takes the place of the near one. Offset 10 and
// width 30 cover 10 to 40; mirrored they cover -40 to -10, so the offset becomes -40. A second
// call brings back 10.
QPointF zeMirroredTextOffset(QPointF offset, double firstLineWidth, double allLinesHeight, bool horizontal,
                             bool vertical)
{
    if (horizontal)
        offset.setX(-offset.x() - firstLineWidth);
    if (vertical)
        offset.setY(-offset.y() - allLinesHeight);
    return offset;
}

QPointF zeMirroredScreenOffset(const QGraphicsTextItem* text, QPointF offset, bool horizontal, bool vertical)
{
    if (!text || (!horizontal && !vertical))
        return offset;
    const QFontMetrics metrics(text->font());
    const QString plain = text->toPlainText();
    const double margins = 2.0 * text->document()->documentMargin();
    // This form of boundingRect ignores line breaks, hence the first line is cut out; the form
    // used below honours them.
    const double first = metrics.boundingRect(plain.section(QLatin1Char('\n'), 0, 0)).width() + margins;
    const double all = metrics.boundingRect(QRect(0, 0, 0, 0), 0, plain).height() + margins;
    return zeMirroredTextOffset(offset, first, all, horizontal, vertical);
}

void zeAddToGroup(QGraphicsItemGroup* group, QGraphicsItem* item)
{
    if (!group || !item)
        return;
    // addToGroup rewrites position and transform to keep the item in place in the scene, which
    // would fold the offset into the position. The offset is therefore cleared before the call and
    // restored after it.
    auto* text = dynamic_cast<ZeResizableItem*>(item);
    const QPointF offset = text ? text->screenOffset() : QPointF();
    if (text)
        text->setScreenOffset(QPointF());
    group->addToGroup(item);
    if (text)
        text->setScreenOffset(offset);
}

// The text keeps its centre: the position moves by half the change of the
// text's extent.
void ZeResizableItem::applyPointSize(int size)
{
    QFont newFont = font();
    newFont.setPointSize(size);
    // Growing from 100 by 20 to 140 by 30 moves the position by (-20, -5).
    const QRect before = QFontMetrics(font()).boundingRect(toPlainText());
    const QRect after = QFontMetrics(newFont).boundingRect(toPlainText());
    const QPointF moved = pos() + QPointF((before.width() - after.width()) / 2.0,
                                          (before.height() - after.height()) / 2.0);
    setFont(newFont);
    setPos(moved);
    update();
}

// ---- Connector --------------------------------------------------------------------------

ZeTextSpline::ZeTextSpline(QColor color, QColor selectedColor, QGraphicsItem* parent)
    : QGraphicsItem(parent), ZeMisureSelectable(false, color, selectedColor)
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    pen = QPen(color);
}

ZeTextSpline::~ZeTextSpline()
{
    if (m_label)
        m_label->forgetConnector();
}

// Takes over the colours, points and position but not the label link; other must not be null.
ZeTextSpline::ZeTextSpline(const ZeTextSpline* other, QGraphicsItem* parent)
    : QGraphicsItem(parent), ZeMisureSelectable(false, other->color, other->selectedColor)
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    pen = QPen(color);
    m_control1 = other->m_control1;
    m_control2 = other->m_control2;
    m_endPoint = other->m_endPoint;
    setPos(other->pos());
}

// Both control points depend on the start alone, and end affects only the middle. A start at (0,
// 0) gives (0, -10) and (-10, -6). A null output pointer is skipped.
void ZeTextSpline::computeControlPoints(QPointF start, QPointF end, QPointF* middle, QPointF* control1,
                                        QPointF* control2)
{
    if (middle)
        *middle = midPoint(start, end);
    if (control1)
        *control1 = QPointF(start.x(), start.y() - 10);
    if (control2)
        *control2 = QPointF(start.x() - 10, start.y() - 6);
}

void ZeTextSpline::setPoints(QPointF labelPos, QPointF start)
{
    prepareGeometryChange();
    // The position comes first because mapFromParent depends on it: start (100, 50) and label
    // (160, 20) give the end point (60, -30).
    setPos(start);
    m_endPoint = mapFromParent(labelPos);
    computeControlPoints(QPointF(0, 0), m_endPoint, &m_middle, &m_control1, &m_control2);
    update();
}

QPainterPath ZeTextSpline::path() const
{
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(m_control1, m_control2, m_endPoint);
    return p;
}

QRectF ZeTextSpline::boundingRect() const
{
    return path().boundingRect();
}

void ZeTextSpline::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor c = QGraphicsItem::isSelected() ? selectedColor : color;
    QPen curve(c, 1, Qt::DashLine);
    curve.setCosmetic(true);
    painter->setPen(curve);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());
    // The dots get a solid pen, since dashes would break up their small outline.
    QPen dots(c, 1);
    dots.setCosmetic(true);
    painter->setPen(dots);
    painter->setBrush(QBrush(c, Qt::SolidPattern));
    const double r = zeHandleRadius(painter->combinedTransform());
    painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r));
    painter->drawEllipse(QRectF(m_endPoint.x() - r, m_endPoint.y() - r, 2 * r, 2 * r));
}
