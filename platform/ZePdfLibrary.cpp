/*
 * Loads PDF documents through Poppler, answers queries about a selected document and page, and
 * renders pages to images for screen or printer. Loaded documents stay in a map under their ids,
 * and a successful load selects the new one. Screen and print renders share renderBounded, which
 * limits size and time. Background renders run on the global thread pool over a separate
 * RenderState; loading, cancelling or removing the selected document replaces or drops it, while
 * running tasks keep the old one alive.
 */
#include "ZePdfLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPainter>
#include <QPrinter>
#include <QThreadPool>
#include <QUrl>

#include <poppler-qt5.h>

#include <algorithm>
#include <atomic>
#include <cmath>

// What the render thread works on: its own copy of the document (Poppler's
// documents are not to be shared between threads), loaded by its first render.
struct ZePdfLibrary::RenderState
{
    QString fileName;
    QByteArray password;
    QMutex renderMutex; // one render at a time; guards document
    std::unique_ptr<Poppler::Document> document;
    QMutex deliveryMutex; // a result is posted only while not cancelled
    std::atomic<bool> cancelled{false};
};

namespace {

// Poppler asks this between drawing operations whether to stop.
struct AbortCheck
{
    QElapsedTimer timer;
    const std::atomic<bool>* cancelled = nullptr;
    // Tells a timeout from a cancellation once the render has stopped, so that the reason can name
    // the time limit.
    bool timedOut = false;
};

bool shouldAbort(const QVariant& closure)
{
    // The closure points to the AbortCheck on renderBounded's stack, which outlives the
    // renderToImage call that uses it.
    auto* check = static_cast<AbortCheck*>(closure.value<void*>());
    if (!check)
        return false;
    if (check->cancelled && check->cancelled->load())
        return true;
    if (check->timer.elapsed() > ZePdfLibrary::kRenderTimeLimitMs) {
        check->timedOut = true;
        return true;
    }
    return false;
}

void setRenderHints(Poppler::Document* doc)
{
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    doc->setRenderHint(Poppler::Document::TextHinting, true);
}

// One page at the resolution asked, within the bounds of size and time; a null
// image and the reason when it cannot be.
QImage renderBounded(Poppler::Page* p, double resolution, const std::atomic<bool>* cancelled, QString* reason)
{
    const QSizeF pts = p->pageSizeF();
    const QSize px = ZePdfLibrary::boundedRenderSize(pts, resolution);
    if (px.isEmpty()) {
        *reason = QCoreApplication::translate("ZePdfLibrary", "the page has no valid size");
        return QImage();
    }
    // The resolution that gives that size (the same or lower than the one asked).
    const double res = qMin(px.width() * 72.0 / pts.width(), px.height() * 72.0 / pts.height());
    AbortCheck check;
    check.cancelled = cancelled;
    check.timer.start();
    const QImage rendered = p->renderToImage(res, res, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                             shouldAbort, QVariant::fromValue<void*>(&check));
    if (check.timedOut) {
        *reason = QCoreApplication::translate("ZePdfLibrary", "rendering takes longer than %1 s")
                      .arg(ZePdfLibrary::kRenderTimeLimitMs / 1000);
        return QImage();
    }
    if (rendered.isNull() || (cancelled && cancelled->load())) {
        *reason = QCoreApplication::translate("ZePdfLibrary", "the page cannot be rendered");
        return QImage();
    }
    QImage out(px, QImage::Format_RGB32);
    if (out.isNull()) {
        *reason = QCoreApplication::translate("ZePdfLibrary", "the page cannot be rendered");
        return QImage();
    }
    // The canvas has exactly the bounded size; the sides are rounded separately, so the render can
    // fall slightly short of it and the white fill covers the rest.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, rendered);
    return out;
}

} // namespace

ZePdfLibrary::ZePdfLibrary() = default;

ZePdfLibrary::~ZePdfLibrary()
{
    cancelRenders();
    clearSelectedPage();
    qDeleteAll(m_documents);
}

QSize ZePdfLibrary::boundedRenderSize(const QSizeF& points, double resolution)
{
    // Written as negated comparisons so that NaN, which fails every ordering test, is refused
    // along with zero and negative values.
    if (!(points.width() > 0.0) || !(points.height() > 0.0) || !(resolution > 0.0) ||
        !std::isfinite(points.width()) || !std::isfinite(points.height()))
        return QSize();
    double w = points.width() * resolution / 72.0;
    double h = points.height() * resolution / 72.0;
    double factor = 1.0;
    // The longest side is limited first: 595 x 842 points at 600 dpi is about 4958 x 7017 pixels,
    // so the factor is 4096 / 7017 and the result 2894 x 4096.
    if (w > kMaxRenderSide || h > kMaxRenderSide)
        factor = kMaxRenderSide / qMax(w, h);
    // This factor replaces the side factor instead of multiplying it, since it is worked out from
    // the unscaled w and h. A 720 x 720 point page at 600 dpi is 6000 x 6000; the side limit gives
    // 4096 x 4096, still too many pixels, so the square root brings it to 3547 x 3547.
    if (w * h * factor * factor > double(kMaxRenderPixels))
        factor = std::sqrt(double(kMaxRenderPixels) / (w * h));
    w *= factor;
    h *= factor;
    return QSize(qBound(1, int(std::lround(w)), kMaxRenderSide), qBound(1, int(std::lround(h)), kMaxRenderSide));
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

// A file that fails a check is dropped before any member changes, so the previous document and
// page stay selected. Earlier documents remain loaded until removeDocument.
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
    setRenderHints(doc);
    clearSelectedPage();
    // Renders of the previous document hold the old state and are stopped through it; the state
    // made below starts without a loaded copy.
    cancelRenders();
    const int id = m_nextId++;
    m_documents.insert(id, doc);
    m_selectedDocument = id;
    m_render = std::make_shared<RenderState>();
    m_render->fileName = fileName;
    m_render->password = pw;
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

// The caller owns the returned page.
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
    // Cleared only once the new page exists, so a bad number leaves the previous selection in
    // place.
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
    // Only a Browse link is a LinkBrowse, so the type test is what makes the cast valid; other
    // links give an empty target.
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
    // Turns a distance from the top into a height above the bottom: on a page 800 points high, an
    // area top of 0.25 gives 800 - 200 = 600.
    case TagTop: return size.height() - area.top() * size.height();
    case TagWidth: return area.width() * size.width();
    case TagHeight: return area.height() * size.height();
    default: return 0.0;
    }
}

QSizeF ZePdfLibrary::pageSizeOf(int pageNumber) const
{
    QScopedPointer<Poppler::Page> p(page(pageNumber));
    return p ? p->pageSizeF() : QSizeF();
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
    QString reason;
    // Runs on the calling thread with no cancel flag, so of the two abort conditions only the time
    // limit applies.
    return renderBounded(p.data(), dpi * m_renderScale, nullptr, &reason);
}

bool ZePdfLibrary::renderPageAsync(double dpi, int pageNumber, QObject* context, RenderDone done)
{
    if (!m_render || !context || dpi <= 0.0 || pageNumber < 1 || pageNumber > pageCount())
        return false;
    const std::shared_ptr<RenderState> state = m_render;
    const double resolution = dpi * m_renderScale;
    // The task shares ownership of the state and does not capture this object, so the state stays
    // valid when another document is selected or the library is destroyed.
    QThreadPool::globalInstance()->start([state, resolution, pageNumber, context, done]() {
        if (state->cancelled)
            return;
        QImage image;
        QString reason;
        {
            QMutexLocker lock(&state->renderMutex);
            // A task may have waited here behind a long render; this second test drops it if it
            // was cancelled meanwhile.
            if (state->cancelled)
                return;
            // The copy is kept for later renders; a failed or locked load leaves it null, so the
            // next task tries again.
            if (!state->document) {
                state->document.reset(Poppler::Document::load(state->fileName, state->password, state->password));
                if (state->document && state->document->isLocked())
                    state->document.reset();
                if (state->document)
                    setRenderHints(state->document.get());
            }
            // Declared after the lock, so the page is destroyed while renderMutex is still held.
            std::unique_ptr<Poppler::Page> p(state->document ? state->document->page(pageNumber - 1) : nullptr);
            if (p)
                image = renderBounded(p.get(), resolution, &state->cancelled, &reason);
            else
                reason = QCoreApplication::translate("ZePdfLibrary", "the page cannot be rendered");
        }
        // The context lives while the renders are not cancelled (its owner
        // cancels them before it goes), so posting to it under the lock is safe.
        QMutexLocker lock(&state->deliveryMutex);
        // cancelRenders sets the flag under this same mutex, so a task of the cancelled state
        // posts nothing once that call has returned.
        if (state->cancelled)
            return;
        QMetaObject::invokeMethod(
            context, [done, pageNumber, image, reason]() { done(pageNumber, image, reason); },
            Qt::QueuedConnection);
    });
    return true;
}

void ZePdfLibrary::cancelRenders()
{
    if (!m_render)
        return;
    {
        // Taking deliveryMutex alone avoids waiting for a running render, which sees the flag
        // through shouldAbort. The inner block releases the mutex before m_render is replaced,
        // since that may destroy the state holding it.
        QMutexLocker lock(&m_render->deliveryMutex);
        m_render->cancelled = true;
    }
    // Later renders of the same document start over on a copy of their own.
    auto fresh = std::make_shared<RenderState>();
    fresh->fileName = m_render->fileName;
    fresh->password = m_render->password;
    m_render = fresh;
}

// The value returned is the option bits plus one, so it is never 0: scaling sets bit 0 and
// rotation bit 1. Both together give 4, stored as 3; neither gives 1, stored as 0.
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
    // Pages 0 to 99 of a 5-page document become 1 to 5; without a document the count is 0 and the
    // range is empty.
    firstPage = qMax(1, firstPage);
    lastPage = qMin(count, lastPage);
    if (firstPage > lastPage)
        return false;
    // An options value that printOptions did not make falls back to 1, which means scaling to the
    // page.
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
        QString reason;
        const QImage image = renderBounded(p.data(), dpi, nullptr, &reason);
        if (image.isNull())
            continue;
        const QRectF target(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
        // The page's own size: a large page may have been rendered at a lower resolution.
        QSizeF drawn = p->pageSizeF() * (printer.resolution() / 72.0);
        // Without the scaling bit a page keeps its true size unless it exceeds the sheet. On a 600
        // dpi printer, 595 points cover about 4958 device pixels although the image was rendered
        // at 300 dpi.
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
        // The page and its links go before their document is deleted. cancelRenders leaves a fresh
        // state behind, which the reset drops so that renderPageAsync refuses; no other document
        // is selected instead.
        clearSelectedPage();
        cancelRenders();
        m_render.reset();
        m_selectedDocument = 0;
    }
    delete doc;
    return 1;
}
