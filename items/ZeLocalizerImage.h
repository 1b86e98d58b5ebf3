#pragma once

#include <QGraphicsObject>

// The localizer picture attached to an image.
class ZeLocalizerImage : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit ZeLocalizerImage(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};
