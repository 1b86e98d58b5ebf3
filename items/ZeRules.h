#pragma once

#include <QGraphicsItemGroup>
#include <QObject>

// The ruler along one edge of an image. The cell creates, places and removes
// it; the image's zoom step scales it about its anchor point.
class ZeRules : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT

public:
    explicit ZeRules(QGraphicsItem* parent = nullptr);

    int anchorX = 0;
    int anchorY = 0;
};
