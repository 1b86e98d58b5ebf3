#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;
class QSettings;

// Opens the INI file `fileName` in the first of `folders` that holds it,
// as a read-only QSettings (UTF-8). A copy that cannot be read or does not
// parse is skipped and the next folder is tried, so a broken file in the
// configuration folder falls back to the compiled-in copy. Returns nullptr
// when no folder holds a usable copy.
QSettings* zeOpenIniFile(const QStringList& folders, const QString& fileName, QObject* parent = nullptr);

// The folders of a configuration search path: the folder `relative` beside
// the executable's folder (such as "/../config"), then ":/resources".
QStringList zeConfigFolders(const QString& executableFolder,
                            const QString& relative = QStringLiteral("/../config"));

// QSettings returns a value holding a comma as a list of texts; this joins
// such a list back into the text of the file, so the value is kept whole.
QVariant zeIniValue(const QVariant& value);
