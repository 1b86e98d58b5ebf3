#pragma once

#include "ZeDialogs.h"

#include <QWidget>

// Stands in for the main window: a plain widget with the state that the
// frame widgets and dialogs read from the window.
class FrameTestWindow : public QWidget, public ZeDialogs
{
public:
    int screen = 0;
    bool openGl = false;
    int currentBox = -1;
    bool oneColumn = false;

    int windowScreenNumber() const override { return screen; }
    bool layoutIsOpenGL() const override { return openGl; }
    int currentBoxNumber() const override { return currentBox; }
    bool boxesInOneColumn() const override { return oneColumn; }
};
