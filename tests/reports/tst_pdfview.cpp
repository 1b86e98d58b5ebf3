// The PDF view and its library layer on PDFs written with libharu: page sizes,
// link geometry and text, fitting and zooming, links, failures and printing.
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"
#include "ZePdfLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt5.h>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/reports/") + name;
}

// A library that is not there: every operation of the view must do nothing.
class NotLoadedLibrary : public ZePdfLibrary
{
public:
    bool libraryLoaded() const override { return false; }
    int loadFromFile(const QString&, const QString&) override
    {
        ++loads;
        return 0;
    }
    int loads = 0;
};

// The real library, recording the print call instead of printing.
class PrintRecorder : public ZePdfLibrary
{
public:
    int printDocument(const QString& printerName, int firstPage, int lastPage, int) override
    {
        calls << QStringLiteral("%1:%2-%3").arg(printerName).arg(firstPage).arg(lastPage);
        return 1;
    }
    static QStringList calls;
};
QStringList PrintRecorder::calls;

} // namespace

class TestPdfView : public QObject
{
    Q_OBJECT

    static ZeNativePDFWidget* viewOf(ZePDFWidget& w)
    {
        return static_cast<ZeNativeWidget*>(w.renderer())->view();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(fixture("links.pdf")), "the reports fixtures are missing");
    }

    void cleanup()
    {
        ZeNativePDFWidget::setLibraryFactory({});
        ZeNativePDFWidget::setPrintDialog({});
    }

    void layerPagesLinksText()
    {
        ZePdfLibrary lib;
        QCOMPARE(lib.libraryLoaded(), true);
        lib.setRenderScale(2.0);
        QCOMPARE(lib.renderScale(), 2.0);
        QCOMPARE(lib.loadFromFile(fixture("links.pdf"), QString()), 1);
        QVERIFY(lib.selectedDocument() > 0);
        QCOMPARE(lib.pageCount(), 1);
        QCOMPARE(lib.selectPage(2), 0);
        QCOMPARE(lib.selectPage(1), 1);
        QCOMPARE(lib.pageWidth(), 600.0);
        QCOMPARE(lib.pageHeight(), 800.0);
        QVERIFY(lib.extractFilePageText(fixture("links.pdf"), QString(), 1, 8).contains("Hello links"));

        // The first web link lies at left 100, bottom 700, right 300, top 740.
        int first = 0, kinds = 0;
        QStringList types;
        for (int i = 1; i <= lib.annotationCount(); ++i) {
            types << lib.annotStrProperty(i, 112);
            if (lib.annotStrProperty(i, 111) == "http://example.org/first")
                first = i;
            ++kinds;
        }
        QCOMPARE(kinds, 5);
        QCOMPARE(types.count("URI"), 4);
        QVERIFY(types.contains("GoTo"));
        QVERIFY(first > 0);
        QVERIFY(qAbs(lib.annotDblProperty(first, 105) - 100) < 0.5);
        QVERIFY(qAbs(lib.annotDblProperty(first, 106) - 740) < 0.5);
        QVERIFY(qAbs(lib.annotDblProperty(first, 107) - 200) < 0.5);
        QVERIFY(qAbs(lib.annotDblProperty(first, 108) - 40) < 0.5);
        QCOMPARE(lib.annotStrProperty(99, 112), QString());

        const QImage page = lib.renderPage(72.0, 1);
        QCOMPARE(page.size(), QSize(1200, 1600));
        QCOMPARE(lib.removeDocument(lib.selectedDocument()), 1);
        QCOMPARE(lib.pageCount(), 0);
        QCOMPARE(lib.selectedDocument(), 0);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("source");
        QTest::newRow("missing") << QByteArray() << QString("none");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >>\ngarbage\n%%EOF") << QString();
        QTest::newRow("truncated") << QByteArray() << QString("links.pdf:200");
        QTest::newRow("locked") << QByteArray() << QString("locked.pdf");
    }

    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, source);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.pdf");
        if (source != "none") {
            if (!source.isEmpty()) {
                QFile in(fixture(source.section(':', 0, 0)));
                QVERIFY(in.open(QIODevice::ReadOnly));
                content = in.readAll();
                if (source.contains(':'))
                    content.truncate(source.section(':', 1).toInt());
            }
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        ZePdfLibrary lib;
        QCOMPARE(lib.loadFromFile(path, QString()), 0);
        QCOMPARE(lib.pageCount(), 0);

        // After a shown document the view becomes empty, without a crash.
        ZePDFWidget w;
        w.resize(400, 500);
        w.loadFile(fixture("links.pdf"));
        QVERIFY(viewOf(w)->widget());
        w.loadFile(path);
        QVERIFY(!viewOf(w)->widget());
        QCOMPARE(viewOf(w)->m_pageCount, 0);
        w.copyTextToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QString());
        w.zoomIn();
        w.fitToWidth();
    }

    void lockedOpensWithItsPassword()
    {
        ZePdfLibrary lib;
        QCOMPARE(lib.loadFromFile(fixture("locked.pdf"), "user-secret"), 1);
        QCOMPARE(lib.pageCount(), 1);
    }

    void fitsWholeDocumentCentred()
    {
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        w.loadFile(fixture("links.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->m_maxWidth, 610);
        QCOMPARE(v->m_totalHeight, 810);
        const double zoom = qMin(double(v->width()) / 610, double(v->height()) / 810);
        QCOMPARE(v->m_zoomLevel, zoom);
        QVERIFY(610 * zoom <= v->width() + 1e-9 && 810 * zoom <= v->height() + 1e-9);
        const QMargins m = v->m_container->layout()->contentsMargins();
        QCOMPARE(m.left(), qMax(0, int((v->width() - int(610 * zoom)) * 0.5)));
        QCOMPARE(m.top(), qMax(0, int((v->height() - int(810 * zoom)) * 0.5)));
        QVERIFY(m.left() > 0 || m.top() > 0);
        QCOMPARE(v->m_container->size(), QSize(int(610 * zoom) + m.left(), int(810 * zoom) + m.top()));
        // The page image is rendered when first asked for, in the background, and kept.
        QTRY_VERIFY(v->getPagePixmap(1));
        QPixmap* p = v->getPagePixmap(1);
        QCOMPARE(p->size(), QSize(1200, 1600));
        QCOMPARE(v->getPagePixmap(1), p);
        QCOMPARE(v->getPagePixmap(2), nullptr);
        w.copyTextToClipboard();
        QVERIFY(QApplication::clipboard()->text().contains("Hello links"));
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("in");
        QTest::addColumn<double>("once");
        QTest::addColumn<double>("twice");
        QTest::newRow("in") << 9.5 << true << 11.4 << 11.4;
        QTest::newRow("out") << 0.21 << false << 0.175 << 0.175;
        QTest::newRow("in-small") << 1.0 << true << 1.2 << 1.44;
    }

    void zoomSteps()
    {
        QFETCH(double, start);
        QFETCH(bool, in);
        QFETCH(double, once);
        QFETCH(double, twice);
        ZePDFWidget w;
        w.resize(400, 500);
        w.loadFile(fixture("links.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        v->m_zoomLevel = start;
        in ? w.zoomIn() : w.zoomOut();
        QVERIFY(qAbs(v->m_zoomLevel - once) < 1e-9);
        QVERIFY(v->m_manualZoom);
        in ? w.zoomIn() : w.zoomOut();
        QVERIFY(qAbs(v->m_zoomLevel - twice) < 1e-9);
    }

    void fitToWidthAndManualZoomAcrossResize()
    {
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("links.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        w.fitToWidth();
        QCOMPARE(v->m_zoomLevel, double(v->width()) / 610);
        w.resize(700, 500);
        QCOMPARE(v->width(), 700);
        QCOMPARE(v->m_zoomLevel, 700.0 / 610);
        QCOMPARE(v->m_container->width(), int(610 * (700.0 / 610)));

        w.zoomIn();
        const double manual = v->m_zoomLevel;
        QVERIFY(!v->m_fitToWidth);
        w.resize(300, 300);
        QCOMPARE(v->m_zoomLevel, manual);

        // Content under 10 pixels: the scale is stored, the container stays.
        const QSize before = v->m_container->size();
        const QMargins margins = v->m_container->layout()->contentsMargins();
        v->m_zoomLevel = 0.01;
        v->scaleToSize(v->width(), v->height());
        QCOMPARE(v->m_zoomLevel, 0.01);
        QCOMPARE(v->m_container->size(), before);
        QCOMPARE(v->m_container->layout()->contentsMargins(), margins);
    }

    void links()
    {
        ZePDFWidget w;
        w.resize(610, 810);
        w.show();
        w.loadFile(fixture("links.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->m_pages.size(), 1);
        ZeNativePageWidget* page = v->m_pages.first();
        QStringList urls;
        for (const ZePdfLink& l : page->links())
            urls << l.url.toString();
        // The GoTo link and the one whose address does not parse are left out;
        // a "dcimage" UID keeps its digits.
        QCOMPARE(urls.size(), 3);
        QVERIFY(urls.contains("http://example.org/first"));
        QVERIFY(urls.contains("http://example.org/second"));
        QVERIFY(urls.contains("dcimage:1.2.3"));
        for (const ZePdfLink& l : page->links()) {
            if (l.url.toString() == "http://example.org/first")
                QVERIFY(qAbs(l.rect.left() - 100) < 0.5 && qAbs(l.rect.top() - 60) < 0.5 &&
                        qAbs(l.rect.width() - 200) < 0.5 && qAbs(l.rect.height() - 40) < 0.5);
            if (l.url.scheme() == "dcimage")
                QCOMPARE(l.url.host().isEmpty() ? l.url.path() : l.url.host(), QString("1.2.3"));
        }

        QSignalSpy spy(&w, &ZePDFWidget::imageLinkClicked);
        auto at = [page](double x, double y) {
            return QPoint(qRound(x * page->width() / page->pageWidth()), qRound(y * page->height() / page->pageHeight()));
        };
        // (250, 85) lies in both links; the first collected wins.
        QTest::mouseClick(page, Qt::RightButton, {}, at(250, 85));
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(page, Qt::LeftButton, {}, at(250, 85));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUrl(), page->linkAt(at(250, 85))->url);
        QCOMPARE(page->linkAt(at(250, 85)), &page->links().at(0));
        QTest::mouseClick(page, Qt::LeftButton, {}, at(350, 100));
        QCOMPARE(spy.last().at(0).toUrl(), QUrl("http://example.org/second"));
        QTest::mouseClick(page, Qt::LeftButton, {}, at(150, 275)); // the GoTo link
        QTest::mouseClick(page, Qt::LeftButton, {}, at(500, 500)); // nothing
        QCOMPARE(spy.count(), 2);
        QTest::mouseClick(page, Qt::LeftButton, {}, at(150, 475));
        QCOMPARE(spy.last().at(0).toUrl().toString(), QString("dcimage:1.2.3"));
        QTest::mouseMove(page, at(150, 475));
        QCOMPARE(page->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(page, at(500, 500));
        QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
    }

    void copyBeforeLoadAndNotLoadedLibrary()
    {
        QApplication::clipboard()->setText("stale");
        {
            ZePDFWidget w;
            w.copyTextToClipboard();
            QCOMPARE(QApplication::clipboard()->text(), QString());
        }
        NotLoadedLibrary* lib = nullptr;
        ZeNativePDFWidget::setLibraryFactory([&lib] { return lib = new NotLoadedLibrary; });
        bool dialogShown = false;
        ZeNativePDFWidget::setPrintDialog([&dialogShown](QPrinter&, QWidget*) { return dialogShown = true; });
        ZePDFWidget w;
        w.resize(400, 500);
        w.loadFile(fixture("links.pdf"));
        QVERIFY(lib);
        QCOMPARE(lib->loads, 0);
        QVERIFY(!viewOf(w)->widget());
        w.zoomIn();
        w.fitToWidth();
        w.print();
        QVERIFY(!dialogShown);
        QApplication::clipboard()->setText("stale");
        w.copyTextToClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void mixedPageSizesKeepProportions()
    {
        ZePDFWidget w;
        w.resize(500, 700);
        w.show();
        w.loadFile(fixture("mixed.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->m_pages.size(), 3);
        QCOMPARE(v->m_maxWidth, 810);
        QCOMPARE(v->m_totalHeight, 5 + 805 + 605 + 805);
        for (double zoom : {0.0, 1.5}) {
            if (zoom > 0) {
                v->m_zoomLevel = zoom / 1.2;
                w.zoomIn();
            }
            QApplication::processEvents();
            for (ZeNativePageWidget* p : qAsConst(v->m_pages)) {
                const double expected = double(p->pageWidth()) / p->pageHeight();
                QVERIFY2(qAbs(p->width() - expected * p->height()) <= 1.0,
                         qPrintable(QString("page %1: %2x%3").arg(p->pageNumber()).arg(p->width()).arg(p->height())));
                QCOMPARE(p->width(), int(p->pageWidth() * v->m_zoomLevel));
            }
        }
        // Centred in the content width.
        ZeNativePageWidget* portrait = v->m_pages.at(0);
        ZeNativePageWidget* landscape = v->m_pages.at(1);
        QVERIFY(qAbs((portrait->geometry().center().x()) - landscape->geometry().center().x()) <= 1);
    }

    // Documents made to exhaust a viewer: each opens at once, its first page
    // ends as a picture within the render bounds or as a placeholder with its
    // reason, and the event loop keeps running meanwhile.
    void hostileDocumentsStayBounded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("mayFail"); // the placeholder is a right ending too
        QTest::newRow("page of 9000 x 9000 points") << "huge-page.pdf" << false;
        QTest::newRow("20,000 pages") << "pages20000.pdf" << false;
        QTest::newRow("image of 20000 x 20000 samples") << "huge-image.pdf" << true;
    }

    void hostileDocumentsStayBounded()
    {
        QFETCH(QString, file);
        QFETCH(bool, mayFail);
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QElapsedTimer clock;
        clock.start();
        w.loadFile(fixture(file));
        const qint64 loadMs = clock.elapsed();
        QVERIFY2(loadMs < 20000, qPrintable(QString::number(loadMs)));
        ZeNativePDFWidget* v = viewOf(w);
        QVERIFY(v->m_pageCount > 0);
        // Read as a user reads a long document: fitted to the width, from the top.
        clock.restart();
        w.fitToWidth();
        QCoreApplication::processEvents();
        qInfo("%s: %d pages opened in %lld ms, fitted to the width in %lld ms", qPrintable(file), v->m_pageCount,
              loadMs, clock.elapsed());

        qint64 worstGap = 0;
        QElapsedTimer gap;
        gap.start();
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&]() { worstGap = qMax(worstGap, gap.restart()); });
        tick.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(v->getPagePixmap(1) || !v->pageProblem(1).isEmpty(),
                                 ZePdfLibrary::kRenderTimeLimitMs + 10000);
        tick.stop();
        qInfo("%s: first page %s after %lld ms, event loop held at most %lld ms", qPrintable(file),
              v->getPagePixmap(1) ? "shown" : qPrintable("refused: " + v->pageProblem(1)), clock.elapsed(),
              worstGap);
        QVERIFY2(worstGap < 1000, qPrintable(QString::number(worstGap)));
        if (QPixmap* page = v->getPagePixmap(1)) {
            QVERIFY(page->width() <= ZePdfLibrary::kMaxRenderSide && page->height() <= ZePdfLibrary::kMaxRenderSide);
            QVERIFY(qint64(page->width()) * page->height() <= ZePdfLibrary::kMaxRenderPixels);
            // Drawn whole: the page's proportions are kept.
            const double shown = double(page->width()) / page->height();
            const double points = double(v->m_pages.first()->pageWidth()) / v->m_pages.first()->pageHeight();
            QVERIFY(qAbs(shown - points) < 0.01);
        } else {
            QVERIFY2(mayFail, qPrintable(v->pageProblem(1)));
        }
        // The placeholder is what the page widget paints, with its reason.
        v->m_pages.first()->repaint();
    }

    // A long document's page images do not pile up: the least recently shown go.
    void pageCacheIsBounded()
    {
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("pages100.pdf"));
        w.fitToWidth(); // each page in full
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->m_pageCount, 100);
        // Scrolled through from the first page to the last, each shown in turn.
        for (int n = 1; n <= 100; ++n) {
            v->ensureWidgetVisible(v->m_pages.at(n - 1));
            QTRY_VERIFY_WITH_TIMEOUT(v->m_pageCache.at(n - 1), 20000);
        }
        QVERIFY(v->m_cacheBytes <= ZeNativePDFWidget::kPageCacheBytes);
        int cached = 0;
        for (QPixmap* p : qAsConst(v->m_pageCache))
            cached += p ? 1 : 0;
        QVERIFY2(cached > 1 && cached < 100, qPrintable(QString::number(cached)));
        QVERIFY(v->m_pageCache.last()); // the latest stays
        QVERIFY(!v->m_pageCache.first());
        // An evicted page is rendered again when it is shown again.
        v->ensureWidgetVisible(v->m_pages.first());
        QTRY_VERIFY(v->m_pageCache.first());
    }

    // A page of the previous document still rendering when another is loaded
    // never shows in the new one.
    void renderOfThePreviousDocumentIsDropped()
    {
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("huge-page.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QVERIFY(!v->getPagePixmap(1));
        QTRY_VERIFY(v->m_renderingPage == 1);
        w.loadFile(fixture("links.pdf"));
        QTRY_VERIFY(v->getPagePixmap(1));
        QCOMPARE(v->getPagePixmap(1)->size(), QSize(1200, 1600));
        QTest::qWait(3000); // the huge page would have arrived by now
        QCOMPARE(v->getPagePixmap(1)->size(), QSize(1200, 1600));
    }

    // Fitted whole, a long document's pages are a few pixels high: they are
    // rendered small, and finer once they are shown larger.
    void smallPagesAreRenderedSmall()
    {
        ZePDFWidget w;
        w.resize(400, 3000); // tall enough for 100 pages of some pixels each
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("pages100.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        ZeNativePageWidget* first = v->m_pages.first();
        QVERIFY(first->height() > 0 && first->width() * 4 < first->pageWidth());
        QTRY_VERIFY(v->getPagePixmap(1));
        QVERIFY(v->getPagePixmap(1)->width() <= qMax(32, 4 * first->width()) + 1);
        QTRY_VERIFY_WITH_TIMEOUT(v->m_renderingPage == 0 && v->m_renderQueue.isEmpty(), 60000);
        QVERIFY(v->m_cacheBytes < 10 * 1024 * 1024);
        w.fitToWidth();
        QCoreApplication::processEvents();
        QTRY_VERIFY(v->getPagePixmap(1) && v->getPagePixmap(1)->width() == 1190);
    }

    void printEveryPageWhateverTheRange()
    {
        ZeNativePDFWidget::setLibraryFactory([] { return new PrintRecorder; });
        static QString chosen;
        ZeNativePDFWidget::setPrintDialog([](QPrinter& printer, QWidget*) {
            // Without a print server the name may not stick; what the dialog
            // leaves is what goes to the library.
            printer.setPrinterName("zelvano-test");
            chosen = printer.printerName();
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 2);
            printer.setCopyCount(3);
            return true;
        });
        PrintRecorder::calls.clear();
        ZePDFWidget w;
        w.resize(400, 500);
        w.print(); // nothing loaded: no dialog, no print
        QCOMPARE(PrintRecorder::calls.size(), 0);
        w.loadFile(fixture("mixed.pdf"));
        w.print();
        QCOMPARE(PrintRecorder::calls, QStringList{chosen + ":1-3"});

        ZeNativePDFWidget::setPrintDialog([](QPrinter&, QWidget*) { return false; });
        w.print();
        QCOMPARE(PrintRecorder::calls.size(), 1);
    }

    void printedPagesArrive()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("printed.pdf");
        ZePdfLibrary lib;
        QCOMPARE(lib.loadFromFile(fixture("mixed.pdf"), QString()), 1);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        QVERIFY(lib.printDocumentTo(printer, 1, lib.pageCount(), lib.printOptions(1, 0, "PDF")));
        QScopedPointer<Poppler::Document> printed(Poppler::Document::load(out));
        QVERIFY(printed);
        QCOMPARE(printed->numPages(), 3);
        QCOMPARE(printed->info("Title"), QString("PDF"));
        // A printer that is not there prints nothing.
        QCOMPARE(lib.printDocument("no-such-printer-zelvano", 1, 3, 1), 0);
    }

    void nonLatin1Path()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QString::fromUtf8("Référé 日本 Müller"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QString::fromUtf8("/relazione è.pdf");
        QVERIFY(QFile::copy(fixture("links.pdf"), path));
        ZePDFWidget w;
        w.resize(400, 500);
        w.loadFile(path);
        QCOMPARE(viewOf(w)->m_pageCount, 1);
        w.copyTextToClipboard();
        QVERIFY(QApplication::clipboard()->text().contains("Hello links"));
    }
};

QTEST_MAIN(TestPdfView)
#include "tst_pdfview.moc"
