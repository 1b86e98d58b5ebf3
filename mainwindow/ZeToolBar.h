#pragma once

#include <QToolBar>

class ZeWindow;

// A tool bar of the main window: movable by the user, never floating, and
// docked at the top or the bottom only.
class ZeToolBar : public QToolBar
{
    Q_OBJECT

public:
    ZeToolBar(const QString& title, ZeWindow* parent);
};
