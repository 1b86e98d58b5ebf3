// Figures for the reports: an SR of N content items to PDF (ms, pages); the
// PDF view on a 100-page document: load, first paint, and the page cache
// after every page was shown in turn, next to pdftoppm at 144 dpi for the
// same pages; and a 20,000-page document: its load, the event loop's longest
// pause while the rest of its page sizes is read, and the widgets made; and
// the event loop's longest pause while the report panel reads and lays out
// the SR, next to the same work done on the GUI thread.
//   bench_reports [--items N] [--pdf FILE] [--long FILE]
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"
#include "ZePdfCreator.h"
#include "ZePdfInternalViewer.h"
#include "ZePdfLibrary.h"
#include "ZeReportReader.h"
#include "ZeResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/dsrdoc.h>

#include <cstdio>

class TestPdfView // the view's fields, read for the cache figure
{
public:
    static qint64 cacheBytes(ZeNativePDFWidget* v) { return v->m_cacheBytes; }
    static int pages(ZeNativePDFWidget* v) { return v->m_pageCount; }
    static int sizesRead(ZeNativePDFWidget* v) { return v->m_sizesRead; }
};

static bool writeSr(const QString& path, int items)
{
    DSRDocument doc(DSRTypes::DT_BasicTextSR);
    doc.setPatientName("BENCH^REPORT");
    DSRDocumentTree& tree = doc.getTree();
    tree.addContentItem(DSRTypes::RT_isRoot, DSRTypes::VT_Container);
    tree.getCurrentContentItem().setConceptName(DSRCodedEntryValue("11528-7", "LN", "Radiology Report"));
    DSRTypes::E_AddMode mode = DSRTypes::AM_belowCurrent;
    for (int i = 1; i < items; ++i) {
        tree.addContentItem(DSRTypes::RT_contains, DSRTypes::VT_Text, mode);
        mode = DSRTypes::AM_afterCurrent;
        tree.getCurrentContentItem().setConceptName(DSRCodedEntryValue("121071", "DCM", "Finding"));
        tree.getCurrentContentItem().setStringValue(
            QStringLiteral("Finding number %1 of the benchmark report, with a few words more").arg(i).toUtf8().constData());
    }
    DcmFileFormat file;
    OFCondition c = doc.write(*file.getDataset());
    if (c.good())
        c = file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit);
    if (c.bad())
        std::fprintf(stderr, "%s\n", c.text());
    return c.good();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ZeResources::init();
    int items = 2000;
    QString pdf = QStringLiteral(ZE_BENCH_FIXTURES "/pages100.pdf");
    QString longPdf = QStringLiteral(ZE_BENCH_FIXTURES "/pages20000.pdf");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == "--items")
            items = args.at(++i).toInt();
        else if (args.at(i) == "--pdf")
            pdf = args.at(++i);
        else if (args.at(i) == "--long")
            longPdf = args.at(++i);
    }
    QTemporaryDir dir;

    // SR to PDF.
    const QString sr = dir.filePath("bench_sr.dcm");
    if (!writeSr(sr, items)) {
        std::fprintf(stderr, "cannot write the SR\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    ZeReportEntry entry;
    entry.sourcePath = sr;
    entry.pdfPath = dir.filePath("bench_sr.pdf");
    ZePdfCreator::readStructuredReport(entry);
    const qint64 readMs = t.elapsed();
    ZePdfCreator creator(entry, "pdf.ini", QString());
    creator.create();
    const qint64 totalMs = t.elapsed();
    ZePdfLibrary lib;
    const int pages = lib.loadFromFile(entry.pdfPath, QString()) == 1 ? lib.pageCount() : 0;
    std::printf("SR to PDF: %d content items, read %lld ms, total %lld ms, %d pages\n", items,
                static_cast<long long>(readMs), static_cast<long long>(totalMs), pages);

    // The same SR chosen in the report panel: read and laid out on the
    // panel's worker, the event loop turning; next to the same work on the
    // GUI thread, as the panel did it before.
    {
        ZeReportEntry fresh;
        fresh.sourcePath = sr;
        fresh.pdfPath = dir.filePath("bench_sr_gui.pdf");
        t.restart();
        ZeReportReader::readNow(fresh, QString());
        const qint64 onGuiMs = t.elapsed();
        fresh = ZeReportEntry();
        fresh.sourcePath = sr;
        fresh.pdfPath = dir.filePath("bench_sr_panel.pdf");
        QElapsedTimer gap;
        t.restart();
        ZePdfInternalViewer panel({fresh}, QString());
        qint64 longestGap = t.elapsed(); // the panel's construction itself
        gap.start();
        while (panel.reader()->readsRunning() > 0 && t.elapsed() < 600000) {
            app.processEvents(QEventLoop::WaitForMoreEvents, 10);
            longestGap = qMax(longestGap, gap.restart());
        }
        std::printf("report panel, SR of %d items: read and laid out in %lld ms, event loop held at most %lld ms "
                    "(the same on the GUI thread: held %lld ms)\n",
                    items, static_cast<long long>(t.elapsed()), static_cast<long long>(longestGap),
                    static_cast<long long>(onGuiMs));
    }

    // The PDF view.
    ZePDFWidget w;
    w.resize(800, 1000);
    w.show();
    app.processEvents();
    t.restart();
    w.loadFile(pdf);
    const qint64 loadMs = t.elapsed();
    // The document opens at its first page's width: the first paint asks for
    // the pages in view, rendered in the background.
    t.restart();
    w.grab();
    const qint64 paintMs = t.elapsed();
    auto* view = static_cast<ZeNativeWidget*>(w.renderer())->view();
    t.restart();
    while (!view->getPagePixmap(1) && view->pageProblem(1).isEmpty() && t.elapsed() < 60000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 firstPageMs = t.elapsed();
    // Read through from the first page to the last, each shown until it is rendered.
    t.restart();
    for (int n = 1; n <= TestPdfView::pages(view); ++n) {
        view->showPage(n);
        while (!view->getPagePixmap(n) && view->pageProblem(n).isEmpty() && t.elapsed() < 600000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qint64 allMs = t.elapsed();
    const qint64 bytes = TestPdfView::cacheBytes(view);
    std::printf("PDF view: %d pages, load %lld ms, first paint %lld ms, first page rendered %lld ms later, "
                "every page shown in turn %lld ms, page cache %.1f MiB\n",
                TestPdfView::pages(view), static_cast<long long>(loadMs), static_cast<long long>(paintMs),
                static_cast<long long>(firstPageMs), static_cast<long long>(allMs), bytes / 1048576.0);

    // A long document: opened at once, the rest of its sizes read in passes.
    {
        ZePDFWidget lw;
        lw.resize(800, 1000);
        lw.show();
        app.processEvents();
        auto* lv = static_cast<ZeNativeWidget*>(lw.renderer())->view();
        t.restart();
        lw.loadFile(longPdf);
        const qint64 openMs = t.elapsed();
        const int atOpen = TestPdfView::sizesRead(lv);
        QElapsedTimer gap;
        gap.start();
        qint64 longestGap = 0;
        t.restart();
        while (TestPdfView::sizesRead(lv) < TestPdfView::pages(lv) && t.elapsed() < 600000) {
            app.processEvents();
            longestGap = qMax(longestGap, gap.restart());
        }
        std::printf("long PDF: %d pages, open %lld ms (%d sizes read), the rest read in %lld ms, event loop held "
                    "at most %lld ms, %d widgets in the view\n",
                    TestPdfView::pages(lv), static_cast<long long>(openMs), atOpen, static_cast<long long>(t.elapsed()),
                    static_cast<long long>(longestGap), int(lv->findChildren<QWidget*>().size()));
    }

    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) {
        std::printf("baseline: pdftoppm not installed\n");
        return 0;
    }
    QProcess p;
    t.restart();
    p.start(pdftoppm, {"-r", "144", "-png", pdf, dir.filePath("page")});
    p.waitForFinished(600000);
    std::printf("baseline: pdftoppm -r 144 for the same pages %lld ms\n", static_cast<long long>(t.elapsed()));
    return 0;
}
