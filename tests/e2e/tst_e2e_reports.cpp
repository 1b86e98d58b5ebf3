// The Reports dialog of layout mode 0 in the real program under Xvfb: Ctrl+R
// in the main window opens "REPORTS", and Escape closes it again.
#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

} // namespace

class TestE2eReports : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void ctrlROpensTheReportsDialog()
    {
        // One patient with a structured report.
        const QString medium = work.path() + "/medium";
        QVERIFY(ZeXSession::runTool(QStringLiteral(ZE_ZEGEN),
                                    {"series", "--out-dir", medium + "/CT", "--count", "2", "--rows", "64",
                                     "--cols", "64", "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(QDir().mkpath(medium + "/SR"));
        QVERIFY(
            ZeXSession::runTool(QStringLiteral(ZE_ZEGEN), {"sr", "--out", medium + "/SR/IM000001", "--ref",
                                                           medium + "/CT/IM0001", "--text", "Report text"}));
        QVERIFY(ZeXSession::runTool("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        // Layout mode 0: the reports in a dialog of their own.
        const QString executable =
            session.copyProgramWithSettings(QFileInfo(program).absolutePath() + "/..", QStringLiteral("app"),
                                            {{"LAYOUT", "layoutMode", "0"}});
        QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, executable, {medium + "/DICOMDIR"}));
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        QVERIFY2(
            session.pressUntil(id, {"ctrl+r"}, [&]() { return !session.findWindows("^REPORTS$").isEmpty(); }),
            "Ctrl+R opened no REPORTS window");
        QCOMPARE(session.findWindows("^REPORTS$").size(), 1);
        const QString dialog = session.findWindows("^REPORTS$").first();
        QVERIFY2(session.pressUntil(dialog, {"Escape"},
                                    [&]() { return session.findWindows("^REPORTS$").isEmpty(); }),
                 "Escape did not close the REPORTS window");
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eReports)
#include "tst_e2e_reports.moc"
