#pragma once

#include <QString>
#include <QStringList>

// The libraries and Qt plugins a portable medium carries for the program.
//
// The build that lays out a self-contained medium lists them in
// ZELVANO/lib/medium.list ("lib/<file>" and "plugins/<category>/<file>", one a
// line). A library of that list must be loaded from the medium's lib folder,
// never silently from the host's (the loader falls back to the host's folders
// when the medium's copy is gone), and every plugin of the list must load.
namespace ZeMediumRuntime {

// What is wrong with the medium's libraries and plugins, one sentence each
// naming the file: a library of the list missing from the medium or loaded
// from another folder, a plugin missing or that cannot be loaded (with the
// loader's reason). Loads the listed plugins; call it once a QCoreApplication
// exists. Empty when all is well, and when the program's folder
// (executableFolder is ZELVANO/bin) holds no list, as in a build's own medium.
QStringList problems(const QString& executableFolder);

// On a portable medium (its list exists), clears the plugin folders the
// environment would add to the medium's (QT_PLUGIN_PATH,
// QT_QPA_PLATFORM_PLUGIN_PATH), so that no plugin of the host's Qt is loaded;
// true when it did. Call it before the QApplication exists.
bool ignoreHostPlugins(const QString& executableFolder);

// The files of the shared objects loaded into the process (the program
// itself excluded), as the loader opened them.
QStringList loadedObjects();

} // namespace ZeMediumRuntime
