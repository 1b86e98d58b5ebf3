#include "ZeScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
QList<ZeScreens::Screen>& standIn()
{
    static QList<ZeScreens::Screen> desktop;
    return desktop;
}
} // namespace

QList<ZeScreens::Screen> ZeScreens::screens()
{
    if (!standIn().isEmpty())
        return standIn();
    QList<Screen> result;
    // Without a GUI application, or with only a QCoreApplication, there are no screens to ask for
    // and the list stays empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return result;
    for (QScreen* screen : QGuiApplication::screens())
        result.append({screen->geometry(), screen->availableGeometry()});
    return result;
}

int ZeScreens::count()
{
    return screens().size();
}

QRect ZeScreens::geometry(int screen)
{
    const QList<Screen> all = screens();
    return screen >= 0 && screen < all.size() ? all.at(screen).geometry : QRect();
}

QRect ZeScreens::availableGeometry(int screen)
{
    const QList<Screen> all = screens();
    return screen >= 0 && screen < all.size() ? all.at(screen).available : QRect();
}

int ZeScreens::screenAt(const QPoint& point)
{
    const QList<Screen> all = screens();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).geometry.contains(point))
            return i;
    }
    return -1;
}

int ZeScreens::primary()
{
    if (!standIn().isEmpty())
        return 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    return QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
}

void ZeScreens::setScreens(const QList<Screen>& desktop)
{
    standIn() = desktop;
}

int ZeScreens::chooseStartScreen(const QList<QSize>& sizes)
{
    if (sizes.size() < 2)
        return -1;
    const qint64 first = qint64(sizes.at(0).width()) * sizes.at(0).height();
    int chosen = -1;
    for (int i = 1; i < sizes.size(); ++i) {
        // Compares with screen 0, not with the best so far: for 1920x1080, 2560x1440 and 2048x1152
        // the result is 2, although screen 1 is larger.
        if (qint64(sizes.at(i).width()) * sizes.at(i).height() > first)
            chosen = i;
    }
    return chosen;
}

bool ZeScreens::preferXcbUnderWayland()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    // Qt reads this variable while the application object is constructed, so setting it later has
    // no effect.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}
