// The report panel of the Reports dock and the Reports dialog: which records
// are converted and when, the type and report choices, open-with, the double
// click for full screen, the dialog's tree, and the translated texts.
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"
#include "ZePdfInternalViewer.h"
#include "ZePdfViewer.h"
#include "ZeReportReader.h"
#include "ZeBarButton.h"
#include "ZeFaultyMount.h"
#include "ZeResources.h"
#include "ZeTempFolders.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The build directory comes in as a string literal macro, so the path is joined at compile time
// and the tests use the zegen of their own build, not one found on the PATH.
const QString Zegen = QStringLiteral(ZE_BINARY_DIR "/tools/zegen");

// Runs a tool to its end and returns true only if it exits normally with code 0 within 60 seconds.
// Otherwise the command and its output go to the test log, so callers can wrap the call in QVERIFY
// and still see the cause.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    // Merged so that the readAll() of the failure branch also holds what the tool wrote to its
    // error channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The order matters: waitForFinished() is also false for a program that could not be started,
    // and the exit code means something only after a normal exit.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAll();
        return false;
    }
    return true;
}

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/reports/") + name;
}

// The text of the document the view shows, through its copy command.
QString shownText(ZePDFWidget* view)
{
    // Cleared first so that text left by an earlier copy cannot pass for this view's. If the copy
    // command puts nothing there, the result is an empty string.
    QApplication::clipboard()->clear();
    view->copyTextToClipboard();
    return QApplication::clipboard()->text();
}

int shownPages(ZePDFWidget* view)
{
    // The cast is not checked at run time: the view's renderer has to be a ZeNativeWidget for this
    // to hold.
    return static_cast<ZeNativeWidget*>(view->renderer())->view()->pageCount();
}

// The reports are read on a worker: the report chosen is shown once its read
// came back.
bool readsDone(ZeReportReader* reader)
{
    // qWaitFor() keeps the event loop turning while it polls. It returns true at once if no read
    // is running, so call it after the step that starts the read; it returns false if one still
    // runs after 60 seconds.
    return QTest::qWaitFor([reader]() { return reader->readsRunning() == 0; }, 60000);
}

} // namespace

// Receives the URLs the panel hands to the system's opener.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of opening, with repeats, so a test can compare the whole list.
    QList<QUrl> urls;
public slots:
    // QDesktopServices invokes this by the name given to setUrlHandler(), so it has to stay a slot
    // called "open" that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

// initTestCase() makes the source files once and the tests share them; each test then describes
// its records with folderPdf() and srRecord() and builds its own panel or dialog from them. Most
// steps follow one pattern: trigger an action, wait with readsDone(), then look at the caption,
// the current file, the shown text and whether the record's PDF exists on disk.
class TestReportPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The CT image both structured reports refer to, so it has to exist before they are generated.
    QString m_image;
    QString m_pdfA; // folder PDFs: a copy of the fixtures under plain names
    QString m_pdfB;
    // Holds the text "First finding", and m_sr2 "Second finding"; the tests tell by these words
    // which report is on show.
    QString m_sr1;
    QString m_sr2;
    // Counts up over the whole run and is not reset between tests, so neither a record's folder
    // nor a bad file's name is used twice. A converted PDF from one test therefore cannot be taken
    // for the result of another.
    int m_serial = 0;

    // Describes a PDF that is shown as it is: it is marked prepared from the start, and pdfPath
    // stays empty because there is nothing to convert.
    ZeReportEntry folderPdf(const QString& file)
    {
        ZeReportEntry e;
        e.sourcePath = file;
        e.prepared = true;
        e.pdfFile = true;
        return e;
    }
    // A DICOMDIR record of an SR, written into a folder of its own.
    ZeReportEntry srRecord(const QString& source, const QStringList& verified = {})
    {
        ZeReportEntry e;
        e.sourcePath = source;
        // Only names the place for the converted PDF, nothing is written here, so the existence of
        // this file later tells whether the record was converted. The first record gets
        // /reports1/report.pdf, the next /reports2/report.pdf: the folder differs, the file name
        // does not.
        e.pdfPath = ZeTempFolders::folder() + QStringLiteral("/reports%1/report.pdf").arg(++m_serial);
        e.verificationDateTimes = verified;
        return e;
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(fixture("mixed.pdf")), "the reports fixtures are missing");
        m_image = m_dir.filePath("image.dcm");
        QVERIFY(run(Zegen, {"image", "--out", m_image, "--modality", "CT", "--rows", "16", "--cols", "16",
                            "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        m_sr1 = m_dir.filePath("sr1.dcm");
        m_sr2 = m_dir.filePath("sr2.dcm");
        // The two reports differ only in file and text, and both refer to the image generated
        // above.
        QVERIFY(run(Zegen, {"sr", "--out", m_sr1, "--ref", m_image, "--text", "First finding"}));
        QVERIFY(run(Zegen, {"sr", "--out", m_sr2, "--ref", m_image, "--text", "Second finding"}));
        m_pdfA = m_dir.filePath("a.pdf");
        m_pdfB = m_dir.filePath("b.pdf");
        // The captions of folder PDFs are their file names, so the copies fix them as "a.pdf" and
        // "b.pdf". The first has 3 pages, the second contains "Hello links"; the tests rely on
        // both facts.
        QVERIFY(QFile::copy(fixture("mixed.pdf"), m_pdfA));
        QVERIFY(QFile::copy(fixture("links.pdf"), m_pdfB));
    }

    void cleanup()
    {
        // Qt Test calls cleanup() after each test function, also after one that a failed check
        // left early, so the next test starts without a handler for file URLs.
        QDesktopServices::unsetUrlHandler("file");
    }

    void onlyFolderPdfs()
    {
        ZePdfInternalViewer panel({folderPdf(m_pdfA), folderPdf(m_pdfB)}, QString());
        // The constructor already starts the read of the first report, so the wait comes before
        // any check of what is shown.
        QVERIFY(readsDone(panel.reader()));
        QVERIFY(!panel.typeButton());
        QVERIFY(panel.typeActions().isEmpty());
        QVERIFY(panel.findChildren<QLabel*>().size() == 1); // "Report: " only
        // The button's caption carries two trailing blanks that the menu entry does not, as the
        // check of "b.pdf" in the menu below shows.
        QCOMPARE(panel.reportButton()->text(), QStringLiteral("a.pdf  "));
        QMenu* menu = panel.reportButton()->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("b.pdf"));
        QCOMPARE(panel.currentFile(), m_pdfA);
        QCOMPARE(shownPages(panel.pdfWidget()), 3);
        // Nothing converted: the records keep no PDF form.
        for (const ZeReportEntry& e : panel.pdfReports())
            QVERIFY(e.pdfPath.isEmpty());
        // Triggering the action takes the same path as a choice in the button's menu.
        panel.pdfActions().at(1)->trigger();
        QVERIFY(readsDone(panel.reader()));
        QCOMPARE(panel.currentReport(), 1);
        QCOMPARE(panel.reportButton()->text(), QStringLiteral("b.pdf  "));
        QVERIFY(shownText(panel.pdfWidget()).contains("Hello links"));
    }

    void onlyDicomDirRecords()
    {
        // The first record has a verification time and the second has none, which gives the two
        // kinds of caption checked below.
        const ZeReportEntry first = srRecord(m_sr1, {"10:20:30 01/02/2024"});
        const ZeReportEntry second = srRecord(m_sr2);
        ZePdfInternalViewer panel({first, second}, QString());
        QVERIFY(readsDone(panel.reader()));
        QVERIFY(!panel.typeButton());
        // Type 1 is the structured reports. It is set even though a list of one type gets no type
        // button.
        QCOMPARE(panel.reportType(), 1);
        // The first is converted at build; the caption is its verification time.
        QVERIFY(QFile::exists(first.pdfPath));
        // Conversion waits until a record is chosen: the second PDF appears only after its action
        // is triggered below.
        QVERIFY(!QFile::exists(second.pdfPath));
        QCOMPARE(panel.reportButton()->text(), QStringLiteral("10:20:30 01/02/2024  "));
        // With neither a description nor a verification time, the caption falls back to the file
        // name of pdfPath.
        QCOMPARE(panel.srActions().at(1)->text(), QStringLiteral("report.pdf"));
        QVERIFY(shownText(panel.pdfWidget()).contains("First finding"));
        panel.srActions().at(1)->trigger();
        QVERIFY(readsDone(panel.reader()));
        QVERIFY(QFile::exists(second.pdfPath));
        QVERIFY(shownText(panel.pdfWidget()).contains("Second finding"));
    }

    // The caption is the record's description; one wider than the panel is
    // cut so that the print button, the row's last, stays in view, and the
    // whole caption is the button's tool tip.
    void longCaptionKeepsThePrintButtonInView()
    {
        ZeReportEntry first = srRecord(m_sr1, {"10:20:30 01/02/2024"});
        // This record has a verification time as well, so the checks below also show that the
        // description wins over it. The text is 48 characters plus 60 times "x", 108 in all, too
        // wide for a panel of 800 pixels.
        first.description = QStringLiteral("01/02/2024 Radiology Report of a very long title") + QString(60, 'x');
        ZeReportEntry second = srRecord(m_sr2);
        second.description = QStringLiteral("02/02/2024 Short");
        ZePdfInternalViewer panel({first, second}, QString());
        panel.resize(800, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QList<ZePdfToolbarButton*> buttons = panel.findChildren<ZePdfToolbarButton*>();
        // findChildren() lists the buttons in the order they were added to their parent, so this
        // holds as long as the print button is added last.
        ZePdfToolbarButton* printer = buttons.last();
        auto inView = [&] {
            // Maps the button's right edge into the panel's coordinates. At a panel width of 800,
            // an edge at 790 is in view and one at 810 is not.
            return printer->isVisible() && printer->mapTo(&panel, QPoint(printer->width(), 0)).x() <= panel.width();
        };
        // Only the button's caption is cut; the menu entry keeps the full description.
        QCOMPARE(panel.srActions().at(0)->text(), first.description);
        QCOMPARE(panel.reportButton()->toolTip(), first.description);
        // Retried because the layout and the cutting of the caption may need some turns of the
        // event loop after the window is shown or resized.
        QTRY_VERIFY(inView());
        // U+2026 is the ellipsis. A cut caption ends with it directly, while one that fits ends
        // with the two blanks, as the short caption below does.
        QVERIFY(panel.reportButton()->text().endsWith(QChar(0x2026)));
        // Narrower still, and back to a caption that fits whole.
        panel.resize(650, 600);
        QTRY_VERIFY(inView());
        panel.srActions().at(1)->trigger();
        QTRY_COMPARE(panel.reportButton()->text(), QStringLiteral("02/02/2024 Short  "));
        QVERIFY(inView());
    }

    // A record whose file cannot be read: the view says why, in place of a
    // page of empty fields, nothing is written for it, and open-with has
    // nothing to open; the next report shows as usual.
    void unreadableRecordSaysWhy_data()
    {
        QTest::addColumn<QString>("content"); // "nest": a real SR nesting 20,000 levels after its dataset
        QTest::addColumn<bool>("encapsulated");
        QTest::addColumn<QString>("reason");
        QTest::newRow("structured report nesting 20,000 levels") << "nest" << false << "Sequences nested too deeply";
        QTest::newRow("encapsulated document nesting 20,000 levels")
            << "nest" << true << "Sequences nested too deeply";
        QTest::newRow("not DICOM") << "a text, not a DICOM file" << false
                                   << "I/O suspension or premature end of stream";
        // Empty content means that the file is not created at all.
        QTest::newRow("missing") << "" << false << "No such file or directory";
    }

    void unreadableRecordSaysWhy()
    {
        QFETCH(QString, content);
        QFETCH(bool, encapsulated);
        QFETCH(QString, reason);
        const QString file = m_dir.filePath(QStringLiteral("bad%1.dcm").arg(++m_serial));
        if (content == "nest") {
            // The copy keeps a valid report at the front, so the file is refused for what is
            // appended and not for its beginning.
            QVERIFY(QFile::copy(m_sr1, file));
            QFile out(file);
            QVERIFY(out.open(QIODevice::Append));
            // One round is 20 bytes, as fromHex() skips the blanks, so 20,000 rounds append
            // 400,000 bytes. The QFile closes at the end of this branch, which writes out its
            // buffer before the panel reads the file.
            out.write(QByteArray::fromHex("faff faff 5351 0000 ffffffff feff 00e0 ffffffff").repeated(20000));
        } else if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content.toUtf8());
        }
        // The serial was already raised for the file name, so this record's folder takes the next
        // number.
        ZeReportEntry bad = srRecord(file);
        bad.encapsulated = encapsulated;
        const ZeReportEntry good = srRecord(m_sr2);
        UrlRecorder recorder;
        // Installed before the panel exists, so any attempt to open a file would be recorded and
        // would show in the check for an empty list.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        ZePdfInternalViewer panel({bad, good}, QString());
        QVERIFY(readsDone(panel.reader()));
        // The message names the source file without its folder, such as "bad7.dcm", followed by
        // the reason on a line of its own.
        QCOMPARE(panel.pdfWidget()->message(),
                 QStringLiteral("The report %1 cannot be shown:\n%2").arg(QFileInfo(file).fileName(), reason));
        QCOMPARE(shownPages(panel.pdfWidget()), 0);
        QVERIFY(!QFile::exists(bad.pdfPath));
        // An empty current file is what leaves open-with nothing to hand over.
        QCOMPARE(panel.currentFile(), QString());
        panel.openWithExternalProgram();
        QVERIFY(recorder.urls.isEmpty());
        panel.srActions().at(1)->trigger();
        QVERIFY(readsDone(panel.reader()));
        // A report that can be shown clears the message of the one before it.
        QCOMPARE(panel.pdfWidget()->message(), QString());
        QVERIFY(shownText(panel.pdfWidget()).contains("Second finding"));
        // Chosen again: the same reason, and still nothing read or written.
        panel.srActions().at(0)->trigger();
        QVERIFY(readsDone(panel.reader()));
        QVERIFY(panel.pdfWidget()->message().endsWith(reason));
        QVERIFY(!QFile::exists(bad.pdfPath));
    }

    // On a slow drive the panel is built at once and says that it is reading;
    // the event loop turns while the report is read (counted while the read
    // runs), and the report is shown once it has been read.
    void slowDriveKeepsThePanelAnswering_data()
    {
        QTest::addColumn<bool>("folderPdf"); // else a structured report of the DICOMDIR
        QTest::newRow("report folder PDF") << true;
        QTest::newRow("structured report") << false;
    }

    void slowDriveKeepsThePanelAnswering()
    {
        // This local hides the member function of the same name, hence the this-> in the call
        // further down.
        QFETCH(bool, folderPdf);
        QTemporaryDir source;
        QVERIFY(QFile::copy(m_pdfA, source.filePath("a.pdf")));
        QVERIFY(QFile::copy(m_sr1, source.filePath("sr1.dcm")));
        // The files are copied into the source folder first, since the medium is a mount over it.
        // The entries have to use medium.filePath(), because a path into the source folder would
        // bypass the delay.
        ZeFaultyMount medium(source.path(), {"--delay", "*:1000"});
        QVERIFY2(medium.mounted(), qPrintable(medium.error()));
        const ZeReportEntry entry = folderPdf ? this->folderPdf(medium.filePath("a.pdf"))
                                              : srRecord(medium.filePath("sr1.dcm"));
        int turns = 0;
        ZePdfInternalViewer panel({entry}, QString());
        QTimer ticker;
        // An interval of 0 fires on each pass of the event loop, so the count stays at 0 if the
        // loop is blocked while the read runs.
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] {
            if (panel.reader()->readsRunning() > 0)
                ++turns;
        });
        ticker.start();
        // No event has been processed since the constructor returned, so this message was set by
        // the constructor itself and the read has not been delivered yet.
        QCOMPARE(panel.pdfWidget()->message(), QStringLiteral("Reading the report..."));
        QCOMPARE(shownPages(panel.pdfWidget()), 0);
        QVERIFY(readsDone(panel.reader()));
        QVERIFY2(turns > 0, "the event loop never turned while the report was read");
        QCOMPARE(panel.pdfWidget()->message(), QString());
        if (folderPdf) {
            QCOMPARE(shownPages(panel.pdfWidget()), 3);
            QCOMPARE(panel.currentFile(), medium.filePath("a.pdf"));
        } else {
            QVERIFY(shownText(panel.pdfWidget()).contains("First finding"));
        }
    }

    // A report that cannot be shown is named by its file on the medium, never
    // by the local file the view loads, and a read error is named as the
    // system names it.
    void reportThatCannotBeShownNamesItsFile_data()
    {
        // The expected texts come in two forms: "The report ... cannot be shown:" with a reason
        // when the file could not be read, and "The document ... cannot be shown" when it was read
        // but the view refused the PDF.
        QTest::addColumn<QString>("kind"); // "eio", "srEio", "damaged", "encapsulated"
        QTest::addColumn<QString>("message");
        QTest::newRow("read error in a report folder's PDF")
            << "eio" << "The report a.pdf cannot be shown:\nInput/output error";
        QTest::newRow("read error in a structured report")
            << "srEio" << "The report sr1.dcm cannot be shown:\nInput/output error";
        QTest::newRow("damaged report folder PDF")
            << "damaged" << "The document bad.pdf cannot be shown: it is damaged, locked or not a PDF file.";
        QTest::newRow("damaged encapsulated PDF")
            << "encapsulated" << "The document IM0001 cannot be shown: it is damaged, locked or not a PDF file.";
    }

    void reportThatCannotBeShownNamesItsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir source;
        // It has the first and last lines of a PDF but only 4,000 filler bytes between them, so it
        // can be read from disk in full and is refused only when it is loaded as a document.
        const QByteArray damaged = "%PDF-1.4\n" + QByteArray(4000, 'x') + "\n%%EOF\n";
        // Only the two read error kinds mount a medium. It is declared after the source folder, so
        // it is destroyed before the folder beneath it is removed.
        std::unique_ptr<ZeFaultyMount> medium;
        ZeReportEntry entry;
        if (kind == "eio") {
            QVERIFY(QFile::copy(m_pdfA, source.filePath("a.pdf")));
            medium = std::make_unique<ZeFaultyMount>(source.path(), QStringList{"--eio", "a.pdf:1000"});
            QVERIFY2(medium->mounted(), qPrintable(medium->error()));
            entry = folderPdf(medium->filePath("a.pdf"));
        } else if (kind == "srEio") {
            QVERIFY(QFile::copy(m_sr1, source.filePath("sr1.dcm")));
            medium = std::make_unique<ZeFaultyMount>(source.path(), QStringList{"--eio", "sr1.dcm:600"});
            QVERIFY2(medium->mounted(), qPrintable(medium->error()));
            entry = srRecord(medium->filePath("sr1.dcm"));
        } else {
            QFile out(source.filePath("bad.pdf"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(damaged);
            // Closed here because pdf2dcm and the panel read the file while this object still
            // exists.
            out.close();
            entry = folderPdf(out.fileName());
            if (kind == "encapsulated") {
                // Unlike zegen, pdf2dcm is looked up on the PATH. It wraps the damaged PDF in a
                // DICOM file, and the message must then name IM0001 and not the PDF extracted from
                // it.
                QVERIFY(run("pdf2dcm", {out.fileName(), source.filePath("IM0001")}));
                entry = srRecord(source.filePath("IM0001"));
                entry.encapsulated = true;
            }
        }
        ZePdfInternalViewer panel({entry}, QString());
        QVERIFY(readsDone(panel.reader()));
        QCOMPARE(panel.pdfWidget()->message(), message);
        QCOMPARE(shownPages(panel.pdfWidget()), 0);
    }

    void mixedListConvertsOnce()
    {
        const ZeReportEntry sr = srRecord(m_sr1);
        // The structured report comes first in the list, yet the panel opens with the PDF type and
        // a.pdf.
        ZePdfInternalViewer panel({sr, folderPdf(m_pdfA)}, QString());
        QVERIFY(readsDone(panel.reader()));
        QVERIFY(panel.typeButton());
        QCOMPARE(panel.typeButton()->text(), QStringLiteral("PDF  "));
        QCOMPARE(panel.reportButton()->text(), QStringLiteral("a.pdf  "));
        QCOMPARE(panel.currentFile(), m_pdfA);
        QVERIFY(!QFile::exists(sr.pdfPath));
        // Kept to check that each type has its own menu, and that going back to PDF brings back
        // this same object and not a rebuilt one.
        QMenu* pdfMenu = panel.reportButton()->menu();

        panel.typeActions().at(1)->trigger(); // "SR DOC"
        QVERIFY(readsDone(panel.reader()));
        QCOMPARE(panel.typeButton()->text(), QStringLiteral("SR DOC  "));
        QVERIFY(QFile::exists(sr.pdfPath));
        QCOMPARE(panel.currentFile(), sr.pdfPath);
        QVERIFY(panel.reportButton()->menu() != pdfMenu);
        QCOMPARE(panel.reportButton()->menu()->actions(), panel.srActions());
        // The panel marks its own copy of the record; the test's sr is const and stays unprepared.
        QVERIFY(panel.srReports().first().prepared);

        // Chosen again, the prepared record is not converted again: the
        // removed file stays missing, and the view is empty.
        QVERIFY(QFile::remove(sr.pdfPath));
        panel.srActions().first()->trigger();
        QVERIFY(!QFile::exists(sr.pdfPath));
        QCOMPARE(shownPages(panel.pdfWidget()), 0);

        panel.typeActions().at(0)->trigger(); // "PDF" again
        QVERIFY(readsDone(panel.reader()));
        QCOMPARE(panel.reportButton()->menu(), pdfMenu);
        QCOMPARE(panel.currentFile(), m_pdfA);
        QCOMPARE(shownPages(panel.pdfWidget()), 3);
    }

    void openWithAndFullScreen()
    {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        const ZeReportEntry sr = srRecord(m_sr2);
        ZePdfInternalViewer panel({folderPdf(m_pdfB), sr}, QString());
        panel.resize(600, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.openWithExternalProgram();
        panel.typeActions().at(1)->trigger();
        QVERIFY(readsDone(panel.reader()));
        panel.openWithExternalProgram();
        // A folder PDF is opened from its own path, a structured report as its converted PDF and
        // not as the DICOM file.
        QCOMPARE(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(m_pdfB), QUrl::fromLocalFile(sr.pdfPath)}));

        // The panel's margin and the gaps around the view take the double click.
        QSignalSpy full(&panel, &ZePdfInternalViewer::showReportFullScreen);
        // One pixel from the left edge, at half height, lies in the panel's margin; the second
        // double click goes 3 pixels above the bottom edge. At 600 by 700 these are the points (1,
        // 350) and (300, 697).
        QTest::mouseDClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(1, panel.height() / 2));
        QCOMPARE(full.count(), 1);
        QTest::mouseDClick(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(panel.width() / 2, panel.height() - 3));
        QCOMPARE(full.count(), 2);

        QSignalSpy hidden(&panel, &ZePdfInternalViewer::hidded);
        // beforeClose() both hides the panel and announces it, with exactly one signal.
        panel.beforeClose();
        QCOMPARE(hidden.count(), 1);
        QVERIFY(panel.isHidden());
    }

    void dialogTree_data()
    {
        QTest::addColumn<bool>("mixed");
        QTest::newRow("folder PDFs only") << false;
        QTest::newRow("folder PDF and SR") << true;
    }

    void dialogTree()
    {
        QFETCH(bool, mixed);
        QWidget parent;
        parent.resize(1000, 700);
        const ZeReportEntry sr = srRecord(m_sr1);
        QList<ZeReportEntry> list{folderPdf(m_pdfA), mixed ? sr : folderPdf(m_pdfB)};
        // Created on the heap because the dialog deletes itself when closed, which the guard
        // checks at the end. If a check fails before that, the parent deletes it.
        auto* dialog = new ZePdfViewer(list, QString(), &parent);
        QVERIFY(readsDone(dialog->reader()));
        QPointer<ZePdfViewer> guard(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("REPORTS"));
        // The test does not call show(): the dialog shows itself when it is built.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QTreeWidget* tree = dialog->tree();
        QVERIFY(tree->minimumWidth() >= 180);
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Reports"));
        // Records are grouped by type, so two folder PDFs share one category while a PDF and a
        // structured report get one each.
        QCOMPARE(tree->topLevelItemCount(), mixed ? 2 : 1);
        // Folder PDFs carry no patient name: their category's label is empty.
        QCOMPARE(tree->topLevelItem(0)->text(0), mixed ? QStringLiteral("PDF") : QString());
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QVERIFY(tree->topLevelItem(i)->isExpanded());
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
        QCOMPARE(shownPages(dialog->pdfWidget()), 3);
        QVERIFY(!QFile::exists(sr.pdfPath));
        if (mixed) {
            QTreeWidgetItem* srItem = tree->topLevelItem(1)->child(0);
            QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("SR DOC"));
            // Called directly with the tree item and column, in place of a click in the tree.
            dialog->changeReport(srItem, 0);
            QVERIFY(readsDone(dialog->reader()));
            QVERIFY(QFile::exists(sr.pdfPath));
            // The only structured report is the first child of its category but has index 1, so
            // the index does not start again in each category.
            QCOMPARE(dialog->currentReport(), 1);
            QVERIFY(shownText(dialog->pdfWidget()).contains("First finding"));
            QVERIFY(QFile::remove(sr.pdfPath));
            dialog->changeReport(srItem, 0); // prepared: nothing converted again
            QVERIFY(!QFile::exists(sr.pdfPath));
        }
        // A category matches no record.
        const int current = dialog->currentReport();
        // The top level item is a category, so the current report must stay as it was.
        dialog->changeReport(tree->topLevelItem(0), 0);
        QCOMPARE(dialog->currentReport(), current);
        dialog->close();
        // The deletion may come only with a later turn of the event loop, so the guard is polled
        // until it is null.
        QTRY_VERIFY(!guard);
    }

    // The panel needs one width, in every language, whichever reports it
    // shows: with one type or both, either type chosen, short or long
    // captions. So the dock keeps its width from patient to patient.
    void oneWidthForEveryList_data()
    {
        QTest::addColumn<QString>("language"); // empty: English
        QTest::newRow("en") << "";
        QTest::newRow("it") << "it";
        QTest::newRow("de") << "de";
    }

    void oneWidthForEveryList()
    {
        QFETCH(QString, language);
        QTranslator translator;
        if (!language.isEmpty()) {
            QVERIFY(translator.load(QStringLiteral(":/resources/zeDICOM_%1.qm").arg(language)));
            QCoreApplication::installTranslator(&translator);
        }
        ZeReportEntry longCaption = srRecord(m_sr1);
        // 25 characters repeated 8 times give a caption of 200 characters.
        longCaption.description = QString("A very long report title ").repeated(8);
        const QList<QList<ZeReportEntry>> lists{
            {folderPdf(m_pdfA)}, {srRecord(m_sr2)}, {longCaption}, {folderPdf(m_pdfA), srRecord(m_sr2)}};
        // Holds pairs: the minimum width at even places, the preferred width at odd ones. If the
        // three lists of one type add one pair each, the mixed list adds two, one for each type
        // chosen, which makes 5 pairs or 10 numbers.
        QList<int> widths;
        for (const QList<ZeReportEntry>& list : lists) {
            ZePdfInternalViewer panel(list, QString());
            widths << panel.minimumSizeHint().width() << panel.sizeHint().width();
            if (!panel.typeActions().isEmpty()) {
                panel.typeActions().at(1)->trigger();
                widths << panel.minimumSizeHint().width() << panel.sizeHint().width();
            }
        }
        // Removed before the comparisons, since a failed QCOMPARE leaves the function at once.
        if (!language.isEmpty())
            QCoreApplication::removeTranslator(&translator);
        // The first pair is the reference, so the loop starts at 2 and compares each later pair
        // with it, minimum with minimum and preferred with preferred.
        for (int i = 2; i < widths.size(); i += 2) {
            QCOMPARE(widths.at(i), widths.at(0));
            QCOMPARE(widths.at(i + 1), widths.at(1));
        }
    }

    void translations_data()
    {
        QTest::addColumn<QString>("language");
        // Buttons come first and labels after them, the order in which the test collects the
        // texts.
        QTest::addColumn<QStringList>("panelTexts"); // copy, open with, type, report
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("unreadable"); // a report whose file is missing
        QTest::newRow("it") << "it"
                            << QStringList{"Copia negli appunti", "Apri con...", "Tipo: ", "Referto: "}
                            << "REFERTI" << "Referti" << QString::fromUtf8("Il referto gone.dcm non può essere mostrato:\n");
        QTest::newRow("de") << "de"
                            << QStringList{"In Anmerkungen kopieren", QString::fromUtf8("Öffnen mit..."), "Art: ",
                                           "Befund: "}
                            << "BEFUNDE" << "Befunde" << "Der Befund gone.dcm kann nicht angezeigt werden:\n";
    }

    void translations()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, panelTexts);
        QFETCH(QString, title);
        QFETCH(QString, header);
        QFETCH(QString, unreadable);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/resources/zeDICOM_%1.qm").arg(language)));
        // Installed before the panel and the dialogs are built, so that their texts are translated
        // as they are created. The inner block destroys the panel before the translator is
        // removed.
        QCoreApplication::installTranslator(&translator);
        {
            // Both types are needed here, since the "type" label is absent from a list of one
            // type.
            ZePdfInternalViewer panel({folderPdf(m_pdfA), srRecord(m_sr1)}, QString());
            QStringList texts;
            // Skips the buttons without text and the two choice buttons, whose captions name the
            // current type and report and are not part of the fixed texts.
            for (auto* b : panel.findChildren<ZePdfToolbarButton*>())
                if (!b->text().isEmpty() && b != panel.typeButton() && b != panel.reportButton())
                    texts << b->text();
            for (auto* l : panel.findChildren<QLabel*>())
                texts << l->text();
            QCOMPARE(texts, panelTexts);
            QCOMPARE(panel.typeButton()->text(), QStringLiteral("PDF  "));
            // The names of the types stay the same in each language tested.
            QCOMPARE(panel.typeActions().at(1)->text(), QStringLiteral("SR DOC"));
            ZePdfViewer* dialog = new ZePdfViewer({folderPdf(m_pdfA)}, QString());
            QCOMPARE(dialog->windowTitle(), title);
            QCOMPARE(dialog->tree()->headerItem()->text(0), header);
            delete dialog;
            // The Reports dialog says so too, in the same words.
            ZePdfViewer* refused = new ZePdfViewer({srRecord(m_dir.filePath("gone.dcm"))}, QString());
            QVERIFY(readsDone(refused->reader()));
            // Only the start is compared, because the reason that follows is not part of the
            // expected text.
            QVERIFY2(refused->pdfWidget()->message().startsWith(unreadable),
                     qPrintable(refused->pdfWidget()->message()));
            delete refused;
        }
        QCoreApplication::removeTranslator(&translator);
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc file has
// to be included after it because the classes with Q_OBJECT are defined in this source file and
// not in a header.
QTEST_MAIN(TestReportPanel)
#include "tst_reportpanel.moc"
