#include "ZeNativeSetup.h"

#include "ZeExecutablePath.h"
#include "ZeIniFile.h"

#include <QDir>
#include <QMutexLocker>
#include <QSettings>

ZeNativeSetup* ZeNativeSetup::instance()
{
    // Runs before the application object exists: the executable's folder
    // comes from the operating system, not from QCoreApplication.
    static ZeNativeSetup* setup = new ZeNativeSetup(zeExecutableFolder());
    return setup;
}

ZeNativeSetup::ZeNativeSetup(const QString& executableFolder, QObject* parent) : QObject(parent)
{
    const QStringList folders = zeConfigFolders(executableFolder);
    QDir::setSearchPaths(QStringLiteral("setup"), folders);
    // Only the copy in the configuration folder counts; there is no
    // compiled-in "setup_win.ini".
    if (!executableFolder.isEmpty())
        m_settings = zeOpenIniFile(QStringList{folders.first()}, QStringLiteral("setup_win.ini"), this);
}

ZeNativeSetup::~ZeNativeSetup() = default;

QString ZeNativeSetup::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

QMap<QString, QVariant> ZeNativeSetup::environmentSettings()
{
    QMap<QString, QVariant> result;
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return result;
    m_settings->beginGroup(QStringLiteral("ENVIRONMENT_SETTINGS"));
    const QStringList keys = m_settings->childKeys();
    for (const QString& key : keys)
        result.insert(key, zeIniValue(m_settings->value(key)));
    m_settings->endGroup();
    return result;
}
