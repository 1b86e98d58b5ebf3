#include "ZeTextItem.h"

ZeTextItem::ZeTextItem(QGraphicsItem* parent) : ZeTextItem(QFont(), QColor(Qt::green), QColor(Qt::red), parent) {}

ZeTextItem::ZeTextItem(const QFont& font, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : ZeResizableItem(parent), ZeMisureSelectable(false, color, selectedColor)
{
    // Drawn at screen size and never mirrored: a flipped image keeps its
    // texts readable and only moves them.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setFont(font);
    setDefaultTextColor(color);
    pen = QPen(color);
}

void ZeTextItem::setSelected(bool on)
{
    setDefaultTextColor(on ? selectedColor : color);
    update();
}
