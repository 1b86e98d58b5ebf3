// Temporary folders, their removal, the copies of loose files and the medium search.
#include "ZeTempFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates missing parent folders too, so tests can lay out a whole tree by naming its files. A
// failed open ends only this helper, with the failure recorded, and not the calling test.
void writeFile(const QString& path, const QByteArray& text = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(text);
}

// Uses lstat so that a symbolic link is reported itself and not the folder it points to. The
// result is -1 if the path cannot be examined, which equals no real mode.
int modeOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type and the special bits: a private folder with st_mode 040700
    // gives 0700.
    return int(st.st_mode & 0777);
}

// Builds the parent name expected from ZeTempFolders, which ends in the real user id, for example
// "-1000" for user 1000. Users sharing one temporary location thus get separate parents.
QString privateName()
{
    return QStringLiteral("zelvano-") + QString::number(::getuid());
}

} // namespace

// Most of the tests hand ZeTempFolders a QTemporaryDir as its base, so the user's real temporary
// files are not involved. The constructor does the work under test: it settles on a private parent
// and removes what an earlier run left under the two folder names. Building a second object on the
// same base therefore plays the next program start.
class TstTempFolders : public QObject
{
    Q_OBJECT

private slots:
    // Keep this slot ahead of others that touch instance(): the process-wide object takes its
    // location at first use, and here that happens while TMPDIR is redirected.
    void processWideFolders();
    void foldersLieInPrivateParent();
    void equalNamesGetSuffix();
    void untrustedParentIsReplaced_data();
    void untrustedParentIsReplaced();
    void emptiedAtFirstUse();
    void removalIsCompleteAndKeepsLinkTargets();
    void copyLooseFiles();
    void copyStopsWhenFolderCannotBeWritten();
    void findDicomDirTwoLevelsUp_data();
    void findDicomDirTwoLevelsUp();
    void findDicomDirOnOpticalRoots();
    void fileExistsAnyCaseReportsTheFoundName();
};

void TstTempFolders::processWideFolders()
{
    // The process-wide folders lie in the user's temporary location; point it
    // at a folder of this test for the first call only.
    static QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    ZeTempFolders* folders = ZeTempFolders::instance();
    // An empty result covers both an unset and an empty variable; in both cases it is removed, so
    // later code does not find an empty TMPDIR.
    if (saved.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
    // TMPDIR is already restored here, yet the object and its paths stay the same, which shows
    // that the location is fixed at the first call.
    QCOMPARE(ZeTempFolders::instance(), folders);
    const QString parent = QDir(tmp.path()).absoluteFilePath(privateName());
    QCOMPARE(ZeTempFolders::folder(), parent + QStringLiteral("/ZELVANO"));
    QCOMPARE(ZeTempFolders::tmpFolder(), parent + QStringLiteral("/ZELVANO_TMP"));
    QCOMPARE(modeOf(parent), 0700);
    // The working folders themselves are made by whoever writes into them.
    QVERIFY(!QFileInfo::exists(ZeTempFolders::folder()));
}

void TstTempFolders::foldersLieInPrivateParent()
{
    QTemporaryDir tmp;
    ZeTempFolders folders(QStringLiteral("A"), QStringLiteral("B"), tmp.path());
    const QString parent = tmp.path() + QLatin1Char('/') + privateName();
    QCOMPARE(folders.parentPath(), parent);
    QCOMPARE(modeOf(parent), 0700);
    QCOMPARE(folders.firstPath(), parent + QStringLiteral("/A"));
    QCOMPARE(folders.secondPath(), parent + QStringLiteral("/B"));

    // A second start reuses the same private parent.
    ZeTempFolders again(QStringLiteral("A"), QStringLiteral("B"), tmp.path());
    // A parent that belongs to the user and has mode 0700 is accepted as it is. Otherwise each
    // start would leave one more folder behind.
    QCOMPARE(again.parentPath(), parent);
}

void TstTempFolders::equalNamesGetSuffix()
{
    QTemporaryDir tmp;
    ZeTempFolders folders(QStringLiteral("X"), QStringLiteral("X"), tmp.path());
    QCOMPARE(QFileInfo(folders.firstPath()).fileName(), QStringLiteral("X"));
    // Without the suffix both paths would be one folder, and clearing or filling one would hit the
    // other.
    QCOMPARE(QFileInfo(folders.secondPath()).fileName(), QStringLiteral("Xtmp"));
}

// Whatever sits at the usual parent name and is not a private folder of this
// user is left untouched, and a fresh private folder is used instead.
void TstTempFolders::untrustedParentIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("open permissions") << "mode";
    QTest::newRow("plain file") << "file";
    QTest::newRow("other owner") << "owner";
}

// Each kind puts one unsuitable object at the usual name before ZeTempFolders is built. The files
// sit in a subfolder "A" because that is the first working folder, the one the constructor would
// empty if it accepted the parent.
void TstTempFolders::untrustedParentIsReplaced()
{
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString usual = tmp.path() + QLatin1Char('/') + privateName();
    const QString bait = elsewhere.path() + QStringLiteral("/A/keep.dcm");
    writeFile(bait);
    if (kind == QLatin1String("link")) {
        // The first argument is the target, the second the new link. Through it,
        // "<usual>/A/keep.dcm" is the bait file itself.
        QVERIFY(QFile::link(elsewhere.path(), usual));
    } else if (kind == QLatin1String("mode")) {
        // The mode is set in a separate step because mkdir is subject to the umask; this way the
        // folder has exactly 0755.
        QVERIFY(QDir().mkdir(usual));
        ::chmod(QFile::encodeName(usual).constData(), 0755);
        writeFile(usual + QStringLiteral("/A/keep.dcm"));
    } else if (kind == QLatin1String("file")) {
        writeFile(usual);
    } else {
        if (::geteuid() != 0)
            QSKIP("only the super-user can give a folder to another user");
        // The mode is the correct 0700 here, so the foreign owner is the only reason left to
        // reject the folder.
        QVERIFY(QDir().mkdir(usual));
        ::chmod(QFile::encodeName(usual).constData(), 0700);
        QCOMPARE(::chown(QFile::encodeName(usual).constData(), 65534, 65534), 0);
        writeFile(usual + QStringLiteral("/A/keep.dcm"));
    }

    ZeTempFolders folders(QStringLiteral("A"), QStringLiteral("B"), tmp.path());
    QVERIFY(!folders.parentPath().isEmpty());
    QVERIFY(folders.parentPath() != usual);
    // The replacement keeps the usual name as a prefix and adds "-" and more, so it stays
    // recognisable beside the rejected one.
    QVERIFY(folders.parentPath().startsWith(usual + QLatin1Char('-')));
    QCOMPARE(modeOf(folders.parentPath()), 0700);
    QVERIFY(!QFileInfo(folders.parentPath()).isSymLink());
    // Nothing reached through the untrusted name was deleted.
    QVERIFY(QFileInfo::exists(bait));
    // The other two kinds have no file of their own to check: the link leads to the bait, and a
    // plain file has nothing beneath it.
    if (kind == QLatin1String("mode") || kind == QLatin1String("owner"))
        QVERIFY(QFileInfo::exists(usual + QStringLiteral("/A/keep.dcm")));
}

// A previous run's folders disappear completely, subfolders and files alike.
void TstTempFolders::emptiedAtFirstUse()
{
    QTemporaryDir tmp;
    // This object serves to make the parent and supply the paths. It does not create A and B, so
    // writeFile makes them on the way.
    ZeTempFolders first(QStringLiteral("A"), QStringLiteral("B"), tmp.path());
    writeFile(first.firstPath() + QStringLiteral("/top.dcm"));
    writeFile(first.firstPath() + QStringLiteral("/sub/inner.dcm"));
    writeFile(first.firstPath() + QStringLiteral("/sub/deeper/deepest.dcm"));
    writeFile(first.secondPath() + QStringLiteral("/1/1"));
    writeFile(first.secondPath() + QStringLiteral("/1/DICOMDIR"));

    ZeTempFolders second(QStringLiteral("A"), QStringLiteral("B"), tmp.path());
    // The folders themselves must be gone, not just empty; whoever writes next creates them again.
    QVERIFY(!QFileInfo::exists(second.firstPath()));
    QVERIFY(!QFileInfo::exists(second.secondPath()));
}

void TstTempFolders::removalIsCompleteAndKeepsLinkTargets()
{
    QTemporaryDir tmp;
    QTemporaryDir outside;
    writeFile(outside.path() + QStringLiteral("/patient/image.dcm"));
    writeFile(outside.path() + QStringLiteral("/single.dcm"));

    const QString root = tmp.path() + QStringLiteral("/tree");
    writeFile(root + QStringLiteral("/a.dcm"));
    // QDir leaves out names that begin with a dot unless asked for hidden entries. One overlooked
    // file would keep the folder from being removed.
    writeFile(root + QStringLiteral("/.hidden"));
    writeFile(root + QStringLiteral("/s1/b.dcm"));
    writeFile(root + QStringLiteral("/s1/s2/c.dcm"));
    QDir().mkpath(root + QStringLiteral("/empty"));
    // A removal that entered this link would delete patient/image.dcm outside the tree. The link
    // has to be deleted as an entry of its own.
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/patient"), root + QStringLiteral("/s1/dirlink")));
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/single.dcm"), root + QStringLiteral("/filelink")));
    // QFileInfo::exists() follows links and says false for a broken one, so a removal relying on
    // it would skip this entry and then fail on the folder that still holds it.
    QVERIFY(QFile::link(outside.path() + QStringLiteral("/missing"), root + QStringLiteral("/broken")));
    // Copies from a medium may come read-only.
    writeFile(root + QStringLiteral("/ro/d.dcm"));
    QFile::setPermissions(root + QStringLiteral("/ro/d.dcm"), QFile::ReadOwner);
    // On Unix, deleting a file takes write permission on its folder, not on the file. With this
    // folder read-only, the removal has to give it write permission before d.dcm can go.
    QFile::setPermissions(root + QStringLiteral("/ro"), QFile::ReadOwner | QFile::ExeOwner);

    removeDirectoryRecursively(root);
    QVERIFY(!QFileInfo::exists(root));
    // Checked separately because exists() would also be false for a link with a missing target.
    QVERIFY(!QFileInfo(root).isSymLink());
    QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/patient/image.dcm")));
    QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/single.dcm")));

    // A link given as the folder itself is removed as a link.
    const QString link = tmp.path() + QStringLiteral("/link");
    QVERIFY(QFile::link(outside.path(), link));
    removeDirectoryRecursively(link);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside.path() + QStringLiteral("/patient/image.dcm")));

    // A missing path is no error.
    removeDirectoryRecursively(tmp.path() + QStringLiteral("/none"));
}

void TstTempFolders::copyLooseFiles()
{
    QTemporaryDir tmp;
    QTemporaryDir source;
    const QString parent = tmp.path() + QStringLiteral("/ZELVANO_TMP");
    // Folders 1 and 2 are taken, so the copy has to choose 3, the first free number.
    QDir().mkpath(parent + QStringLiteral("/1"));
    QDir().mkpath(parent + QStringLiteral("/2"));
    QStringList files;
    // Each file contains its own name, so the contents show which source ended up under which
    // number.
    for (const char* name : {"a.dcm", "b.dcm", "c.dcm"}) {
        files << source.path() + QLatin1Char('/') + QLatin1String(name);
        writeFile(files.last(), QByteArray(name));
    }
    // The list is now a, missing, b, c, and the copies are 1 = a, 2 = b, 3 = c. A source that
    // cannot be found uses up no number and is not reported as an error.
    files.insert(1, source.path() + QStringLiteral("/missing.dcm")); // leaves its number free

    QString error;
    const QString folder = copyFilesToFolder(files, parent, &error);
    QCOMPARE(folder, QDir(parent).absoluteFilePath(QStringLiteral("3")));
    QVERIFY(error.isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"1", "2", "3"}));
    for (int i = 1; i <= 3; ++i) {
        QFile f(folder + QLatin1Char('/') + QString::number(i));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(i == 1 ? "a.dcm" : i == 2 ? "b.dcm" : "c.dcm"));
    }
    // With nothing to copy the result is an empty path, so callers must check it before using it
    // as a folder.
    QVERIFY(copyFilesToFolder(QStringList(), parent).isEmpty());
    QVERIFY(copyFilesToTempFolder(QStringList()).isEmpty());
}

void TstTempFolders::copyStopsWhenFolderCannotBeWritten()
{
    QTemporaryDir tmp;
    QTemporaryDir source;
    writeFile(source.path() + QStringLiteral("/a.dcm"));
    const QStringList files{source.path() + QStringLiteral("/a.dcm")};

    // The parent cannot be created: a file is in the way.
    writeFile(tmp.path() + QStringLiteral("/file"));
    QString error;
    // No user, not even the super-user, can create a folder beneath a plain file, so this failure
    // does not depend on permissions.
    QVERIFY(copyFilesToFolder(files, tmp.path() + QStringLiteral("/file/ZELVANO_TMP"), &error).isEmpty());
    QVERIFY(!error.isEmpty());

    // The parent exists but no folder can be made in it (even by the super-user):
    // the copy gives up at the first number it cannot make, not after trying
    // every number ("Too many folders").
    error.clear();
    QVERIFY(copyFilesToFolder(files, QStringLiteral("/proc/self"), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("Cannot write in the folder /proc/self"));
}

void TstTempFolders::findDicomDirTwoLevelsUp_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("found");
    QTest::newRow("upper case") << "DICOMDIR" << true;
    QTest::newRow("lower case") << "dicomdir" << true;
    // Two spellings are recognised, all upper and all lower case; this is not a general comparison
    // without regard to case.
    QTest::newRow("mixed case") << "DicomDir" << false;
    QTest::newRow("none") << QString() << false;
}

void TstTempFolders::findDicomDirTwoLevelsUp()
{
    QFETCH(QString, fileName);
    QFETCH(bool, found);
    QTemporaryDir medium;
    const QString bin = medium.path() + QStringLiteral("/ZELVANO/bin");
    QDir().mkpath(bin);
    if (!fileName.isEmpty())
        writeFile(medium.path() + QLatin1Char('/') + fileName);
    QString output = QStringLiteral("unchanged");
    // The list of optical roots is empty, so only the search upwards can succeed: from
    // <medium>/ZELVANO/bin, two levels up is <medium>.
    QCOMPARE(findDicomDir(bin, output, QStringList()), found);
    if (found)
        QCOMPARE(output, QDir(medium.path()).absolutePath() + QLatin1Char('/'));
}

void TstTempFolders::findDicomDirOnOpticalRoots()
{
    QTemporaryDir tmp;
    const QString d = tmp.path() + QStringLiteral("/media/D/");
    const QString e = tmp.path() + QStringLiteral("/media/E/");
    const QString f = tmp.path() + QStringLiteral("/media/F/");
    writeFile(d + QStringLiteral("DICOMDIR"));
    writeFile(e + QStringLiteral("dicomdir"));
    QDir().mkpath(f);
    const QString exeOnE = e + QStringLiteral("ZELVANO/bin");
    QDir().mkpath(exeOnE);
    // Two levels above this path is /home/user/app, which has no DICOMDIR, so the outcome depends
    // on the list of roots alone.
    const QString exeElsewhere = tmp.path() + QStringLiteral("/home/user/app/bin/x");
    QDir().mkpath(exeElsewhere);

    QString output;
    // The medium that holds the executable is tried first.
    QVERIFY(findDicomDir(exeOnE, output, QStringList{d, e}));
    QCOMPARE(output, e);
    // Otherwise the drives keep their order.
    QVERIFY(findDicomDir(exeElsewhere, output, QStringList{d, e}));
    // The output still held e from the call before, so d shows that a successful search overwrites
    // it.
    QCOMPARE(output, d);
    // Roots without a DICOMDIR are passed over.
    QVERIFY(findDicomDir(exeElsewhere, output, QStringList{f, e}));
    QCOMPARE(output, e);
    QVERIFY(!findDicomDir(exeElsewhere, output, QStringList{f}));
    QVERIFY(!findDicomDir(exeElsewhere, output, QStringList()));
    // A mount point is a whole folder name: /media/E is not inside /media/E2.
    const QString e2 = tmp.path() + QStringLiteral("/media/E2/bin/x");
    // Compared as plain text, "/media/E" is a prefix of "/media/E2/bin/x", and E would wrongly be
    // tried first. With whole folder names neither root holds the executable, so the first in the
    // list, D, wins.
    QDir().mkpath(e2);
    QVERIFY(findDicomDir(e2, output, QStringList{d, e}));
    QCOMPARE(output, d);

    // The live list of optical drives is well formed.
    for (const QString& root : cdRomDrives())
        QVERIFY(root.endsWith(QLatin1Char('/')));
}

void TstTempFolders::fileExistsAnyCaseReportsTheFoundName()
{
    QTemporaryDir tmp;
    writeFile(tmp.path() + QStringLiteral("/dicomdir"));
    QString name = QStringLiteral("DICOMDIR");
    // The name is passed by reference and works both ways: the caller gives the wanted spelling
    // and gets back the one on disk, which it needs to open the file where case matters.
    QVERIFY(fileExistsAnyCase(name, tmp.path() + QLatin1Char('/')));
    QCOMPARE(name, QStringLiteral("dicomdir"));
    name = QStringLiteral("Report.PDF");
    QVERIFY(!fileExistsAnyCase(name, tmp.path() + QLatin1Char('/')));
}

// No window is created in these tests, so a main with only a QCoreApplication is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TstTempFolders)
#include "tst_tempfolders.moc"
