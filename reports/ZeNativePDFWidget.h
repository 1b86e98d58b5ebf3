#pragma once

#include <QList>
#include <QRectF>
#include <QScrollArea>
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
    // The page's image at the library's render scale; null when it cannot be rendered.
    QPixmap* getPagePixmap(int pageNumber);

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
};

// One page of the document.
class ZeNativePageWidget : public QWidget
{
    Q_OBJECT
public:
    ZeNativePageWidget(ZeNativePDFWidget* owner, int pageNumber, double pageWidth, double pageHeight,
                       const QList<ZePdfLink>& links, QWidget* parent);

    int pageNumber() const { return m_pageNumber; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    const QList<ZePdfLink>& links() const { return m_links; }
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
    QList<ZePdfLink> m_links;
    int m_pageNumber;
    int m_pageWidth;
    int m_pageHeight;
};
