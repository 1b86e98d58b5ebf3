#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSettings;

// One window/level preset of "window.ini".
struct ZeWindowPreset
{
    QString name;
    double level = 0.0;  // window centre
    double window = 0.0; // window width
};

// Reader of the window/level presets ("window.ini"), looked for in the
// configuration folder beside the executable's folder, then among the
// compiled-in resources. The first usable copy replaces the others entirely.
class ZeWindowPresetFile
{
public:
    // `executableFolder` defaults to the running program's folder.
    explicit ZeWindowPresetFile(const QString& fileName, const QString& executableFolder = QString());
    ~ZeWindowPresetFile();
    ZeWindowPresetFile(const ZeWindowPresetFile&) = delete;
    ZeWindowPresetFile& operator=(const ZeWindowPresetFile&) = delete;

    // One preset per section, in the text order of the section names
    // ("WinLev10" before "WinLev2"). A missing or non-numeric value reads 0,
    // a missing name an empty text. No file: no presets.
    QList<ZeWindowPreset> presets() const;

private:
    QSettings* settings = nullptr;
    QStringList sections;
};
