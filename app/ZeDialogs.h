#pragma once

class QWidget;

// What the shared widgets and dialogs of the application frame read from the
// main window. The main window implements it; a widget finds it by casting
// its owner window (or a dialog its parent) with ZeDialogs::of(), so that a
// widget owned by something else simply sees no main window.
class ZeDialogs
{
public:
    virtual ~ZeDialogs() = default;

    // The number of the screen the main window lies on (-1 when unknown).
    virtual int windowScreenNumber() const = 0;
    // True in the arrangement in which the main window spans two screens
    // side by side (layout mode 3 with the OpenGL option).
    virtual bool layoutIsOpenGL() const = 0;
    // The number (0-based) of the current box, or -1 when there is none.
    virtual int currentBoxNumber() const = 0;
    // True when the main window arranges its boxes in exactly one column.
    virtual bool boxesInOneColumn() const { return false; }

    // The main window behind `widget`, or null when `widget` is not one.
    static ZeDialogs* of(const QWidget* widget);
};
