#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QSizeF>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <functional>

class QPainter;
class QPixmap;
class QPrinter;
class ZePdfLibrary;

// A link area of one page, in points from the page's top-left corner.
struct ZePdfLink
{
    QUrl url;
    QRectF rect;
};

// The scroll area showing the pages of one document one below the other.
//
// The pages are a model, not widgets: a page is its size in points and its
// place at the current scale, and only the pages in view are painted,
// rendered and hit-tested. Opening reads the page count and the sizes of the
// first pages; the other sizes are read a bounded number per pass of the
// event loop (a page not read yet takes the first page's size), so a long
// document opens at once and the window keeps answering while it is read.
class ZeNativePDFWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZeNativePDFWidget(QWidget* parent = nullptr);
    ~ZeNativePDFWidget() override;

    // `name` is what the messages call the document: a report is named by
    // its file on the medium, not by the local copy loaded (the file name
    // when empty).
    void loadFile(const QString& fileName, const QString& name = QString());
    // Shows a text in place of a document; the document shown is unloaded.
    void showMessage(const QString& text);
    // What is shown in place of a document: why the last load was refused or
    // failed, or the text given to showMessage; empty while a document is shown.
    QString message() const { return m_message; }
    void print();
    void copyTextToClipboard();
    void scaleToSize(int width, int height);

    int pageCount() const { return m_pageCount; }
    // A page's size in points (truncated): the first page's until it is read.
    QSize pageSize(int pageNumber) const;
    // Where a page lies in the viewport at the current scale and scroll
    // position (also when it lies outside of it); empty for no such page.
    QRect pageRect(int pageNumber) const;
    // The page under a point of the viewport, or 0.
    int pageAt(const QPoint& pos) const;
    // The links of a page, read from the document the first time they are needed.
    const QList<ZePdfLink>& links(int pageNumber);
    // The first link whose area holds the point of the viewport, or null.
    const ZePdfLink* linkAt(const QPoint& pos);
    // Scrolls so that the top of the page is at the top of the view.
    void showPage(int pageNumber);

    // The page's image at the library's render scale, once rendered. Null
    // until then: the page is rendered in the background as it is asked for,
    // and repainted when it arrives. Null when it cannot be rendered within
    // the bounds; pageProblem then says why, until the page is shown again
    // (scrolled back into view, zoomed or fitted, the view resized or shown
    // again), when it is tried again.
    QPixmap* getPagePixmap(int pageNumber);
    QString pageProblem(int pageNumber) const;
    // The links of a page as the document gives them.
    QList<ZePdfLink> pageLinks(int pageNumber);

    // The page images kept at most (bytes); the least recently shown go first.
    static constexpr qint64 kPageCacheBytes = qint64(256) * 1024 * 1024;
    // A document of more pages is not shown: a message says why.
    static constexpr int kMaxPages = 25000;
    // Page sizes read at most in one pass of the event loop, and the time one
    // pass may take (it reads at least one page).
    static constexpr int kPageSizesPerPass = 500;
    static constexpr int kPageSizesPassMs = 15;
    // The laid-out document is at most this many pixels high or wide: a
    // larger scale is lowered to it.
    static constexpr qint64 kMaxContentPixels = qint64(1) << 30;

    // The library every new view is made with; the default makes a ZePdfLibrary.
    static void setLibraryFactory(std::function<ZePdfLibrary*()> factory);
    // The print dialog: fills the printer and answers whether to print. The
    // default shows the standard print dialog.
    static void setPrintDialog(std::function<bool(QPrinter&, QWidget*)> dialog);

signals:
    void linkClicked(const QUrl& link);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // These receive the viewport's events.
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class ZeNativeWidget;
    friend class TestPdfView;

    void unload();
    void readPageSizes();
    bool readPageSize(int pageNumber);
    void layoutPages();
    void updateScrollBars();
    int pagePixelWidth(int index) const;
    int pagePixelHeight(int index) const;
    int pageIndexAt(qint64 contentY) const;
    void paintPage(QPainter& painter, int pageNumber, const QRect& rect);
    // Pages that could not be shown are tried again once shown again.
    void forgetProblemsOutOfView();
    void retryPages();

    void renderNextPage();
    void pageRendered(int generation, int pageNumber, const QImage& image, const QString& reason, double dpi);
    void renderTimedOut();
    void keepInCache(int pageNumber, QPixmap* pixmap);
    void repaintPage(int pageNumber);
    bool pageInView(int pageNumber) const;
    bool pageOutOfView(int pageNumber) const;
    double renderDpi(int pageNumber) const;

    ZePdfLibrary* m_pdfLibrary;
    QVector<QPixmap*> m_pageCache;
    int m_totalHeight = 0;
    int m_maxWidth = 0;
    int m_documentId = 0;
    double m_zoomLevel = 1.0;
    int m_pageCount = 0;
    bool m_fitToWidth = false;
    bool m_manualZoom = false;
    QString m_documentText;
    QString m_message;

    // The model: sizes in points, and the layout at m_zoomLevel in pixels.
    QVector<QSizeF> m_pageSizes;
    int m_sizesRead = 0;       // pages 1..m_sizesRead have their own size
    QSizeF m_estimate;         // the size of a page not read yet
    QTimer m_sizeReader;       // the next pass of page sizes
    double m_layoutZoom = 1.0; // the scale the layout was made at
    QVector<int> m_pageTops;   // each page's top in the content, and the content's height last
    int m_contentWidth = 0;
    int m_offsetX = 0;         // the content centred in a larger viewport
    int m_offsetY = 0;
    bool m_laidOut = false;
    bool m_inLayout = false;
    QHash<int, QList<ZePdfLink>> m_links;

    // What the view has done, for the tests and the benchmark.
    int m_largestSizePass = 0; // most page sizes read in one pass
    int m_rendersStarted = 0;  // page renders started since the load

    QString m_fileName;
    bool m_textRead = false;
    QList<int> m_renderQueue;        // pages asked for, in order
    int m_renderingPage = 0;         // the page being rendered, 0 when none
    int m_renderGeneration = 0;      // renders asked for before a change are not taken
    QTimer m_renderWatchdog;         // gives up a render past its time bound
    QHash<int, QString> m_pageProblems; // pages that cannot be shown, and why
    QHash<int, double> m_reducedPages;  // pages rendered below the full resolution: the dpi used
    QList<int> m_cacheOrder;         // cached pages, least recently shown first
    qint64 m_cacheBytes = 0;
};
