// Printing through a real CUPS queue from the real program under Xvfb: a
// private cupsd with a cups-pdf queue as the default printer, F8 twice (the
// current image queued twice), Ctrl+P and Return in the system print dialog.
// cups-pdf writes the job's PDF into the job owner's home.
#include "ZeXSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
const int Guard = 60000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A cupsd of the test's own: configuration, socket, spool and logs in a
// temporary folder; the system's cupsd is never used.
class PrivateCups
{
public:
    ~PrivateCups()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(10000)) {
                daemon.kill();
                daemon.waitForFinished(5000);
            }
        }
    }
    QString socket() const { return dir.path() + QStringLiteral("/cups.sock"); }
    QString errorLog() const { return dir.path() + QStringLiteral("/log/error_log"); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket());
        return env;
    }
    bool start()
    {
        if (!dir.isValid())
            return false;
        const QString d = dir.path();
        for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "state", "log"})
            QDir().mkpath(d + "/" + sub);
        // Filters run as the queue's user: the folders must be reachable.
        for (const QString& path : {d, d + "/etc", d + "/spool", d + "/cache", d + "/state", d + "/log"})
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
        QFile::setPermissions(d + "/spool/tmp", QFileDevice::Permissions(0x7777));
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("1777"), d + "/spool/tmp"});
        const QByteArray conf = "Listen " + socket().toUtf8() +
                                "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        const QByteArray files = "ServerRoot " + d.toUtf8() + "/etc\nRequestRoot " + d.toUtf8() +
                                 "/spool\nTempDir " + d.toUtf8() + "/spool/tmp\nCacheDir " + d.toUtf8() +
                                 "/cache\nStateDir " + d.toUtf8() + "/state\nErrorLog " + d.toUtf8() +
                                 "/log/error_log\nAccessLog " + d.toUtf8() + "/log/access_log\nPageLog " +
                                 d.toUtf8() + "/log/page_log\nSystemGroup root\nFileDevice No\n";
        if (!writeFile(d + "/cupsd.conf", conf) || !writeFile(d + "/cups-files.conf", files))
            return false;
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon.start(QStringLiteral("cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), d + "/cupsd.conf", QStringLiteral("-s"),
                      d + "/cups-files.conf"});
        if (!daemon.waitForStarted(10000))
            return false;
        // The socket appears once the daemon listens.
        if (!QTest::qWaitFor([this]() { return QFileInfo::exists(socket()); }, 20000))
            return false;
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        return ZeXSession::runTool(QStringLiteral("lpadmin"),
                                   {"-p", "ZePdf", "-E", "-v", "cups-pdf:/", "-P", ppd}, environment()) &&
               ZeXSession::runTool(QStringLiteral("lpadmin"), {"-d", "ZePdf"}, environment());
    }

private:
    // Outside the test's private temporary folder: the filters run as the
    // queue's unprivileged user and must reach the spool.
    QTemporaryDir dir{QStringLiteral("/tmp/ze-cups-XXXXXX")};
    QProcess daemon;
};

QStringList pdfsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

} // namespace

class TestE2ePrint : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void printsThroughCups()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cupsd")).isEmpty() &&
            !QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")))
            QFAIL("cupsd is not installed (tools/install-deps.sh installs cups and printer-driver-cups-pdf)");
        const QString medium = work.path() + "/medium";
        QVERIFY(ZeXSession::runTool(QStringLiteral(ZE_ZEGEN),
                                    {"series", "--out-dir", medium + "/CT", "--count", "2", "--rows", "64",
                                     "--cols", "64", "--patient", "PRINTED^PATIENT", "--patient-id", "P77"}));
        QVERIFY(ZeXSession::runTool("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        PrivateCups cups;
        QVERIFY2(cups.start(), "the private cupsd or its cups-pdf queue did not start");
        // cups-pdf writes to "Out ${HOME}/PDF" of the job's owner.
        const QString out = QString::fromLocal8Bit(getpwuid(getuid())->pw_dir) + QStringLiteral("/PDF");
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        // The advanced level, which lists the print commands; no exit question.
        const QString executable = session.copyProgramWithSettings(
            QFileInfo(program).absolutePath() + "/..", QStringLiteral("app"),
            {{"TOOLBAR", "expert", "1"}, {"TOOLBAR", "askBeforeQuit", "0"}, {"LAYOUT", "layoutMode", "0"}});
        QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");
        QProcessEnvironment env = session.environment();
        env.insert(QStringLiteral("CUPS_SERVER"), cups.socket());
        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, executable, {medium + "/DICOMDIR"}, env));
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");
        QTest::qWait(3000); // the first image is shown

        session.run("xdotool", {"windowfocus", "--sync", id}, 5000);
        for (int i = 0; i < 2; ++i) {
            session.run("xdotool", {"key", "--window", id, "F8"}, 5000);
            QTest::qWait(700);
        }
        QString dialog;
        QVERIFY2(session.pressUntil(
                     id, {"ctrl+p"},
                     [&]() { return !(dialog = session.findWindows("^Print").value(0)).isEmpty(); }, {}, 10,
                     5000),
                 "Ctrl+P opened no print dialog");
        QTest::qWait(1000);
        session.pressKeys(dialog, {"Return"});

        // cups-pdf writes the file in steps: it is taken once the queue has
        // no job left and it reads as a PDF.
        QString produced;
        QByteArray info;
        QVERIFY2(QTest::qWaitFor(
                     [&]() {
                         QByteArray jobs;
                         if (!ZeXSession::runTool("lpstat",
                                                  {"-h", cups.socket(), "-W", "not-completed", "-o"},
                                                  cups.environment(), &jobs) ||
                             !jobs.trimmed().isEmpty())
                             return false;
                         // Job numbers restart with every private cupsd: a
                         // name may come again, so the time tells.
                         for (const QString& f : pdfsIn(out))
                             if (QFileInfo(out + "/" + f).lastModified() >= started)
                                 produced = out + "/" + f;
                         return !produced.isEmpty() &&
                                ZeXSession::runTool("pdfinfo", {produced},
                                                    QProcessEnvironment::systemEnvironment(), &info);
                     },
                     90000),
                 qPrintable(QStringLiteral("no complete PDF from cups-pdf in %1").arg(out)));
        const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info));
        QVERIFY(pages.hasMatch());
        QCOMPARE(pages.captured(1).toInt(), 1);
        // The two queued cells are on the page as pictures ...
        QByteArray images;
        QVERIFY(ZeXSession::runTool("pdfimages", {"-list", produced},
                                    QProcessEnvironment::systemEnvironment(), &images));
        QVERIFY2(images.count("\n   1 ") >= 2, images.constData());
        // ... with their annotation lines as text. The queue's PostScript
        // round trip (cups-filters, then Ghostscript in cups-pdf) keeps the
        // glyphs but drops their Unicode map, so pdftotext finds the lines
        // without reading their letters back.
        QByteArray text;
        QVERIFY(ZeXSession::runTool("pdftotext", {produced, "-"}, QProcessEnvironment::systemEnvironment(),
                                    &text));
        QVERIFY2(text.simplified().size() >= 10, text.constData());
        QByteArray fonts;
        QVERIFY(
            ZeXSession::runTool("pdffonts", {produced}, QProcessEnvironment::systemEnvironment(), &fonts));
        QVERIFY2(fonts.split('\n').size() > 3, fonts.constData());
        QFile::remove(produced);
        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestE2ePrint)
#include "tst_e2e_print.moc"
