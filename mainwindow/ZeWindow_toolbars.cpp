// The window's two tool bars: the simple "User Toolbar" and the "Advanced
// Menu Toolbar" with the tool buttons.
#include "ZeWindow.h"

#include "ZeGridButton.h"
#include "ZeToolBar.h"
#include "ZeToolButton.h"

void ZeWindow::createAdvancedToolbar() {}
