/*
 * Checks that the libraries and plugins listed for a portable medium are there and that the
 * process uses the medium's copies. problems() reads the list, loads each listed plugin, and then
 * compares the folders of the objects loaded in the process with the medium's own.
 * ignoreHostPlugins() takes the mere presence of the list as the sign of a portable medium. Where
 * there is no list file, neither of them changes or reports anything.
 */
#include "ZeMediumRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPluginLoader>

#include <link.h>

namespace {

// The list is a few hundred short lines; anything longer is not ours.
constexpr qint64 kListLimit = 1 << 20;

int collectObject(struct dl_phdr_info* info, size_t, void* data)
{
    // The main program is reported with an empty name and so stays out of the list.
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<QStringList*>(data)->append(QFile::decodeName(info->dlpi_name));
    // A nonzero result would end the walk before the remaining objects are seen.
    return 0;
}

// A plain file name: no folder, not "." or "..".
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

QString listPath(const QString& executableFolder)
{
    // The ".." is removed in the text alone: "/m/ZELVANO/bin" gives "/m/ZELVANO/lib/medium.list"
    // without looking at the disk.
    return QDir::cleanPath(executableFolder + QStringLiteral("/../lib/medium.list"));
}

// The sentences of this file, in the translation context "ZeMediumRuntime".
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(ZeMediumRuntime)
};

} // namespace

namespace ZeMediumRuntime {

QStringList loadedObjects()
{
    QStringList objects;
    dl_iterate_phdr(collectObject, &objects);
    return objects;
}

bool ignoreHostPlugins(const QString& executableFolder)
{
    if (!QFileInfo(listPath(executableFolder)).isFile())
        return false;
    qunsetenv("QT_PLUGIN_PATH");
    qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    return true;
}

QStringList problems(const QString& executableFolder)
{
    const QString app = QDir::cleanPath(executableFolder + QStringLiteral("/.."));
    QFile list(listPath(executableFolder));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = list.read(kListLimit).split('\n');

    QStringList libraries;
    QStringList plugins;
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw.trimmed());
        const QStringList parts = line.split(QLatin1Char('/'));
        // A line of neither form is skipped without a message. "plugins/../x.so" has three parts
        // but fails isPlainName(), so an entry cannot name a path outside the two folders.
        if (parts.size() == 2 && parts[0] == QLatin1String("lib") && isPlainName(parts[1]))
            libraries << parts[1];
        else if (parts.size() == 3 && parts[0] == QLatin1String("plugins") && isPlainName(parts[1]) &&
                 isPlainName(parts[2]))
            plugins << line;
    }

    QStringList found;
    // The plugins first: what they pull in is checked with the rest.
    for (const QString& plugin : plugins) {
        const QString path = app + QLatin1Char('/') + plugin;
        if (!QFileInfo(path).isFile()) {
            found << Texts::tr("The Qt plugin %1 is missing from the medium.")
                         .arg(QDir::toNativeSeparators(path));
            continue;
        }
        // Destroying the loader does not unload the plugin, so the libraries it pulled in are
        // still there when loadedObjects() is called below.
        QPluginLoader loader(path);
        if (!loader.load())
            found << Texts::tr("The Qt plugin %1 cannot be loaded: %2")
                         .arg(QDir::toNativeSeparators(path), loader.errorString());
    }

    // Both sides of the later comparison are canonical, so a lib folder reached through a symbolic
    // link or a ".." still matches.
    const QString libFolder = QFileInfo(app + QStringLiteral("/lib")).canonicalFilePath();
    QHash<QString, QString> loadedFrom;
    for (const QString& object : loadedObjects()) {
        const QFileInfo info(object);
        // Keyed by the file name as the loader opened it; of two objects with the same name, the
        // later one replaces the earlier.
        loadedFrom.insert(info.fileName(), info.absolutePath());
    }
    for (const QString& name : libraries) {
        const QString path = app + QStringLiteral("/lib/") + name;
        const bool present = QFileInfo(path).isFile();
        const auto loaded = loadedFrom.constFind(name);
        const bool fromMedium =
            loaded != loadedFrom.constEnd() && QFileInfo(loaded.value()).canonicalFilePath() == libFolder;
        // A copy loaded from elsewhere is reported even if the medium has its own; that only picks
        // the sentence. A library not loaded, or loaded from the medium, is just checked for
        // presence.
        if (loaded != loadedFrom.constEnd() && !fromMedium) {
            const QString host = QDir::toNativeSeparators(loaded.value() + QLatin1Char('/') + name);
            if (present)
                found << Texts::tr("The library %1 was loaded from %2, not from the medium.").arg(name, host);
            else
                found << Texts::tr("The library %1 is missing from the medium; %2 was loaded instead.")
                             .arg(name, host);
        } else if (!present) {
            found << Texts::tr("The library %1 is missing from the medium.")
                         .arg(QDir::toNativeSeparators(path));
        }
    }
    return found;
}

} // namespace ZeMediumRuntime
