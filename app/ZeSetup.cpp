/*
 * Opens one setup.ini and turns its sections into maps of integers, doubles or raw values. The
 * public section readers all end in readSection(), which does the locked access to the shared
 * QSettings object; the conversions then work on a copy outside the lock. reload() replaces that
 * object under the same lock. The screen size functions stand apart from the file and depend only
 * on the available screen area.
 */
#include "ZeSetup.h"

#include "ZeIniFile.h"
#include "ZeResources.h"
#include "ZeScreenFont.h"
#include "ZeScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>

namespace {
constexpr qint64 LargeScreenPixels = 4000000;
}

// The static local is initialised once, even if two threads make the first call together. The
// application object must exist by then, as applicationDirPath() needs it.
ZeSetup* ZeSetup::instance()
{
    static ZeSetup* setup = new ZeSetup(QCoreApplication::applicationDirPath());
    return setup;
}

ZeSetup::ZeSetup(const QString& executableFolder, QObject* parent)
    : QObject(parent), m_executableFolder(executableFolder)
{
    ZeResources::init();
    const QStringList folders = zeConfigFolders(executableFolder);
    // Lets paths written as "setup:name" be looked up in the same folders, in the same order, as
    // the setup file.
    QDir::setSearchPaths(QStringLiteral("setup"), folders);
    m_settings = zeOpenIniFile(folders, QStringLiteral("setup.ini"), this);
}

void ZeSetup::reload()
{
    // Without the lock a section read in another thread could still be using the object deleted
    // here.
    QMutexLocker lock(&m_mutex);
    delete m_settings;
    m_settings = zeOpenIniFile(zeConfigFolders(m_executableFolder), QStringLiteral("setup.ini"), this);
}

ZeSetup::~ZeSetup() = default;

QString ZeSetup::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

// The current group is state inside the shared QSettings object, so the lock is held from
// beginGroup() to endGroup(); two interleaved reads would otherwise look up keys in each other's
// section. Without a settings object the map is empty, just as for a missing section.
QMap<QString, QVariant> ZeSetup::readSection(const QString& section)
{
    QMap<QString, QVariant> result;
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return result;
    m_settings->beginGroup(section);
    const QStringList keys = m_settings->childKeys();
    for (const QString& key : keys)
        result.insert(key, zeIniValue(m_settings->value(key)));
    m_settings->endGroup();
    return result;
}

// A value that does not convert to an integer becomes 0 but keeps its key. zeSetupValue() then
// returns that 0, not the caller's default, which serves only for absent keys.
QMap<QString, int> ZeSetup::intSection(const QString& section)
{
    QMap<QString, int> result;
    const QMap<QString, QVariant> raw = readSection(section);
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it)
        result.insert(it.key(), it.value().toInt());
    return result;
}

QMap<QString, int> ZeSetup::buttonSettings()
{
    return intSection(QStringLiteral("BUTTON"));
}
QMap<QString, int> ZeSetup::coordinateSettings()
{
    return intSection(QStringLiteral("COORDINATE"));
}
QMap<QString, int> ZeSetup::exportSettings()
{
    return intSection(QStringLiteral("EXPORT"));
}
QMap<QString, int> ZeSetup::generalOptions()
{
    return intSection(QStringLiteral("GENERAL_OPTIONS"));
}
QMap<QString, int> ZeSetup::hangingProtocolSettings()
{
    return intSection(QStringLiteral("HANGING_PROTOCOL"));
}
QMap<QString, int> ZeSetup::lutSettings()
{
    return intSection(QStringLiteral("LUT"));
}
QMap<QString, int> ZeSetup::layoutSettings()
{
    return intSection(QStringLiteral("LAYOUT"));
}
QMap<QString, int> ZeSetup::magnifyingGlassSettings()
{
    return intSection(QStringLiteral("MAGNIFYING_GLASS"));
}
QMap<QString, int> ZeSetup::measureSettings()
{
    return intSection(QStringLiteral("MEASURE"));
}
QMap<QString, int> ZeSetup::openglSettings()
{
    return intSection(QStringLiteral("OPENGL"));
}
QMap<QString, int> ZeSetup::printSettings()
{
    return intSection(QStringLiteral("PRINT"));
}
QMap<QString, int> ZeSetup::reportSettings()
{
    return intSection(QStringLiteral("REPORT"));
}
QMap<QString, int> ZeSetup::toolbarSettings()
{
    return intSection(QStringLiteral("TOOLBAR"));
}

QMap<QString, QVariant> ZeSetup::pacsSettings(int n)
{
    return readSection(QStringLiteral("PACS%1").arg(n));
}

QMap<QString, double> ZeSetup::privateDbSettings()
{
    QMap<QString, double> result;
    // Starts from the raw values, since going through intSection() would lose the fractions.
    const QMap<QString, QVariant> raw = readSection(QStringLiteral("PRIVATE_DB"));
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it)
        result.insert(it.key(), it.value().toDouble());
    return result;
}

bool ZeSetup::isLargeScreenArea(int width, int height)
{
    // Widened before multiplying, so that large sides cannot overflow an int. 2560 x 1600 gives
    // 4,096,000 and is large; 2560 x 1440 gives 3,686,400 and is not, nor is an area of exactly
    // 4,000,000.
    return qint64(width) * qint64(height) > LargeScreenPixels;
}

// Decides for the three size functions below. An installed size source has the final word, with no
// fallback to the real screens.
static bool largeScreen(int screen)
{
    if (const ZeScreenFont::ScreenSizeSource source = ZeScreenFont::screenSizeSource()) {
        const QSize area = source(screen);
        return ZeSetup::isLargeScreenArea(area.width(), area.height());
    }
    // The screen given, else the primary one.
    QRect area = ZeScreens::availableGeometry(screen);
    if (area.isEmpty())
        area = ZeScreens::availableGeometry(ZeScreens::primary());
    // With no usable screen area the answer is "not large", so callers get -1 and keep their
    // normal values.
    if (area.isEmpty())
        return false;
    return ZeSetup::isLargeScreenArea(area.width(), area.height());
}

int ZeSetup::screenFontSize(int screen)
{
    return largeScreen(screen) ? 20 : -1;
}
int ZeSetup::screenDragThreshold(int screen)
{
    return largeScreen(screen) ? 50 : -1;
}
int ZeSetup::screenMenuWidth(int screen)
{
    return largeScreen(screen) ? 150 : -1;
}
