// The real program under Xvfb with a window manager that decorates its
// windows (openbox): the window's outer frame, decorations included, is the
// screen, although the frame only comes after the window was mapped.
#include "ZeXSession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

// The client's absolute place and size (xwininfo) and the frame extents the
// window manager set on it (_NET_FRAME_EXTENTS: left, right, top, bottom).
bool frameOf(ZeXSession& session, const QString& id, QRect* client, QMargins* frame)
{
    QByteArray info;
    QByteArray extents;
    if (!session.run("xwininfo", {"-id", id}, 10000, &info) ||
        !session.run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, 10000, &extents))
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        const int value = line.mid(colon + 1).trimmed().toInt();
        if (key == "Absolute upper-left X")
            x = value;
        else if (key == "Absolute upper-left Y")
            y = value;
        else if (key == "Width")
            w = value;
        else if (key == "Height")
            h = value;
    }
    const int equals = extents.indexOf('=');
    if (equals < 0)
        return false;
    const QList<QByteArray> parts = extents.mid(equals + 1).trimmed().split(',');
    if (parts.size() != 4)
        return false;
    *client = QRect(x, y, w, h);
    *frame = QMargins(parts[0].trimmed().toInt(), parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
                      parts[3].trimmed().toInt());
    return w > 0 && h > 0;
}

} // namespace

class TestE2eFrame : public QObject
{
    Q_OBJECT

private slots:
    void outerFrameIsTheScreen()
    {
        ZeXSession session;
        QVERIFY2(session.start(1600, 1000), "Xvfb did not start");
        QProcess manager;
        ZeProgramStopper managerStopper{manager};
        QVERIFY2(session.startProgram(manager, "openbox", {"--sm-disable"}), "openbox did not start");
        QElapsedTimer timer;
        timer.start();
        QByteArray check;
        while (timer.elapsed() < Guard &&
               !(session.run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, 10000, &check) &&
                 check.contains("window id")))
            QTest::qWait(200);
        QVERIFY2(check.contains("window id"), "the window manager never came up");

        // The sample medium in the shipped setup (layout mode 1, the key
        // images on the medium).
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {QStringLiteral(ZE_MEDIUM_DIR "/DICOMDIR")}));
        // Two patients: the study dialog comes first, Return takes its choice.
        const QString dialog = session.waitForWindow("Study Selection", Guard);
        QVERIFY2(!dialog.isEmpty(), "the study dialog never appeared");
        QVERIFY2(session.pressUntil(dialog, {"Return"},
                                    [&]() { return !session.findWindows("^ZELVANO$").isEmpty(); }),
                 "Return in the study dialog opened no patient");
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        QRect client;
        QMargins frame;
        auto outer = [&]() {
            return frameOf(session, id, &client, &frame) ? client.marginsAdded(frame) : QRect();
        };
        const QRect screen(0, 0, 1600, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(outer(), screen, 20000);
        QVERIFY2(frame.top() > 0, "openbox gave the window no title bar");
        // It stays so once the boxes have their images.
        QTest::qWait(3000);
        QCOMPARE(outer(), screen);
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eFrame)
#include "tst_e2e_frame.moc"
