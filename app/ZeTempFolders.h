#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>

// The program's two working folders. On a shared temporary location both lie
// inside a private per-user parent folder (mode 0700, owned by the user, not
// a symbolic link): <temp>/zelvano-<uid>/ZELVANO and .../ZELVANO_TMP (the
// running program's parent bears its instance name, see setInstanceName).
// The first receives the local copies of the medium's files and other
// working files, the second the numbered folders of loose files.
// The folders themselves are created by whoever writes into them.
class ZeTempFolders
{
public:
    // The process-wide instance on "ZELVANO" and "ZELVANO_TMP"; the first
    // call empties what an earlier run left in them. Never deleted.
    static ZeTempFolders* instance();
    // Instances that may run side by side (another medium, another display)
    // must not empty each other's folders: the running instance names its
    // own parent folder, <temp>/<name>-<uid>, before the first instance()
    // call. Without a name the parent is <temp>/zelvano-<uid>.
    static void setInstanceName(const QString& name);

    // Paths of the process-wide instance (absolute, without a trailing "/").
    static QString folder();
    static QString tmpFolder();

    // Builds the two paths inside the private parent folder found in
    // `location` (the user's temporary location when empty) and removes
    // whatever exists at them. Equal names get "tmp" appended to the second.
    ZeTempFolders(const QString& firstName, const QString& secondName, const QString& location = QString(),
                  const QString& parentStem = QStringLiteral("zelvano"));

    QString firstPath() const { return m_folder; }
    QString secondPath() const { return m_tmpFolder; }
    // The private parent folder of both; empty when it could not be made.
    QString parentPath() const { return m_parent; }

private:
    QString m_folder;
    QString m_tmpFolder;
    QString m_parent;
};

// Deletes the folder tree at `path` completely, the folder included. Symbolic
// links are removed as links and never followed. Entries that cannot be
// deleted stay; the removal goes on with the rest.
void removeDirectoryRecursively(const QString& path);

// Copies `files` into a new numbered folder ("1", "2", ...) of the second
// temporary folder as "1", "2", ... in list order and returns its absolute
// path. An empty list gives an empty text. When no folder can be created
// there, returns an empty text and sets *error. *origins (when given) maps
// the name of each copy to the file it was copied from, *failures each file
// not copied to the reason (not a regular file, or the system's read error).
QString copyFilesToTempFolder(const QStringList& files, QString* error = nullptr,
                              QMap<QString, QString>* origins = nullptr, QMap<QString, QString>* failures = nullptr);
// The same below an explicit parent folder instead of ZeTempFolders::tmpFolder().
QString copyFilesToFolder(const QStringList& files, const QString& parentFolder, QString* error = nullptr,
                          QMap<QString, QString>* origins = nullptr, QMap<QString, QString>* failures = nullptr);

// Copies one file block by block, through a partial file renamed at the end
// (the target is replaced). Empty on success, else the reason in the
// system's words ("Input/output error"). `cancelled`, when given, is looked
// at between blocks.
QString copyFileInBlocks(const QString& source, const QString& target, const std::atomic<bool>* cancelled = nullptr);

// The medium search: the DICOMDIR two levels above the executable's folder,
// then at the root of every CD/DVD, the medium that holds the executable
// first. True with `output` set to the folder holding it (ending in "/").
bool findDicomDir(const QString& exeFolder, QString& output);
inline bool findDicomDir(const QString& exeFolder, QString* output)
{
    QString found;
    const bool ok = findDicomDir(exeFolder, found);
    if (ok && output)
        *output = found;
    return ok;
}
// The same over a given list of CD/DVD roots.
bool findDicomDir(const QString& exeFolder, QString& output, const QStringList& cdRoots);

// Whether folder + name exists as given, in lower case or in upper case; on
// success `name` holds the form that exists. `folder` must end in "/".
bool fileExistsAnyCase(QString& name, const QString& folder);

// Roots of the mounted CD/DVD media (iso9660 or udf), each ending in "/".
QStringList cdRomDrives();
