#include "ZeGridPresetFile.h"

#include "ZeIniFile.h"
#include "ZeResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

ZeGridPresetFile::ZeGridPresetFile(const QString& fileName, const QString& executableFolder)
{
    ZeResources::init();
    const QStringList folders = zeConfigFolders(
        executableFolder.isEmpty() ? QCoreApplication::applicationDirPath() : executableFolder);
    QDir::setSearchPaths(QStringLiteral("grid"), folders);
    settings = zeOpenIniFile(folders, fileName);
    if (settings)
        sections = settings->childGroups();
}

ZeGridPresetFile::~ZeGridPresetFile()
{
    delete settings.data();
}

void ZeGridPresetFile::layout(const QString& modality, QPair<int, int>& rowsCols) const
{
    const QString section = sections.contains(modality) ? modality : QStringLiteral("DEFAULT");
    if (!settings) {
        // No usable file in either folder: "DEFAULT" is missing too.
        rowsCols = qMakePair(0, 0);
        return;
    }
    settings->beginGroup(section);
    rowsCols.first = settings->value(QStringLiteral("rows")).toInt();
    rowsCols.second = settings->value(QStringLiteral("cols")).toInt();
    settings->endGroup();
}
