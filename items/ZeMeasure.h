#pragma once

#include <QGraphicsItemGroup>
#include <QString>

// One measurement: its lines, points and value text as one group, hung under
// a measure region or under the note region of an image.
class ZeMeasure : public QGraphicsItemGroup
{
public:
    explicit ZeMeasure(QGraphicsItem* parent = nullptr);

    QString id;
    int measureType = 0;
};
