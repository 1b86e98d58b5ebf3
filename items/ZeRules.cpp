/*
 * Puts the ruler's item group at the overlay's Z value on creation.
 */
#include "ZeRules.h"

#include "ZeAnnotationText.h"

ZeRules::ZeRules(QGraphicsItem* parent) : QObject(nullptr), QGraphicsItemGroup(parent)
{
    setZValue(ZeOverlayZ);
}
