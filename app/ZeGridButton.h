#pragma once

#include "ZeGridMenu.h"
#include "ZeToolButton.h"

// The "Grid" button of the main window's tool bar. Its panel's choice is
// passed on as gridsChanged(rows, columns) to the receiver's slot
// sceneGridChanged(int,int).
class ZeGridButton : public ZeToolButton
{
    Q_OBJECT

public:
    ZeGridButton(QWidget* ownerWindow, bool showText, QWidget* receiver, QWidget* parent = nullptr);

    ZeGridMenu* gridMenu() const { return m_gridMenu; }

signals:
    void gridsChanged(int row, int col);

private:
    QPointer<ZeGridMenu> m_gridMenu;
};
