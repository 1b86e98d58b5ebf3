// The PDF view and its library layer on PDFs written with libharu: page sizes,
// link geometry and text, fitting and zooming, links, failures and printing.
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"
#include "ZePdfLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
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

// The real library, whose renders of the pages listed fail as a render past
// its time bound does, once per entry.
class FailingOnce : public ZePdfLibrary
{
public:
    bool renderPageAsync(double dpi, int pageNumber, QObject* context, RenderDone done) override
    {
        if (!failures.removeOne(pageNumber))
            return ZePdfLibrary::renderPageAsync(dpi, pageNumber, context, std::move(done));
        QTimer::singleShot(0, context, [done, pageNumber]() {
            done(pageNumber, QImage(), QStringLiteral("rendering takes longer than 5 s"));
        });
        return true;
    }
    static QList<int> failures;
};
QList<int> FailingOnce::failures;

// The longest pause of the event loop from its making to worst(), seen by
// a timer ticking every 20 ms.
class LoopGaps
{
public:
    LoopGaps()
    {
        m_clock.start();
        QObject::connect(&m_tick, &QTimer::timeout, [this]() { m_worst = qMax(m_worst, m_clock.restart()); });
        m_tick.start(20);
    }
    qint64 worst()
    {
        m_worst = qMax(m_worst, m_clock.elapsed());
        return m_worst;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_worst = 0;
};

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
        QCOMPARE(viewOf(w)->pageCount(), 1);
        w.loadFile(path);
        QCOMPARE(viewOf(w)->pageCount(), 0);
        // In its place the view says what became of the file.
        QCOMPARE(w.message(), source == "none"
                                  ? QString("The document bad.pdf cannot be found.")
                                  : QString("The document bad.pdf cannot be shown: it is damaged, locked or not a "
                                            "PDF file."));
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

    // A document opens at its first page's width, from its top: a long one
    // is read page by page, not fitted whole into specks.
    void opensAtTheFirstPagesWidth_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("widest");
        QTest::newRow("one page") << "links.pdf" << 1 << 600 << 600;
        QTest::newRow("100 pages") << "pages100.pdf" << 100 << 595 << 595;
        QTest::newRow("a wider page further on") << "mixed.pdf" << 3 << 600 << 800;
    }

    void opensAtTheFirstPagesWidth()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(int, firstWidth);
        QFETCH(int, widest);
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture(file));
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->pageCount(), pages);
        QCOMPARE(v->m_maxWidth, widest + 10);
        const int room = v->viewport()->width();
        QCOMPARE(v->m_zoomLevel, double(room) / (firstWidth + 10));
        const QRect first = v->pageRect(1);
        QCOMPARE(first.width(), int(firstWidth * v->m_zoomLevel));
        QVERIFY2(first.left() >= 0 && first.right() < room, qPrintable(QString("%1..%2").arg(first.left()).arg(first.right())));
        QVERIFY(first.height() > v->viewport()->height() / 2);
        QCOMPARE(v->verticalScrollBar()->value(), 0);
        QCOMPARE(first.top(), v->m_offsetY + 5);
        // Only a page wider than the first needs the horizontal scroll bar.
        QCOMPARE(v->horizontalScrollBar()->maximum() > 0, widest > firstWidth);
        // The page image is rendered when first asked for, in the background, and kept.
        QTRY_VERIFY(v->getPagePixmap(1));
        QPixmap* p = v->getPagePixmap(1);
        QCOMPARE(p->width(), firstWidth * 2);
        QCOMPARE(v->getPagePixmap(1), p);
        if (pages == 1) {
            QCOMPARE(v->getPagePixmap(2), nullptr);
            w.copyTextToClipboard();
            QVERIFY(QApplication::clipboard()->text().contains("Hello links"));
        }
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
        QCOMPARE(v->m_zoomLevel, double(v->viewport()->width()) / 610);
        w.resize(700, 500);
        QCOMPARE(v->width(), 700);
        const int room = v->viewport()->width();
        QVERIFY(room > 650 && room < 700);
        QCOMPARE(v->m_zoomLevel, double(room) / 610);
        // The content fills the view's width: no horizontal scrolling.
        QVERIFY(qAbs(v->m_contentWidth - room) <= 1);
        QCOMPARE(v->horizontalScrollBar()->maximum(), 0);

        w.zoomIn();
        const double manual = v->m_zoomLevel;
        QVERIFY(!v->m_fitToWidth);
        w.resize(300, 300);
        QCOMPARE(v->m_zoomLevel, manual);

        // Content under 10 pixels: the scale is stored, the layout stays.
        const QRect before = v->pageRect(1);
        v->m_zoomLevel = 0.01;
        v->scaleToSize(v->width(), v->height());
        QCOMPARE(v->m_zoomLevel, 0.01);
        QCOMPARE(v->pageRect(1), before);
    }

    void links()
    {
        ZePDFWidget w;
        w.resize(610, 810);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("links.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QCOMPARE(v->pageCount(), 1);
        QStringList urls;
        for (const ZePdfLink& l : v->links(1))
            urls << l.url.toString();
        // The GoTo link and the one whose address does not parse are left out;
        // a "dcimage" UID keeps its digits.
        QCOMPARE(urls.size(), 3);
        QVERIFY(urls.contains("http://example.org/first"));
        QVERIFY(urls.contains("http://example.org/second"));
        QVERIFY(urls.contains("dcimage:1.2.3"));
        for (const ZePdfLink& l : v->links(1)) {
            if (l.url.toString() == "http://example.org/first")
                QVERIFY(qAbs(l.rect.left() - 100) < 0.5 && qAbs(l.rect.top() - 60) < 0.5 &&
                        qAbs(l.rect.width() - 200) < 0.5 && qAbs(l.rect.height() - 40) < 0.5);
            if (l.url.scheme() == "dcimage")
                QCOMPARE(l.url.host().isEmpty() ? l.url.path() : l.url.host(), QString("1.2.3"));
        }

        // Clicks where the user sees the page, scrolled a little.
        v->verticalScrollBar()->setValue(30);
        QSignalSpy spy(&w, &ZePDFWidget::imageLinkClicked);
        QWidget* pages = v->viewport();
        auto at = [v](double x, double y) {
            const QRect r = v->pageRect(1);
            return r.topLeft() + QPoint(qRound(x * r.width() / 600), qRound(y * r.height() / 800));
        };
        // (250, 85) lies in both links; the first collected wins.
        QTest::mouseClick(pages, Qt::RightButton, {}, at(250, 85));
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(pages, Qt::LeftButton, {}, at(250, 85));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUrl(), v->linkAt(at(250, 85))->url);
        QCOMPARE(v->linkAt(at(250, 85)), &v->links(1).at(0));
        QTest::mouseClick(pages, Qt::LeftButton, {}, at(350, 100));
        QCOMPARE(spy.last().at(0).toUrl(), QUrl("http://example.org/second"));
        QTest::mouseClick(pages, Qt::LeftButton, {}, at(150, 275)); // the GoTo link
        QTest::mouseClick(pages, Qt::LeftButton, {}, at(500, 500)); // nothing
        QCOMPARE(spy.count(), 2);
        QTest::mouseClick(pages, Qt::LeftButton, {}, at(150, 475));
        QCOMPARE(spy.last().at(0).toUrl().toString(), QString("dcimage:1.2.3"));
        QTest::mouseMove(pages, at(150, 475));
        QCOMPARE(pages->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(pages, at(500, 500));
        QCOMPARE(pages->cursor().shape(), Qt::ArrowCursor);
        // The second press of a double click follows the link again.
        QTest::mouseDClick(pages, Qt::LeftButton, {}, at(150, 475));
        QCOMPARE(spy.count(), 4);
        // Off the page, in the margin: no page, no link.
        QCOMPARE(v->pageAt(v->pageRect(1).topLeft() - QPoint(2, 2)), 0);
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
        QCOMPARE(viewOf(w)->pageCount(), 0);
        QCOMPARE(w.message(), QString());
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
        QCOMPARE(v->pageCount(), 3);
        QCOMPARE(v->m_maxWidth, 810);
        QCOMPARE(v->m_totalHeight, 5 + 805 + 605 + 805);
        for (double zoom : {0.0, 1.5}) {
            if (zoom > 0) {
                v->m_zoomLevel = zoom / 1.2;
                w.zoomIn();
            }
            QApplication::processEvents();
            for (int n = 1; n <= 3; ++n) {
                const QRect r = v->pageRect(n);
                const QSize points = v->pageSize(n);
                const double expected = double(points.width()) / points.height();
                QVERIFY2(qAbs(r.width() - expected * r.height()) <= 1.0,
                         qPrintable(QString("page %1: %2x%3").arg(n).arg(r.width()).arg(r.height())));
                QCOMPARE(r.width(), int(points.width() * v->m_zoomLevel));
                // One below the other, 5 pixels apart.
                if (n > 1)
                    QCOMPARE(r.top(), v->pageRect(n - 1).bottom() + 1 + 5);
            }
        }
        // Centred in the content width.
        QVERIFY(qAbs(v->pageRect(1).center().x() - v->pageRect(2).center().x()) <= 1);
    }

    // Documents made to exhaust a viewer: each opens at once, its first page
    // ends as a picture within the render bounds or as a placeholder with its
    // reason, and the event loop keeps running meanwhile. What opening costs
    // is counted: page sizes read, widgets made, pages rendered; the loop's
    // longest pause is set against the same view's with an ordinary document,
    // measured in the same run.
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
        ZeNativePDFWidget* v = viewOf(w);
        const int widgets = w.findChildren<QWidget*>().size();

        // The worst pause of the event loop while the view opens the file,
        // is fitted to the width as a user reads a long document, shows its
        // first page and reads some passes of page sizes; the counts are
        // checked on the way.
        auto openAndRead = [&](const QString& path, qint64* worst) {
            LoopGaps gaps;
            w.loadFile(path);
            QVERIFY(v->pageCount() > 0);
            // Opening reads a bounded number of page sizes and makes no widget.
            QVERIFY2(v->m_sizesRead <= ZeNativePDFWidget::kPageSizesPerPass,
                     qPrintable(QString::number(v->m_sizesRead)));
            QCOMPARE(w.findChildren<QWidget*>().size(), widgets);
            w.fitToWidth();
            QTRY_VERIFY_WITH_TIMEOUT(v->getPagePixmap(1) || !v->pageProblem(1).isEmpty(),
                                     ZePdfLibrary::kRenderTimeLimitMs + 10000);
            // The other sizes come a bounded number per pass of the event loop.
            const int someSizes = qMin(v->pageCount(), 4 * ZeNativePDFWidget::kPageSizesPerPass);
            QTRY_VERIFY_WITH_TIMEOUT(v->m_sizesRead >= someSizes, 60000);
            QVERIFY(v->m_largestSizePass <= ZeNativePDFWidget::kPageSizesPerPass);
            QCOMPARE(w.findChildren<QWidget*>().size(), widgets);
            // Only pages in view are rendered.
            int inView = 0;
            for (int n = 1; n <= v->pageCount() && v->pageRect(n).top() < v->viewport()->height(); ++n)
                inView += v->pageRect(n).intersects(v->viewport()->rect()) ? 1 : 0;
            QVERIFY2(v->m_rendersStarted <= inView + 1,
                     qPrintable(QString("%1 renders, %2 pages in view").arg(v->m_rendersStarted).arg(inView)));
            *worst = gaps.worst();
        };
        // Set against an ordinary document on the same road, just before. A
        // pause of the whole machine does not come twice: a second try tells
        // it from a view that holds the loop.
        qint64 worst = 0;
        qint64 reference = 0;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            openAndRead(fixture("links.pdf"), &reference);
            if (QTest::currentTestFailed())
                return;
            openAndRead(fixture(file), &worst);
            if (QTest::currentTestFailed())
                return;
            qInfo("%s: %d pages, %d sizes read, %d renders; event loop held at most %lld ms (%lld ms with "
                  "links.pdf)",
                  qPrintable(file), v->pageCount(), v->m_sizesRead, v->m_rendersStarted, worst, reference);
            if (worst <= 10 * qMax<qint64>(reference, 100))
                break;
        }
        QVERIFY2(worst <= 10 * qMax<qint64>(reference, 100),
                 qPrintable(QString("%1 ms against %2 ms").arg(worst).arg(reference)));
        if (QPixmap* page = v->getPagePixmap(1)) {
            QVERIFY(page->width() <= ZePdfLibrary::kMaxRenderSide && page->height() <= ZePdfLibrary::kMaxRenderSide);
            QVERIFY(qint64(page->width()) * page->height() <= ZePdfLibrary::kMaxRenderPixels);
            // Drawn whole: the page's proportions are kept.
            const double shown = double(page->width()) / page->height();
            const QSize points = v->pageSize(1);
            QVERIFY(qAbs(shown - double(points.width()) / points.height()) < 0.01);
        } else {
            QVERIFY2(mayFail, qPrintable(v->pageProblem(1)));
        }
        // The placeholder is what the view paints, with its reason.
        v->viewport()->repaint();
    }

    // A document of more pages than the view shows is refused at once, with
    // the reason in its place; the view shows the next document as usual.
    void tooManyPagesAreRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("long.pdf");
        const int pages = ZeNativePDFWidget::kMaxPages + 5000;
        QVERIFY(QProcess::execute(QStringLiteral(ZE_PDFFIXTURE), {"pages", QString::number(pages), file}) == 0);
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ZeNativePDFWidget* v = viewOf(w);
        w.loadFile(file);
        QCOMPARE(v->pageCount(), 0);
        QCOMPARE(v->m_sizesRead, 0);
        QCOMPARE(w.message(), QString("The document long.pdf has %1 pages: documents of more than %2 pages are not "
                                      "shown.")
                                  .arg(pages)
                                  .arg(ZeNativePDFWidget::kMaxPages));
        // Painted on a light card in the middle of the dark view.
        const QImage shown = v->viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0xF0, 0xF0, 0xF0));
        w.loadFile(fixture("links.pdf"));
        QCOMPARE(v->pageCount(), 1);
        QCOMPARE(w.message(), QString());
    }

    // A page that failed (here, as if it took longer than its bound) is tried
    // again when it is shown again: scrolled back into view, or zoomed; not
    // while it stays in view.
    void failedPageIsTriedAgainWhenShownAgain()
    {
        FailingOnce::failures.clear();
        ZeNativePDFWidget::setLibraryFactory([] { return new FailingOnce; });
        FailingOnce::failures << 1 << 1 << 2;
        ZePDFWidget w;
        w.resize(400, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("pages100.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        QTRY_COMPARE(v->pageProblem(1), QString("rendering takes longer than 5 s"));
        // Painted again and again in view: not tried again.
        const int renders = v->m_rendersStarted;
        for (int i = 0; i < 3; ++i)
            v->viewport()->repaint();
        QTest::qWait(50);
        QCOMPARE(v->m_rendersStarted, renders);
        QVERIFY(!v->getPagePixmap(1));
        // Away and back: it fails once more (the second failure), then away and back again: shown.
        for (const bool shownAtLast : {false, true}) {
            v->showPage(50);
            QTRY_VERIFY(v->pageProblem(1).isEmpty());
            v->showPage(1);
            if (shownAtLast)
                QTRY_VERIFY(v->getPagePixmap(1));
            else
                QTRY_VERIFY(!v->pageProblem(1).isEmpty());
        }
        // Page 2, in view once zoomed out, fails too; the next zoom shows it
        // anew, and it comes.
        w.zoomOut();
        QTRY_COMPARE(v->pageProblem(2), QString("rendering takes longer than 5 s"));
        w.zoomOut();
        QTRY_VERIFY(v->getPagePixmap(2));
        QVERIFY(FailingOnce::failures.isEmpty());
        // Page 60 fails where it stands; hidden and shown again (the dock
        // closed and opened) it is tried again and fails once more, and the
        // view resized (the dock dragged) shows it.
        FailingOnce::failures << 60 << 60;
        v->showPage(60);
        QTRY_COMPARE(v->pageProblem(60), QString("rendering takes longer than 5 s"));
        QCOMPARE(FailingOnce::failures, QList<int>{60});
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(FailingOnce::failures.isEmpty());
        QTRY_COMPARE(v->pageProblem(60), QString("rendering takes longer than 5 s"));
        QVERIFY(!v->getPagePixmap(60));
        w.resize(w.width() - 40, w.height());
        QTRY_VERIFY(v->getPagePixmap(60));
        QVERIFY(v->pageProblem(60).isEmpty());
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
            v->showPage(n);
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
        v->showPage(1);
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

    // Zoomed far out, a long document's pages are a few pixels wide: they are
    // rendered small, and finer once they are shown larger.
    void smallPagesAreRenderedSmall()
    {
        ZePDFWidget w;
        w.resize(400, 1500); // tall enough for some pages
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.loadFile(fixture("pages100.pdf"));
        ZeNativePDFWidget* v = viewOf(w);
        while (v->m_zoomLevel > 0.2)
            w.zoomOut();
        const QRect first = v->pageRect(1);
        QVERIFY(first.height() > 0 && first.width() * 4 < v->pageSize(1).width());
        QTRY_VERIFY(v->getPagePixmap(1));
        QVERIFY(v->getPagePixmap(1)->width() <= qMax(32, 4 * first.width()) + 1);
        QTRY_VERIFY_WITH_TIMEOUT(v->m_renderingPage == 0 && v->m_renderQueue.isEmpty(), 60000);
        int small = 0;
        for (int n = 1; n <= v->pageCount(); ++n) {
            if (QPixmap* p = v->m_pageCache.at(n - 1)) {
                QVERIFY(p->width() <= qMax(32, 4 * v->pageRect(n).width()) + 1);
                ++small;
            }
        }
        QVERIFY(small > 1);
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
