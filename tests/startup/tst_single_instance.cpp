// Two real processes of the viewer: while the first runs, a second start sends
// "SHOW" to it and ends with code 0, showing nothing.
#include "ZeSingleApplication.h"
#include "ZeTestHome.h"

#include <QDir>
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

    void keyDependsOnPathAndUser()
    {
        const QString a = ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000);
        QCOMPARE(a, ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1000));
        QVERIFY(a != ZeSingleApplication::instanceKey("/media/dvd/ZELVANO/bin/zelvano", 1000));
        QVERIFY(a != ZeSingleApplication::instanceKey("/media/cd/ZELVANO/bin/zelvano", 1001));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
