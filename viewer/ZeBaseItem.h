#pragma once

#include "ZeRectItem.h"

#include <QObject>

// The root item of a box's scene: the background rectangle under which the
// cell grid and the cells hang. It keeps the size it was made with. It is a
// QObject so that the box can hold it through a guarded pointer while the
// scene owns it.
class ZeBaseItem : public QObject, public ZeRectItem
{
    Q_OBJECT

public:
    ZeBaseItem(const QRectF& rect, const QFont& font, const QColor& annotationColour, const QColor& fill,
               int code, QGraphicsItem* parent = nullptr);

    QRectF initialRect() const { return m_initialRect; }
    int code() const { return m_code; }

private:
    QRectF m_initialRect;
    int m_code;
};
