/*
 * Finds the preset file in the configuration folders or the resources when constructed, keeps its
 * section names, and turns each section into one preset on request. The settings object stays open
 * as long as this object lives, and the destructor deletes it.
 */
#include "ZeWindowPresetFile.h"

#include "ZeIniFile.h"
#include "ZeResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

ZeWindowPresetFile::ZeWindowPresetFile(const QString& fileName, const QString& executableFolder)
{
    ZeResources::init();
    const QStringList folders = zeConfigFolders(
        executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder);
    QDir::setSearchPaths(QStringLiteral("windows"), folders);
    settings = zeOpenIniFile(folders, fileName);
    if (settings)
        sections = settings->childGroups();
}

ZeWindowPresetFile::~ZeWindowPresetFile()
{
    delete settings;
}

QList<ZeWindowPreset> ZeWindowPresetFile::presets() const
{
    QList<ZeWindowPreset> result;
    if (!settings)
        return result;
    for (const QString& section : sections) {
        // Keys are looked up relative to this section, so endGroup() has to run before the next
        // beginGroup(), or the groups would nest.
        settings->beginGroup(section);
        ZeWindowPreset preset;
        preset.name = zeIniValue(settings->value(QStringLiteral("Name"))).toString();
        preset.window = settings->value(QStringLiteral("Window")).toDouble();
        preset.level = settings->value(QStringLiteral("Level")).toDouble();
        settings->endGroup();
        result.append(preset);
    }
    return result;
}
