// The desktop services: the folder opener and where the DICOM sender is found.
#include "ZePlatform.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Checks which URL the folder opener hands to the desktop and which sender program is chosen. The
// recorder takes the place of the desktop's handler for file URLs, so no file manager opens and
// the URL can be inspected. The sender test changes one temporary folder step by step and asks
// again after each change.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // This has to be a slot, because setUrlHandler finds it by its name at run time.
    void open(const QUrl& url) { urls << url; }
};

class TstPlatformDesktop : public QObject
{
    Q_OBJECT

private slots:
    void openFolderSendsTheFolderAsFileUrl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "export";
        // These characters have a meaning in URLs: read as URL text, "a#b%c?d" would lose
        // everything from the hash on as a fragment.
        QTest::newRow("hash, percent and question mark") << "a#b%c?d";
        QTest::newRow("spaces and accents") << "Esportazione è 1";
    }

    void openFolderSendsTheFolderAsFileUrl()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(name);
        QVERIFY(QDir().mkpath(folder));
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        ZePlatform::openFolder(folder);
        // The handler is removed before the checks, since a failed one leaves the function at once
        // and would skip this line.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.urls.size(), 1);
        QVERIFY(recorder.urls.first().isLocalFile());
        QCOMPARE(recorder.urls.first().toLocalFile(), folder);
    }

    void storescuPathPrefersAnExecutableBesideTheProgram()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString system = QStringLiteral("/usr/bin/storescu");
        // Nothing there: the system's sender.
        QCOMPARE(ZePlatform::storescuPath(root.path()), system);
        // A folder of that name is no program.
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("storescu")));
        QCOMPARE(ZePlatform::storescuPath(root.path()), system);
        // The name must be free again before a file can be created under it.
        QVERIFY(QDir(root.path()).rmdir(QStringLiteral("storescu")));
        // A file that may not be run is passed over.
        QFile local(root.filePath(QStringLiteral("storescu")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("#!/bin/sh\n");
        local.close();
        QVERIFY(local.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(ZePlatform::storescuPath(root.path()), system);
        // Only the owner's execute bit is added, so this bit alone turns the answer from the
        // system's sender to the local one.
        QVERIFY(local.setPermissions(local.permissions() | QFileDevice::ExeOwner));
        QCOMPARE(ZePlatform::storescuPath(root.path()), root.filePath(QStringLiteral("storescu")));
    }
};

QTEST_MAIN(TstPlatformDesktop)
#include "tst_platform_desktop.moc"
