// The window's menus, the display toggles of the View menu, and the updates
// that keep the entries in step with the user level, the current box and the
// selected image.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolBar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

QMenu* ZeWindow::createMeasureMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createApplyToMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createChangeBoxMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createColorLutMenu(const QMap<QString, QVector<QRgb>>&)
{
    return nullptr;
}

QMenu* ZeWindow::createAnnotationsMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createMisureColorsMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createRotateMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createSelectMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createSortMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createZoomMenu()
{
    return nullptr;
}

// The print menu and the print preview's context menu come with printing.
QMenu* ZeWindow::createPrintMenu()
{
    return nullptr;
}

QMenu* ZeWindow::createPrintPreviewMenu()
{
    return nullptr;
}

void ZeWindow::hideOrShowToolbar(bool) {}

void ZeWindow::hideOrShowStatusBar(bool) {}

void ZeWindow::hideOrShowScrollBar(bool) {}

void ZeWindow::hideOrShowLocalizer(bool) {}

void ZeWindow::hideOrShowAnnotation(bool) {}

void ZeWindow::hideOrShowRules(bool) {}

void ZeWindow::hideOrShowColorTable(bool) {}

void ZeWindow::updateMenuActions() {}

void ZeWindow::updateActions() {}

void ZeWindow::resetMenus() {}
