#pragma once

#include <QGraphicsRectItem>

// The dotted grey rectangle that the Select and print-zone tools draw from
// the press. It is added to the box's scene without a parent; whoever holds
// it is told when the scene deletes it first (a page rebuilt meanwhile).
class ZeRubberBand : public QGraphicsRectItem
{
public:
    // The rectangle (x, y, 1, 1) in scene coordinates; *holder is cleared
    // when the band is deleted.
    ZeRubberBand(QPointF scenePos, ZeRubberBand** holder);
    ~ZeRubberBand() override;
    ZeRubberBand(const ZeRubberBand&) = delete;
    ZeRubberBand& operator=(const ZeRubberBand&) = delete;

    // The rectangle from its kept left and top corner to `scenePos` (width
    // or height may be negative).
    void stretchTo(QPointF scenePos);
    // The holder lets go: it no longer hears of the deletion.
    void release() { m_holder = nullptr; }

private:
    ZeRubberBand** m_holder;
};

// Takes the band held in *band out of its scene and deletes it.
void discardRubberBand(ZeRubberBand** band);
