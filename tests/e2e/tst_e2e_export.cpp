// The DICOM export in the real program under Xvfb: Ctrl+X opens the export
// wizard, keys choose DICOM, Next and Export, the folder is typed into the
// folder dialog, the "EXPORT" box is dismissed with Return, and the new
// folder holds the numbered copies, opened in the file browser.
#include "ZeXSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;

// A visible window of that name other than `other`, or empty.
QString windowOtherThan(ZeXSession& session, const QString& pattern, const QString& other)
{
    for (const QString& id : session.findWindows(pattern)) {
        if (id != other)
            return id;
    }
    return QString();
}

} // namespace

class TestE2eExport : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void dicomExportWithTheKeyboard()
    {
        const QString medium = work.path() + "/medium";
        QVERIFY(ZeXSession::runTool(QStringLiteral(ZE_ZEGEN),
                                    {"series", "--out-dir", medium + "/CT", "--count", "3", "--rows", "64",
                                     "--cols", "64", "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(ZeXSession::runTool("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));
        const QString out = work.path() + "/out";
        QVERIFY(QDir().mkpath(out));
        // The file browser stands in: it notes what it was asked to open.
        const QString bin = work.path() + "/bin";
        const QString opened = work.path() + "/opened.txt";
        QVERIFY(QDir().mkpath(bin));
        {
            QFile opener(bin + "/xdg-open");
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
        }
        QVERIFY(QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        // The advanced level, whose menus hold "Export" (Ctrl+X).
        const QString executable = session.copyProgramWithSettings(
            QFileInfo(program).absolutePath() + "/..", QStringLiteral("app"), {{"TOOLBAR", "expert", "1"}});
        QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");
        QProcessEnvironment env = session.environment();
        env.insert("PATH", bin + ":" + env.value("PATH", "/usr/bin:/bin"));
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, executable, {medium + "/DICOMDIR"}, env));
        const QString main = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!main.isEmpty(), "the main window never appeared");

        // The wizard (its title matches the main window's case-blind search
        // only as "Export").
        QString wizard;
        QVERIFY2(session.pressUntil(
                     main, {"ctrl+x"},
                     [&]() { return !(wizard = windowOtherThan(session, "^Export$", main)).isEmpty(); }),
                 "Ctrl+X opened no export wizard");
        // IMAGE has the focus: Down checks DICOM, Return is Next, then Return is Export.
        QString folderDialog;
        QVERIFY2(session.pressUntil(
                     wizard, {"Down", "Return", "Return"},
                     [&]() {
                         return !(folderDialog = session.findWindows("^Choose directory to export$").value(0))
                                     .isEmpty();
                     }),
                 "Export asked for no folder");
        session.run("xdotool", {"windowfocus", "--sync", folderDialog}, 5000);
        session.run("xdotool", {"key", "--window", folderDialog, "ctrl+a"}, 5000);
        session.run("xdotool", {"type", "--window", folderDialog, "--delay", "20", out}, 30000);
        QString box;
        QVERIFY2(session.pressUntil(folderDialog, {"Return"},
                                    [&]() {
                                        box = windowOtherThan(session, "^EXPORT$", main);
                                        return !box.isEmpty() && box != wizard;
                                    }),
                 "no EXPORT box after the folder was given");
        QVERIFY2(session.pressUntil(box, {"Return"},
                                    [&]() { return windowOtherThan(session, "^EXPORT$", main).isEmpty(); }),
                 "Return did not dismiss the EXPORT box");

        const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        QVERIFY2(QRegularExpression("^ANONIMOUSANONIMOUS\\d{14}$").match(folders.first()).hasMatch(),
                 qPrintable(folders.first()));
        const QString folder = out + "/" + folders.first();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"1"});
        QVERIFY(ZeXSession::runTool("dcmdump", {"-q", folder + "/1"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(opened), 10000);
        QFile record(opened);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromUtf8(record.readAll()).trimmed()).toLocalFile(), folder);
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2eExport)
#include "tst_e2e_export.moc"
