#include "ZeSceneText.h"

ZeSceneText::ZeSceneText(QGraphicsItem* parent) : QGraphicsTextItem(parent)
{
    // Drawn at screen size and never mirrored: a flipped image keeps its
    // texts readable and only moves them.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
}
