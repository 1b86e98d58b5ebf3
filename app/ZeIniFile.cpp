#include "ZeIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QStringList zeConfigFolders(const QString& executableFolder, const QString& relative)
{
    // Without a known executable folder only the compiled-in copies count:
    // an empty folder must not turn "/../config" into a path from the root.
    if (executableFolder.isEmpty())
        return QStringList{QStringLiteral(":/resources")};
    return QStringList{executableFolder + relative, QStringLiteral(":/resources")};
}

QSettings* zeOpenIniFile(const QStringList& folders, const QString& fileName, QObject* parent)
{
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + fileName;
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            continue;
        auto* settings = new QSettings(path, QSettings::IniFormat, parent);
        settings->setIniCodec("UTF-8");
        // Reading happens lazily; ask for the keys once so the status tells
        // whether the file was readable and well formed.
        settings->allKeys();
        if (settings->status() == QSettings::NoError && info.isReadable())
            return settings;
        qWarning("%s is %s and is ignored", qPrintable(QDir::toNativeSeparators(path)),
                 settings->status() == QSettings::FormatError ? "not a valid INI file" : "not readable");
        delete settings;
    }
    return nullptr;
}

QVariant zeIniValue(const QVariant& value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value;
}
