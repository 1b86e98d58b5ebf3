#pragma once

#include <QtGlobal>

class QCursor;
class QPixmap;
class QString;

// The compiled-in resource tree ":/resources/" lives in a static library;
// the linker keeps it only when something refers to it, so the program
// registers it explicitly. Safe to call more than once and from any thread.
namespace ZeResources {
void init();

// The tree's pictures come at 100 % ("x.png") and most also at twice that
// ("x@2x.png"). QIcon finds the larger one by itself; these are for the
// places that show a picture or a cursor without an icon. GUI thread only.

// The picture `path` for a screen of `ratio` device pixels a pixel: its @2x
// drawing (devicePixelRatio 2) when the ratio is above 1 and there is one,
// else the picture itself.
QPixmap picture(const QString& path, qreal ratio);

// A cursor of the picture `path` whose hot spot is (`hotX`, `hotY`) in the
// picture's pixels at 100 % (its centre when negative), made for a screen of
// `ratio`: the picture is drawn in the screen's device pixels, from its @2x
// drawing when there is one, and the hot spot stays on the same point of it.
QCursor cursor(const QString& path, int hotX, int hotY, qreal ratio);
} // namespace ZeResources
