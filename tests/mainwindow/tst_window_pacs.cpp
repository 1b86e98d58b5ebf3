// Sending to a PACS node through the real window: the sender's protocol with a
// recording stand-in, and the real storescu against storescp and Orthanc on
// the loopback address, the wizard driven as a user would.
#include "ZeDicomImage.h"
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeLoopbackServer.h"
#include "ZePacsSettings.h"
#include "ZeProgressDialog.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"

#include <csignal>

namespace {

// First line of a failed transfer's warning. Tests compare whole messages against it, so it must
// match the window's text letter for letter.
const QString kError = QStringLiteral(
    "WARNING: There was an error on sending the image. The image was not sending to receiver.");
// The only message a complete transfer leaves. Two tests compare the whole message list with this
// one entry, so an extra warning along the way fails them too.
const QString kSuccess = QStringLiteral("EXPORT: Succesfull export to PACS");
const QString kDictionary = QStringLiteral(ZE_APP_DIR "/res/dicom.dic");

// SOP Instance UID -> transfer syntax of a DICOM file.
QPair<QString, QString> identity(const QString& path)
{
    // The result is an empty pair when the file cannot be loaded, so callers that walk a folder
    // test the first half before using it.
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad())
        return {};
    OFString uid;
    OFString syntax;
    file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    // The transfer syntax stands in the file's meta header, not in the dataset, which is why the
    // two values come from different places.
    file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    return {QString::fromLatin1(uid.c_str()), QString::fromLatin1(syntax.c_str())};
}

// The SOP classes of the DICOM files below `folder`.
QStringList sopClassesIn(const QString& folder)
{
    // Files that do not load, or that have no SOP Class UID at the top of their dataset, are
    // passed over. A DICOMDIR falls out that way without a test of its name.
    QStringList classes;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        DcmFileFormat file;
        if (file.loadFile(it.next().toLocal8Bit().constData()).bad())
            continue;
        OFString uid;
        if (file.getDataset()->findAndGetOFString(DCM_SOPClassUID, uid).good())
            classes << QString::fromLatin1(uid.c_str());
    }
    classes.removeDuplicates();
    return classes;
}

// The warning of a failed run: the standard text, the file, the reason.
QString sendingError(const QString& file, const QString& reason)
{
    // The reason may itself hold a line break: a refused syntax gives two reason lines, so that
    // the whole message has four lines instead of three.
    return kError + "\nFile: " + file + "\n" + reason;
}

// Keyed by SOP Instance UID, so two files with the same UID collapse into one entry. Comparing two
// of these maps checks which objects are there and that each kept its transfer syntax, whatever
// the files are called.
QMap<QString, QString> identities(const QString& folder)
{
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName() == QLatin1String("DICOMDIR"))
            continue;
        const auto id = identity(path);
        if (!id.first.isEmpty())
            out.insert(id.first, id.second);
    }
    return out;
}

// The recording stand-in of the sender: each run appends its arguments, one
// a line, and a "--" line to the log; ZE_FAKE_FAIL_RUN names the run that
// exits with 1, ZE_FAKE_SLEEP makes every run wait that many seconds.
QString writeStandIn(const QString& folder, const QByteArray& interpreter = "/bin/sh")
{
    const QString path = folder + "/storescu";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The arguments are logged before the sleep, so a test can see from the log that a run is
    // under way. The run number counts the "--" lines including the run's own, so the third run
    // sees 3. The sleep replaces the shell through exec: the process id the window knows is then
    // the sleeping process itself, and killing it leaves no child behind.
    f.write("#!" + interpreter + "\n"
            "log=\"$ZE_FAKE_LOG\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
            "echo -- >> \"$log\"\n"
            "runs=$(grep -c '^--$' \"$log\")\n"
            "[ -n \"$ZE_FAKE_SLEEP\" ] && exec sleep \"$ZE_FAKE_SLEEP\"\n"
            "[ \"$runs\" = \"$ZE_FAKE_FAIL_RUN\" ] && exit 1\n"
            "exit 0\n");
    f.close();
    // The script needs the execute bit to be started as a program and the read bit for its
    // interpreter to read it.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A run counts once its "--" line is there; arguments after the last such line are dropped. The
// lines -R, a.dcm, --, -R give one run of two arguments. A log that does not exist gives no runs,
// and an empty argument would not show.
QList<QStringList> recordedRuns(const QString& log)
{
    QList<QStringList> runs;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    QStringList current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line == QLatin1String("--")) {
            runs << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << line;
        }
    }
    return runs;
}

// Finds the command by its shortcut, so the test does not depend on the menu text. The result is
// null when no action has Ctrl+X.
QAction* exportActionOf(ZeWindow& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+X")))
            return action;
    return nullptr;
}

// Ctrl+X, PACS, "Add new" with the typed node, the target, Export.
bool exportThroughWizard(ScriptedWindow& window, const QString& sender, const QString& receiver,
                         const QString& address, quint16 port, const QString& targetField)
{
    // True means that the wizard was filled in and accepted, not that anything was sent. The
    // transfer goes on afterwards, so callers wait for the window's messages. False means that
    // there was no action, no wizard or no PACS button.
    QAction* action = exportActionOf(window);
    if (!action)
        return false;
    action->trigger();
    QPointer<ZeExportWizard> wizard = window.exportWizardShown();
    if (!wizard || !wizard->nodePage()->pacsButton())
        return false;
    wizard->setField(QStringLiteral("pacsNode"), true);
    wizard->next();
    wizard->setField(targetField, true);
    QComboBox* presets = wizard->pacsPage()->presetBox();
    // "Add new" is the last entry, so its index follows from the count, however many stored nodes
    // stand before it.
    presets->setCurrentIndex(presets->count() - 1);
    wizard->setField(QStringLiteral("senderAETitle"), sender);
    wizard->setField(QStringLiteral("receiverAETitle"), receiver);
    wizard->setField(QStringLiteral("pacsAddress"), address);
    wizard->setField(QStringLiteral("pacsPort"), QString::number(port));
    wizard->accept();
    return true;
}

// Waits in an event loop of its own until the reply has finished or 30 seconds have passed. There
// is no error result: the caller gets the bytes that have arrived, which may be none.
QByteArray httpGet(quint16 port, const QString& path)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's receiver, so a shot that falls due after this function has returned
    // finds no target.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// dcmmkdir over compressed files: their transfer syntaxes are not checked
// against a profile.
bool makeCompressedDicomDir(const QString& medium)
{
    // The folder is scanned at this moment, so all files of the medium must be in place before the
    // call.
    return runTool("dcmmkdir", {"+id", medium, "+r", "-Nxc", "+D", medium + "/DICOMDIR"});
}

} // namespace

class TestWindowPacs : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString sendable;  // 5 CT images, one .70 file, one 30-frame object
    QString syntaxes;  // one file each of .57, .70 and .50; 4 CT images
    QString four;      // one series of 4 CT images
    QString rle;       // one RLE US cine of 4 frames
    // SOP Instance UID to transfer syntax of the files in sendable. The tests with a real receiver
    // expect exactly this map back.
    QMap<QString, QString> sendableIds;

    // Returns once the current box shows an image. The tests start their exports after that, since
    // these work on what the box holds.
    void prepareWindow(ScriptedWindow& window, const QString& medium)
    {
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        // One patient and one study UID for all generated files, so that each medium holds a
        // single examination.
        const QStringList patient{"--patient", "PACS^TEST", "--patient-id", "P1", "--study-uid", "1.2.826.0.9.25.1"};
        sendable = work.path() + "/sendable";
        QVERIFY(makeSeries(sendable, "SE1", 5, QStringList{"--modality", "CT", "--rows", "32", "--cols", "32"} + patient));
        QDir().mkpath(sendable + "/SE2");
        QDir().mkpath(sendable + "/SE3");
        // Each compressed file from a source of its own: the copies keep its UIDs.
        for (const char* name : {"ct1", "ct2", "ct3"})
            QVERIFY(runTool(ZE_ZEGEN, QStringList{"image", "--out", work.path() + "/" + QLatin1String(name) + ".dcm", "--modality",
                                                  "CT", "--rows", "32", "--cols", "32", "--unsigned"} + patient));
        // The encoder options decide the syntax: +e1 writes .70, +el writes .57 and +eb writes
        // .50.
        QVERIFY(runTool("dcmcjpeg", {"+e1", work.path() + "/ct1.dcm", sendable + "/SE2/SV1"}));
        // Thirty frames in one file are one SOP instance, so this object adds one entry to the
        // expected map, not thirty.
        QVERIFY(runTool(ZE_ZEGEN, QStringList{"image", "--out", sendable + "/SE3/MF30", "--modality", "XA",
                                              "--frames", "30", "--rows", "32", "--cols", "32"} + patient));
        // The compressed objects a medium holds beside them: an RLE US cine, a
        // JPEG 2000 image and a JPEG lossless process 14 image.
        QDir().mkpath(sendable + "/SE4");
        // This source is used twice, for sendable here and for the rle medium at the end. The two
        // RLE files stand for the same object, which does no harm as no test opens both media.
        QVERIFY(runTool(ZE_ZEGEN, QStringList{"image", "--out", work.path() + "/us.dcm", "--modality", "US",
                                              "--frames", "4", "--rows", "32", "--cols", "32"} + patient));
        QVERIFY(runTool("dcmcrle", {work.path() + "/us.dcm", sendable + "/SE4/RLECINE"}));
        QDir().mkpath(sendable + "/SE5");
        QVERIFY(QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/pacs/syntaxes/j2k_lossless.dcm"), sendable + "/SE5/J2K"));
        // QFile::copy takes over the permissions of the fixture, which may be read-only, and
        // dcmodify has to write to the copy.
        QFile::setPermissions(sendable + "/SE5/J2K", QFile::ReadOwner | QFile::WriteOwner);
        // The wrapped stream gets the patient, the study and what a DICOMDIR asks of it.
        QVERIFY(runTool("dcmodify", {"-nb", "-i", "PatientName=PACS^TEST", "-i", "PatientID=P1", "-i",
                                     "StudyInstanceUID=1.2.826.0.9.25.1", "-i", "StudyDate=20240101", "-i",
                                     "StudyTime=120000", "-i", "StudyID=1", "-i", "SeriesNumber=5", "-i",
                                     "InstanceNumber=1", sendable + "/SE5/J2K"}));
        QVERIFY(runTool(ZE_ZEGEN, QStringList{"image", "--out", work.path() + "/ct4.dcm", "--modality", "CT", "--rows",
                                              "32", "--cols", "32", "--unsigned"} + patient));
        QDir().mkpath(sendable + "/SE6");
        QVERIFY(runTool("dcmcjpeg", {"+el", work.path() + "/ct4.dcm", sendable + "/SE6/P14"}));
        // Comes after the tags were added to the J2K file, as the directory records are made from
        // them. The -nb option above matters here too: a backup file left by dcmodify would be
        // picked up by the recursive scan.
        QVERIFY(makeCompressedDicomDir(sendable));
        sendableIds = identities(sendable);
        // Five CT images and one object each from SE2 to SE6 make ten. A UID that occurs twice
        // would make the map smaller, so this also proves that the objects are distinct.
        QCOMPARE(sendableIds.size(), 10);
        // RLE, JPEG 2000 lossless and process 14 must really be on the medium; otherwise the later
        // comparisons would pass without having tried these syntaxes.
        QVERIFY(sendableIds.values().contains("1.2.840.10008.1.2.5"));
        QVERIFY(sendableIds.values().contains("1.2.840.10008.1.2.4.90"));
        QVERIFY(sendableIds.values().contains("1.2.840.10008.1.2.4.57"));

        // Seven files in all, four uncompressed and three compressed. senderProtocol expects one
        // run for each of them.
        syntaxes = work.path() + "/syntaxes";
        QVERIFY(makeSeries(syntaxes, "SE1", 4, QStringList{"--modality", "CT", "--rows", "32", "--cols", "32"} + patient));
        QDir().mkpath(syntaxes + "/SE2");
        QVERIFY(runTool("dcmcjpeg", {"+el", work.path() + "/ct2.dcm", syntaxes + "/SE2/P14"}));
        QVERIFY(runTool("dcmcjpeg", {"+e1", work.path() + "/ct3.dcm", syntaxes + "/SE2/SV1"}));
        // Baseline JPEG works on 8-bit samples, so this source is written with 8 bits, unlike the
        // CT sources.
        QVERIFY(runTool(ZE_ZEGEN, QStringList{"image", "--out", work.path() + "/ot.dcm", "--modality", "OT", "--rows",
                                              "32", "--cols", "32", "--bits", "8", "--bits-allocated", "8",
                                              "--unsigned", "--no-geometry"} + patient));
        QVERIFY(runTool("dcmcjpeg", {"+eb", work.path() + "/ot.dcm", syntaxes + "/SE2/BASE"}));
        QVERIFY(makeCompressedDicomDir(syntaxes));

        four = work.path() + "/four";
        QVERIFY(makeSeries(four, "SE1", 4, QStringList{"--modality", "CT", "--rows", "32", "--cols", "32"} + patient));
        QVERIFY(makeDicomDir(four));

        rle = work.path() + "/rle";
        QDir().mkpath(rle + "/SE1");
        QVERIFY(runTool("dcmcrle", {work.path() + "/us.dcm", rle + "/SE1/RLECINE"}));
        QVERIFY(makeCompressedDicomDir(rle));
    }

    // One table of the sender's runs through a recording stand-in.
    void senderProtocol()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir bin;
        const QString log = bin.path() + "/runs.log";
        qputenv("ZE_FAKE_LOG", QFile::encodeName(log));
        // A test that fails halfway returns before it clears its switches, so they are cleared
        // here again rather than trusted to be unset.
        qunsetenv("ZE_FAKE_FAIL_RUN");
        qunsetenv("ZE_FAKE_SLEEP");
        ScriptedWindow window(900, 700);
        window.pacsProgram = writeStandIn(bin.path());
        window.pacsDictionary = kDictionary;
        prepareWindow(window, syntaxes);

        // The command offers PACS when the sender is there.
        window.exportImage();
        QVERIFY(window.exportWizardShown());
        QVERIFY(window.exportWizardShown()->nodePage()->pacsButton());
        // The wizard shown by the command is not used further. It has to be gone before the
        // transfers below are started directly.
        window.exportWizardShown()->close();
        QTRY_VERIFY(!window.exportWizardShown() || !window.exportWizardShown()->isVisible());

        // Every series of the box: one run per file, each offered in its own
        // syntax: -xs for .70, -xy for JPEG baseline, and for process 14,
        // which no option offers, a configuration file naming it;
        // "MY AE" and 104 each travel as one argument.
        window.exportPacs(new ZePacsSettings("SENDER1", "MY AE", "127.0.0.1", 104), 3);
        // With an empty list the index is -1, for which value() gives an empty string, so the
        // polling can begin before the first message arrives.
        QTRY_COMPARE_WITH_TIMEOUT(window.messages.value(window.messages.size() - 1), kSuccess, 30000);
        const QList<QStringList> runs = recordedRuns(log);
        QCOMPARE(runs.size(), 7);
        int configured = 0;
        for (const QStringList& run : runs) {
            // The file is the last argument of each run. Its syntax is read from the file itself,
            // so the check does not depend on the order in which the files are sent.
            const QString file = run.last();
            const QString syntax = identity(file).second;
            // The expected beginning of the command line: an uncompressed file gives -R alone, a
            // .70 file gives -R -xs and a .50 file gives -R -xy.
            QStringList head{"-R"};
            if (syntax.endsWith(".4.70"))
                head << "-xs";
            else if (syntax.endsWith(".4.50"))
                head << "-xy";
            // Here the run begins with -xf, the path of the configuration file and the profile
            // name. The file is read after the transfer has ended, so it must still exist by then.
            if (syntax.endsWith(".4.57")) {
                ++configured;
                QCOMPARE(run.value(0), QStringLiteral("-xf"));
                QCOMPARE(run.value(2), QStringLiteral("ZelvanoSend"));
                // The file names the image's SOP class in process 14 alone.
                QFile config(run.value(1));
                QVERIFY(config.open(QIODevice::ReadOnly));
                const QByteArray text = config.readAll();
                // The SOP class expected here is CT Image Storage, because the process 14 file was
                // made from a CT source.
                QVERIFY2(text.contains("TransferSyntax1 = 1.2.840.10008.1.2.4.57\n") &&
                             text.contains("PresentationContext1 = 1.2.840.10008.5.1.4.1.1.2\\OwnSyntax\n"),
                         text.constData());
                // These three arguments have been checked above and the path cannot be known
                // beforehand, so they are taken over from the run itself. The comparison of the
                // remaining arguments then starts at the right place.
                head = run.mid(0, 3);
            }
            QCOMPARE(run.mid(0, head.size()), head);
            QCOMPARE(run.mid(head.size()),
                     (QStringList{"-aet", "SENDER1", "-aec", "MY AE", "127.0.0.1", "104", file}));
        }
        // Without this count the checks of the configuration file could be skipped unnoticed if no
        // run had the process 14 syntax.
        QCOMPARE(configured, 1);
        QCOMPARE(window.pacsObjectsWaiting(), 0);

        // A refused node starts nothing.
        QFile::remove(log);
        // With the log removed, its absence further down proves that none of the three calls
        // started the sender.
        window.messages.clear();
        // One bad value per call: a title that the sender would read as an option, an address with
        // a space and port 0. The messages are compared without waiting, so the refusal has to
        // come before exportPacs returns.
        window.exportPacs(new ZePacsSettings("-aet", "RECEIVER1", "127.0.0.1", 104), 0);
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "a b", 104), 0);
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "127.0.0.1", 0), 0);
        QCOMPARE(window.messages, (QStringList{"WARNING: The PACS node is not valid: Sender AETitle",
                                               "WARNING: The PACS node is not valid: Pacs address",
                                               "WARNING: The PACS node is not valid: Pacs port"}));
        QVERIFY(!QFile::exists(log));

        // Cancel while a run is going, and a second transfer meanwhile.
        qputenv("ZE_FAKE_SLEEP", "60");
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "127.0.0.1", 104), 2);
        // The running state alone does not show that the script has begun its work; the log file
        // does. The sleep of 60 seconds is longer than the waits of 30, so a run that ends by
        // itself cannot pass for an aborted one.
        QTRY_VERIFY_WITH_TIMEOUT(window.pacsSenderProcess() &&
                                     window.pacsSenderProcess()->state() == QProcess::Running && QFile::exists(log),
                                 30000);
        window.messages.clear();
        // The second call must be refused at once and leave the first transfer alone, which is why
        // the same process is looked at next.
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "127.0.0.1", 104), 0);
        QCOMPARE(window.messages, QStringList{"WARNING: A transfer to a PACS node is still running."});
        QPointer<QProcess> running = window.pacsSenderProcess();
        // Kept now, because the process object is deleted after the abort and could no longer be
        // asked.
        const qint64 pid = running->processId();
        QVERIFY(window.shownProgressDialog());
        // The dialog's Abort button, as the user presses it.
        QPushButton* abort = window.shownProgressDialog()->findChild<QPushButton*>();
        QVERIFY(abort);
        abort->click();
        QTRY_VERIFY_WITH_TIMEOUT(running.isNull(), 30000);
        // Signal 0 sends nothing and only asks whether the process exists. The deleted object says
        // nothing about the program itself, so its end is checked separately.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 30000);
        // Delivers what is still queued, so that a surplus message or another run would show in
        // the checks below.
        QCoreApplication::processEvents();
        const QList<QStringList> stopped = recordedRuns(log);
        QCOMPARE(stopped.size(), 1);
        // The file name comes from the log, as the test does not fix which file is sent first. The
        // abort is reported as a sender that stopped, without an exit code.
        QCOMPARE(window.messages, (QStringList{"WARNING: A transfer to a PACS node is still running.",
                                               sendingError(stopped.first().last(),
                                                            "The sender stopped before it ended.")}));
        QCOMPARE(window.pacsObjectsWaiting(), 0);
        qunsetenv("ZE_FAKE_SLEEP");
    }

    // A view of four whose third run fails: two sent, the error, the fourth
    // never sent.
    void viewOfFourThirdFails()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir bin;
        const QString log = bin.path() + "/runs.log";
        qputenv("ZE_FAKE_LOG", QFile::encodeName(log));
        qputenv("ZE_FAKE_FAIL_RUN", "3");
        qunsetenv("ZE_FAKE_SLEEP");
        ScriptedWindow window(900, 700);
        window.pacsProgram = writeStandIn(bin.path());
        window.pacsDictionary = kDictionary;
        prepareWindow(window, four);
        // A 2 x 2 grid shows all four images at once, so that the transfer of the view has four
        // files and one of them is left over after the failure.
        ZeGridBoxItem* box = currentBoxShowingGrid(window, 2, 2);
        QVERIFY(box);
        QCOMPARE(box->getCurrentViewDicomImages(false).size(), 4);
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "127.0.0.1", 104), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 30000);
        const QList<QStringList> runs = recordedRuns(log);
        // Three runs and not four: the failure ends the transfer, and the check of the waiting
        // objects below shows that the fourth file was dropped from the queue.
        QCOMPARE(runs.size(), 3);
        // The warning names the third file and the sender's exit.
        QCOMPARE(window.messages,
                 QStringList{sendingError(runs.at(2).last(), "The sender ended with exit code 1.")});
        QCOMPARE(window.pacsObjectsWaiting(), 0);
        qunsetenv("ZE_FAKE_FAIL_RUN");
    }

    void senderThatCannotStart()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir bin;
        ScriptedWindow window(900, 700);
        // The file exists and may be executed, but its interpreter does not exist, so the start
        // itself fails. This differs from the missing program further down, for which the wizard
        // has no PACS button.
        window.pacsProgram = writeStandIn(bin.path(), "/nonexistent/interpreter");
        window.pacsDictionary = kDictionary;
        prepareWindow(window, four);
        window.exportPacs(new ZePacsSettings("SENDER1", "RECEIVER1", "127.0.0.1", 104), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 30000);
        QTRY_VERIFY(!window.pacsSenderProcess());
        QCoreApplication::processEvents();
        // Exactly one message: a failed start must not be reported a second time, for instance
        // once for the error and once for the end of the process.
        QCOMPARE(window.messages.size(), 1);
        // Only the beginning of the reason is compared, because the text after the colon comes
        // from the system.
        QVERIFY2(window.messages.first().startsWith(kError + "\nFile: " + four + "/SE1/") &&
                     window.messages.first().contains("\nThe sender could not be started: "),
                 qPrintable(window.messages.first()));
        QCOMPARE(window.pacsObjectsWaiting(), 0);

        // No sender at all: the command offers no PACS.
        window.pacsProgram = bin.path() + "/missing";
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        window.exportImage();
        QVERIFY(window.exportWizardShown());
        QVERIFY(!window.exportWizardShown()->nodePage()->pacsButton());
    }

    void realSenderToStorescp()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir received;
        ZeLoopbackServer server;
        const quint16 port = ZeLoopbackServer::freePort();
        // A peer that takes every syntax: each file is stored in its own.
        QTemporaryDir config;
        QFile scpConfig(config.filePath("storescp.cfg"));
        QVERIFY(scpConfig.open(QIODevice::WriteOnly));
        // The receiver's configuration is made from the SOP classes found on the medium, so a new
        // kind of object in sendable is accepted without a change here.
        scpConfig.write(zeStoreScpConfiguration(sopClassesIn(sendable)));
        scpConfig.close();
        QVERIFY(server.start("storescp", {"-xf", scpConfig.fileName(), "AcceptAll", "-aet", "RECEIVER1", "-od",
                                          received.path(), QString::number(port)},
                             {port}));
        ScriptedWindow window(900, 700);
        window.pacsProgram = QStringLiteral("/usr/bin/storescu");
        window.pacsDictionary = kDictionary;
        prepareWindow(window, sendable);
        QVERIFY(exportThroughWizard(window, "SENDER1", "RECEIVER1", "127.0.0.1", port, "examTarget"));
        QTRY_COMPARE_WITH_TIMEOUT(window.messages, QStringList{kSuccess}, 60000);
        // Equal maps mean that all ten objects arrived, none was added and none was converted to
        // another syntax on the way.
        QCOMPARE(identities(received.path()), sendableIds);
    }

    // A peer that refuses a file's syntax (storescp's own "all" leaves
    // process 14 out): the warning names the file and what the sender said.
    void refusedFileIsNamedWithTheReason()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir received;
        ZeLoopbackServer server;
        const quint16 port = ZeLoopbackServer::freePort();
        QVERIFY(server.start("storescp", {"+xa", "-aet", "RECEIVER1", "-od", received.path(), QString::number(port)},
                             {port}));
        ScriptedWindow window(900, 700);
        window.pacsProgram = QStringLiteral("/usr/bin/storescu");
        window.pacsDictionary = kDictionary;
        prepareWindow(window, syntaxes);
        QVERIFY(exportThroughWizard(window, "SENDER1", "RECEIVER1", "127.0.0.1", port, "examTarget"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        // The whole text is compared: the standard line, the file, the refused syntax by name, and
        // the exit code with the sender's own line.
        QCOMPARE(window.messages,
                 QStringList{sendingError(syntaxes + "/SE2/P14",
                                          "The receiver does not accept JPEG Lossless, Non-hierarchical, Process 14.\n"
                                          "The sender ended with exit code 1: F: No Acceptable Presentation Contexts")});
        // Other files may have been stored before the refused one, so only the absence of this
        // object is checked, not an empty folder.
        QVERIFY(!identities(received.path()).contains(identity(syntaxes + "/SE2/P14").first));
    }

    // A peer that takes the uncompressed syntaxes only refuses an RLE file:
    // the warning says so by the syntax's name, with the sender's line that
    // names it (its last line is only "Store SCU Failed").
    void refusedSyntaxIsNamed()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir received;
        ZeLoopbackServer server;
        const quint16 port = ZeLoopbackServer::freePort();
        QVERIFY(server.start("storescp", {"+x=", "-aet", "RECEIVER1", "-od", received.path(), QString::number(port)},
                             {port}));
        ScriptedWindow window(900, 700);
        window.pacsProgram = QStringLiteral("/usr/bin/storescu");
        window.pacsDictionary = kDictionary;
        prepareWindow(window, rle);
        QVERIFY(exportThroughWizard(window, "SENDER1", "RECEIVER1", "127.0.0.1", port, "imageTarget"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        QCOMPARE(window.messages.size(), 1);
        const QStringList lines = window.messages.first().split(QLatin1Char('\n'));
        // The standard text, the file, the refused syntax and the sender's line. The first three
        // are compared exactly, the last one by its beginning and the part that names the syntax.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 3), (QStringList{kError, "File: " + rle + "/SE1/RLECINE",
                                               "The receiver does not accept RLE Lossless."}));
        QVERIFY2(lines.at(3).startsWith("The sender ended with exit code 1: ") &&
                     lines.at(3).contains("unable to convert dataset from 'RLE Lossless'"),
                 qPrintable(lines.at(3)));
        QVERIFY(identities(received.path()).isEmpty());
    }

    void realSenderToOrthanc()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir storage;
        const quint16 dicomPort = ZeLoopbackServer::freePort();
        quint16 httpPort = ZeLoopbackServer::freePort();
        // Nothing listens on the first port yet, so the second search may return the same number
        // again.
        while (httpPort == dicomPort)
            httpPort = ZeLoopbackServer::freePort();
        // DicomCheckCalledAet makes the server refuse a called title other than its own, on which
        // the first half of this test rests. The database lies in the temporary folder, so the
        // server starts empty.
        QJsonObject config{{"Name", "ZeTest"},
                           {"StorageDirectory", storage.path() + "/db"},
                           {"IndexDirectory", storage.path() + "/db"},
                           {"DicomAet", "ORTHANCZE"},
                           {"DicomPort", dicomPort},
                           {"HttpPort", httpPort},
                           {"RemoteAccessAllowed", false},
                           {"AuthenticationEnabled", false},
                           {"DicomCheckCalledAet", true},
                           {"Plugins", QJsonArray()}};
        QFile file(storage.path() + "/orthanc.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
        file.close();
        ZeLoopbackServer server;
        QVERIFY2(server.start("/usr/sbin/Orthanc", {file.fileName()}, {httpPort, dicomPort}, storage.path()),
                 server.output().constData());

        ScriptedWindow window(900, 700);
        window.pacsProgram = QStringLiteral("/usr/bin/storescu");
        window.pacsDictionary = kDictionary;
        prepareWindow(window, sendable);

        // A wrong called AE title is refused: the error, nothing stored.
        QVERIFY(exportThroughWizard(window, "SENDER1", "WRONGAE", "127.0.0.1", dicomPort, "examTarget"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        // One message for a medium of ten objects: the transfer ends at the first refusal and does
        // not report each file.
        QCOMPARE(window.messages.size(), 1);
        QVERIFY2(window.messages.first().startsWith(kError + "\nFile: " + sendable + "/") &&
                     window.messages.first().contains("The sender ended with exit code"),
                 qPrintable(window.messages.first()));
        QCOMPARE(QJsonDocument::fromJson(httpGet(httpPort, "/instances")).array().size(), 0);

        window.messages.clear();
        QVERIFY(exportThroughWizard(window, "SENDER1", "ORTHANCZE", "127.0.0.1", dicomPort, "examTarget"));
        QTRY_COMPARE_WITH_TIMEOUT(window.messages, QStringList{kSuccess}, 60000);
        QMap<QString, QString> stored;
        // The listed ids are Orthanc's own and not the SOP Instance UIDs, so the UID of each
        // object is fetched through its tags.
        for (const QJsonValue& id : QJsonDocument::fromJson(httpGet(httpPort, "/instances")).array()) {
            const QJsonObject tags =
                QJsonDocument::fromJson(httpGet(httpPort, "/instances/" + id.toString() + "/simplified-tags")).object();
            // This answer is plain text and not JSON, so the body is the UID as it stands.
            const QString syntax =
                QString::fromLatin1(httpGet(httpPort, "/instances/" + id.toString() + "/metadata/TransferSyntax"));
            stored.insert(tags.value("SOPInstanceUID").toString(), syntax);
        }
        // The server reports the syntax in which it stored each object, so this also shows that
        // nothing was converted.
        QCOMPARE(stored, sendableIds);
    }
};

// Supplies main() with an application object and runs initTestCase before the other slots. The moc
// file is included after it because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWindowPacs)
#include "tst_window_pacs.moc"
