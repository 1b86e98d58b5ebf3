/*
 * Sets up the two working folders, fills them with numbered copies and looks for a DICOMDIR on the
 * media. The process-wide instance is made on first use, and its constructor removes what lies at
 * both paths, so the instance name must be set before anything asks for a path. Copies pass from
 * copyFilesToTempFolder() through copyFilesToFolder() to copyFileInBlocks(), which reports failure
 * as a text and success as an empty one. The medium search tries the folder above the program
 * first and then each CD/DVD root, through fileExistsAnyCase().
 */
#include "ZeTempFolders.h"

#include "ZeOpticalDrives.h"
#include "ZePrivateFolder.h"
#include "ZeRegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Bounds the search for a free folder number, so a crowded parent folder ends in an error text.
constexpr int MaxNumberedFolders = 100000;

// Returns an empty text, after a warning, when no private folder can be had; the constructor then
// switches to its unreachable path.
QString privateParent(const QString& location, const QString& stem)
{
    const QString base =
        location.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : location;
    QDir().mkpath(base);
    QString error;
    const QString parent = zePrivateFolder(base, stem, &error);
    if (parent.isEmpty())
        qWarning("%s", qPrintable(error));
    return parent;
}

// A function-local static exists from its first use on, whatever the order of static
// initialisation. instance() reads it once, so a later change has no effect on the paths.
QString& instanceStem()
{
    static QString stem = QStringLiteral("zelvano");
    return stem;
}

} // namespace

void ZeTempFolders::setInstanceName(const QString& name)
{
    if (!name.isEmpty())
        instanceStem() = name;
}

ZeTempFolders* ZeTempFolders::instance()
{
    static ZeTempFolders* folders =
        new ZeTempFolders(QStringLiteral("ZELVANO"), QStringLiteral("ZELVANO_TMP"), QString(), instanceStem());
    return folders;
}

QString ZeTempFolders::folder()
{
    return instance()->m_folder;
}

QString ZeTempFolders::tmpFolder()
{
    return instance()->m_tmpFolder;
}

ZeTempFolders::ZeTempFolders(const QString& firstName, const QString& secondName, const QString& location,
                             const QString& parentStem)
{
    QString second = secondName;
    // Equal names would give both folders one path: "A" and "A" become "A" and "Atmp".
    if (firstName == second)
        second += QLatin1String("tmp");

    m_parent = privateParent(location, parentStem);
    // Without a private parent, fall back on a name that cannot be reached
    // (so nothing is written in the shared location); writers then fail.
    const QString parent = m_parent.isEmpty() ? QStringLiteral("/nonexistent/zelvano") : m_parent;

    QString* targets[2] = {&m_folder, &m_tmpFolder};
    const QString names[2] = {firstName, second};
    for (int i = 0; i < 2; ++i) {
        const QString path = QDir(parent + QLatin1Char('/') + names[i]).absolutePath();
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
        if (info.exists() || info.isSymLink())
            removeDirectoryRecursively(path);
        *targets[i] = path;
    }
}

void removeDirectoryRecursively(const QString& path)
{
    const QFileInfo info(path);
    // The link test comes first because isDir() is also true for a link to a folder, and going on
    // would delete the contents of the link's target.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        QFile::remove(path);
        return;
    }
    if (!info.isDir())
        return;

    // We may only delete inside a folder we may write to; our own read-only
    // folders (copies from a medium) are made writable first.
    QFile::Permissions permissions = QFile::permissions(path);
    if (!(permissions & QFile::WriteOwner))
        QFile::setPermissions(path, permissions | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);

    QDir dir(path);
    // Hidden and System bring in dot files, dangling links and FIFOs; one left out would keep the
    // folder from being empty, and rmdir() below removes only empty folders.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDirectoryRecursively(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(path);
}

QString copyFileInBlocks(const QString& source, const QString& target, const std::atomic<bool>* cancelled)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    // 1 MiB per block bounds the memory used and the wait before a cancellation is noticed. A file
    // of 2.5 MiB takes three reads with data and a fourth, empty one that ends the loop.
    constexpr qint64 Block = qint64(1) << 20;
    QString reason;
    for (;;) {
        if (cancelled && cancelled->load()) {
            reason = QStringLiteral("cancelled");
            break;
        }
        const QByteArray bytes = in.read(Block);
        // An empty read means either the end or an error; error() and atEnd() tell them apart.
        if (bytes.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd())
                reason = in.errorString();
            break;
        }
        if (out.write(bytes) != bytes.size()) {
            reason = out.errorString();
            break;
        }
    }
    out.close();
    // QFile::rename() refuses an existing target, so the old file has to go first. That happens
    // only when the loop ended without a reason: a cancelled copy or a read error leaves the old
    // target in place.
    if (reason.isEmpty() && QFile::exists(target) && !QFile::remove(target))
        reason = QFile(target).errorString();
    if (reason.isEmpty() && !QFile::rename(partial, target))
        reason = out.errorString();
    if (!reason.isEmpty())
        QFile::remove(partial);
    return reason;
}

QString copyFilesToFolder(const QStringList& files, const QString& parentFolder, QString* error,
                          QMap<QString, QString>* origins, QMap<QString, QString>* failures)
{
    // Returns before mkpath(), so an empty list creates no folder.
    if (files.isEmpty())
        return QString();

    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QString();
    };

    if (!QDir().mkpath(parentFolder))
        return fail(QCoreApplication::translate("ZeTempFolders", "Cannot create the folder %1")
                        .arg(QDir::toNativeSeparators(parentFolder)));

    QDir parent(parentFolder);
    QString target;
    // Takes the lowest free number: with "1" and "3" present the new folder is "2". A dangling
    // link also counts as taken, since mkdir() would fail on it.
    for (int n = 1; n <= MaxNumberedFolders; ++n) {
        const QString name = QString::number(n);
        if (QFileInfo(parent.filePath(name)).exists() || QFileInfo(parent.filePath(name)).isSymLink())
            continue;
        if (parent.mkdir(name)) {
            target = QDir(parent.filePath(name)).absolutePath();
            break;
        }
        // The name was free and still could not be made: the folder cannot
        // be written, so further numbers would fail the same way.
        return fail(QCoreApplication::translate("ZeTempFolders", "Cannot write in the folder %1")
                        .arg(QDir::toNativeSeparators(parent.absolutePath())));
    }
    if (target.isEmpty())
        return fail(QCoreApplication::translate("ZeTempFolders", "Too many folders in %1")
                        .arg(QDir::toNativeSeparators(parent.absolutePath())));

    QDir out(target);
    for (const QString& file : files) {
        // Only regular files: copying a FIFO would wait for a writer for ever.
        if (!ZeRegularFile::isRegular(file)) {
            if (failures)
                failures->insert(file, QCoreApplication::translate("ZeTempFolders", "not a regular file"));
            continue;
        }
        // Looks for the lowest free name again for each file. A failed copy leaves no file, so its
        // number goes to the next one: if the second of three files fails, the third becomes "2".
        // Positions in the list and names can therefore differ, and *origins holds the true
        // pairing.
        int k = 1;
        while (QFileInfo(out.filePath(QString::number(k))).exists())
            ++k;
        const QString reason = copyFileInBlocks(QFileInfo(file).absoluteFilePath(), out.filePath(QString::number(k)));
        if (reason.isEmpty() && origins)
            origins->insert(QString::number(k), file);
        else if (!reason.isEmpty() && failures)
            failures->insert(file, reason);
    }
    // The folder is returned even when no file could be copied; *failures is where the caller
    // learns of it.
    return target;
}

QString copyFilesToTempFolder(const QStringList& files, QString* error, QMap<QString, QString>* origins,
                              QMap<QString, QString>* failures)
{
    // Tested here too, because evaluating tmpFolder() for the call below could create the instance
    // and empty both folders.
    if (files.isEmpty())
        return QString();
    return copyFilesToFolder(files, ZeTempFolders::tmpFolder(), error, origins, failures);
}

bool fileExistsAnyCase(QString& name, const QString& folder)
{
    if (QFileInfo::exists(folder + name))
        return true;
    // `name` is overwritten by each attempt and stays in upper case when nothing is found, so a
    // caller that tries several folders must start from a fresh copy.
    name = name.toLower();
    if (QFileInfo::exists(folder + name))
        return true;
    name = name.toUpper();
    return QFileInfo::exists(folder + name);
}

QStringList cdRomDrives()
{
    return zeOpticalDriveRoots();
}

bool findDicomDir(const QString& exeFolder, QString& output)
{
    return findDicomDir(exeFolder, output, cdRomDrives());
}

bool findDicomDir(const QString& exeFolder, QString& output, const QStringList& cdRoots)
{
    const QString dicomDir = QStringLiteral("DICOMDIR");

    // Two levels above the executable's folder: <medium>/<app>/bin.
    const QString appFolder = exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : exeFolder;
    if (!appFolder.isEmpty()) {
        // "/media/cd/app/bin" gives "/media/cd/". cleanPath() drops a trailing slash except for
        // the root "/", hence the test before one is added.
        QString upper = QDir::cleanPath(appFolder + QLatin1String("/../.."));
        if (!upper.endsWith(QLatin1Char('/')))
            upper += QLatin1Char('/');
        QString name = dicomDir;
        if (fileExistsAnyCase(name, upper)) {
            output = upper;
            return true;
        }
    }

    // The medium that holds the executable comes first.
    QStringList roots = cdRoots;
    for (int i = 0; i < roots.size(); ++i) {
        // The added slash lets a program lying directly in "/media/cd" match the root
        // "/media/cd/". The loop stops after the move, and the other roots keep their order.
        if (!exeFolder.isEmpty() && (exeFolder + QLatin1Char('/')).startsWith(roots.at(i))) {
            roots.move(i, 0);
            break;
        }
    }
    if (roots.isEmpty())
        return false;

    for (const QString& root : roots) {
        QString name = dicomDir;
        if (fileExistsAnyCase(name, root)) {
            output = root;
            return true;
        }
    }
    // `output` has not been touched on this path.
    return false;
}
