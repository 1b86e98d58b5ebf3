#include "ZeToolBar.h"

#include "ZeWindow.h"

ZeToolBar::ZeToolBar(const QString& title, ZeWindow* parent) : QToolBar(title, parent)
{
    setMovable(true);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
}
