#pragma once

#include <QMargins>
#include <QWindow>

// The frame that the window manager will put round a top-level window, asked
// for before the window is mapped (the window manager's answer to a frame
// extents request), so that the window can be given its final size before it
// first paints. Null margins when the platform is not X11, when no window
// manager runs or it does not answer such requests, or when it has not
// answered within `waitMs` milliseconds.
class ZeWindowFrame
{
public:
    static QMargins requestExtents(WId window, int waitMs = 250);
};
