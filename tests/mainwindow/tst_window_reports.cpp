// The window's reports: the report folders and DICOMDIR records gathered for
// the patient, the dock and its panel or the dialog by layout mode, report
// full screen, and the links of a report, down to a click on a page of the
// real window that shows the linked image in the study box.
#include "ZeBarButton.h"
#include "ZeButtonGroup.h"
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"
#include "ZePdfInternalViewer.h"
#include "ZeReportReader.h"
#include "ZeFaultyMount.h"
#include "ZePdfLibrary.h"
#include "ZePdfViewer.h"
#include "ZeResources.h"
#include "ZeToolButton.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString PdfFixture = QStringLiteral(ZE_PDFFIXTURE);
const QString StudyUid = QStringLiteral("1.2.826.0.1.3680043.9.7777.1");
const QString MrUid1 = QStringLiteral("1.2.826.0.1.3680043.9.7777.2.1");
const QString MrUid2 = QStringLiteral("1.2.826.0.1.3680043.9.7777.2.2");

QString zegen()
{
    return QStringLiteral(ZE_ZEGEN);
}

// The file names of the records, folder and all.
QStringList names(const QList<ZeReportEntry>& list)
{
    QStringList out;
    for (const ZeReportEntry& e : list)
        out << QFileInfo(e.sourcePath).fileName();
    return out;
}

// The panel reads its reports on a worker: true once the report chosen has
// been read (and is shown, or says why it cannot be).
bool reportRead(ZePdfInternalViewer* panel)
{
    return QTest::qWaitFor([panel]() { return panel->reader()->readsRunning() == 0; }, 60000);
}

QString shownText(ZePdfInternalViewer* panel)
{
    reportRead(panel);
    QApplication::clipboard()->clear();
    panel->pdfWidget()->copyTextToClipboard();
    return QApplication::clipboard()->text();
}

ZeNativePDFWidget* viewOf(ZePdfInternalViewer* panel)
{
    return static_cast<ZeNativeWidget*>(panel->pdfWidget()->renderer())->view();
}

// Where the pages are painted: the view's viewport.
QWidget* pagesOf(ZePdfInternalViewer* panel)
{
    return viewOf(panel)->viewport();
}

// The middle of the first page's only link, where the user sees it.
QPoint firstLinkOf(ZePdfInternalViewer* panel)
{
    reportRead(panel);
    ZeNativePDFWidget* view = viewOf(panel);
    if (view->pageCount() < 1 || view->links(1).size() != 1)
        return QPoint(-1, -1);
    const QRect page = view->pageRect(1);
    const double scale = double(page.width()) / view->pageSize(1).width();
    return page.topLeft() + (view->links(1).first().rect.center() * scale).toPoint();
}

QAction* windowAction(QWidget* window, const QString& text)
{
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The "REPORT" buttons: in layout modes 1 to 3 their default action is the
// dock's toggle, which also brings its own text to them.
QList<ZeToolButton*> reportButtons(ZeWindow* window)
{
    QList<ZeToolButton*> out;
    for (ZeToolButton* b : window->findChildren<ZeToolButton*>())
        if (b->text() == QLatin1String("REPORT") ||
            (window->reportsToggle() && b->defaultAction() == window->reportsToggle()))
            out << b;
    return out;
}

QList<QDockWidget*> reportDocks(QWidget* window)
{
    QList<QDockWidget*> out;
    for (QDockWidget* d : window->findChildren<QDockWidget*>())
        if (d->windowTitle() == QLatin1String("Reports"))
            out << d;
    return out;
}

} // namespace

// Records what the link road asks for instead of showing it.
class LinkWindow : public ScriptedWindow
{
public:
    QStringList asked; // "uid frame type"
    bool record = true;
    void showLinkImage(const QString& uid, int frame, const QString& type) override
    {
        if (!record) {
            ZeWindow::showLinkImage(uid, frame, type);
            return;
        }
        asked << QStringLiteral("%1 %2 %3").arg(uid).arg(frame).arg(type);
    }
};

class TestWindowReports : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;  // DOE^JOHN P1: CT 3, MR 2, SRs A/IM000001 and B/IM000001, an encapsulated PDF, REPORT
    QString twoIds;  // DOE^JOHN P1 and DOE^JOHN P2, an SR each
    QString plain;   // CT only, no report anywhere

    static QByteArray setupFor(int mode, const QByteArray& more = QByteArray())
    {
        return "[LAYOUT]\nlayoutMode=" + QByteArray::number(mode) + "\n" + more;
    }

    // The patient of the window whose first image has that ID.
    static int patientWithId(ZeWindow& window, const QString& id)
    {
        const ZeWindow::PatientList list = window.patients();
        for (int i = 0; i < list.size(); ++i)
            if (!list.at(i)->isEmpty() && list.at(i)->first()->first()->patientId() == id)
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        const QStringList patient{"--patient", "DOE^JOHN", "--patient-id", "P1", "--study-uid", StudyUid};
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "CT", 3, patient + QStringList{"--series-number", "1"}));
        QVERIFY(QDir().mkpath(medium + "/MR"));
        const QString mrSeries = QStringLiteral("1.2.826.0.1.3680043.9.7777.3");
        int instance = 0;
        for (const QString& uid : {MrUid1, MrUid2})
            QVERIFY(runTool(zegen(), QStringList{"image", "--out", medium + QStringLiteral("/MR/IM000%1").arg(++instance),
                                                 "--modality", "MR", "--rows", "16", "--cols", "16", "--series-uid",
                                                 mrSeries, "--series-number", "2", "--instance",
                                                 QString::number(instance), "--sop-uid", uid} +
                                         patient));
        const QString ref = medium + "/CT/IM0001";
        for (const auto& [folder, text] : {std::pair<QString, QString>{"A", "First report text"},
                                           std::pair<QString, QString>{"B", "Second report text"}}) {
            QVERIFY(QDir().mkpath(medium + "/" + folder));
            QVERIFY(runTool(zegen(), {"sr", "--out", medium + "/" + folder + "/IM000001", "--ref", ref, "--text",
                                      text, "--series-number", folder == "A" ? "5" : "6"}));
        }
        QVERIFY(runTool(zegen(), {"pdf", "--out", work.path() + "/encapsulated.pdf", "--title", "Stored report"}));
        QVERIFY(QDir().mkpath(medium + "/E"));
        QVERIFY(runTool("pdf2dcm", {"-q", "+st", ref, "+t", "Stored report", "-k", "SeriesNumber=7", "-k", "StudyID=1",
                                    work.path() + "/encapsulated.pdf", medium + "/E/IM000001"}));
        // pdf2dcm leaves the study's ID and time empty: dcmmkdir takes the CT's.
        QVERIFY(runTool("dcmmkdir", {"+id", medium, "+r", "+I", "+D", medium + "/DICOMDIR"}));
        // The report folder comes after the DICOMDIR, which lists DICOM files only.
        QVERIFY(QDir().mkpath(medium + "/REPORT"));
        QVERIFY(runTool(PdfFixture, {"link", medium + "/REPORT/c.pdf",
                                     "zedicom://open?SOPInstanceUID=" + MrUid2, "Linked report"}));
        QVERIFY(runTool(PdfFixture, {"link", medium + "/REPORT/a.pdf", "dcimage://1.2.3", "Other report"}));
        QVERIFY(QFile::copy(medium + "/REPORT/a.pdf", medium + "/REPORT/b.PDF"));

        twoIds = work.path() + "/two";
        for (const QString& id : {QStringLiteral("P1"), QStringLiteral("P2")}) {
            QVERIFY(makeSeries(twoIds, "CT" + id, 1, {"--patient", "DOE^JOHN", "--patient-id", id}));
            QVERIFY(QDir().mkpath(twoIds + "/SR" + id));
            QVERIFY(runTool(zegen(), {"sr", "--out", twoIds + "/SR" + id + "/IM000001", "--ref",
                                      twoIds + "/CT" + id + "/IM0001", "--text", "Report of " + id}));
        }
        QVERIFY(makeDicomDir(twoIds));

        plain = work.path() + "/plain";
        QVERIFY(makeSeries(plain, "CT", 2, {"--patient", "ROE^JANE", "--patient-id", "P9"}));
        QVERIFY(makeDicomDir(plain));
    }

    void reportFolders_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("files"); // folder/name
        QTest::addColumn<QStringList>("expected");
        const QStringList three{"REPORT/a.pdf", "REPORT/c.pdf", "REPORT/b.PDF"};
        QTest::newRow("order 0: descending, b.PDF left out") << 0 << three << QStringList{"c.pdf", "a.pdf"};
        QTest::newRow("order 1: ascending") << 1 << three << QStringList{"a.pdf", "c.pdf"};
        QTest::newRow("an empty REPORT: REPORTS searched")
            << 0 << QStringList{"REPORT/", "REPORTS/x.pdf"} << QStringList{"x.pdf"};
        QTest::newRow("REPORT without a pdf suffix: reports searched")
            << 0 << QStringList{"REPORT/b.PDF", "reports/y.pdf"} << QStringList{"y.pdf"};
        QTest::newRow("lower-case report") << 1 << QStringList{"report/z.pdf", "report/notes.txt"}
                                           << QStringList{"z.pdf"};
        QTest::newRow("REPORT found: REPORTS not searched")
            << 0 << QStringList{"REPORT/a.pdf", "REPORTS/x.pdf"} << QStringList{"a.pdf"};
        QTest::newRow("no folder") << 0 << QStringList{} << QStringList{};
    }

    void reportFolders()
    {
        QFETCH(int, order);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        for (const QString& file : files) {
            QVERIFY(QDir().mkpath(root.filePath(QFileInfo(file).path())));
            if (!file.endsWith('/'))
                writeBytes(root.filePath(file), "%PDF-1.4\n");
        }
        TestSetup setup(root.filePath("setup"), "[REPORT]\nreportOrder=" + QByteArray::number(order) + "\n");
        ScriptedWindow window;
        window.getReportFolder(nullptr, root.filePath("DICOMDIR"), 0);
        QCOMPARE(names(window.reportEntries()), expected);
        for (const ZeReportEntry& e : window.reportEntries()) {
            QVERIFY(e.pdfFile && e.prepared && e.pdfPath.isEmpty());
            QVERIFY(QFileInfo(e.sourcePath).isAbsolute());
        }
    }

    void dicomDirRecordsOfThePatient()
    {
        // Same name, another ID: the other patient's report is not listed.
        TestSetup setup(work.path() + "/setup-two", setupFor(2));
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(twoIds + "/DICOMDIR"));
        QCOMPARE(window.patients().size(), 2);
        const int p2 = patientWithId(window, "P2");
        QVERIFY(p2 >= 0);
        window.dialogAnswer = {p2, 0};
        window.openPatient();
        QCOMPARE(window.reportEntries().size(), 1);
        QCOMPARE(window.reportEntries().first().patientId, QStringLiteral("P2"));
        QVERIFY(shownText(window.reportPanel()).contains("Report of P2"));
    }

    // Another toolkit's DICOMDIR lists the encapsulated PDF and the
    // structured reports as IMAGE records: each is still a report of the
    // panel, none an image that cannot be displayed.
    void reportsListedAsImages()
    {
        TestSetup setup(work.path() + "/setup-foreign", setupFor(2));
        QTemporaryDir copy;
        QCOMPARE(QProcess::execute("cp", {"-a", medium + "/.", copy.path()}), 0);
        // The record types in place, padded to their length (CS values end in
        // spaces): the record offsets stay.
        QFile file(copy.filePath("DICOMDIR"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QCOMPARE(bytes.count("ENCAP DOC "), 1);
        QCOMPARE(bytes.count("SR DOCUMENT "), 2);
        // Nor does an image record carry the report's content date and
        // title: their tags become others of the same VR in the same order.
        for (int at = bytes.indexOf("SR DOCUMENT "); at >= 0; at = bytes.indexOf("SR DOCUMENT ", at + 1)) {
            for (const auto& [from, to] : {std::pair<QByteArray, QByteArray>{QByteArray("\x08\x00\x23\x00" "DA", 6),
                                                                             QByteArray("\x08\x00\x24\x00" "DA", 6)},
                                           std::pair<QByteArray, QByteArray>{QByteArray("\x40\x00\x43\xa0" "SQ", 6),
                                                                             QByteArray("\x40\x00\x44\xa0" "SQ", 6)}}) {
                const int tag = bytes.indexOf(from, at);
                QVERIFY(tag > at && tag < at + 400);
                bytes.replace(tag, from.size(), to);
            }
        }
        bytes.replace("ENCAP DOC ", "IMAGE     ");
        bytes.replace("SR DOCUMENT ", "IMAGE       ");
        writeBytes(copy.filePath("DICOMDIR"), bytes);
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(copy.filePath("DICOMDIR")));
        window.openPatient();
        QStringList dicomReports;
        for (const ZeReportEntry& entry : window.reportEntries()) {
            if (!entry.pdfFile)
                dicomReports << QFileInfo(entry.sourcePath).dir().dirName() + (entry.encapsulated ? " PDF" : "");
        }
        dicomReports.sort();
        QCOMPARE(dicomReports, (QStringList{"A", "B", "E PDF"}));
        for (const QList<ZeDicomDirNode*>* series : *window.patients().first())
            for (const ZeDicomDirNode* node : *series)
                QVERIFY(node->directoryRecordType() != "IMAGE" || !node->filePath().contains("/E/"));
        // In the panel, the PDF is the stored report it holds.
        ZePdfInternalViewer* panel = window.reportPanel();
        QVERIFY(panel && panel->typeActions().size() > 1);
        panel->typeActions().at(1)->trigger(); // the DICOM reports, after the folder's PDFs
        // The reports read as their content date and title, taken from their files.
        QStringList texts, captions;
        for (QAction* action : panel->srActions()) {
            captions << action->text();
            action->trigger();
            texts << shownText(panel);
        }
        QVERIFY2(captions.filter(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} Radiology Report$")).size() == 2,
                 qPrintable(captions.join('|')));
        QCOMPARE(texts.filter("Stored report").size(), 1);
        QCOMPARE(texts.filter("First report text").size(), 1);
        QCOMPARE(texts.filter("Second report text").size(), 1);
    }

    // The medium's report on a slow drive, in the real window: the window
    // comes up with the panel saying that it is reading, the event loop turns
    // while the report is read (counted while the read runs), then the
    // report is shown.
    void slowDriveReportInTheRealWindow()
    {
        ZeFaultyMount slow(medium, {"--delay", "REPORT/c.pdf:1500"});
        QVERIFY2(slow.mounted(), qPrintable(slow.error()));
        TestSetup setup(work.path() + "/setup-slow", setupFor(2));
        auto* window = new ScriptedWindow(1000, 800);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(window->checkDicomDir(slow.filePath("DICOMDIR")));
        window->show();
        window->openPatient();
        ZePdfInternalViewer* panel = window->reportPanel();
        QVERIFY(panel);
        QCOMPARE(panel->currentFile(), slow.filePath("REPORT/c.pdf"));
        QCOMPARE(panel->pdfWidget()->message(), QStringLiteral("Reading the report..."));
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, [&] {
            if (panel->reader()->readsRunning() > 0)
                ++turns;
        });
        ticker.start();
        QVERIFY(reportRead(panel));
        QVERIFY2(turns > 0, "the event loop never turned while the report was read");
        QCOMPARE(panel->pdfWidget()->message(), QString());
        QVERIFY(viewOf(panel)->pageCount() > 0);
        delete window;
    }

    void viewerPerLayoutMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("dialog") << 0;
        QTest::newRow("two boxes") << 1;
        QTest::newRow("one box and previews") << 2;
    }

    void viewerPerLayoutMode()
    {
        QFETCH(int, mode);
        TestSetup setup(work.path() + "/setup-mode", setupFor(mode));
        ScriptedWindow window(1000, 800);
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.show();
        window.openPatient();
        // Folder PDFs first (c, a), then the DICOMDIR's records.
        QCOMPARE(names(window.reportEntries()).mid(0, 2), (QStringList{"c.pdf", "a.pdf"}));
        QCOMPARE(window.reportEntries().size(), 5);
        QVERIFY(window.reportsToggle());
        QVERIFY(window.reportsToggle()->isVisible() && window.reportsToggle()->isEnabled());
        QVERIFY(!reportButtons(&window).isEmpty());
        for (ZeToolButton* b : reportButtons(&window))
            QVERIFY(b->isEnabled());
        if (mode == 0) {
            QVERIFY(!window.reportPanel());
            QVERIFY(reportDocks(&window).isEmpty());
            QCOMPARE(window.reportsToggle()->text(), QStringLiteral("Report"));
            window.reportsToggle()->trigger();
            QPointer<ZePdfViewer> dialog = window.reportsDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("REPORTS"));
            QVERIFY(dialog->tree()->minimumWidth() >= int(0.18 * window.width()));
            window.resetReports();
            QVERIFY(!dialog);
            QVERIFY(window.reportEntries().isEmpty());
            return;
        }
        // The real dock took the stand-in's place: one dock, holding the panel.
        const QList<QDockWidget*> docks = reportDocks(&window);
        QCOMPARE(docks.size(), 1);
        QVERIFY(window.reportPanel());
        QCOMPARE(docks.first()->widget(), window.reportPanel());
        QCOMPARE(window.reportsToggle(), docks.first()->toggleViewAction());
        QVERIFY(docks.first()->isVisible());
        QCOMPARE(window.reportPanel()->currentFile(), medium + "/REPORT/c.pdf");

        QAction* study = windowAction(&window, "Study Main Box");
        QVERIFY(study);
        QVERIFY(study->isChecked());
        // Full screen on and off: the study box goes and comes back checked.
        QPointer<ZePdfInternalViewer> panel = window.reportPanel();
        emit panel->showReportFullScreen();
        QVERIFY(!study->isChecked());
        emit panel->showReportFullScreen();
        QVERIFY(study->isChecked());

        if (mode == 2) {
            // Without the study box the dock cannot be closed.
            study->setChecked(false);
            docks.first()->close();
            QTRY_VERIFY(docks.first()->isVisible());
            study->setChecked(true);
        }
        // Another start replaces the panel.
        window.resetReports();
        window.getReportFolder(window.currentPatient());
        window.updateReportViewer();
        QVERIFY(!panel);
        QVERIFY(window.reportPanel());
        QCOMPARE(reportDocks(&window).size(), 1);
    }

    // Layout mode 0 keeps the reports out of the window: no dock at any step,
    // and a change of patient takes the old list and dialog away.
    void dialogModeKeepsNoDockAndForgetsThePatient()
    {
        TestSetup setup(work.path() + "/setup-dialog", setupFor(0));
        ScriptedWindow window(1000, 800);
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.show();
        window.openPatient();
        window.showWindow();
        window.showDefault();
        QCOMPARE(window.reportEntries().size(), 5);
        QVERIFY(!window.reportsDockWidget());
        QVERIFY(reportDocks(&window).isEmpty());
        QVERIFY(window.findChildren<ZePdfInternalViewer*>().isEmpty());
        QCOMPARE(window.reportsToggle()->shortcut(), QKeySequence("Ctrl+R"));
        window.reportsToggle()->trigger();
        QPointer<ZePdfViewer> dialog = window.reportsDialog();
        QVERIFY(dialog);
        QVERIFY(reportDocks(&window).isEmpty());

        window.resetAll(false);
        QVERIFY(!dialog);
        QVERIFY(window.reportEntries().isEmpty());
        QVERIFY(reportDocks(&window).isEmpty());
    }

    // A link to another series: the series' preview is the checked one and the
    // box shows the linked image; from a grid of boxes one box is left.
    void linkRoadToAnotherSeries()
    {
        TestSetup setup(work.path() + "/setup-road", setupFor(2));
        LinkWindow window;
        window.record = false;
        window.resize(1000, 800);
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.show();
        window.openPatient();
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        ZeGridBoxItem* box = window.gridBoxes().value(0);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QVERIFY(box->currentElement().sSOP != MrUid2);

        window.imageLinkOnReportClicked(QUrl("zedicom://x?SOPInstanceUID=" + MrUid2));
        QCOMPARE(window.messages, QStringList());
        QTRY_COMPARE(box->currentElement().sSOP, MrUid2);
        ZeButtonGroup* group = window.getButtonGroup(0);
        QVERIFY(group);
        QCOMPARE(group->checkedId(), box->currentSeries());
        QCOMPARE(box->seriesList().at(box->currentSeries())->first()->referencedSopInstanceUid(), MrUid1);

        // From a row of two boxes the link leaves the first one only.
        window.sceneBoxChanged(1, 2);
        QCOMPARE(window.gridBoxes().size(), 2);
        window.imageLinkOnReportClicked(QUrl("zedicom://x?SOPInstanceUID=" + MrUid1));
        QCOMPARE(window.messages, QStringList());
        QCOMPARE(window.gridBoxes().size(), 1);
        QCOMPARE(window.gridBoxes().first(), box);
    }

    void panelMinimumWidth_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("percent");
        QTest::newRow("25") << QByteArray("pdfViewerMinWidth=25\n") << 25;
        QTest::newRow("default") << QByteArray() << 30;
    }

    void panelMinimumWidth()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, percent);
        TestSetup setup(work.path() + "/setup-width", setupFor(2, setting));
        ScriptedWindow window(1000, 800);
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.openPatient();
        window.showWindow();
        QVERIFY(window.reportPanel());
        QCOMPARE(window.reportPanel()->minimumWidth(), window.width() * percent / 100);
    }

    void noReports()
    {
        TestSetup setup(work.path() + "/setup-none", setupFor(2));
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(plain + "/DICOMDIR"));
        window.show();
        window.openPatient();
        QVERIFY(window.reportEntries().isEmpty());
        QVERIFY(!window.reportPanel());
        QVERIFY(!reportButtons(&window).isEmpty());
        for (ZeToolButton* b : reportButtons(&window))
            QVERIFY(!b->isEnabled() && b->isHidden());
        QVERIFY(!window.reportsToggle()->isVisible() && !window.reportsToggle()->isEnabled());
        QVERIFY(!window.reportsDockWidget()->isVisible());
        window.showReport(); // nothing to show
        QVERIFY(!window.reportsDockWidget()->isVisible());
    }

    // A structured report nesting 20,000 levels: the patient opens in the
    // GUI thread, the report is listed and the panel says why it cannot be
    // shown, in place of a page of empty fields; nothing overflows.
    void deeplyNestedReport()
    {
        const QString hostile = work.path() + "/nested-sr";
        QVERIFY(makeSeries(hostile, "CT", 1, {"--patient", "NEST^ED", "--patient-id", "N1"}));
        QVERIFY(QDir().mkpath(hostile + "/SR"));
        const QString sr = hostile + "/SR/IM000001";
        QVERIFY(runTool(zegen(), {"sr", "--out", sr, "--ref", hostile + "/CT/IM0001", "--text", "Nested text"}));
        QVERIFY(makeDicomDir(hostile));
        // Once the DICOMDIR lists it: undefined-length sequences after its dataset.
        QFile file(sr);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray::fromHex("faff faff 5351 0000 ffffffff feff 00e0 ffffffff").repeated(20000));
        file.close();

        TestSetup setup(work.path() + "/setup-nested", setupFor(2));
        ScriptedWindow window;
        QVERIFY(window.checkDicomDir(hostile + "/DICOMDIR"));
        window.show();
        window.openPatient();
        QCOMPARE(window.reportEntries().size(), 1);
        QVERIFY(window.reportPanel());
        QVERIFY(reportRead(window.reportPanel()));
        QCOMPARE(window.reportPanel()->pdfWidget()->message(),
                 QString("The report IM000001 cannot be shown:\nSequences nested too deeply"));
        QCOMPARE(viewOf(window.reportPanel())->pageCount(), 0);
        QVERIFY(!shownText(window.reportPanel()).contains("Nested text"));
    }

    void parseLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("asked");   // empty: nothing asked
        QTest::newRow("scheme and key in any case") << "ZEDICOM://x?sopinstanceuid=1.2.3" << "" << "1.2.3 0 IMAGE";
        QTest::newRow("http alike") << "http://host/p?SOPInstanceUID=1.2.3&frameNumber=5" << "" << "1.2.3 4 IMAGE";
        QTest::newRow("frame 1") << "zedicom://x?SOPInstanceUID=7&frameNumber=1" << "" << "7 0 IMAGE";
        QTest::newRow("frame 0 reads as none") << "zedicom://x?SOPInstanceUID=7&frameNumber=0" << "" << "7 0 IMAGE";
        QTest::newRow("two UIDs") << "zedicom://x?SOPInstanceUID=1&SOPInstanceUID=2"
                                  << "Link not valid: Too many SOP Instance UID" << "";
        QTest::newRow("UID and epath") << "zedicom://x?SOPInstanceUID=1&epath=a/b/c/d"
                                       << "Link not valid: Too many SOP Instance UID" << "";
        QTest::newRow("two frames") << "zedicom://x?frameNumber=1&frameNumber=2&SOPInstanceUID=1"
                                    << "Link not valid: Too many frameNumber" << "";
        QTest::newRow("epath of three") << "http://x?epath=a/b/c" << "Link not valid: Wrong arguments" << "";
        QTest::newRow("epath, empty parts dropped") << "http://x?epath=a//b/c/d" << "" << "d 0 IMAGE";
        QTest::newRow("no query") << "zedicom://x" << "Link not valid: No parameters on link" << "";
        QTest::newRow("other scheme") << "ftp://x?SOPInstanceUID=1" << "Link not valid: The schema ftp is not valid"
                                      << "";
        QTest::newRow("dcimage, as the view gives it") << "dcimage:1.2.3" << "" << "1.2.3 0 IMAGE";
    }

    void parseLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        QFETCH(QString, asked);
        LinkWindow window;
        window.imageLinkOnReportClicked(QUrl(link));
        QCOMPARE(window.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(window.asked, asked.isEmpty() ? QStringList() : QStringList{asked});
    }

    void dcimageLinkClickedInTheView()
    {
        TestSetup setup(work.path() + "/setup-click", setupFor(2));
        LinkWindow window;
        window.resize(1000, 800);
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.show();
        window.openPatient();
        ZePdfInternalViewer* panel = window.reportPanel();
        QVERIFY(panel);
        panel->pdfActions().at(1)->trigger(); // a.pdf
        QCOMPARE(panel->currentFile(), medium + "/REPORT/a.pdf");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(pagesOf(panel), Qt::LeftButton, Qt::NoModifier, firstLinkOf(panel));
        QCOMPARE(window.asked, QStringList{"1.2.3 0 IMAGE"});
    }

    void missingImage()
    {
        TestSetup setup(work.path() + "/setup-missing", setupFor(2));
        LinkWindow window;
        window.record = false;
        QVERIFY(window.checkDicomDir(medium + "/DICOMDIR"));
        window.openPatient();
        QVERIFY(!window.isExpansionDone());
        window.imageLinkOnReportClicked(QUrl("zedicom://x?SOPInstanceUID=9.9.9"));
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        window.imageLinkOnReportClicked(QUrl("zedicom://x?SOPInstanceUID=9.9.9"));
        QCOMPARE(window.messages,
                 (QStringList{"Link not valid: The linked image does not exist or is not loaded yet. Wait until "
                              "the CD content is analyzed.",
                              "Link not valid: The linked image does not exist"}));
    }

    // The program's own window (no scripted answers) in layout mode 2.
    void realWindow()
    {
        TestSetup setup(work.path() + "/setup-real", setupFor(2));
        ZeWindow window(1000, 800, nullptr);
        window.setAttribute(Qt::WA_DeleteOnClose, false); // it lives on this stack
        // A message box would stop the test: each one is recorded and closed.
        QStringList boxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes]() {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->reject();
            }
        });
        closer.start(100);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.showWindow();
        window.openPatient();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);

        // The dock shows the first folder PDF.
        ZePdfInternalViewer* panel = window.reportPanel();
        QVERIFY(panel);
        QVERIFY(window.reportsDockWidget()->isVisible());
        QCOMPARE(panel->currentFile(), medium + "/REPORT/c.pdf");
        QVERIFY(shownText(panel).contains("Linked report"));

        // A click on the link shows the MR image in the study box.
        ZeGridBoxItem* box = window.gridBoxes().value(0);
        QVERIFY(box);
        QTRY_VERIFY(box->currentElement().sSOP != MrUid2);
        QTest::mouseClick(pagesOf(panel), Qt::LeftButton, Qt::NoModifier, firstLinkOf(panel));
        QTRY_COMPARE(box->currentElement().sSOP, MrUid2);
        QCOMPARE(box->seriesList().at(box->currentSeries())->first()->referencedSopInstanceUid(), MrUid1);

        // The two SRs named IM000001 show their own texts. Each report reads
        // as the record's content date and title, not as the name of its PDF
        // form; whatever the caption, the print button stays in the panel.
        panel->typeActions().at(1)->trigger();
        QStringList texts;
        QStringList pdfs;
        QStringList captions;
        const QList<ZePdfToolbarButton*> buttons = panel->findChildren<ZePdfToolbarButton*>();
        QVERIFY(!buttons.isEmpty());
        ZePdfToolbarButton* printer = buttons.last(); // the row's last button
        for (int i = 0; i < panel->srActions().size(); ++i) {
            panel->srActions().at(i)->trigger();
            texts << shownText(panel);
            pdfs << panel->currentFile();
            captions << panel->srActions().at(i)->text();
            QCOMPARE(panel->reportButton()->toolTip(), captions.last());
            QApplication::processEvents();
            QVERIFY(printer->isVisible());
            const int right = printer->mapTo(panel, QPoint(printer->width(), 0)).x();
            QVERIFY2(right <= panel->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(panel->width())));
        }
        QVERIFY2(captions.filter(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} Radiology Report$")).size() == 2,
                 qPrintable(captions.join('|')));
        QVERIFY2(captions.filter(QRegularExpression("^(\\d\\d/\\d\\d/\\d{4} )?Stored report$")).size() == 1,
                 qPrintable(captions.join('|')));
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.filter("First report text").size(), 1);
        QCOMPARE(texts.filter("Second report text").size(), 1);
        QCOMPARE(texts.filter("Stored report").size(), 1);
        QCOMPARE(QSet<QString>(pdfs.begin(), pdfs.end()).size(), 3);
        QCOMPARE(boxes, QStringList());
    }

    // At the window a 1280 x 1024 screen gives, the panel shows which report
    // it shows: the caption has a row of its own, whole when it fits and cut
    // only when that row is too narrow.
    void captionShownAtTheDefaultWindow()
    {
        const QString disc = work.path() + "/captions";
        QVERIFY(makeSeries(disc, "CT", 1, {"--patient", "ROSSI^ANNA", "--patient-id", "P1"}));
        QVERIFY(QDir().mkpath(disc + "/SR"));
        QVERIFY(runTool(zegen(), {"sr", "--out", disc + "/SR/IM000001", "--ref", disc + "/CT/IM0001", "--text",
                                  "Report of P1"}));
        QVERIFY(makeDicomDir(disc));
        QVERIFY(QDir().mkpath(disc + "/REPORT"));
        const QString longName = "Referto radiologico del torace e dell'addome con mezzo di contrasto, seconda "
                                 "lettura.pdf";
        QVERIFY(runTool(PdfFixture, {"link", disc + "/REPORT/" + longName, "http://example.org", "Long report"}));

        TestSetup setup(work.path() + "/setup-captions", setupFor(1));
        ScriptedWindow window(1280, 1024);
        QVERIFY(window.checkDicomDir(disc + "/DICOMDIR"));
        window.openPatient();
        window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZePdfInternalViewer* panel = window.reportPanel();
        QVERIFY(panel);
        QVERIFY(window.reportsDockWidget()->isVisible());
        QCOMPARE(panel->typeActions().size(), 2);

        // As shown on the screen: the button's text, its place, and how wide
        // its dark text pixels run (the menu arrow at its right end left aside).
        auto shownCaption = [&]() {
            QApplication::processEvents();
            ZePdfToolbarButton* button = panel->reportButton();
            const QRect onPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
            const QImage pixels = button->grab().toImage();
            int left = pixels.width(), right = -1;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width() - 16; ++x)
                    if (qGray(pixels.pixel(x, y)) < 100) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                    }
            return std::make_tuple(button->text(), onPanel, right - left, button->fontMetrics());
        };
        // The folder PDF comes first; its caption is longer than the row.
        {
            const auto [text, where, inked, metrics] = shownCaption();
            QVERIFY(panel->rect().contains(where));
            QVERIFY2(text.endsWith(QChar(0x2026)) && text.size() > 20, qPrintable(text));
            QVERIFY(longName.startsWith(text.left(text.size() - 1)));
            QCOMPARE(panel->reportButton()->toolTip(), longName);
            QVERIFY2(inked > where.width() / 2, qPrintable(QString("%1 of %2").arg(inked).arg(where.width())));
        }
        // The structured report's caption fits its row: shown whole.
        panel->typeActions().at(1)->trigger();
        const QString srCaption = panel->srActions().first()->text();
        {
            const auto [text, where, inked, metrics] = shownCaption();
            QCOMPARE(text, srCaption + "  ");
            QVERIFY(panel->rect().contains(where));
            QVERIFY2(qAbs(inked - metrics.horizontalAdvance(srCaption)) < 12,
                     qPrintable(QString("%1 inked, %2 wide").arg(inked).arg(metrics.horizontalAdvance(srCaption))));
        }
        // Every tool of the row above stays within the panel.
        for (ZePdfToolbarButton* b : panel->findChildren<ZePdfToolbarButton*>())
            QVERIFY(b->mapTo(panel, QPoint(b->width(), 0)).x() <= panel->width());
    }

    // The dock keeps its width when another patient's reports replace the
    // first one's.
    void dockKeepsItsWidthFromPatientToPatient()
    {
        TestSetup setup(work.path() + "/setup-dock", setupFor(1));
        ScriptedWindow window(1280, 1024);
        QVERIFY(window.checkDicomDir(twoIds + "/DICOMDIR"));
        window.dialogAnswer = {patientWithId(window, "P1"), -1};
        window.openPatient();
        window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<ZePdfInternalViewer> first = window.reportPanel();
        QVERIFY(first && window.reportsDockWidget()->isVisible());
        QTRY_VERIFY(window.isExpansionDone());
        const int dockWidth = window.reportsDockWidget()->width();
        QVERIFY2(dockWidth >= window.width() * window.pdfViewerMinWidthSetting() / 100,
                 qPrintable(QString::number(dockWidth)));
        window.dialogAnswer = {patientWithId(window, "P2"), -1};
        window.openStudy();
        QTRY_VERIFY_WITH_TIMEOUT(!first && window.reportPanel() && window.reportsDockWidget()->isVisible(), 30000);
        QVERIFY(shownText(window.reportPanel()).contains("Report of P2"));
        QTest::qWait(200);
        QCOMPARE(window.reportsDockWidget()->width(), dockWidth);
    }

    // Hostile PDFs on the medium: the patient opens, the report's first page
    // ends as a picture or as a placeholder with its reason, or the report is
    // refused with the reason in its place. What it costs is counted: the view
    // makes no widget per page (the PDF view's own test counts the rest).
    void hostileReportsInTheRealWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("refusal"); // in place of the document; empty: shown
        QTest::newRow("page of 9000 x 9000 points") << "huge-page.pdf" << "";
        QTest::newRow("20,000 pages") << "pages20000.pdf" << "";
        QTest::newRow("image of 20000 x 20000 samples") << "huge-image.pdf" << "";
        QTest::newRow("30,000 pages: refused")
            << "pages30000.pdf"
            << "The document pages30000.pdf has 30000 pages: documents of more than 25000 pages are not shown.";
    }

    void hostileReportsInTheRealWindow()
    {
        QFETCH(QString, file);
        QFETCH(QString, refusal);
        const QString hostile = work.path() + "/hostile";
        if (!QFile::exists(hostile + "/huge-page.pdf")) {
            QVERIFY(QDir().mkpath(hostile));
            QVERIFY(runTool(PdfFixture, {"hostile", hostile}));
            QVERIFY(runTool(PdfFixture, {"pages", "30000", hostile + "/pages30000.pdf"}));
        }
        const QString disc = work.path() + "/hostile-" + QFileInfo(file).baseName();
        QVERIFY(makeSeries(disc, "CT", 1, {"--patient", "ROE^JANE", "--patient-id", "P7"}));
        QVERIFY(makeDicomDir(disc));
        QVERIFY(QDir().mkpath(disc + "/REPORT"));
        QVERIFY(QFile::copy(hostile + "/" + file, disc + "/REPORT/" + file));

        TestSetup setup(work.path() + "/setup-hostile", setupFor(2));
        // The memory guard measures the program's memory, not the sanitizer's.
        ProgramMemoryProbe machine;
        if (ProgramMemoryProbe::sanitized())
            QVERIFY(machine.processWorkingSet() < ZeSystemProbe().processWorkingSet());
        ProbedWindow window(1000, 800, &machine);
        window.setAttribute(Qt::WA_DeleteOnClose, false); // it lives on this stack
        QStringList boxes;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&boxes]() {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->reject();
            }
        });
        closer.start(100);
        QString error;
        QVERIFY2(window.init(disc + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.showWindow();
        window.openPatient();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ZePdfInternalViewer* panel = window.reportPanel();
        QVERIFY(panel);
        QCOMPARE(panel->currentFile(), disc + "/REPORT/" + file);
        ZeNativePDFWidget* view = viewOf(panel);
        QVERIFY2(view->findChildren<QWidget*>().size() < 10, qPrintable(QString::number(view->findChildren<QWidget*>().size())));
        // The patient opens whatever becomes of the report.
        ZeGridBoxItem* box = window.gridBoxes().value(0);
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QVERIFY(reportRead(panel));
        if (!refusal.isEmpty()) {
            QCOMPARE(view->pageCount(), 0);
            QCOMPARE(panel->pdfWidget()->message(), refusal);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
            return;
        }
        QVERIFY(view->pageCount() > 0);
        emit panel->fitToWidth();
        QTRY_VERIFY_WITH_TIMEOUT(view->getPagePixmap(1) || !view->pageProblem(1).isEmpty(),
                                 ZePdfLibrary::kRenderTimeLimitMs + 15000);
        if (QPixmap* page = view->getPagePixmap(1))
            QVERIFY(page->width() <= ZePdfLibrary::kMaxRenderSide && page->height() <= ZePdfLibrary::kMaxRenderSide);
        else
            QVERIFY(file == "huge-image.pdf");
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(" | ")));
    }
};

QTEST_MAIN(TestWindowReports)
#include "tst_window_reports.moc"
