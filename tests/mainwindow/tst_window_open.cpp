// Opening a medium through the main window: the three sources of the DICOMDIR,
// DICOMDIRs written for loose files, and the texts of every failure.
#include "ZeDeflatedBomb.h"
#include "ZeDicom.h"
#include "ZeDicomNesting.h"
#include "ZeFaultyMount.h"
#include "ZeCoreController.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeProgressIndicator.h"
#include "ZeResources.h"
#include "ZeTempFolders.h"
#include "ZeGridBoxItem.h"
#include "ZeFaultyMount.h"
#include "ZeGridItem.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeWindow.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

// Counts as success only a program that started, ended by itself within 120 s (the timeout is in
// milliseconds) and returned 0. The checks run from left to right, because exit status and exit
// code mean something only once the process has finished; a program that cannot be started already
// fails at waitForFinished.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    // The tool's error output goes straight to the test's own, so a failed QVERIFY(run(...)) has
    // the tool's message beside it.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Adds up the images over all series of all patients, so one number shows whether a whole medium
// was read: the medium of initTestCase gives 3 + 2 = 5.
int imageCount(const ZeWindow::PatientList& patients)
{
    int n = 0;
    for (auto* patient : patients)
        for (auto* series : *patient)
            n += series->size();
    return n;
}

// Replaces the file if it exists. A failing QVERIFY in here records the failure but leaves only
// this helper, so the calling test runs on. The bytes are on disk on return, because f closes when
// it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The media are built once and shared by the slots, so a slot that needs a damaged DICOMDIR makes
// it in a temporary folder of its own. Each ScriptedWindow is told beforehand what the user would
// pick or answer (filesToPick, dialogAnswer) and records what it would have shown (messages,
// errorBoxes, dialogRuns), so no test waits for a person.
class TestWindowOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;      // one patient, CT 3 + MR 2, DICOMDIR by dcmmkdir
    QString twoPatients; // two patients, one CT image each
    QStringList ctFiles;

private slots:
    // Qt Test runs this before the other slots and runs none of them if a check in here fails, so
    // they can rely on both media and on ctFiles.
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        const QString zegen = QStringLiteral(ZE_ZEGEN);
        medium = work.path() + "/medium";
        QVERIFY(
            run(zegen, {"series", "--out-dir", medium + "/SE1", "--count", "3", "--rows", "16", "--cols",
                        "16", "--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid", "1.2.3.4.1"}));
        // Patient ID and study UID are those of the first series, so both series land under one
        // patient; mediumSource counts on one patient with 5 images.
        QVERIFY(run(zegen, {"series", "--out-dir", medium + "/SE2", "--count", "2", "--modality", "MR",
                            "--rows", "16", "--cols", "16", "--patient", "DOE^JOHN", "--patient-id", "P1",
                            "--study-uid", "1.2.3.4.1"}));
        // The images lie one level down in SE1 and SE2, so dcmmkdir needs +r to descend from the
        // input folder given by +id; +D names the file to write.
        QVERIFY(run("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"}));

        twoPatients = work.path() + "/two";
        // The patient IDs differ, A here and B below, which makes this medium the one with a
        // choice of patients.
        QVERIFY(run(zegen, {"series", "--out-dir", twoPatients + "/PA", "--count", "1", "--rows", "16",
                            "--cols", "16", "--patient", "A^A", "--patient-id", "A"}));
        QVERIFY(run(zegen, {"series", "--out-dir", twoPatients + "/PB", "--count", "1", "--rows", "16",
                            "--cols", "16", "--patient", "B^B", "--patient-id", "B"}));
        QVERIFY(run("dcmmkdir", {"+id", twoPatients, "+r", "+D", twoPatients + "/DICOMDIR"}));

        // entryList sorts by name unless told otherwise, so ctFiles has a fixed order and first()
        // or mid(0, n) picks the same files on each run.
        for (const QString& name : QDir(medium + "/SE1").entryList(QDir::Files))
            ctFiles << medium + "/SE1/" + name;
        QCOMPARE(ctFiles.size(), 3);
    }

    // The folder is passed without a trailing slash, while other tests pass it with one; the path
    // reported afterwards must still have exactly one slash before DICOMDIR.
    void mediumSource()
    {
        ScriptedWindow window;
        QString error;
        QVERIFY2(window.init(medium, error, ZeWindow::SourceMedium), qPrintable(error));
        QCOMPARE(window.patients().size(), 1);
        QCOMPARE(imageCount(window.patients()), 5);
        QCOMPARE(window.dicomDirFilePath(), medium + "/DICOMDIR");
    }

    // The source column is a ZeWindow::Source as a number: 0 the medium, 1 the command line, 2
    // files picked by the user. The content column is a keyword that failures() turns into files;
    // "none" and "cancel" match no branch there, so they leave the folder empty.
    void failures_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("content"); // what the DICOMDIR (or the picked files) hold
        QTest::addColumn<QString>("message");

        QTest::newRow("no DICOMDIR on the medium") << 0 << "none"
                                                   << "No DICOMDIR";
        QTest::newRow("medium DICOMDIR is an image") << 0 << "image"
                                                     << "DICOMDIR is not valid";
        QTest::newRow("medium DICOMDIR is garbage") << 0 << "garbage"
                                                    << "DICOMDIR is not valid";
        // Refused before DCMTK inflates or recurses into it, with the reason.
        QTest::newRow("medium DICOMDIR is a deflate bomb") << 0 << "bomb"
                                                           << "DICOMDIR is not valid: Deflated dataset too large";
        QTest::newRow("medium DICOMDIR nests 20,000 levels through an unknown VR")
            << 0 << "nest" << "DICOMDIR is not valid: Sequences nested too deeply";
        QTest::newRow("command-line DICOMDIR is garbage") << 1 << "garbage"
                                                          << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("command-line path is missing") << 1 << "none"
                                                      << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("one picked text file") << 2 << "text1"
                                              << "No DICOMDIR or wrong DICOM file";
        QTest::newRow("two picked text files") << 2 << "text2"
                                               << "Impossible to create DICOMDIR. Wrong DICOM files";
        // A cancelled dialog still makes init return false, but with an empty text. Since
        // failures() starts with the text "unchanged", this row passes only if init really clears
        // it.
        QTest::newRow("file dialog cancelled") << 2 << "cancel"
                                               << "";
        // A FIFO nobody writes to, where the DICOMDIR or a picked file should be.
        QTest::newRow("medium DICOMDIR is a FIFO") << 0 << "fifo"
                                                   << "No DICOMDIR";
        QTest::newRow("command-line DICOMDIR is a FIFO") << 1 << "fifo"
                                                         << "DICOMDIR is not valid: Not a regular file";
        // The reader's reason, as on the medium road.
        QTest::newRow("command-line DICOMDIR is a deflate bomb")
            << 1 << "bomb" << "DICOMDIR is not valid: Deflated dataset too large";
        QTest::newRow("one picked FIFO") << 2 << "fifo"
                                         << "No DICOMDIR or wrong DICOM file";
    }

    // Prepares the folder for the row's keyword, notes the state of the DICOMDIR and of the
    // temporary folders, runs init, then checks the text and that neither state has changed.
    void failures()
    {
        QFETCH(int, source);
        QFETCH(QString, content);
        QFETCH(QString, message);

        QTemporaryDir folder;
        const QString dicomDir = folder.path() + "/DICOMDIR";
        // The keywords "none", "cancel", "text1" and "text2" fall through this chain, so for them
        // no DICOMDIR exists in the folder.
        if (content == "image")
            QVERIFY(QFile::copy(ctFiles.first(), dicomDir));
        else if (content == "garbage")
            writeFile(dicomDir, QByteArray(4000, '\x5a'));
        else if (content == "bomb")
            writeFile(dicomDir, zeDeflatedBomb(ZeDicomNesting::MaximumInflatedDirectorySize + (1u << 20)));
        else if (content == "nest")
            QVERIFY(QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/damaged/deflated_unknownvr_nested.dcm"), dicomDir));
        else if (content == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(dicomDir).constData(), 0600), 0);
        // Only a regular file is read here: isFile() is false for a FIFO, and opening one without
        // a writer would block the test itself. For a FIFO or a missing file the array stays
        // empty, which switches off the comparison at the end.
        const QByteArray before = QFileInfo(dicomDir).isFile() ? [&] {
            QFile f(dicomDir);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        ScriptedWindow window;
        if (content == "fifo")
            window.filesToPick << dicomDir;
        // The last character of the keyword is the number of files: "text2" gives 2, so note0.txt
        // and note1.txt are written and picked.
        if (content.startsWith("text")) {
            for (int i = 0; i < content.right(1).toInt(); ++i) {
                const QString path = folder.path() + QString("/note%1.txt").arg(i);
                writeFile(path, "not a DICOM file\n");
                window.filesToPick << path;
            }
        }
        // Counted before init and compared afterwards instead of expecting zero, because folders
        // from other windows of this run may still be there.
        const int numberedBefore =
            QDir(ZeTempFolders::tmpFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();

        // A marker text: an init that fails without setting its error would leave it in place and
        // fail the comparison below.
        QString error = "unchanged";
        // The medium road takes a folder and looks for the DICOMDIR itself; the command line takes
        // the path of the file, which need not exist, as in the row with the missing path.
        const QString path = source == 0 ? folder.path() + "/" : dicomDir;
        // A FIFO opened for reading would block for ever: the return is the proof.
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

    // A DICOMDIR the medium cannot read (EIO): the same reader's text on
    // both roads, the medium's and the command line's.
    void unreadableDicomDir()
    {
        // Works on a copy in a folder of its own, so the mount with the read error does not touch
        // the medium the other tests use.
        QTemporaryDir source;
        QVERIFY(QFile::copy(medium + "/DICOMDIR", source.path() + "/DICOMDIR"));
        ZeFaultyMount faulty(source.path(), {"--eio", "DICOMDIR:1024"});
        QVERIFY2(faulty.mounted(), qPrintable(faulty.error()));
        // Each road gets a new window, and each window is gone before the mount is, since faulty
        // is declared outside the loop.
        for (ZeWindow::Source road : {ZeWindow::SourceMedium, ZeWindow::SourceCommandLine}) {
            ScriptedWindow window;
            QString error;
            const QString path = road == ZeWindow::SourceMedium ? faulty.path() + "/" : faulty.filePath("DICOMDIR");
            QVERIFY(!window.init(path, error, road));
            QCOMPARE(error, QStringLiteral("DICOMDIR is not valid: Input/output error"));
        }
    }

    // Both spellings exist side by side and only the upper-case one can be read, so a wrong choice
    // shows. This needs a file system that tells case apart: on another, writeFile would overwrite
    // the copied DICOMDIR with the garbage.
    void upperCaseDicomDirWins()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(medium + "/DICOMDIR", folder.path() + "/DICOMDIR"));
        writeFile(folder.path() + "/dicomdir", "garbage");
        ScriptedWindow window;
        QString found;
        // The caller owns the reader that getDicomDir returns. It is declared after the window, so
        // it is deleted before it.
        QScopedPointer<ZeDicom> reader(window.getDicomDir(folder.path() + "/", &found));
        QVERIFY(reader);
        QCOMPARE(found, folder.path() + "/DICOMDIR");

        QTemporaryDir lower;
        QVERIFY(QFile::copy(medium + "/DICOMDIR", lower.path() + "/dicomdir"));
        // getDicomDir runs before reset deletes the old reader, so for a moment both exist. With
        // only the lower-case name present, the path found keeps the spelling on the disk.
        reader.reset(window.getDicomDir(lower.path() + "/", &found));
        QVERIFY(reader);
        QCOMPARE(found, lower.path() + "/dicomdir");
    }

    // Tells the two cases apart by the reader's file name: the path on the medium while the copy
    // cannot be made, the path in the temporary folder once it can.
    void failedCopyReadsTheMedium()
    {
        // A folder in the way of the temporary copy: the reader works on the medium's file.
        const QString inTheWay = ZeTempFolders::folder() + "/DICOMDIR";
        // A file cannot be copied onto a path that is a folder, so this makes the copy fail
        // without touching permissions or the medium.
        QVERIFY(QDir().mkpath(inTheWay));
        ScriptedWindow window;
        QString found;
        QScopedPointer<ZeDicom> reader(window.getDicomDir(medium + "/", &found));
        QVERIFY(reader);
        QCOMPARE(reader->fileName(), medium + "/DICOMDIR");
        QString error;
        QVERIFY2(window.init(medium + "/", error, ZeWindow::SourceMedium), qPrintable(error));
        QCOMPARE(imageCount(window.patients()), 5);
        // The folder has to go before the next getDicomDir call, which expects the copy to work
        // again. It lies in the program's temporary folder, where later tests look for their
        // copies too.
        QVERIFY(QDir(inTheWay).removeRecursively());

        // Normally the reader works on the copy.
        reader.reset(window.getDicomDir(medium + "/", &found));
        QCOMPARE(reader->fileName(), ZeTempFolders::folder() + "/DICOMDIR");
    }

    // The images column counts what must be loaded, not what was picked: two CT files and a text
    // file are three picks but two images.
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
        // ctFiles holds three files; mid(0, 2) takes the first two for the second row.
        window.filesToPick = ctFiles.mid(0, ctCount);
        QTemporaryDir folder;
        if (withText) {
            writeFile(folder.path() + "/readme.txt", "hello\n");
            window.filesToPick << folder.path() + "/readme.txt";
        }
        QString error;
        QVERIFY2(window.init(QString(), error, ZeWindow::SourceAskUser), qPrintable(error));
        QCOMPARE(imageCount(window.patients()), images);
        // The slash at the end of the prefix makes sure the folder lies inside the temporary
        // folder and is not a neighbour whose name merely begins the same way.
        QVERIFY(window.looseFilesFolderPath().startsWith(ZeTempFolders::tmpFolder() + "/"));
        QVERIFY(QFile::exists(window.looseFilesFolderPath() + "/DICOMDIR"));
        // Once the window is up it says which files were left out, and why.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openPatient();
        // The warning gives the reason and the bare file name without its folder. When nothing was
        // left out, there must be no such message, hence the empty list.
        const QStringList expected = withText ? QStringList{"WARNING: These files were left out:\n"
                                                            "I/O suspension or premature end of stream FILE: readme.txt"}
                                              : QStringList{};
        // The filter drops messages on other subjects, so the comparison covers only the report on
        // files left out.
        QTRY_COMPARE(window.messages.filter("left out"), expected);
    }

    // Loose files on a slow drive: they are read and their DICOMDIR written
    // while the event loop turns (counted); a file that cannot be read is
    // named with its reason once the window is up.
    void looseFilesOnASlowDrive()
    {
        QTemporaryDir source;
        QVERIFY(QFile::copy(ctFiles.at(0), source.filePath("CT1")));
        QVERIFY(QFile::copy(ctFiles.at(1), source.filePath("CT2")));
        // Both files are slow, and CT2 also fails with an input/output error, so one run covers
        // the wait and the report.
        ZeFaultyMount slow(source.path(), {"--delay", "*:300", "--eio", "CT2:0"});
        QVERIFY2(slow.mounted(), qPrintable(slow.error()));
        auto* window = new ScriptedWindow;
        // Closing the window must not delete it, because the test still reads its members and
        // deletes it itself at the end.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->filesToPick = QStringList{slow.filePath("CT1"), slow.filePath("CT2")};
        int turns = 0;
        QTimer ticker;
        // A timer with interval 0 fires whenever the event loop gets round to it. Nothing in this
        // test runs the loop between start and stop except init, so a count above 0 proves that
        // init let events through while it read.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start();
        QString error;
        QVERIFY2(window->init(QString(), error, ZeWindow::SourceAskUser), qPrintable(error));
        ticker.stop();
        QVERIFY2(turns > 0, "the event loop never turned while the files were read");
        // One unreadable file does not make init fail: CT1 is loaded and CT2 is missing from the
        // count.
        QCOMPARE(imageCount(window->patients()), 1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->openPatient();
        QTRY_COMPARE(window->messages.filter("left out"),
                     QStringList{"WARNING: These files were left out:\n"
                                 "Input/output error FILE: CT2"});
        // Deleted while the mount object still exists, because slow goes out of scope only after
        // this line.
        delete window;
    }

    // An image with zero bytes after its pixel data, as some scanners write
    // them (DCMTK reads the zeros as empty elements and drops them), as the
    // first and as a later image of its series: shown as DCMTK renders it,
    // no error box, the window stays open.
    void paddedImageOfASeries_data()
    {
        // The two loops give four rows: 80,000 and 2,560,000 zero bytes, each for image 1 and
        // image 3 of the series.
        QTest::addColumn<int>("zeros");
        QTest::addColumn<int>("position");
        for (const int zeros : {8 * 10000, 8 * 320000})
            for (const int position : {1, 3})
                QTest::addRow("%d zero bytes, image %d", zeros, position) << zeros << position;
    }

    void paddedImageOfASeries()
    {
        QFETCH(int, zeros);
        QFETCH(int, position);
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        // Used for the series and again for the replaced image: the same study and series UIDs
        // keep the padded image in its series. The window value is centre and width, split by a
        // backslash as in DICOM, and is checked below as 600 and 1200.
        const QStringList identity{"--modality", "MR",     "--rows",       "64",
                                   "--cols",     "64",     "--window",     "600\\1200",
                                   "--study-uid", "1.2.826.0.9.43.7", "--series-uid", "1.2.826.0.9.43.7.1"};
        QVERIFY(makeSeries(cd, "MR", 4, identity));
        // Pads the number to four digits: position 3 gives IM0003.
        const QString padded = cd + QStringLiteral("/MR/IM%1").arg(position, 4, 10, QLatin1Char('0'));
        // The plain image is replaced by one with the same name, instance number and slice
        // position, so that the zero bytes are what sets it apart within the series.
        QVERIFY(QFile::remove(padded));
        QVERIFY(run(QStringLiteral(ZE_ZEGEN), QStringList{"image", "--out", padded, "--instance",
                                                          QString::number(position), "--slice-offset",
                                                          QString::number(position), "--trailing-zeros",
                                                          QString::number(zeros)} + identity));
        // DICOM elements have even lengths, so an odd file size would mean that the padding had
        // broken the file's structure.
        QCOMPARE(QFileInfo(padded).size() % 2, 0);
        // Has to come after the replacement, so that the DICOMDIR is written from the padded file.
        QVERIFY(makeDicomDir(cd));

        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, cd + "/DICOMDIR"));
        // A QPointer, because the event loop turns during the wait below: if the box were deleted
        // meanwhile, the pointer becomes null and the wait fails instead of reading freed memory.
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4), 30000);
        ZeDicomImage* shown = nullptr;
        // All images of the page are checked for placeholders, not just the padded one.
        // imageNumber counts from 0 while position counts from 1, so position 3 looks for number
        // 2.
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
            QVERIFY(!image->isPlaceholder());
            if (image->imageNumber() == position - 1)
                shown = image;
        }
        QVERIFY(shown);
        double center = 0.0, width = 0.0;
        shown->window(&center, &width);
        QCOMPARE(center, 600.0);
        QCOMPARE(width, 1200.0);
        const QString pgm = dir.path() + "/dcmtk.pgm";
        // Renders the same padded file with DCMTK at the same centre and width, as an 8-bit PGM
        // that QImage can load.
        QVERIFY(run("dcmj2pnm", {"+Ww", "600", "1200", "+op", padded, pgm}));
        const QImage reference(pgm);
        const QImage ours = shown->displayImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ours.size(), reference.size());
        // Keeps the largest grey difference over all pixels. One level is allowed, which leaves
        // room for different rounding; the sizes were compared first, so both images have each
        // pixel read here.
        int difference = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                difference = qMax(difference, qAbs(qGray(ours.pixel(x, y)) - qGray(reference.pixel(x, y))));
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
        QVERIFY(window.errorBoxes.isEmpty() && window.messages.isEmpty());
        QVERIFY(!window.isClosing());
        // The window lives on the stack, so the test closes it and waits until its cache thread is
        // gone before the window is destroyed.
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.cacheThread(), 30000);
    }

    // A single picked DICOMDIR is used where it lies: all 5 images are there, and the empty folder
    // path shows that no DICOMDIR for loose files was written.
    void pickedDicomDirOpensDirectly()
    {
        ScriptedWindow window;
        window.filesToPick = QStringList{medium + "/DICOMDIR"};
        QString error;
        QVERIFY2(window.init(QString(), error, ZeWindow::SourceAskUser), qPrintable(error));
        QCOMPARE(imageCount(window.patients()), 5);
        QVERIFY(window.looseFilesFolderPath().isEmpty());
    }

    // checkDicomDir replaces the list and the path only when it succeeds: after the refused image
    // file both still belong to the first medium, and the next valid DICOMDIR replaces them.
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

    // An answer is a pair of patient index and series index, where -1 stands for all series, and
    // an empty list is a cancelled dialog. {1, 0} therefore means the first series of the second
    // patient.
    void patientChoice_data()
    {
        QTest::addColumn<QString>("dicomDir");
        QTest::addColumn<QVariantList>("answer");
        QTest::addColumn<int>("dialogRuns");
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("seriesNumber");

        QTest::newRow("one patient: no dialog") << "medium" << QVariantList{} << 0 << 0 << -1;
        QTest::newRow("several, cancelled: the first, all series") << "two" << QVariantList{} << 1 << 0 << -1;
        QTest::newRow("several, the second chosen") << "two" << QVariantList{1, -1} << 1 << 1 << -1;
        QTest::newRow("several, one series chosen") << "two" << QVariantList{1, 0} << 1 << 1 << 0;
    }

    void patientChoice()
    {
        QFETCH(QString, dicomDir);
        QFETCH(QVariantList, answer);
        QFETCH(int, dialogRuns);
        QFETCH(int, patient);
        QFETCH(int, seriesNumber);

        ScriptedWindow window;
        QVERIFY(window.checkDicomDir((dicomDir == "medium" ? medium : twoPatients) + "/DICOMDIR"));
        window.dialogAnswer = answer;
        // The spy has to be in place before openPatient, because the signal comes during that call
        // and its count is read right after it.
        QSignalSpy done(&window, &ZeWindow::enableSplashScreen);
        window.openPatient();
        QCOMPARE(window.dialogRuns, dialogRuns);
        QCOMPARE(window.currentPatient(), patient);
        QCOMPARE(done.count(), 1);
        QVERIFY(!window.studyDialog()); // deleted after the choice

        // The box shows the patient's series as copies of its own.
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QCOMPARE(box->patientIndex(), patient);
        QCOMPARE(box->seriesNumber(), seriesNumber);
        const auto& series = *window.patients().at(patient);
        QCOMPARE(box->seriesList().size(), series.size());
        for (int s = 0; s < series.size(); ++s) {
            QCOMPARE(box->seriesList().at(s)->size(), series.at(s)->size());
            for (int n = 0; n < series.at(s)->size(); ++n) {
                // The pointers must differ while the UIDs agree: the box has nodes of its own, so
                // changing or deleting them leaves the window's lists alone.
                QVERIFY(box->seriesList().at(s)->at(n) != series.at(s)->at(n));
                QCOMPARE(box->seriesList().at(s)->at(n)->referencedSopInstanceUid(),
                         series.at(s)->at(n)->referencedSopInstanceUid());
            }
        }
        QVERIFY(window.worker());
        QVERIFY(window.controller());
        QCOMPARE(window.controller()->registeredBoxes(), window.gridBoxes());
        // The loader's analysis of every node ends the expansion wait.
        QVERIFY(!window.isExpansionDone());
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
    }

    // Whether the action is enabled depends only on a key object series being there; whether the
    // panel is shown and the action checked depends on the setting as well. In the first row the
    // setting is 1, yet all three stay false.
    void keyObjectBox_data()
    {
        QTest::addColumn<bool>("withKeyObject");
        QTest::addColumn<int>("keyObjectSetting");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("actionEnabled");
        QTest::addColumn<bool>("actionChecked");

        QTest::newRow("no key object series") << false << 1 << false << false << false;
        QTest::newRow("key objects, keyObject 0") << true << 0 << false << true << false;
        QTest::newRow("key objects, keyObject 1") << true << 1 << true << true << true;
    }

    void keyObjectBox()
    {
        QFETCH(bool, withKeyObject);
        QFETCH(int, keyObjectSetting);
        QFETCH(bool, panelShown);
        QFETCH(bool, actionEnabled);
        QFETCH(bool, actionChecked);

        QTemporaryDir root;
        const QString media = root.path() + "/ko";
        QVERIFY(makeSeries(media, "CT", 2, {"--patient", "K^O", "--patient-id", "K1"}));
        if (withKeyObject) {
            QVERIFY(QDir().mkpath(media + "/KO"));
            // The key object refers to the first CT image, so it can only be made after the
            // series.
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"ko", "--out", media + "/KO/KO0001", "--ref",
                                                       media + "/CT/IM0001", "--series-number", "90"}));
        }
        QVERIFY(makeDicomDir(media));
        // The settings have to be in place before the window is constructed, since layoutMode() is
        // read from it straight away.
        TestSetup setup(root.path() + "/setup", "[LAYOUT]\nlayoutMode=1\n[BUTTON]\nkeyObject=" +
                                                    QByteArray::number(keyObjectSetting) + "\n");
        ScriptedWindow window;
        QCOMPARE(window.layoutMode(), 1);
        QVERIFY(window.checkDicomDir(media + "/DICOMDIR"));
        window.openPatient();

        // Layout mode 1 gives two boxes, the key objects at index 0 and the study at index 1,
        // which is the current one. The first box exists without key objects too, then with an
        // empty series list.
        QCOMPARE(window.gridBoxes().size(), 2);
        ZeGridBoxItem* keyObjects = window.gridBoxes().at(0);
        ZeGridBoxItem* study = window.gridBoxes().at(1);
        QCOMPARE(keyObjects->seriesList().size(), withKeyObject ? 1 : 0);
        QCOMPARE(study->seriesList().size(), 1);
        QCOMPARE(study->seriesList().first()->first()->directoryRecordType(), QStringLiteral("IMAGE"));
        QCOMPARE(window.currentBoxIndexValue(), 1);
        QVERIFY(window.keyObjectPanelWidget());
        // Asks isHidden() instead of isVisible(), because this window is never shown: isVisible()
        // would be false for the panel whatever the setting.
        QCOMPARE(!window.keyObjectPanelWidget()->isHidden(), panelShown);
        QVERIFY(window.keyObjectToggle());
        QCOMPARE(window.keyObjectToggle()->isEnabled(), actionEnabled);
        QCOMPARE(window.keyObjectToggle()->isChecked(), actionChecked);
    }

    void dialogMirrorsTheBoxes()
    {
        // The dialog built later shows what the box holds: its patient, locked, and its series.
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(twoPatients + "/DICOMDIR"));
        window.dialogAnswer = {1, 0};
        window.openPatient();
        window.createPatientDialog();
        ZePatientDialog* dialog = window.studyDialog();
        QVERIFY(dialog);
        QTreeWidget* tree = dialog->treeWidget;
        QCOMPARE(tree->topLevelItemCount(), 2);
        // The tree has one top-level item per patient in the window's order, so item 1 is the
        // patient chosen by the answer {1, 0}.
        QTreeWidgetItem* other = tree->topLevelItem(0);
        QTreeWidgetItem* shown = tree->topLevelItem(1);
        QVERIFY(shown->isExpanded());
        QVERIFY(shown->isSelected());
        QVERIFY(!other->isExpanded());
        QVERIFY(other->childCount() > 0);
        QVERIFY(!(other->child(0)->flags() & Qt::ItemIsEnabled));
        QVERIFY(shown->childCount() > 0);
        QVERIFY(shown->child(0)->isSelected());
        QVERIFY(!(shown->child(0)->flags() & Qt::ItemIsEnabled)); // the shown series is locked
    }

    void freshDialogAfterExpansion()
    {
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(twoPatients + "/DICOMDIR"));
        window.createPatientDialog();
        // The QPointer shows whether the dialog was deleted: it must be null right after
        // updateListOfSeries, without a turn of the event loop in between.
        QPointer<ZePatientDialog> first = window.studyDialog();
        QVERIFY(first);
        // The expanded lists of patient 1 replace its entry; the window owns them.
        window.updateListOfSeries(ZeWindow::clearPatientSeries(*window.patients().at(1)), 1);
        QVERIFY(first.isNull());
        window.createPatientDialog();
        QVERIFY(window.studyDialog());
        QCOMPARE(window.studyDialog()->treeWidget->topLevelItemCount(), 2);
        // An index that names no patient changes nothing and leaks nothing.
        const int images = imageCount(window.patients());
        window.updateListOfSeries(ZeWindow::clearPatientSeries(*window.patients().at(0)), 7);
        QCOMPARE(imageCount(window.patients()), images);
    }

    // A series expansion while the user has the study dialog open leaves the
    // dialog alone; its choice is taken when it closes, and the next use
    // builds a fresh one over the new lists.
    void dialogKeptDuringAnExpansion()
    {
        // openPatient calls runPatientDialog while the dialog is up, so the override is the place
        // to let an expansion arrive in the middle. It replaces the lists of patient 1, notes
        // whether the dialog survived, and then returns the scripted answer as usual.
        struct ExpandingWindow : ScriptedWindow {
            QPointer<ZePatientDialog> shown;
            bool aliveAfterExpansion = false;
            QVariantList runPatientDialog(ZePatientDialog* dialog) override
            {
                shown = dialog;
                updateListOfSeries(ZeWindow::clearPatientSeries(*patients().at(1)), 1);
                aliveAfterExpansion = !shown.isNull() && studyDialog() == dialog;
                return ScriptedWindow::runPatientDialog(dialog);
            }
        } window;
        QVERIFY(window.checkDicomDir(twoPatients + "/DICOMDIR"));
        window.dialogAnswer = {1, -1};
        window.openPatient();
        QCOMPARE(window.dialogRuns, 1);
        QVERIFY(window.aliveAfterExpansion);
        QCOMPARE(window.currentPatient(), 1);
        QVERIFY(!window.studyDialog());
        window.createPatientDialog();
        QVERIFY(window.studyDialog());
        QCOMPARE(window.studyDialog()->treeWidget->topLevelItemCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
    }

    void arrangeSrSeries_data()
    {
        QTest::addColumn<QStringList>("series"); // kind:count, MG mammography, SR report, CT image
        QTest::addColumn<QStringList>("expected");

        // Several MG series become one, 4 + 4 = 8 images, and the report follows it.
        QTest::newRow("two MG series and one SR")
            << QStringList{"MG:4", "MG:4", "SR:1"} << QStringList{"MG:8", "SR:1"};
        QTest::newRow("SR at 1 and 3 go last, the later first")
            << QStringList{"CT:1", "SR:1", "CT:2", "SR:2"} << QStringList{"CT:1", "CT:2", "SR:2", "SR:1"};
        QTest::newRow("neither MG nor SR") << QStringList{"CT:2", "CT:3"} << QStringList{"CT:2", "CT:3"};
        // An empty series keeps its place, and a single MG series has nothing to be joined with.
        QTest::newRow("an empty series") << QStringList{"CT:0", "MG:2"} << QStringList{"CT:0", "MG:2"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void arrangeSrSeries()
    {
        QFETCH(QStringList, series);
        QFETCH(QStringList, expected);

        ZeWindow::PatientSeries lists;
        for (const QString& entry : series) {
            // An entry such as "MG:4" is split at the colon into the kind and the number of nodes
            // to make.
            const QString kind = entry.section(':', 0, 0);
            auto* list = new ZeWindow::SeriesList;
            for (int k = 0; k < entry.section(':', 1).toInt(); ++k) {
                auto* node = new ZeDicomDirNode;
                // The UID is built from series, position and kind: the third node of the second MG
                // series gets "1.2.MG", so each node can be told apart.
                node->setReferencedSopInstanceUid(QString("%1.%2.%3").arg(lists.size()).arg(k).arg(kind));
                if (kind == "SR") {
                    node->setDirectoryRecordType("SR DOCUMENT");
                } else {
                    node->setDirectoryRecordType("IMAGE");
                    node->setModality(kind);
                    // MG nodes also carry the standard's SOP class for digital mammography images,
                    // besides their modality.
                    if (kind == "MG")
                        node->setReferencedSopClassUid("1.2.840.10008.5.1.4.1.1.1.2");
                }
                list->append(node);
            }
            lists.append(list);
        }
        // The copy has nodes of its own, so arranging it in place leaves the originals untouched,
        // and both sets have to be freed at the end.
        ZeWindow::PatientSeries copy = ZeWindow::clearPatientSeries(lists);
        QCOMPARE(copy.size(), lists.size());

        ScriptedWindow window;
        window.arrangeSrSeries(&copy);
        QStringList got;
        for (const auto* list : copy) {
            // Turns the result back into the notation of the data rows. An empty list has no first
            // node to ask, so it is reported as CT, which fits the "CT:0" row.
            QString kind = list->isEmpty() ? "CT"
                           : list->first()->directoryRecordType() == "SR DOCUMENT"
                               ? "SR"
                               : list->first()->modality();
            got << QString("%1:%2").arg(kind).arg(list->size());
        }
        QCOMPARE(got, expected);
        for (const auto* list : copy) {
            // Applies only to the row with two MG:4 series. The 8 joined nodes must be numbered 0
            // to 7 straight through, not 0 to 3 twice, and all must carry series index 0.
            if (!list->isEmpty() && list->first()->modality() == "MG" && series.count("MG:4") == 2) {
                for (int k = 0; k < list->size(); ++k) {
                    QCOMPARE(list->at(k)->originalNumber(), k);
                    QCOMPARE(int(list->at(k)->seriesIndex()), 0);
                }
            }
        }
        // Deletes the nodes first, then the list that held them. This relies on each node being in
        // one list only: a node left in two lists after the joining would be deleted twice.
        for (ZeWindow::PatientSeries* each : {&copy, &lists}) {
            for (auto* list : *each) {
                qDeleteAll(*list);
                delete list;
            }
        }
    }

    // The loader's error box comes up where the spinner lies: the spinner
    // goes first, and does not come back while the box is open.
    void errorBoxComesWithoutTheSpinner()
    {
        auto* window = new ScriptedWindow;
        // handleError also closes the window, as oneErrorBoxPerRun checks, and the test still
        // reads its members after that.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        bool spinnerOverBox = false;
        // The window writes its finding through this pointer while the error box is up, so the
        // flag has to outlive the window, which is deleted at the end of the test.
        window->spinnerOverErrorBox = &spinnerOverBox;
        QString error;
        QVERIFY2(window->init(medium, error, ZeWindow::SourceMedium), qPrintable(error));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->showProgressIndicator(-1, QStringLiteral("Loading"));
        // Without a visible spinner at this point, the check after handleError would pass without
        // proving anything.
        QVERIFY(window->shownProgressIndicator() && window->shownProgressIndicator()->isVisible());
        window->handleError("Invalid filename FILE: ..\\..\\x");
        QCOMPARE(window->errorBoxes, QStringList{"Invalid filename FILE: ..\\..\\x"});
        QVERIFY(!spinnerOverBox);
        delete window;
    }

    // On a slow drive the cells of the first page spin while they wait, and
    // Open waits, like the navigation keys, until they have their images:
    // Ctrl+O while the patient loads opens no study dialog, and once the page
    // is shown it does.
    void openHeldWhileThePatientLoads()
    {
        // Slows down each file of the shared medium through a mount, so the patient is still
        // loading when the keys are pressed.
        ZeFaultyMount slow(medium, {"--delay", "*:300"});
        QVERIFY2(slow.mounted(), qPrintable(slow.error()));
        auto* window = new ScriptedWindow;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(openOnScreen(*window, slow.filePath("DICOMDIR"), WindowShown::Active));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box);
        QAction* open = windowCommand(window, "Open");
        QVERIFY(open);
        // The worker reads its first file meanwhile (0.3 s a read).
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(box->loadingNewPatient(), "the page came before Ctrl+O could be pressed");
        // The cells waiting for the first images spin, grey spokes on black.
        const QList<ZeGridItem*> cells = box->getCurrentViewGridItems(box->currentMode(), true);
        // With an empty list the loops over the cells would check nothing and pass.
        QVERIFY(!cells.isEmpty());
        for (ZeGridItem* cell : cells) {
            QVERIFY(!cell->dicomImage());
            QVERIFY(cell->progressIndicator());
            QTRY_VERIFY(cell->progressIndicator()->isAnimated());
        }
        // One picture of the viewport serves all cells, so they are judged at the same moment.
        const QImage page = box->view()->viewport()->grab().toImage();
        for (ZeGridItem* cell : cells) {
            // The centre goes from cell to scene to viewport coordinates, because the picture is
            // in viewport pixels.
            const QPoint centre = box->view()->mapFromScene(cell->mapToScene(cell->boundingRect().center()));
            // Counts pixels brighter than 60 in a square of 61 x 61 around the centre and asks for
            // more than 20, since spokes cover only part of it. page.valid keeps the square inside
            // the picture for cells at the edge.
            int grey = 0;
            for (int y = centre.y() - 30; y <= centre.y() + 30; ++y)
                for (int x = centre.x() - 30; x <= centre.x() + 30; ++x)
                    grey += page.valid(x, y) && qGray(page.pixel(x, y)) > 60;
            QVERIFY2(grey > 20, qPrintable(QStringLiteral("no spinner at (%1, %2)").arg(centre.x()).arg(centre.y())));
        }
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        // This medium has one patient, for which opening runs no dialog, so any count above 0
        // would come from the key press.
        QCOMPARE(window->dialogRuns, 0);
        QVERIFY(!open->isEnabled());
        open->trigger(); // a trigger that reaches the command all the same
        QCOMPARE(window->dialogRuns, 0);
        // The wait also ends if the box disappears, so that no null pointer is used; the next line
        // then tells that case from a finished load.
        QTRY_VERIFY_WITH_TIMEOUT(!box || !box->loadingNewPatient(), 120000);
        QVERIFY(box && box->currentImage());
        QVERIFY(open->isEnabled());
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(window->dialogRuns, 1);
        delete window;
    }

    // The second error opens no box, and the first text stays the only one. The limit belongs to
    // the window, not the process: errorBoxComesWithoutTheSpinner runs earlier in the same program
    // and has a box of its own.
    void oneErrorBoxPerRun()
    {
        auto* window = new ScriptedWindow;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->handleError("first FILE: /cd/IM1");
        window->handleError("second FILE: /cd/IM2");
        QCOMPARE(window->errorBoxes, QStringList{"first FILE: /cd/IM1"});
        QVERIFY(window->closedOnError());
        QVERIFY(ZeWindow::lastRunFailed());
        delete window;
    }
};

// Supplies a main() with a QApplication, which the widgets need. The .moc include below is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestWindowOpen)
#include "tst_window_open.moc"
