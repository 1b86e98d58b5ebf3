// The Reports dialog of layout mode 0 in the real program under Xvfb: Ctrl+R
// in the main window opens "REPORTS", and Escape closes it again.
#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

bool run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tool, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The program's folder copied into the session, with its own setup file in
// layout mode 0 (the reports in a dialog of their own).
QString prepareProgram(ZeXSession& session)
{
    const QString executable =
        session.copyProgramFolder(QFileInfo(program).absolutePath() + "/..", QStringLiteral("app"));
    if (executable.isEmpty())
        return QString();
    QFile setup(executable.section('/', 0, -3) + QStringLiteral("/config/setup.ini"));
    if (!setup.open(QIODevice::ReadOnly))
        return QString();
    QList<QByteArray> lines = setup.readAll().split('\n');
    setup.close();
    bool inLayout = false;
    bool set = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            inLayout = trimmed == "[LAYOUT]";
        else if (inLayout && trimmed.startsWith("layoutMode=")) {
            line = "layoutMode=0";
            set = true;
        }
    }
    if (!set)
        lines << "[LAYOUT]" << "layoutMode=0";
    if (!setup.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    setup.write(lines.join('\n'));
    return executable;
}

struct Stopper
{
    QProcess& process;
    ~Stopper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

// Sends the key to the window until `done` holds.
bool pressUntil(ZeXSession& session, const QString& id, const QString& key, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        session.run("xdotool", {"windowfocus", "--sync", id}, 5000);
        session.run("xdotool", {"key", "--window", id, key}, 5000);
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(250);
            if (done())
                return true;
        }
    }
    return false;
}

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
        QVERIFY(run(QStringLiteral(ZE_ZEGEN), {"series", "--out-dir", medium + "/CT", "--count", "2", "--rows", "64", "--cols",
                               "64", "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(QDir().mkpath(medium + "/SR"));
        QVERIFY(run(QStringLiteral(ZE_ZEGEN), {"sr", "--out", medium + "/SR/IM000001", "--ref", medium + "/CT/IM0001", "--text",
                               "Report text"}));
        QVERIFY(run("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        const QString executable = prepareProgram(session);
        QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");
        QProcess viewer;
        viewer.setProcessEnvironment(session.environment());
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(executable, {medium + "/DICOMDIR"});
        Stopper stopper{viewer};
        QVERIFY(viewer.waitForStarted());
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        QVERIFY2(pressUntil(session, id, "ctrl+r", [&]() { return !session.findWindows("^REPORTS$").isEmpty(); }),
                 "Ctrl+R opened no REPORTS window");
        QCOMPARE(session.findWindows("^REPORTS$").size(), 1);
        const QString dialog = session.findWindows("^REPORTS$").first();
        QVERIFY2(pressUntil(session, dialog, "Escape", [&]() { return session.findWindows("^REPORTS$").isEmpty(); }),
                 "Escape did not close the REPORTS window");
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eReports)
#include "tst_e2e_reports.moc"
