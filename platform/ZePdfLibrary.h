#pragma once

#include <QImage>
#include <QMap>
#include <QString>
#include <QVector>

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

    // The text of one page of the selected document (the file and the password
    // name the document loaded; options are not used).
    QString extractFilePageText(const QString& fileName, const QString& password, int pageNumber, int options) const;
    // The page at dpi × renderScale, antialiased; a null image on failure.
    virtual QImage renderPage(double dpi, int pageNumber) const;

    int printOptions(int pageScaling, int autoRotateCenter, const QString& title);
    // Prints pages first..last of the selected document on the named printer.
    virtual int printDocument(const QString& printerName, int firstPage, int lastPage, int options);
    // The same into a printer already set up: each page at the printer's
    // resolution (at most 300 dpi), painted into the page rectangle.
    bool printDocumentTo(QPrinter& printer, int firstPage, int lastPage, int options) const;

    int removeDocument(int documentId);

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
};
