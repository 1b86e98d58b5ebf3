#pragma once

#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSettings;

// Reader of the first grid of image cells per modality ("grid.ini"), looked
// for in the configuration folder beside the executable's folder, then among
// the compiled-in resources. One section per Modality value plus "DEFAULT",
// with the keys "rows" and "cols".
class ZeGridPresetFile
{
public:
    // `executableFolder` defaults to the running program's folder.
    explicit ZeGridPresetFile(const QString& fileName, const QString& executableFolder = QString());
    ~ZeGridPresetFile();
    ZeGridPresetFile(const ZeGridPresetFile&) = delete;
    ZeGridPresetFile& operator=(const ZeGridPresetFile&) = delete;

    // Rows then columns for the modality (compared exactly; an unknown one
    // uses "DEFAULT"), written into `rowsCols`. Missing or non-numeric
    // values read 0, and so does everything without a usable file; a value
    // below 1 is for the caller to judge, one above the grid menu's largest
    // (ZeGridMenu::Side) reads as that largest.
    void layout(const QString& modality, QPair<int, int>& rowsCols) const;

private:
    QPointer<QSettings> settings;
    QStringList sections;
};
