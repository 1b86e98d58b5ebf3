#pragma once

#include <QGraphicsTextItem>

// The value text of a measurement.
class ZeSceneText : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit ZeSceneText(QGraphicsItem* parent = nullptr);
};
