#pragma once

#include <QGraphicsRectItem>
#include <QObject>

// The area over a whole image that parents the measurements and text notes
// that belong to no calibrated region. It draws nothing.
class ZeNoteRegion : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    ZeNoteRegion(const QRectF& rect, QGraphicsItem* parent = nullptr);
};
