#include "ZeGridPresetFile.h"

#include "ZeGridMenu.h"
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
    // No more rows or columns than the grid menu offers: a box cannot show
    // more cells sensibly, and a huge count would lay out (and overflow) for
    // ever.
    rowsCols.first = qMin(settings->value(QStringLiteral("rows")).toInt(), int(ZeGridMenu::Side));
    rowsCols.second = qMin(settings->value(QStringLiteral("cols")).toInt(), int(ZeGridMenu::Side));
    settings->endGroup();
}
