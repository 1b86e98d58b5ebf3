#pragma once

#include <QColor>
#include <QPen>
#include <QPolygonF>

// What every measurement item keeps: whether it draws its handle dots, its
// colour while selected and its normal colour, and a snapshot of its pen.
// Plain data, copied member-wise.
struct ZeMisure
{
    ZeMisure() = default;
    // The normal colour comes before the selected one, as in every item constructor.
    ZeMisure(bool showResizer, QColor color, QColor selectedColor)
        : showResizer(showResizer), selectedColor(selectedColor), color(color)
    {
    }

    bool showResizer = false;
    QColor selectedColor;
    QColor color;
    QPen pen;
};

// A measurement item that takes its group's selection. Its isSelected and
// setSelected stand beside QGraphicsItem's of the same names: callers name
// the one they mean.
class ZeMisureSelectable : public ZeMisure
{
public:
    ZeMisureSelectable() = default;
    ZeMisureSelectable(bool showResizer, QColor color, QColor selectedColor)
        : ZeMisure(showResizer, color, selectedColor)
    {
    }
    virtual ~ZeMisureSelectable() = default;

    virtual bool isSelected() const { return selected; }
    virtual void setSelected(bool on) { selected = on; }

    bool selected = false;
};

// The outline of an area or a morphometry measurement as a value: its
// colours and its vertices in the coordinates of the item the measurement
// hangs below.
struct ZeMisurePolygon : ZeMisure
{
    ZeMisurePolygon() = default;
    ZeMisurePolygon(bool showResizer, const QPolygonF& points, QColor color, QColor selectedColor)
        : ZeMisure(showResizer, color, selectedColor), points(points)
    {
    }
    ZeMisurePolygon(bool showResizer, QColor color, QColor selectedColor)
        : ZeMisure(showResizer, color, selectedColor)
    {
    }

    QPolygonF points;
};
