#include "ZePdfLibrary.h"

#include <QPainter>
#include <QPrinter>
#include <QUrl>

#include <poppler-qt5.h>

#include <algorithm>
#include <cmath>

ZePdfLibrary::ZePdfLibrary() = default;

ZePdfLibrary::~ZePdfLibrary()
{
    clearSelectedPage();
    qDeleteAll(m_documents);
}

bool ZePdfLibrary::libraryLoaded() const
{
    return true;
}

void ZePdfLibrary::setRenderScale(double scale)
{
    if (scale > 0.0)
        m_renderScale = scale;
}

double ZePdfLibrary::renderScale() const
{
    return m_renderScale;
}

int ZePdfLibrary::loadFromFile(const QString& fileName, const QString& password)
{
    const QByteArray pw = password.toUtf8();
    Poppler::Document* doc = Poppler::Document::load(fileName, pw, pw);
    if (!doc)
        return 0;
    if (doc->isLocked()) {
        delete doc;
        return 0;
    }
    if (doc->numPages() < 1) {
        delete doc;
        return 0;
    }
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    doc->setRenderHint(Poppler::Document::TextHinting, true);
    clearSelectedPage();
    const int id = m_nextId++;
    m_documents.insert(id, doc);
    m_selectedDocument = id;
    return 1;
}

int ZePdfLibrary::selectedDocument() const
{
    return m_selectedDocument;
}

int ZePdfLibrary::pageCount() const
{
    Poppler::Document* doc = m_documents.value(m_selectedDocument);
    return doc ? doc->numPages() : 0;
}

Poppler::Page* ZePdfLibrary::page(int pageNumber) const
{
    Poppler::Document* doc = m_documents.value(m_selectedDocument);
    if (!doc || pageNumber < 1 || pageNumber > doc->numPages())
        return nullptr;
    return doc->page(pageNumber - 1);
}

void ZePdfLibrary::clearSelectedPage()
{
    qDeleteAll(m_links);
    m_links.clear();
    delete m_page;
    m_page = nullptr;
}

int ZePdfLibrary::selectPage(int pageNumber)
{
    Poppler::Page* p = page(pageNumber);
    if (!p)
        return 0;
    clearSelectedPage();
    m_page = p;
    const QList<Poppler::Link*> links = p->links();
    m_links = links.toVector();
    return 1;
}

double ZePdfLibrary::pageWidth() const
{
    return m_page ? m_page->pageSizeF().width() : 0.0;
}

double ZePdfLibrary::pageHeight() const
{
    return m_page ? m_page->pageSizeF().height() : 0.0;
}

int ZePdfLibrary::annotationCount() const
{
    return m_links.size();
}

Poppler::Link* ZePdfLibrary::link(int index) const
{
    if (index < 1 || index > m_links.size())
        return nullptr;
    return m_links.at(index - 1);
}

QString ZePdfLibrary::annotStrProperty(int index, int tag) const
{
    const Poppler::Link* l = link(index);
    if (!l)
        return QString();
    const bool browse = l->linkType() == Poppler::Link::Browse;
    if (tag == TagActionType) {
        switch (l->linkType()) {
        case Poppler::Link::Browse: return QStringLiteral("URI");
        case Poppler::Link::Goto: return QStringLiteral("GoTo");
        case Poppler::Link::Execute: return QStringLiteral("Launch");
        case Poppler::Link::Action: return QStringLiteral("Named");
        case Poppler::Link::Sound: return QStringLiteral("Sound");
        case Poppler::Link::Movie: return QStringLiteral("Movie");
        case Poppler::Link::Rendition: return QStringLiteral("Rendition");
        case Poppler::Link::JavaScript: return QStringLiteral("JavaScript");
        case Poppler::Link::OCGState: return QStringLiteral("SetOCGState");
        case Poppler::Link::Hide: return QStringLiteral("Hide");
        case Poppler::Link::None: break;
        }
        return QStringLiteral("None");
    }
    if (tag == TagTarget && browse)
        return static_cast<const Poppler::LinkBrowse*>(l)->url();
    return QString();
}

double ZePdfLibrary::annotDblProperty(int index, int tag) const
{
    const Poppler::Link* l = link(index);
    if (!l || !m_page)
        return 0.0;
    // Poppler gives the area normalised to the page, origin at the top left.
    const QRectF area = l->linkArea().normalized();
    const QSizeF size = m_page->pageSizeF();
    switch (tag) {
    case TagLeft: return area.left() * size.width();
    case TagTop: return size.height() - area.top() * size.height();
    case TagWidth: return area.width() * size.width();
    case TagHeight: return area.height() * size.height();
    default: return 0.0;
    }
}

QString ZePdfLibrary::extractFilePageText(const QString&, const QString&, int pageNumber, int) const
{
    QScopedPointer<Poppler::Page> p(page(pageNumber));
    return p ? p->text(QRectF()) : QString();
}

QImage ZePdfLibrary::renderPage(double dpi, int pageNumber) const
{
    QScopedPointer<Poppler::Page> p(page(pageNumber));
    if (!p || dpi <= 0.0)
        return QImage();
    const double res = dpi * m_renderScale;
    const QSizeF pts = p->pageSizeF();
    const QSize px(qMax(1, qRound(pts.width() * res / 72.0)), qMax(1, qRound(pts.height() * res / 72.0)));
    if (px.width() > 20000 || px.height() > 20000)
        return QImage();
    const QImage rendered = p->renderToImage(res, res);
    if (rendered.isNull())
        return QImage();
    QImage out(px, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, rendered);
    return out;
}

int ZePdfLibrary::printOptions(int pageScaling, int autoRotateCenter, const QString& title)
{
    m_printTitle = title;
    const int value = 1 + (pageScaling ? 1 : 0) + (autoRotateCenter ? 2 : 0);
    m_printOptions.insert(value, value - 1);
    return value;
}

int ZePdfLibrary::printDocument(const QString& printerName, int firstPage, int lastPage, int options)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    if (!printer.isValid())
        return 0;
    return printDocumentTo(printer, firstPage, lastPage, options) ? 1 : 0;
}

bool ZePdfLibrary::printDocumentTo(QPrinter& printer, int firstPage, int lastPage, int options) const
{
    const int count = pageCount();
    firstPage = qMax(1, firstPage);
    lastPage = qMin(count, lastPage);
    if (firstPage > lastPage)
        return false;
    const bool scaleToPage = (m_printOptions.value(options, 1) & 1) != 0;
    printer.setDocName(m_printTitle);
    const double dpi = qMin(300, printer.resolution());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int n = firstPage; n <= lastPage; ++n) {
        if (n > firstPage)
            printer.newPage();
        QScopedPointer<Poppler::Page> p(page(n));
        if (!p)
            continue;
        const QImage image = p->renderToImage(dpi, dpi);
        if (image.isNull())
            continue;
        const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
        QSizeF drawn = image.size() * (printer.resolution() / dpi);
        if (scaleToPage || drawn.width() > target.width() || drawn.height() > target.height())
            drawn.scale(target.size(), Qt::KeepAspectRatio);
        const QRectF where(target.left() + (target.width() - drawn.width()) / 2.0,
                           target.top() + (target.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(where, image);
    }
    painter.end();
    return true;
}

int ZePdfLibrary::removeDocument(int documentId)
{
    Poppler::Document* doc = m_documents.take(documentId);
    if (!doc)
        return 0;
    if (documentId == m_selectedDocument) {
        clearSelectedPage();
        m_selectedDocument = 0;
    }
    delete doc;
    return 1;
}
