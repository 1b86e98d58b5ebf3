#pragma once

#include "ZeBoxObject.h"

#include <QMenu>

// A drop-down menu of a box's top bar. It knows the number of its box, so
// that opening it can make that box the current one.
class ZeMenu : public QMenu, public ZeBoxObject
{
    Q_OBJECT

public:
    explicit ZeMenu(QWidget* parent = nullptr);

    // Stores the menus' base style sheet; the menu keeps the style its box
    // gives it.
    void updateStyleSheet() override;
};
