// The real program under Xvfb: it finds the sample medium by itself, shows its
// main window after the splash screen, hands over to the running instance on a
// second start, and ends quietly when the user cancels the file dialog.
#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);

// Waits until a visible window matches the name; its id, or empty.
QString waitForWindow(ZeXSession& session, const QString& pattern, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QStringList ids = session.findWindows(pattern);
        if (!ids.isEmpty())
            return ids.first();
        QTest::qWait(250);
    }
    return QString();
}

// Focuses the window and presses the key until no window of that name is left;
// a window that has just been mapped may not take the first key yet.
bool pressUntilGone(ZeXSession& session, const QString& id, const QString& pattern, const QString& key)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        session.run("xdotool", {"windowfocus", "--sync", id}, 5000);
        session.run("xdotool", {"key", "--window", id, key}, 5000);
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(250);
            if (session.findWindows(pattern).isEmpty())
                return true;
        }
    }
    return false;
}

QRect windowGeometry(ZeXSession& session, const QString& id)
{
    QByteArray out;
    if (!session.run("xdotool", {"getwindowgeometry", "--shell", id}, 10000, &out))
        return QRect();
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X") x = v;
        else if (kv[0] == "Y") y = v;
        else if (kv[0] == "WIDTH") w = v;
        else if (kv[0] == "HEIGHT") h = v;
    }
    return QRect(x, y, w, h);
}

double meanGrey(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    double sum = 0;
    qint64 n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 4)
        for (int x = r.left(); x <= r.right(); x += 4) {
            sum += qGray(image.pixel(x, y));
            ++n;
        }
    return n ? sum / n : 0;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(10000);
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void opensSampleMedium()
    {
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");

        QElapsedTimer clock;
        clock.start();
        QProcess viewer;
        viewer.setProcessEnvironment(session.environment());
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(program, QStringList()); // no argument: the medium search finds the DICOMDIR
        QVERIFY(viewer.waitForStarted());

        // The medium holds two patients: the study selection comes first, and
        // Return opens the first patient.
        const QString dialog = waitForWindow(session, "Study Selection", 60000);
        QVERIFY2(!dialog.isEmpty(), "the study selection never appeared");
        QVERIFY2(pressUntilGone(session, dialog, "Study Selection", "Return"), "Return did not open the patient");

        const QString id = waitForWindow(session, "^ZELVANO$", 60000);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");
        qInfo("main window shown after %lld ms", clock.elapsed());
        QCOMPARE(viewer.state(), QProcess::Running);

        QTest::qWait(500);
        const QImage screen = session.screenshot();
        QVERIFY(!screen.isNull());
        screen.save(QStringLiteral(ZE_BINARY_DIR) + "/tests/e2e-main-window.png");
        const QRect area = windowGeometry(session, id);
        QVERIFY(area.width() > 400 && area.height() > 300);
        // The root window of Xvfb is black; the painted window is not.
        QVERIFY2(meanGrey(screen, area) > 60, "the main window is not painted");

        // A second start hands over to the first and ends with code 0.
        QProcess second;
        second.setProcessEnvironment(session.environment());
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(program, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(session.findWindows("^ZELVANO$").size(), 1);
        QCOMPARE(viewer.state(), QProcess::Running);

        stop(viewer);
    }

    void cancelledFileDialogEndsQuietly()
    {
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");

        // A copy of the program two levels away from any DICOMDIR.
        const QString home = session.environment().value("HOME");
        const QString bin = home + "/nomedium/app/bin";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(program, bin + "/zelvano"));
        QFile::setPermissions(bin + "/zelvano", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess viewer;
        viewer.setProcessEnvironment(session.environment());
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(bin + "/zelvano", QStringList());
        QVERIFY(viewer.waitForStarted());

        const QString dialog = waitForWindow(session, "Select a DICOMDIR", 60000);
        QVERIFY2(!dialog.isEmpty(), "the file dialog never appeared");
        QVERIFY2(pressUntilGone(session, dialog, "Select a DICOMDIR", "Escape"), "Escape did not close the dialog");

        QVERIFY2(viewer.state() == QProcess::NotRunning || viewer.waitForFinished(30000),
                 "the program did not end after the dialog was cancelled");
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 1);
        QVERIFY(session.findWindows("^Error$").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
