// The Linux layers: open-file limit, executable path, optical drives, private folders.
#include "ZeExecutablePath.h"
#include "ZeOpticalDrives.h"
#include "ZePrivateFolder.h"
#include "ZeProcessLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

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
};

void TstPlatform::executablePath()
{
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
    for (const QString& root : zeOpticalDriveRoots()) {
        QVERIFY(root.endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(root).isDir());
    }
}

void TstPlatform::privateFolderErrors()
{
    QTemporaryDir tmp;
    QFile file(tmp.path() + QStringLiteral("/plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    QVERIFY(zePrivateFolder(file.fileName(), QStringLiteral("zelvano"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!zeIsPrivateFolder(file.fileName()));
    QVERIFY(!zeIsPrivateFolder(tmp.path() + QStringLiteral("/none")));

    const QString made = zePrivateFolder(tmp.path(), QStringLiteral("zelvano"));
    QVERIFY(zeIsPrivateFolder(made));
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(made).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void TstPlatform::streamLimitIsRaised()
{
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Start low, as some systems do, and let the call raise it.
    struct rlimit low = limit;
    low.rlim_cur = 256;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const long expected = limit.rlim_max == RLIM_INFINITY ? 2048 : long(qMin<rlim_t>(2048, limit.rlim_max));
    QCOMPARE(zeRaiseStreamLimit(2048), expected);
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(long(limit.rlim_cur), expected);

    // A larger soft limit is never lowered.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= 4096) {
        struct rlimit high = limit;
        high.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &high), 0);
        QCOMPARE(zeRaiseStreamLimit(2048), 4096L);
    }
}

// Last: lowering the hard limit cannot be undone without privileges.
void TstPlatform::streamLimitStaysWithinHardLimit()
{
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = 200;
    limit.rlim_max = 1000;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(zeRaiseStreamLimit(2048), 1000L);
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    QCOMPARE(long(limit.rlim_cur), 1000L);
    QCOMPARE(long(limit.rlim_max), 1000L);
}

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
