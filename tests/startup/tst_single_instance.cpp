// Two real processes of the viewer: while the first runs, a second start sends
// "SHOW" to it and ends with code 0, showing nothing; after a killed instance
// a start runs as a first start, whatever the dead one left behind.
#include "ZeSingleApplication.h"
#include "ZeTestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOver()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcessEnvironment env = ZeTestHome::environmentFor(root.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");

        const QString program = QFileInfo(ZE_PROGRAM).canonicalFilePath();
        const QString key = ZeSingleApplication::instanceKey(program, uint(::getuid()));
        const QString socket = root.path() + "/tmp/" + key;

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(first.waitForStarted());
        // The first instance is ready once its message channel exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(10000);
    }

    // The program of a second medium runs beside the first one; neither may
    // empty the other's working folders (the medium's copies).
    void instancesOfTwoMediaKeepTheirFolders()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcessEnvironment env = ZeTestHome::environmentFor(root.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString program = QFileInfo(ZE_PROGRAM).canonicalFilePath();
        const QString appDir = QFileInfo(program).absolutePath() + "/..";

        // The second medium: a copy of the program beside the first one's
        // configuration and resources.
        const QString other = root.path() + "/dvd/ZELVANO";
        QVERIFY(QDir().mkpath(other + "/bin"));
        QVERIFY(QFile::copy(program, other + "/bin/zelvano"));
        QFile::setPermissions(other + "/bin/zelvano", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::link(QDir(appDir + "/config").canonicalPath(), other + "/config"));
        QVERIFY(QFile::link(QDir(appDir + "/res").canonicalPath(), other + "/res"));
        const QString otherProgram = QFileInfo(other + "/bin/zelvano").canonicalFilePath();

        const QString uid = QString::number(::getuid());
        const QString firstKey = ZeSingleApplication::instanceKey(program, uint(::getuid()));
        const QString secondKey = ZeSingleApplication::instanceKey(otherProgram, uint(::getuid()));
        QVERIFY(firstKey != secondKey);

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(first.waitForStarted());
        // Its working folders lie in a parent of its own, made at start.
        const QString firstParent = root.path() + "/tmp/" + firstKey + "-" + uid;
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(firstParent).isDir(), 30000);
        // What the first instance has copied so far.
        const QString firstFolder = firstParent + "/ZELVANO";
        QVERIFY(QDir().mkpath(firstFolder));
        QFile copy(firstFolder + "/copied");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.close();

        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(otherProgram, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root.path() + "/tmp/" + secondKey + "-" + uid).isDir(), 30000);
        QVERIFY2(QFileInfo::exists(firstFolder + "/copied"), "the second instance emptied the first one's folder");
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(second.state(), QProcess::Running);
        for (QProcess* p : {&first, &second}) {
            p->kill();
            p->waitForFinished(10000);
        }
    }

    // What an instance that was killed leaves in the runtime and temporary
    // folders: its lock file and its socket; and a lock file whose process
    // id now belongs to another live process of the same name (ids are reused).
    void startAfterAnEndedInstance_data()
    {
        QTest::addColumn<bool>("reusedId");
        QTest::newRow("killed instance") << false;
        QTest::newRow("its process id taken by another zelvano") << true;
    }
    void startAfterAnEndedInstance()
    {
        QFETCH(bool, reusedId);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QProcessEnvironment env = ZeTestHome::environmentFor(root.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        const QString program = QFileInfo(ZE_PROGRAM).canonicalFilePath();
        const QString key = ZeSingleApplication::instanceKey(program, uint(::getuid()));
        const QString socket = root.path() + "/tmp/" + key;
        const QString lockFile = root.path() + "/run/" + key + ".lock";

        QProcess killed;
        killed.setProcessEnvironment(env);
        killed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        killed.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(QFileInfo::exists(lockFile));

        // A process named like the program, under the id the lock file names.
        QProcess other;
        if (reusedId) {
            const QString impostor = root.path() + "/zelvano";
            QVERIFY(QFile::copy("/bin/sleep", impostor));
            QFile::setPermissions(impostor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            other.start(impostor, {"60"});
            QVERIFY(other.waitForStarted());
            QFile lock(lockFile);
            QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(QByteArray::number(other.processId()) + "\nzelvano\n" + QSysInfo::machineHostName().toUtf8() +
                       "\n");
            lock.close();
        }

        QProcess next;
        next.setProcessEnvironment(env);
        next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        next.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(next.waitForStarted());
        // It is the running instance now: a third start hands over to it.
        QVERIFY2(!next.waitForFinished(3000), "the start after the ended instance ended at once");
        QProcess third;
        third.setProcessEnvironment(env);
        third.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        third.start(program, {QString(ZE_MEDIUM_DIR) + "/DICOMDIR"});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished(10000);
        if (reusedId) {
            other.kill();
            other.waitForFinished(10000);
        }
    }

    void keyDependsOnPathUserAndDisplay()
    {
        const QString a = ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000);
        QCOMPARE(a, ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000));
        QVERIFY(a != ZeSingleApplication::instanceKey("/media/dvd/ZELVANO/bin/zelvano", 1000));
        QVERIFY(a != ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1001));
        // An instance on another display is no instance for this one.
        const QString one = ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000, ":1");
        QVERIFY(one != a);
        QVERIFY(one != ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000, ":2"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
