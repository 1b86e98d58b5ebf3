#pragma once

#include <QGraphicsRectItem>
#include <QObject>

// The frame drawn around the current image's cell.
class ZeSelectionCell : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    explicit ZeSelectionCell(const QRectF& rect, QGraphicsItem* parent = nullptr);
};
