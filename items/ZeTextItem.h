#pragma once

#include <QGraphicsTextItem>

// A free text note on an image.
class ZeTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit ZeTextItem(QGraphicsItem* parent = nullptr);
};
