/*
 * Gives the parent to the graphics side alone; the QObject side has no parent.
 */
#include "ZeBaseItem.h"

ZeBaseItem::ZeBaseItem(const QRectF& rect, const QFont& font, const QColor& annotationColour,
                       const QColor& fill, int code, QGraphicsItem* parent)
    : QObject(nullptr), ZeRectItem(rect, font, annotationColour, fill, parent), m_initialRect(rect),
      m_code(code)
{
}
