#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The desktop's screens as the program sees them: their geometries, their
// available areas and the screen that holds a point, by screen number (the
// order of QGuiApplication::screens()). Every screen read of the program goes
// through here, so that tests can stand in a desktop of their own.
class ZeScreens
{
public:
    struct Screen {
        QRect geometry;
        QRect available;
    };

    // The screens (the stand-in desktop while one is set).
    static QList<Screen> screens();
    static int count();
    // The whole area and the available area of a screen; an empty rectangle
    // for a number that names no screen.
    static QRect geometry(int screen);
    static QRect availableGeometry(int screen);
    // The number of the screen whose area holds the point, else -1.
    static int screenAt(const QPoint& point);
    // The number of the primary screen (the first of a stand-in desktop), -1
    // when there is no screen at all.
    static int primary();

    // Stands in `desktop` for the real screens; an empty list restores them.
    static void setScreens(const QList<Screen>& desktop);

    // The start screen among screens of these sizes: with at least two
    // screens, each screen from number 1 on whose area exceeds the area of
    // screen 0 becomes the candidate, so the last such screen wins. -1 when
    // none does.
    static int chooseStartScreen(const QList<QSize>& sizes);

    // Under a Wayland session the compositor ignores the positions the window
    // sets for itself: unless a platform was chosen explicitly, the program
    // runs on xcb (XWayland). Called before the application object exists.
    // True when it chose xcb.
    static bool preferXcbUnderWayland();
};
