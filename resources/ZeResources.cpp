#include "ZeResources.h"

#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <QString>
#include <QtMath>

#include <mutex>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void zeInitResourceTree()
{
    Q_INIT_RESOURCE(resources);
}

void ZeResources::init()
{
    static std::once_flag once;
    std::call_once(once, zeInitResourceTree);
}

QPixmap ZeResources::picture(const QString& path, qreal ratio)
{
    if (ratio > 1.0) {
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString twice = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
            if (QFile::exists(twice)) {
                QPixmap larger(twice);
                if (!larger.isNull()) {
                    larger.setDevicePixelRatio(2.0);
                    return larger;
                }
            }
        }
    }
    return QPixmap(path);
}

QCursor ZeResources::cursor(const QString& path, int hotX, int hotY, qreal ratio)
{
    if (!(ratio > 1.0))
        return QCursor(QPixmap(path), hotX, hotY);
    QPixmap shown = picture(path, ratio);
    const QSize logical = (QSizeF(shown.size()) / shown.devicePixelRatio()).toSize();
    const QSize device(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    if (shown.size() != device) {
        shown = shown.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown.setDevicePixelRatio(ratio);
    }
    // The X11 platform of Qt 5 puts the cursor's picture on the screen pixel
    // for pixel and reads the hot spot in those pixels, whatever the
    // picture's devicePixelRatio: the hot spot goes in the device pixels.
    const int x = hotX < 0 ? device.width() / 2 : qRound(hotX * ratio);
    const int y = hotY < 0 ? device.height() / 2 : qRound(hotY * ratio);
    return QCursor(shown, x, y);
}
