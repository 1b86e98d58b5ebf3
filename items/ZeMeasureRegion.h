#pragma once

#include <QColor>
#include <QGraphicsRectItem>
#include <QObject>

// One calibrated area of an image: the parent of the measurements drawn in it.
// Its outline shows only while it is highlighted.
class ZeMeasureRegion : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    ZeMeasureRegion(const QRectF& rect, const QColor& colour, QGraphicsItem* parent = nullptr);

    // On: the outline in the region's colour, 2 wide, dotted; off: no outline.
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    QColor color() const { return m_colour; }

    int id = 0;

private:
    QColor m_colour;
    bool m_highlighted = false;
};
