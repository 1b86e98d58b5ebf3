#pragma once

#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QPrinter;

namespace Poppler {
class Document;
class Link;
class Page;
}

// The PDF rendering operations the PDF view uses, over Poppler-Qt5, linked at
// build time. Page numbers and annotation indices count from 1 here, lengths
// are in points (1/72 inch). Inside, Poppler counts pages from 0.
//
// The operations are virtual so that a test double can stand in for the
// library (one that is not loaded, or one that records the print call).
class ZePdfLibrary
{
public:
    // Tags of annotStrProperty and annotDblProperty.
    enum Tag {
        TagLeft = 105,
        TagTop = 106,
        TagWidth = 107,
        TagHeight = 108,
        TagTarget = 111,
        TagActionType = 112,
    };

    ZePdfLibrary();
    virtual ~ZePdfLibrary();
    ZePdfLibrary(const ZePdfLibrary&) = delete;
    ZePdfLibrary& operator=(const ZePdfLibrary&) = delete;

    // Always true: the library is linked with the program.
    virtual bool libraryLoaded() const;

    void setRenderScale(double scale);
    double renderScale() const;

    // 1 on success, when the document loaded becomes the selected one; 0 for a
    // missing, damaged, empty or locked document.
    virtual int loadFromFile(const QString& fileName, const QString& password);
    int selectedDocument() const;
    int pageCount() const;
    // 1 on success; the page queries below then refer to this page.
    int selectPage(int pageNumber);
    double pageWidth() const;
    double pageHeight() const;

    // The links of the selected page.
    int annotationCount() const;
    // Tag 112: "URI" for a web link, else the link's kind; tag 111: its URL.
    QString annotStrProperty(int index, int tag) const;
    // Tags 105..108: left, top, width and height in points, y counted upwards
    // from the bottom of the page.
    double annotDblProperty(int index, int tag) const;

    // The size of a page of the selected document in points, without selecting
    // it; an empty size for a page that is not there.
    QSizeF pageSizeOf(int pageNumber) const;

    // The text of one page of the selected document (the file and the password
    // name the document loaded; options are not used).
    QString extractFilePageText(const QString& fileName, const QString& password, int pageNumber, int options) const;
    // The page at dpi × renderScale, antialiased; a null image on failure.
    // Bounded like every render here (see below): a larger page is rendered
    // at a lower resolution, and a render that takes too long is given up.
    virtual QImage renderPage(double dpi, int pageNumber) const;

    // The bounds of one page render: its longest side and its pixels, and
    // the time it may take.
    static constexpr int kMaxRenderSide = 4096;
    static constexpr qint64 kMaxRenderPixels = qint64(4096) * 3072;
    static constexpr int kRenderTimeLimitMs = 5000;
    // The pixel size a page of that many points is rendered at, for the
    // resolution asked (dots per inch); the bounds above lower it.
    static QSize boundedRenderSize(const QSizeF& points, double resolution);

    // The result of a page render: an image, or a null image and the reason.
    using RenderDone = std::function<void(int pageNumber, const QImage& image, const QString& reason)>;
    // Renders the page like renderPage, on a thread of its own over a second
    // copy of the selected document, and calls done on the thread of context
    // (not at all once context is gone). One render runs at a time; a request
    // while one runs waits for it. False when there is no document to render.
    virtual bool renderPageAsync(double dpi, int pageNumber, QObject* context, RenderDone done);
    // Gives up the renders not yet delivered: they deliver nothing.
    void cancelRenders();

    int printOptions(int pageScaling, int autoRotateCenter, const QString& title);
    // Prints pages first..last of the selected document on the named printer.
    virtual int printDocument(const QString& printerName, int firstPage, int lastPage, int options);
    // The same into a printer already set up: each page at the printer's
    // resolution (at most 300 dpi), painted into the page rectangle.
    bool printDocumentTo(QPrinter& printer, int firstPage, int lastPage, int options) const;

    int removeDocument(int documentId);

    struct RenderState;

private:
    Poppler::Page* page(int pageNumber) const;
    Poppler::Link* link(int index) const;
    void clearSelectedPage();

    double m_renderScale = 1.0;
    QMap<int, Poppler::Document*> m_documents;
    int m_selectedDocument = 0;
    int m_nextId = 1;
    Poppler::Page* m_page = nullptr; // the selected page, owned
    QVector<Poppler::Link*> m_links; // its links, owned
    QString m_printTitle = QStringLiteral("PDF");
    QMap<int, int> m_printOptions; // options value -> page scaling and rotation bits
    std::shared_ptr<RenderState> m_render; // the render thread's state, for the selected document
};
