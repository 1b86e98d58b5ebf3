// The real program under Xvfb changes medium: started on medium A, Ctrl+Shift+O
// and medium B's DICOMDIR typed into the file dialog show B's images and no
// image of A; Ctrl+Q and Return then end the run with code 0 and the window's
// screen in the user settings. It prints the time from the Return in the file
// dialog to the first framed image of B, and the program's own time from
// taking the viewer down to the end of the old loader thread.
#include "ZeScreenAnalysis.h"
#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
const QString media = QStringLiteral(ZE_FIXTURES_DIR "/e2e");
const int Guard = 60000;

QList<QRect> picturesOnScreen(const QImage& screen)
{
    QList<QRect> found;
    for (const QRect& frame : ZeScreenAnalysis::findFramedImages(screen))
        if (ZeScreenAnalysis::stdDevInside(screen, frame) > 8)
            found.append(frame);
    return found;
}

// Whether every picture on the screen is `own`'s pattern and none the other's.
bool allPicturesOf(const QImage& screen, const QList<QRect>& pictures, const QImage& own, const QImage& other)
{
    if (pictures.isEmpty())
        return false;
    for (const QRect& r : pictures) {
        const ZeScreenAnalysis::Match mine = ZeScreenAnalysis::compare(screen, r, own);
        const ZeScreenAnalysis::Match theirs = ZeScreenAnalysis::compare(screen, r, other);
        if (!mine.valid || mine.correlation < 0.9 || (theirs.valid && theirs.correlation >= 0.5))
            return false;
    }
    return true;
}

} // namespace

class TestEndToEndReopen : public QObject
{
    Q_OBJECT

private slots:
    void openFromFileChangesMedium()
    {
        const QImage patientA = QImage(media + "/ref/PAT2.pgm");
        const QImage patientB = QImage(media + "/ref/PAT1.pgm");
        QVERIFY2(!patientA.isNull() && !patientB.isNull(), "no reference renderings");

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        QTemporaryDir config;
        QProcessEnvironment env = session.environment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("QT_LOGGING_RULES", "zelvano.reopen.info=true");
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, program, {media + "/good/DICOMDIR"}, env,
                                     QProcess::SeparateChannels));

        // Medium A: its second patient.
        const QString selection = QStringLiteral("^Zelvano - Study Selection");
        QString dialog = session.waitForWindow(selection, Guard);
        QVERIFY2(!dialog.isEmpty(), "the study selection never appeared");
        session.pressUntil(
            dialog, {"Down", "Return"}, [&]() { return session.findWindows(selection).isEmpty(); },
            {"Home", "Down", "Return"}, 20, 1000);
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");
        QImage screen;
        QList<QRect> pictures;
        QElapsedTimer guard;
        guard.start();
        do {
            QTest::qWait(250);
            screen = session.screenshot();
            pictures = picturesOnScreen(screen);
        } while (!allPicturesOf(screen, pictures, patientA, patientB) && guard.elapsed() < Guard);
        QVERIFY2(allPicturesOf(screen, pictures, patientA, patientB), "medium A's images are not shown");

        // Ctrl+Shift+O, medium B's DICOMDIR typed into the file dialog, Return.
        const QString fileDialogName = QStringLiteral("Select a DICOMDIR");
        QString files;
        session.pressUntil(
            id, {"ctrl+shift+o"},
            [&]() { return !(files = session.findWindows(fileDialogName).value(0)).isEmpty(); }, {}, 10,
            3000);
        QVERIFY2(!files.isEmpty(), "the file dialog never appeared");
        // The file name's completer may take the first Return, and on a busy
        // machine a typed key can get lost: the name is typed again (over the
        // selected field) while the dialog stays.
        QElapsedTimer clock;
        for (int typing = 0; typing < 3 && !session.findWindows(fileDialogName).isEmpty(); ++typing) {
            session.run("xdotool", {"windowfocus", "--sync", files}, 5000);
            if (typing > 0)
                session.run("xdotool", {"key", "ctrl+a"}, 5000);
            session.run("xdotool", {"type", "--delay", "25", media + "/one/DICOMDIR"}, 30000);
            for (int attempt = 0; attempt < 3 && !session.findWindows(fileDialogName).isEmpty(); ++attempt) {
                clock.start();
                session.run("xdotool", {"key", "Return"}, 5000);
                QTest::qWait(500);
            }
        }

        qint64 firstAt = -1;
        guard.restart();
        bool shown = false;
        while (!shown && guard.elapsed() < Guard && viewer.state() == QProcess::Running) {
            screen = session.screenshot();
            pictures = picturesOnScreen(screen);
            if (firstAt < 0 && !pictures.isEmpty() && allPicturesOf(screen, pictures, patientB, patientA))
                firstAt = clock.elapsed();
            shown = firstAt >= 0;
            if (!shown) {
                // A study selection of B, should one come, takes its first patient.
                const QStringList again = session.findWindows(selection);
                if (!again.isEmpty())
                    session.pressKeys(again.first(), {"Return"});
                QTest::qWait(100);
            }
        }
        if (!screen.isNull())
            screen.save(QStringLiteral(ZE_BINARY_DIR "/tests/e2e-reopen.png"));
        QVERIFY2(shown, "medium B's images are not shown, or an image of A remains");
        qInfo("BENCH e2e Return in the file dialog to the first framed image of medium B: %lld ms", firstAt);

        // Ctrl+Q, and Return to the exit question.
        session.pressKeys(id, {"ctrl+q"});
        guard.restart();
        while (viewer.state() == QProcess::Running && guard.elapsed() < Guard) {
            QTest::qWait(500);
            session.run("xdotool", {"key", "Return"}, 5000);
            viewer.waitForFinished(500);
        }
        QVERIFY2(viewer.state() == QProcess::NotRunning || viewer.waitForFinished(10000), "the program did not end");
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);

        const QString log = QString::fromLocal8Bit(viewer.readAllStandardError());
        const QRegularExpressionMatch reopen =
            QRegularExpression(QStringLiteral("viewer taken down to loader thread ended: (\\d+) ms")).match(log);
        QVERIFY2(reopen.hasMatch(), qPrintable(log.right(2000)));
        qInfo("BENCH e2e resetAll to threadClosed: %s ms", qPrintable(reopen.captured(1)));

        QSettings settings(config.path() + "/Zelvano/Zelvano.conf", QSettings::IniFormat);
        QVERIFY(settings.contains(QStringLiteral("MainWindow/screenNumber")));
    }
};

QTEST_MAIN(TestEndToEndReopen)
#include "tst_e2e_reopen.moc"
