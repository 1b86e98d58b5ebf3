#pragma once

#include "ZeBoxObject.h"

#include <QButtonGroup>

// The exclusive group of one box's previews; a button's id is the index of
// its series in the box's series list.
class ZeButtonGroup : public QButtonGroup, public ZeBoxObject
{
    Q_OBJECT

public:
    explicit ZeButtonGroup(int boxNumber, QObject* parent = nullptr);
};
