/*
 * Stores one rectangle and announces real changes only: setRect updates the geometry, then emits
 * sizeChanged, then calls rectChanged, so both find the new rectangle in place.
 */
#include "ZeNavigatorRectObject.h"

#include <QtGlobal>

namespace {
// qFuzzyCompare never holds against 0; compare the shifted values instead.
bool same(double a, double b)
{
    return qFuzzyCompare(1.0 + a, 1.0 + b);
}
} // namespace

ZeNavigatorRectObject::ZeNavigatorRectObject(QGraphicsItem* parent) : QGraphicsObject(parent) {}

void ZeNavigatorRectObject::setRect(double x, double y, double width, double height)
{
    if (same(x, m_rect.x()) && same(y, m_rect.y()) && same(width, m_rect.width()) &&
        same(height, m_rect.height()))
        return;
    // Must precede the assignment, because the scene still needs the old bounds.
    prepareGeometryChange();
    m_rect = QRectF(x, y, width, height);
    emit sizeChanged();
    rectChanged();
}
