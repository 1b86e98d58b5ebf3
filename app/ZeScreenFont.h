#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// The screen font rule of the shared widgets: on a screen of more than
// 4,000,000 pixels the interface uses 20-pixel fonts, elsewhere the
// platform's default sizes stay. The screen is the one the owner main window
// lies on; a widget without an owner main window uses no font size.
class ZeScreenFont
{
public:
    // 20 on a large screen, else -1; -1 when `owner` is not the main window.
    static int size(const QWidget* owner);
    // " font-size: 20px; " on a large screen, else an empty text.
    static QString fragment(const QWidget* owner);
    // The pixel size of fonts set directly: size() when positive, else `fallback`.
    static int pixelSize(const QWidget* owner, int fallback);

    // Replaces the screens' available sizes (by screen number) for the rule
    // and for ZeSetup's large-screen sizes; an empty function restores the
    // real screens.
    using ScreenSizeSource = std::function<QSize(int screen)>;
    static void setScreenSizeSource(ScreenSizeSource source);
    // The source set, or an empty function while the real screens are used.
    static ScreenSizeSource screenSizeSource();
};
