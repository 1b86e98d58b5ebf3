#pragma once

#include <QMargins>
#include <QWindow>

// What the X server and its window manager tell a client of the desktop,
// asked through a connection of our own (nothing is asked of a platform other
// than X11).
namespace ZeX11 {

// The frame that the window manager will put round a top-level window, asked
// for before the window is mapped (the window manager's answer to a frame
// extents request), so that the window can be given its final size before it
// first paints. Null margins when the platform is not X11, when no window
// manager runs or it does not answer such requests, or when it has not
// answered within `waitMs` milliseconds.
QMargins requestFrameExtents(WId window, int waitMs = 250);

// The resolution that the desktop session gives its programs' texts (the
// resource database's "Xft.dpi", which a session at 200 % sets to 192), or 0
// when the display sets none or cannot be reached. Needs no application
// object.
int resourceDpi();

} // namespace ZeX11
