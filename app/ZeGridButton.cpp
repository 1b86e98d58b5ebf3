/*
 * Connects a tool button to the panel it opens: a click shows or hides the panel, and the size
 * chosen there leaves through this button's gridsChanged() signal for the receiver.
 */
#include "ZeGridButton.h"

#include "ZeGridMenu.h"

ZeGridButton::ZeGridButton(QWidget* ownerWindow, bool showText, QWidget* receiver, QWidget* parent)
    : ZeToolButton(ownerWindow, showText, tr("Grid"), QIcon(QStringLiteral(":/resources/table.png")), parent, 0)
{
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setStatusTip(tr("Change grid"));
    setToolTip(tr("Change grid"));
    m_gridMenu = new ZeGridMenu(this, receiver);
    // The receiver is known only as a QWidget, so the slot is looked up by name at run time; a
    // receiver without it causes a warning, not a build error.
    if (receiver)
        connect(this, SIGNAL(gridsChanged(int, int)), receiver, SLOT(sceneGridChanged(int, int)));
    connect(this, &QToolButton::clicked, m_gridMenu.data(), &ZeGridMenu::showOrHide);
}
