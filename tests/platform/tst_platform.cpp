// The Linux layers: open-file limit, executable path, optical drives, private folders,
// the portable medium's own libraries and plugins.
#include "ZeExecutablePath.h"
#include "ZeMediumRuntime.h"
#include "ZeOpticalDrives.h"
#include "ZePrivateFolder.h"
#include "ZeProcessLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

// Checks the Linux helpers against the running process itself: its limits, environment, loaded
// libraries and temporary folders. Qt Test runs the slots in declaration order, and a slot ending
// in _data fills the table for the slot it is named after. Limits and environment variables belong
// to the whole process, so what one slot changes the later ones inherit. The two limit tests must
// keep their order: after the second, the first would find a hard limit of 1000 and could check
// neither 2048 nor 4096.
class TstPlatform : public QObject
{
    Q_OBJECT

private slots:
    void executablePath();
    void opticalFileSystems_data();
    void opticalFileSystems();
    void privateFolderErrors();
    void streamLimitIsRaised();
    void streamLimitStaysWithinHardLimit();
    void mediumRuntimeProblems_data();
    void mediumRuntimeProblems();
    void mediumRuntimeKeepsToTheMediumsPlugins();
};

void TstPlatform::executablePath()
{
    // The canonical path has every symbolic link resolved, so a helper that returned the path of a
    // link to the program would fail here.
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    QCOMPARE(zeExecutablePath(), expected);
    QCOMPARE(zeExecutableFolder(), QFileInfo(expected).absolutePath());
}

void TstPlatform::opticalFileSystems_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("optical");
    QTest::newRow("iso9660") << QByteArray("iso9660") << true;
    QTest::newRow("udf") << QByteArray("udf") << true;
    // The upper-case row holds the helper to a comparison that ignores case.
    QTest::newRow("UDF") << QByteArray("UDF") << true;
    QTest::newRow("ext4") << QByteArray("ext4") << false;
    QTest::newRow("vfat") << QByteArray("vfat") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstPlatform::opticalFileSystems()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, optical);
    QCOMPARE(zeIsOpticalFileSystem(type), optical);
    // A machine without optical drives gives an empty list and passes; the loop only checks the
    // form of the roots that are reported.
    for (const QString& root : zeOpticalDriveRoots()) {
        QVERIFY(root.endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(root).isDir());
    }
}

void TstPlatform::privateFolderErrors()
{
    QTemporaryDir tmp;
    // A plain file as the parent makes failure certain, even for root, because no folder can be
    // created beneath a file.
    QFile file(tmp.path() + QStringLiteral("/plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    QVERIFY(zePrivateFolder(file.fileName(), QStringLiteral("zelvano"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!zeIsPrivateFolder(file.fileName()));
    QVERIFY(!zeIsPrivateFolder(tmp.path() + QStringLiteral("/none")));

    // The error argument is left out here, so callers may do without it.
    const QString made = zePrivateFolder(tmp.path(), QStringLiteral("zelvano"));
    QVERIFY(zeIsPrivateFolder(made));
    struct stat st;
    // lstat does not follow links: if a symbolic link stood in the folder's place, its own mode
    // would be read and the comparison below would fail.
    QCOMPARE(::lstat(QFile::encodeName(made).constData(), &st), 0);
    // The mask drops the file type bits: a folder's mode of 040700 becomes 0700, access for the
    // owner alone.
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TstPlatform::streamLimitIsRaised()
{
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Start low, as some systems do, and let the call raise it.
    struct rlimit low = limit;
    // Only the soft limit changes; the hard limit copied from the current values stays, as an
    // unprivileged process could not raise it again.
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The soft limit can rise no further than the hard one: a hard limit of 1024 gives 1024, while
    // 524288 or no limit gives 2048.
    const long expected = limit.rlim_max == RLIM_INFINITY ? 2048 : long(qMin<rlim_t>(2048, limit.rlim_max));
    QCOMPARE(zeRaiseStreamLimit(2048), expected);
    // Reading the limit back proves that the kernel holds the value the call returned.
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(long(limit.rlim_cur), expected);

    // A larger soft limit is never lowered.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= 4096) {
        struct rlimit high = limit;
        high.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &high), 0);
        // The result is the limit in force, 4096, and not the 2048 asked for.
        QCOMPARE(zeRaiseStreamLimit(2048), 4096L);
    }
}

// Last: lowering the hard limit cannot be undone without privileges.
void TstPlatform::streamLimitStaysWithinHardLimit()
{
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = 200;
    // The hard limit lies below the 2048 requested, so the call has to settle for 1000 and not
    // give up at 200.
    limit.rlim_max = 1000;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(zeRaiseStreamLimit(2048), 1000L);
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(long(limit.rlim_cur), 1000L);
    // The hard limit must be untouched too; a process running as root would be able to raise it.
    QCOMPARE(long(limit.rlim_max), 1000L);
}

// A medium's ZELVANO folder in a temporary folder: lib/medium.list with the
// given lines, the given files (relative to ZELVANO, with their contents).
void TstPlatform::mediumRuntimeProblems_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("files");
    // Each expected problem is given by the words it must hold; "@core" stands
    // for the folder this process loaded Qt Core from.
    QTest::addColumn<QList<QStringList>>("expected");

    const QString core = QStringLiteral("lib/libQt5Core.so.5");
    // An empty list means that no medium.list is written at all, which is different from an empty
    // file.
    QTest::newRow("no list: a build's own medium") << QStringList() << QStringList() << QList<QStringList>();
    // The test process loaded its Qt Core from outside the temporary medium, so the missing copy
    // and the foreign one are reported together as one problem.
    QTest::newRow("copy gone, the host's loaded")
        << QStringList{core} << QStringList()
        << QList<QStringList>{{"libQt5Core.so.5", "missing from the medium", "@core"}};
    QTest::newRow("copy there, the host's loaded")
        << QStringList{core} << QStringList{core}
        << QList<QStringList>{{"libQt5Core.so.5", "was loaded from @core"}};
    QTest::newRow("not loaded, present")
        << QStringList{"lib/libzeabsent.so.3"} << QStringList{"lib/libzeabsent.so.3"} << QList<QStringList>();
    QTest::newRow("not loaded, missing")
        << QStringList{"lib/libzeabsent.so.3"} << QStringList()
        << QList<QStringList>{{"/ZELVANO/lib/libzeabsent.so.3", "missing from the medium"}};
    // The file holds plain text, so loading it must fail. A file under lib with the same text
    // passes in the row above, where being present is enough.
    QTest::newRow("plugin that is no library")
        << QStringList{"plugins/imageformats/libqbroken.so"}
        << QStringList{"plugins/imageformats/libqbroken.so"}
        << QList<QStringList>{{"plugins/imageformats/libqbroken.so", "cannot be loaded"}};
    QTest::newRow("plugin missing") << QStringList{"plugins/platforms/libqgone.so"} << QStringList()
                                    << QList<QStringList>{
                                           {"plugins/platforms/libqgone.so", "missing from the medium"}};
    // None of these files is created on the medium, so a line that was not ignored would show up
    // as a missing file.
    QTest::newRow("lines that leave the folders are ignored")
        << QStringList{"lib/../../../etc/passwd", "plugins/../x.so", "/usr/lib/libc.so.6", "lib/", "junk"}
        << QStringList() << QList<QStringList>();
}

void TstPlatform::mediumRuntimeProblems()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, files);
    QFETCH(QList<QStringList>, expected);

    QString coreFolder;
    for (const QString& object : ZeMediumRuntime::loadedObjects())
        if (QFileInfo(object).fileName() == QLatin1String("libQt5Core.so.5"))
            coreFolder = QFileInfo(object).absolutePath();
    // An empty folder would turn "@core" into nothing and let the checks below pass without
    // testing the path.
    QVERIFY2(!coreFolder.isEmpty(), "this process has no libQt5Core.so.5 among its loaded objects");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString app = root.path() + QStringLiteral("/ZELVANO");
    QVERIFY(QDir().mkpath(app + QStringLiteral("/bin")));
    if (!list.isEmpty()) {
        QVERIFY(QDir().mkpath(app + QStringLiteral("/lib")));
        QFile file(app + QStringLiteral("/lib/medium.list"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file object closes at the end of this block, so the list is on disk before
        // problems() reads it.
        file.write(list.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    for (const QString& name : files) {
        const QString path = app + QLatin1Char('/') + name;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }

    const QStringList problems = ZeMediumRuntime::problems(app + QStringLiteral("/bin"));
    // A failed comparison returns at once, which keeps expected[i] below within its bounds.
    QCOMPARE(problems.size(), expected.size());
    for (int i = 0; i < problems.size(); ++i)
        for (QString words : expected[i]) {
            words.replace(QStringLiteral("@core"), coreFolder);
            QVERIFY2(problems[i].contains(words),
                     qPrintable(problems[i] + QStringLiteral(" lacks: ") + words));
        }
}

// On a portable medium the host's plugin folders from the environment are
// not searched; elsewhere they are left as they are.
void TstPlatform::mediumRuntimeKeepsToTheMediumsPlugins()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bin = root.path() + QStringLiteral("/ZELVANO/bin");
    QVERIFY(QDir().mkpath(bin));
    qputenv("QT_PLUGIN_PATH", "/usr/lib/x86_64-linux-gnu/qt5/plugins");
    qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", "/usr/lib/x86_64-linux-gnu/qt5/plugins/platforms");
    // Without lib/medium.list the folder does not count as a portable medium: the call returns
    // false and the variables stay.
    QVERIFY(!ZeMediumRuntime::ignoreHostPlugins(bin));
    QVERIFY(qEnvironmentVariableIsSet("QT_PLUGIN_PATH"));

    QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/ZELVANO/lib")));
    QFile list(root.path() + QStringLiteral("/ZELVANO/lib/medium.list"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // An empty list is enough to mark the medium; its presence decides, not its lines.
    list.close();
    QVERIFY(ZeMediumRuntime::ignoreHostPlugins(bin));
    QVERIFY(!qEnvironmentVariableIsSet("QT_PLUGIN_PATH"));
    QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH"));
}

// No display is needed, but the application object is: applicationFilePath() depends on it.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
