#pragma once

#include "ZeRectItem.h"

#include <QRgb>
#include <QVector>

// The colour bar of an image's colour table at the right edge of its cell:
// the last entry at the top, the first at the bottom.
class ZeColorTable : public ZeRectItem
{
public:
    explicit ZeColorTable(const QRectF& rect, QGraphicsItem* parent = nullptr);

    // Spreads the table over the whole bar; a single entry fills it.
    void setTable(const QVector<QRgb>& table);
};
