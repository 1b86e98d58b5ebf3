// Opening a medium through the main window: the three sources of the DICOMDIR,
// DICOMDIRs written for loose files, and the texts of every failure.
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeResources.h"
#include "ZeTempFolders.h"
#include "ZeWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window with the user's answers scripted and the error boxes recorded.
class ScriptedWindow : public ZeWindow
{
public:
    ScriptedWindow() : ZeWindow(800, 600, nullptr) {}

    QStringList filesToPick;
    QVariantList dialogAnswer;
    QStringList errorBoxes;
    int dialogRuns = 0;

protected:
    QStringList askForFiles() override { return filesToPick; }
    void showErrorBox(const QString& text) override { errorBoxes << text; }
    QVariantList runPatientDialog(ZePatientDialog*) override
    {
        ++dialogRuns;
        return dialogAnswer;
    }
};

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int imageCount(const ZeWindow::PatientList& patients)
{
    int n = 0;
    for (auto* patient : patients)
        for (auto* series : *patient)
            n += series->size();
    return n;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestWindowOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;      // one patient, CT 3 + MR 2, DICOMDIR by dcmmkdir
    QString twoPatients; // two patients, one CT image each
    QStringList ctFiles;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        const QString zegen = QStringLiteral(ZE_ZEGEN);
        medium = work.path() + "/medium";
        QVERIFY(run(zegen, {"series", "--out-dir", medium + "/SE1", "--count", "3", "--rows", "16", "--cols",
                            "16", "--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid", "1.2.3.4.1"}));
        QVERIFY(run(zegen, {"series", "--out-dir", medium + "/SE2", "--count", "2", "--modality", "MR", "--rows",
                            "16", "--cols", "16", "--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid",
                            "1.2.3.4.1"}));
        QVERIFY(run("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        twoPatients = work.path() + "/two";
        QVERIFY(run(zegen, {"series", "--out-dir", twoPatients + "/PA", "--count", "1", "--rows", "16", "--cols",
                            "16", "--patient", "A^A", "--patient-id", "A"}));
        QVERIFY(run(zegen, {"series", "--out-dir", twoPatients + "/PB", "--count", "1", "--rows", "16", "--cols",
                            "16", "--patient", "B^B", "--patient-id", "B"}));
        QVERIFY(run("dcmmkdir", {"+id", twoPatients, "+r", "+D", twoPatients + "/DICOMDIR"}));

        for (const QString& name : QDir(medium + "/SE1").entryList(QDir::Files))
            ctFiles << medium + "/SE1/" + name;
        QCOMPARE(ctFiles.size(), 3);
    }

    void mediumSource()
    {
        ScriptedWindow window;
        QString error;
        QVERIFY2(window.init(medium, error, ZeWindow::SourceMedium), qPrintable(error));
        QCOMPARE(window.patients().size(), 1);
        QCOMPARE(imageCount(window.patients()), 5);
        QCOMPARE(window.dicomDirFilePath(), medium + "/DICOMDIR");
    }

    void failures_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("content"); // what the DICOMDIR (or the picked files) hold
        QTest::addColumn<QString>("message");

        QTest::newRow("no DICOMDIR on the medium") << 0 << "none" << "No DICOMDIR";
        QTest::newRow("medium DICOMDIR is an image") << 0 << "image" << "DICOMDIR is not valid";
        QTest::newRow("medium DICOMDIR is garbage") << 0 << "garbage" << "DICOMDIR is not valid";
        QTest::newRow("command-line DICOMDIR is garbage") << 1 << "garbage" << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("command-line path is missing") << 1 << "none" << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("one picked text file") << 2 << "text1" << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("two picked text files") << 2 << "text2" << "Impossible to create DICOMDIR. Wrong DICOM files";
        QTest::newRow("file dialog cancelled") << 2 << "cancel" << "";
    }

    void failures()
    {
        QFETCH(int, source);
        QFETCH(QString, content);
        QFETCH(QString, message);

        QTemporaryDir folder;
        const QString dicomDir = folder.path() + "/DICOMDIR";
        if (content == "image")
            QVERIFY(QFile::copy(ctFiles.first(), dicomDir));
        else if (content == "garbage")
            writeFile(dicomDir, QByteArray(4000, '\x5a'));
        const QByteArray before = QFile::exists(dicomDir) ? [&] {
            QFile f(dicomDir);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        ScriptedWindow window;
        if (content.startsWith("text")) {
            for (int i = 0; i < content.right(1).toInt(); ++i) {
                const QString path = folder.path() + QString("/note%1.txt").arg(i);
                writeFile(path, "not a DICOM file\n");
                window.filesToPick << path;
            }
        }
        const int numberedBefore = QDir(ZeTempFolders::tmpFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();

        QString error = "unchanged";
        const QString path = source == 0 ? folder.path() + "/" : dicomDir;
        QVERIFY(!window.init(path, error, ZeWindow::Source(source)));
        QCOMPARE(error, message);
        QVERIFY(window.patients().isEmpty());
        // A DICOMDIR is never written to, and no numbered folder of loose files stays behind.
        if (!before.isEmpty()) {
            QFile f(dicomDir);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
        QCOMPARE(QDir(ZeTempFolders::tmpFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 numberedBefore);
    }

    void upperCaseDicomDirWins()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(medium + "/DICOMDIR", folder.path() + "/DICOMDIR"));
        writeFile(folder.path() + "/dicomdir", "garbage");
        ScriptedWindow window;
        QString found;
        QScopedPointer<ZeDicom> reader(window.getDicomDir(folder.path() + "/", &found));
        QVERIFY(reader);
        QCOMPARE(found, folder.path() + "/DICOMDIR");

        QTemporaryDir lower;
        QVERIFY(QFile::copy(medium + "/DICOMDIR", lower.path() + "/dicomdir"));
        reader.reset(window.getDicomDir(lower.path() + "/", &found));
        QVERIFY(reader);
        QCOMPARE(found, lower.path() + "/dicomdir");
    }

    void looseFiles_data()
    {
        QTest::addColumn<int>("ctCount");
        QTest::addColumn<bool>("withText");
        QTest::addColumn<int>("images");

        QTest::newRow("one CT file") << 1 << false << 1;
        QTest::newRow("two CT files and a text file") << 2 << true << 2;
    }

    void looseFiles()
    {
        QFETCH(int, ctCount);
        QFETCH(bool, withText);
        QFETCH(int, images);

        ScriptedWindow window;
        window.filesToPick = ctFiles.mid(0, ctCount);
        QTemporaryDir folder;
        if (withText) {
            writeFile(folder.path() + "/readme.txt", "hello\n");
            window.filesToPick << folder.path() + "/readme.txt";
        }
        QString error;
        QVERIFY2(window.init(QString(), error, ZeWindow::SourceAskUser), qPrintable(error));
        QCOMPARE(imageCount(window.patients()), images);
        QVERIFY(window.looseFilesFolderPath().startsWith(ZeTempFolders::tmpFolder() + "/"));
        QVERIFY(QFile::exists(window.looseFilesFolderPath() + "/DICOMDIR"));
    }

    void pickedDicomDirOpensDirectly()
    {
        ScriptedWindow window;
        window.filesToPick = QStringList{medium + "/DICOMDIR"};
        QString error;
        QVERIFY2(window.init(QString(), error, ZeWindow::SourceAskUser), qPrintable(error));
        QCOMPARE(imageCount(window.patients()), 5);
        QVERIFY(window.looseFilesFolderPath().isEmpty());
    }

    void failedCheckKeepsPreviousList()
    {
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        QCOMPARE(imageCount(window.patients()), 5);
        QVERIFY(!window.checkDicomDir(ctFiles.first()));
        QCOMPARE(imageCount(window.patients()), 5);
        QCOMPARE(window.dicomDirFilePath(), medium + "/DICOMDIR");
        QVERIFY(window.checkDicomDir(twoPatients + "/DICOMDIR"));
        QCOMPARE(window.patients().size(), 2);
    }

    void patientChoice()
    {
        {
            ScriptedWindow window;
            QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
            QSignalSpy done(&window, &ZeWindow::enableSplashScreen);
            window.openPatient();
            QCOMPARE(window.dialogRuns, 0); // one patient: no dialog
            QCOMPARE(window.currentPatient(), 0);
            QCOMPARE(done.count(), 1);
        }
        {
            ScriptedWindow window;
            QVERIFY(window.checkDicomDir(twoPatients + "/DICOMDIR"));
            window.openPatient(); // cancelled: the first patient
            QCOMPARE(window.dialogRuns, 1);
            QCOMPARE(window.currentPatient(), 0);

            window.dialogAnswer = {1, -1};
            window.openPatient();
            QCOMPARE(window.currentPatient(), 1);
        }
    }

    void oneErrorBoxPerRun()
    {
        auto* window = new ScriptedWindow;
        QPointer<ScriptedWindow> guard(window);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->handleError("first FILE: /cd/IM1");
        window->handleError("second FILE: /cd/IM2");
        QCOMPARE(window->errorBoxes, QStringList{"first FILE: /cd/IM1"});
        QVERIFY(window->closedOnError());
        QVERIFY(ZeWindow::lastRunFailed());
        delete window;
    }
};

QTEST_MAIN(TestWindowOpen)
#include "tst_window_open.moc"
