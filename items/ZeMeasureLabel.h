#pragma once

#include "ZeMisure.h"

#include <QGraphicsItem>
#include <QGraphicsTextItem>

class ZeSceneText;

// A text item whose font grows and shrinks in steps of 10 points around its
// centre: the base of the measure labels and of the free texts.
class ZeResizableItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit ZeResizableItem(QGraphicsItem* parent = nullptr);

    // Minus 10 points, from 12 points up.
    void decreaseFontSize();
    // Plus 10 points, up to 398.
    void increaseFontSize();

    // Where the text stands beside its position, in screen pixels. The text
    // keeps its size on screen at any zoom (it ignores its parents'
    // transformations), so an offset from its shape (to centre it on the
    // shape, or to keep it beside the shape after a flip) is one on screen
    // too. It is kept as the item's own transformation, which is applied in
    // screen pixels after the position is mapped.
    QPointF screenOffset() const;
    void setScreenOffset(QPointF offset);
    // The same offset in units of the item's own width and height, as the
    // records keep it for print and export, whose texts have sizes of their own.
    QPointF relativeOffset() const;
    void setRelativeOffset(QPointF offset);

private:
    void applyPointSize(int size);
};

// The offset of a text beside a place that a flip mirrors. The text keeps
// reading left to right, so it goes to the other side of its place: by the
// width of its first line after a horizontal flip, by the height of all its
// lines after a vertical one (both in the units of `offset`). The mirror of
// the mirror is the offset itself.
QPointF zeMirroredTextOffset(QPointF offset, double firstLineWidth, double allLinesHeight, bool horizontal,
                             bool vertical);
// The same for a shown text's offset on screen, measured in its font with
// its document's margins.
QPointF zeMirroredScreenOffset(const QGraphicsTextItem* text, QPointF offset, bool horizontal, bool vertical);

// Adds `item` to `group` as QGraphicsItemGroup::addToGroup does, keeping a
// text's offset on screen (addToGroup would fold it into the position in the
// group's units, which a zoom then scales).
void zeAddToGroup(QGraphicsItemGroup* group, QGraphicsItem* item);

// The dashed curve that joins a label to the point it measures. Its origin
// is the measured point; endPoint is the label's position.
class ZeTextSpline : public QGraphicsItem, public ZeMisureSelectable
{
public:
    ZeTextSpline(QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    ZeTextSpline(const ZeTextSpline* other, QGraphicsItem* parent = nullptr);
    // A connector that goes first tells its label, which then no longer
    // refers to it (the two may be deleted in either order with their group).
    ~ZeTextSpline() override;
    void setLabel(ZeSceneText* label) { m_label = label; }

    // The curve from `start` (parent coordinates, becomes the item's
    // position) to `labelPos` (parent coordinates).
    void setPoints(QPointF labelPos, QPointF start);
    static void computeControlPoints(QPointF start, QPointF end, QPointF* middle, QPointF* control1,
                                     QPointF* control2);

    QPointF endPoint() const { return m_endPoint; }
    QPointF control1() const { return m_control1; }
    QPointF control2() const { return m_control2; }
    QPointF middle() const { return m_middle; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPainterPath path() const;

    QPointF m_endPoint;
    QPointF m_control1;
    QPointF m_control2;
    QPointF m_middle;
    ZeSceneText* m_label = nullptr;
};
