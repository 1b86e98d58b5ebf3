#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>

#include <functional>

class QPixmap;
class QPrinter;
class ZePdfLibrary;
class ZeNativePageWidget;

// A link area of one page, in points from the page's top-left corner.
struct ZePdfLink
{
    QUrl url;
    QRectF rect;
};

// The scroll area holding one page widget per page of the shown document.
class ZeNativePDFWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit ZeNativePDFWidget(QWidget* parent = nullptr);
    ~ZeNativePDFWidget() override;

    void loadFile(const QString& fileName);
    void print();
    void copyTextToClipboard();
    void scaleToSize(int width, int height);
    // The page's image at the library's render scale, once rendered. Null
    // until then: the page is rendered in the background as it is asked for,
    // and its widget repainted when it arrives. Null for good when it cannot be
    // rendered within the bounds; pageProblem then says why.
    QPixmap* getPagePixmap(int pageNumber);
    QString pageProblem(int pageNumber) const;
    // The links of a page, read from the document the first time they are needed.
    QList<ZePdfLink> pageLinks(int pageNumber);

    // The page images kept at most (bytes); the least recently shown go first.
    static constexpr qint64 kPageCacheBytes = qint64(256) * 1024 * 1024;

    // The library every new view is made with; the default makes a ZePdfLibrary.
    static void setLibraryFactory(std::function<ZePdfLibrary*()> factory);
    // The print dialog: fills the printer and answers whether to print. The
    // default shows the standard print dialog.
    static void setPrintDialog(std::function<bool(QPrinter&, QWidget*)> dialog);

signals:
    void linkClicked(const QUrl& link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ZeNativeWidget;
    friend class TestPdfView;

    void unload();
    void renderNextPage();
    void pageRendered(int generation, int pageNumber, const QImage& image, const QString& reason, double dpi);
    void renderTimedOut();
    void keepInCache(int pageNumber, QPixmap* pixmap);
    void repaintPage(int pageNumber);
    bool pageOutOfView(int pageNumber) const;
    double renderDpi(int pageNumber) const;

    ZePdfLibrary* m_pdfLibrary;
    QWidget* m_container = nullptr;
    QList<QPixmap*> m_pageCache;
    int m_totalHeight = 0;
    int m_maxWidth = 0;
    int m_documentId = 0;
    double m_zoomLevel = 1.0;
    int m_pageCount = 0;
    bool m_fitToWidth = false;
    bool m_manualZoom = false;
    QString m_documentText;
    QList<ZeNativePageWidget*> m_pages;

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

// One page of the document.
class ZeNativePageWidget : public QWidget
{
    Q_OBJECT
public:
    // The links are read from the owner when first needed.
    ZeNativePageWidget(ZeNativePDFWidget* owner, int pageNumber, double pageWidth, double pageHeight,
                       QWidget* parent);

    int pageNumber() const { return m_pageNumber; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    const QList<ZePdfLink>& links() const;
    // The first link whose area holds the point of the widget, or null.
    const ZePdfLink* linkAt(const QPoint& pos) const;

signals:
    void linkClicked(const QUrl& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ZeNativePDFWidget* m_owner;
    mutable QList<ZePdfLink> m_links;
    mutable bool m_linksRead = false;
    int m_pageNumber;
    int m_pageWidth;
    int m_pageHeight;
};
