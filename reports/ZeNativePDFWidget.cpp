#include "ZeNativePDFWidget.h"

#include "ZePdfLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

std::function<ZePdfLibrary*()>& libraryFactory()
{
    static std::function<ZePdfLibrary*()> factory;
    return factory;
}

std::function<bool(QPrinter&, QWidget*)>& printDialog()
{
    static std::function<bool(QPrinter&, QWidget*)> dialog;
    return dialog;
}

// A link's address as the report links expect it. Qt reads a host such as
// "1.2.3" as an IPv4 address and rewrites it ("1.2.0.3"), so for a "dcimage"
// target the UID is kept as written, in the opaque form "dcimage:<uid>".
QUrl linkUrl(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("dcimage"), Qt::CaseInsensitive) != 0)
        return url;
    const int colon = address.indexOf(QLatin1Char(':'));
    QString rest = address.mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return url;
    rest = rest.mid(2);
    const int end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    QString host = end < 0 ? rest : rest.left(end);
    const int at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    host = QUrl::fromPercentEncoding(host.toUtf8());
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return url;
    QUrl opaque;
    opaque.setScheme(QStringLiteral("dcimage"));
    opaque.setPath(host, QUrl::DecodedMode);
    return opaque.isValid() ? opaque : url;
}

// A page size as the layout takes it: a side that is not a positive
// number becomes the fallback's, and a side is at most this many points.
constexpr double kLargestPageSide = 200000.0;

QSizeF usableSize(const QSizeF& size, const QSizeF& fallback)
{
    const auto side = [](double v, double other) {
        return std::isfinite(v) && v > 0.0 ? std::min(v, kLargestPageSide) : other;
    };
    return QSizeF(side(size.width(), fallback.width()), side(size.height(), fallback.height()));
}

} // namespace

void ZeNativePDFWidget::setLibraryFactory(std::function<ZePdfLibrary*()> factory)
{
    libraryFactory() = std::move(factory);
}

void ZeNativePDFWidget::setPrintDialog(std::function<bool(QPrinter&, QWidget*)> dialog)
{
    printDialog() = std::move(dialog);
}

ZeNativePDFWidget::ZeNativePDFWidget(QWidget* parent)
    : QScrollArea(parent)
    , m_pdfLibrary(libraryFactory() ? libraryFactory()() : new ZePdfLibrary)
{
    if (!m_pdfLibrary)
        m_pdfLibrary = new ZePdfLibrary;
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    if (m_pdfLibrary->libraryLoaded())
        m_pdfLibrary->setRenderScale(2.0);
    m_renderWatchdog.setSingleShot(true);
    // The render thread gives up at the bound itself; this is for a render that
    // does not come back.
    m_renderWatchdog.setInterval(ZePdfLibrary::kRenderTimeLimitMs + 2000);
    connect(&m_renderWatchdog, &QTimer::timeout, this, &ZeNativePDFWidget::renderTimedOut);
    m_sizeReader.setSingleShot(true);
    m_sizeReader.setInterval(0);
    connect(&m_sizeReader, &QTimer::timeout, this, &ZeNativePDFWidget::readPageSizes);
}

ZeNativePDFWidget::~ZeNativePDFWidget()
{
    unload();
    delete m_pdfLibrary;
}

void ZeNativePDFWidget::unload()
{
    // Nothing rendered for this document arrives after it.
    m_pdfLibrary->cancelRenders();
    ++m_renderGeneration;
    m_renderWatchdog.stop();
    m_sizeReader.stop();
    m_renderQueue.clear();
    m_renderingPage = 0;
    m_rendersStarted = 0;
    m_largestSizePass = 0;
    m_pageProblems.clear();
    m_reducedPages.clear();
    m_cacheOrder.clear();
    m_cacheBytes = 0;
    m_textRead = false;
    m_fileName.clear();
    m_message.clear();
    m_links.clear();
    if (m_pdfLibrary->libraryLoaded()) {
        if (m_documentId > 0) {
            m_pdfLibrary->removeDocument(m_documentId);
            m_totalHeight = 0;
            m_maxWidth = 0;
            m_documentId = 0;
            m_pageCount = 0;
            qDeleteAll(m_pageCache);
            m_pageCache.clear();
            m_pageSizes.clear();
            m_pageTops.clear();
            m_sizesRead = 0;
            m_contentWidth = 0;
            m_laidOut = false;
        }
    }
    m_documentText.clear();
    updateScrollBars();
    viewport()->update();
}

void ZeNativePDFWidget::showMessage(const QString& text)
{
    unload();
    m_message = text;
    viewport()->update();
}

void ZeNativePDFWidget::loadFile(const QString& fileName, const QString& shownName)
{
    unload();
    if (!m_pdfLibrary->libraryLoaded())
        return;
    const QString name = shownName.isEmpty() ? QFileInfo(fileName).fileName() : shownName;
    if (m_pdfLibrary->loadFromFile(fileName, QString()) != 1) {
        m_message = QFileInfo::exists(fileName)
                        ? tr("The document %1 cannot be shown: it is damaged, locked or not a PDF file.").arg(name)
                        : tr("The document %1 cannot be found.").arg(name);
        viewport()->update();
        return;
    }
    m_documentId = m_pdfLibrary->selectedDocument();
    if (m_documentId == 0)
        return;
    const int pages = m_pdfLibrary->pageCount();
    if (pages < 1 || pages > kMaxPages) {
        m_pdfLibrary->removeDocument(m_documentId);
        m_documentId = 0;
        m_pageCount = 0;
        if (pages > kMaxPages)
            m_message = tr("The document %1 has %2 pages: documents of more than %3 pages are not shown.")
                            .arg(name)
                            .arg(pages)
                            .arg(kMaxPages);
        viewport()->update();
        return;
    }
    m_pageCount = pages;
    m_fitToWidth = false;
    m_manualZoom = false;
    m_fileName = fileName;

    // The first page gives the size of the pages not read yet (A4 when it has
    // none of its own); the rest is read in passes.
    m_estimate = usableSize(m_pdfLibrary->pageSizeOf(1), QSizeF(595.0, 842.0));
    m_pageSizes = QVector<QSizeF>(m_pageCount, m_estimate);
    m_pageCache = QVector<QPixmap*>(m_pageCount, nullptr);
    m_sizesRead = 0;
    m_maxWidth = int(m_estimate.width()) + 10;
    m_totalHeight = 5;
    for (int n = 0; n < m_pageCount; ++n)
        m_totalHeight = int(m_estimate.height() + 5 + m_totalHeight);
    readPageSizes();
    m_laidOut = false;
    scaleToSize(width(), height());
}

bool ZeNativePDFWidget::readPageSize(int pageNumber)
{
    const QSizeF before = m_pageSizes.at(pageNumber - 1);
    const QSizeF size = usableSize(m_pdfLibrary->pageSizeOf(pageNumber), m_estimate);
    m_pageSizes[pageNumber - 1] = size;
    if (size == before)
        return false;
    m_totalHeight += int(size.height()) - int(before.height());
    return true;
}

// One pass: the sizes of the next pages, as many as the bounds allow; the
// layout follows when a size differs from the one taken for it.
void ZeNativePDFWidget::readPageSizes()
{
    if (m_documentId == 0 || m_sizesRead >= m_pageCount)
        return;
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    int read = 0;
    while (m_sizesRead < m_pageCount && read < kPageSizesPerPass &&
           (read == 0 || clock.elapsed() < kPageSizesPassMs)) {
        ++m_sizesRead;
        ++read;
        if (readPageSize(m_sizesRead))
            changed = true;
        const int w = int(m_pageSizes.at(m_sizesRead - 1).width()) + 10;
        if (w > m_maxWidth) {
            m_maxWidth = w;
            changed = true;
        }
    }
    m_largestSizePass = std::max(m_largestSizePass, read);
    if (changed && m_laidOut)
        scaleToSize(width(), height());
    if (m_sizesRead < m_pageCount)
        m_sizeReader.start();
}

QSize ZeNativePDFWidget::pageSize(int pageNumber) const
{
    if (pageNumber < 1 || pageNumber > m_pageSizes.size())
        return QSize();
    const QSizeF size = m_pageSizes.at(pageNumber - 1);
    return QSize(int(size.width()), int(size.height()));
}

int ZeNativePDFWidget::pagePixelWidth(int index) const
{
    return std::max(1, int(int(m_pageSizes.at(index).width()) * m_layoutZoom));
}

int ZeNativePDFWidget::pagePixelHeight(int index) const
{
    return std::max(1, int(int(m_pageSizes.at(index).height()) * m_layoutZoom));
}

void ZeNativePDFWidget::scaleToSize(int width, int height)
{
    Q_UNUSED(height);
    if (m_documentId == 0 || m_pageCount == 0 || m_maxWidth <= 0 || m_totalHeight <= 0)
        return;
    // The pages are seen in the viewport: the frame and the vertical scroll
    // bar (always shown) are not room for them.
    const int room = std::max(1, width - 2 * frameWidth() - verticalScrollBar()->sizeHint().width());
    if (m_fitToWidth)
        m_zoomLevel = double(room) / m_maxWidth;
    else if (!m_manualZoom)
        m_zoomLevel = double(room) / (int(m_pageSizes.first().width()) + 10);
    // The laid-out document stays within its bound of pixels.
    double points = 0.0;
    for (const QSizeF& size : qAsConst(m_pageSizes))
        points += int(size.height());
    const double spare = double(kMaxContentPixels) - 6.0 * m_pageCount - 10.0;
    const double largest = std::min(spare / std::max(1.0, points), double(kMaxContentPixels) / m_maxWidth);
    if (m_zoomLevel > largest)
        m_zoomLevel = largest;
    const int cw = int(m_maxWidth * m_zoomLevel);
    const int ch = int(m_totalHeight * m_zoomLevel);
    if (cw < 10 || ch < 10)
        return;
    layoutPages();
}

// The page places at the current scale. The page at the top of the view
// stays there, at the same share of its height.
void ZeNativePDFWidget::layoutPages()
{
    if (m_inLayout || m_pageCount == 0)
        return;
    m_inLayout = true;
    const bool first = !m_laidOut;
    int anchor = -1;
    double share = 0.0;
    double across = 0.5;
    if (m_laidOut && !m_pageTops.isEmpty()) {
        const int y = verticalScrollBar()->value() - m_offsetY;
        anchor = pageIndexAt(y);
        if (anchor >= 0) {
            const int span = m_pageTops.at(anchor + 1) - m_pageTops.at(anchor);
            share = span > 0 ? double(y - m_pageTops.at(anchor)) / span : 0.0;
        }
        if (m_contentWidth > 0)
            across = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / m_contentWidth;
    }
    m_layoutZoom = m_zoomLevel;
    m_pageTops.resize(m_pageCount + 1);
    int top = 5;
    int widest = 0;
    for (int i = 0; i < m_pageCount; ++i) {
        m_pageTops[i] = top;
        top += pagePixelHeight(i) + 5;
        widest = std::max(widest, pagePixelWidth(i));
    }
    m_pageTops[m_pageCount] = top;
    m_contentWidth = std::max(int(m_maxWidth * m_layoutZoom), widest);
    m_laidOut = true;
    updateScrollBars();
    if (anchor >= 0) {
        const int span = m_pageTops.at(anchor + 1) - m_pageTops.at(anchor);
        verticalScrollBar()->setValue(m_offsetY + m_pageTops.at(anchor) + int(share * span));
    }
    // Pages are centred in the content: centred in the view at first, so a
    // first page narrower than others is seen whole.
    if (anchor >= 0 || first)
        horizontalScrollBar()->setValue(int(across * m_contentWidth - viewport()->width() / 2.0));
    m_inLayout = false;
    forgetProblemsOutOfView();
    viewport()->update();
}

void ZeNativePDFWidget::updateScrollBars()
{
    if (!m_laidOut || m_pageTops.isEmpty()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const QSize room = viewport()->size();
    const int contentHeight = m_pageTops.last();
    m_offsetX = std::max(0, (room.width() - m_contentWidth) / 2);
    m_offsetY = std::max(0, (room.height() - contentHeight) / 2);
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - room.height()));
    verticalScrollBar()->setPageStep(room.height());
    verticalScrollBar()->setSingleStep(20);
}

int ZeNativePDFWidget::pageIndexAt(qint64 contentY) const
{
    if (m_pageTops.size() < 2)
        return -1;
    // The last page whose top is at or above the point.
    const auto end = m_pageTops.constEnd() - 1;
    auto it = std::upper_bound(m_pageTops.constBegin(), end, contentY);
    if (it == m_pageTops.constBegin())
        return 0;
    return int(it - m_pageTops.constBegin()) - 1;
}

QRect ZeNativePDFWidget::pageRect(int pageNumber) const
{
    if (!m_laidOut || pageNumber < 1 || pageNumber > m_pageCount || m_pageTops.size() != m_pageCount + 1)
        return QRect();
    const int i = pageNumber - 1;
    const int w = pagePixelWidth(i);
    const int x = m_offsetX + (m_contentWidth - w) / 2 - horizontalScrollBar()->value();
    const int y = m_offsetY + m_pageTops.at(i) - verticalScrollBar()->value();
    return QRect(x, y, w, pagePixelHeight(i));
}

int ZeNativePDFWidget::pageAt(const QPoint& pos) const
{
    if (!m_laidOut)
        return 0;
    const int i = pageIndexAt(qint64(pos.y()) + verticalScrollBar()->value() - m_offsetY);
    if (i < 0)
        return 0;
    return pageRect(i + 1).contains(pos) ? i + 1 : 0;
}

void ZeNativePDFWidget::showPage(int pageNumber)
{
    if (!m_laidOut || pageNumber < 1 || pageNumber > m_pageCount)
        return;
    verticalScrollBar()->setValue(m_offsetY + m_pageTops.at(pageNumber - 1));
}

// The scroll area passes the viewport's resizes here.
void ZeNativePDFWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A scroll bar shown or hidden by the layout itself changes only the room
    // around the pages, not their scale.
    if (m_inLayout) {
        updateScrollBars();
        return;
    }
    scaleToSize(width(), height());
    // A view resized (the dock dragged, the report taken full screen) shows
    // its pages anew: those that could not be shown are tried again.
    if (event->size() != event->oldSize())
        retryPages();
}

// Shown again, as when the dock was closed and opened: the pages that could
// not be shown are tried again.
void ZeNativePDFWidget::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    retryPages();
}

void ZeNativePDFWidget::scrollContentsBy(int, int)
{
    viewport()->update();
    forgetProblemsOutOfView();
}

void ZeNativePDFWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().dark());
    if (m_pageCount == 0 || !m_laidOut) {
        if (m_message.isEmpty())
            return;
        // The reason no document is shown, on a card in the middle of the view.
        const QRect area = viewport()->rect().adjusted(12, 12, -12, -12);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        QRect text = painter.fontMetrics().boundingRect(area.adjusted(12, 12, -12, -12), flags, m_message);
        const QRect card = text.adjusted(-12, -12, 12, 12).intersected(area);
        painter.fillRect(card, QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(card.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(card.adjusted(12, 12, -12, -12), flags, m_message);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const int scrollY = verticalScrollBar()->value();
    int i = std::max(0, pageIndexAt(qint64(exposed.top()) + scrollY - m_offsetY));
    for (; i < m_pageCount; ++i) {
        const QRect rect = pageRect(i + 1);
        if (rect.top() > exposed.bottom())
            break;
        if (rect.intersects(exposed))
            paintPage(painter, i + 1, rect);
    }
}

void ZeNativePDFWidget::paintPage(QPainter& painter, int pageNumber, const QRect& rect)
{
    const QString problem = pageProblem(pageNumber);
    if (QPixmap* pixmap = getPagePixmap(pageNumber)) {
        painter.drawPixmap(rect, *pixmap);
    } else if (!problem.isEmpty()) {
        // A page that cannot be rendered within the bounds: a placeholder saying why.
        painter.fillRect(rect, QColor(0xE0, 0xE0, 0xE0));
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Page %1 cannot be shown:\n%2").arg(pageNumber).arg(problem));
    } else {
        painter.fillRect(rect, Qt::white);
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.x(), rect.y(), rect.width() - 1, rect.height() - 1);
}

const QList<ZePdfLink>& ZeNativePDFWidget::links(int pageNumber)
{
    auto it = m_links.find(pageNumber);
    if (it == m_links.end())
        it = m_links.insert(pageNumber, pageLinks(pageNumber));
    return it.value();
}

const ZePdfLink* ZeNativePDFWidget::linkAt(const QPoint& pos)
{
    const int n = pageAt(pos);
    if (n == 0)
        return nullptr;
    const QRect rect = pageRect(n);
    const QSize points = pageSize(n);
    if (rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    const QPointF point(double(pos.x() - rect.x()) * points.width() / rect.width(),
                        double(pos.y() - rect.y()) * points.height() / rect.height());
    for (const ZePdfLink& link : links(n)) {
        if (link.rect.contains(point))
            return &link;
    }
    return nullptr;
}

void ZeNativePDFWidget::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(linkAt(event->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QScrollArea::mouseMoveEvent(event);
}

void ZeNativePDFWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click on a link follows it again.
    mousePressEvent(event);
}

void ZeNativePDFWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const ZePdfLink* link = linkAt(event->pos()))
            emit linkClicked(link->url);
    }
    // Not taken: a double click still reaches the owner.
    QScrollArea::mousePressEvent(event);
}

QList<ZePdfLink> ZeNativePDFWidget::pageLinks(int pageNumber)
{
    QList<ZePdfLink> links;
    if (m_documentId == 0 || m_pdfLibrary->selectPage(pageNumber) != 1)
        return links;
    const double h = m_pdfLibrary->pageHeight();
    for (int i = 1; i <= m_pdfLibrary->annotationCount(); ++i) {
        const QString kind = m_pdfLibrary->annotStrProperty(i, ZePdfLibrary::TagActionType);
        if (kind.compare(QLatin1String("URI"), Qt::CaseInsensitive) != 0)
            continue;
        const QUrl url = linkUrl(m_pdfLibrary->annotStrProperty(i, ZePdfLibrary::TagTarget).trimmed());
        if (!url.isValid())
            continue;
        const double left = m_pdfLibrary->annotDblProperty(i, ZePdfLibrary::TagLeft);
        const double top = m_pdfLibrary->annotDblProperty(i, ZePdfLibrary::TagTop);
        const double width = m_pdfLibrary->annotDblProperty(i, ZePdfLibrary::TagWidth);
        const double height = m_pdfLibrary->annotDblProperty(i, ZePdfLibrary::TagHeight);
        links.append(ZePdfLink{url, QRectF(left, h - top, width, height)});
    }
    return links;
}

QPixmap* ZeNativePDFWidget::getPagePixmap(int pageNumber)
{
    if (pageNumber < 1 || pageNumber > m_pageCache.size())
        return nullptr;
    if (QPixmap* cached = m_pageCache.at(pageNumber - 1)) {
        m_cacheOrder.removeOne(pageNumber);
        m_cacheOrder.append(pageNumber);
        // A page first seen very small is drawn again finer once it is shown larger.
        if (m_reducedPages.contains(pageNumber) && renderDpi(pageNumber) > 1.5 * m_reducedPages.value(pageNumber) &&
            m_renderingPage != pageNumber && !m_renderQueue.contains(pageNumber)) {
            m_renderQueue.append(pageNumber);
            if (m_renderingPage == 0)
                QTimer::singleShot(0, this, &ZeNativePDFWidget::renderNextPage);
        }
        return cached;
    }
    if (m_pageProblems.contains(pageNumber))
        return nullptr;
    if (m_renderingPage != pageNumber && !m_renderQueue.contains(pageNumber))
        m_renderQueue.append(pageNumber);
    if (m_renderingPage == 0)
        QTimer::singleShot(0, this, &ZeNativePDFWidget::renderNextPage);
    return nullptr;
}

QString ZeNativePDFWidget::pageProblem(int pageNumber) const
{
    return m_pageProblems.value(pageNumber);
}

void ZeNativePDFWidget::forgetProblemsOutOfView()
{
    for (auto it = m_pageProblems.begin(); it != m_pageProblems.end();) {
        if (pageOutOfView(it.key()))
            it = m_pageProblems.erase(it);
        else
            ++it;
    }
}

void ZeNativePDFWidget::retryPages()
{
    m_pageProblems.clear();
    viewport()->update();
}

// The full resolution (72 dpi at the render scale), or less for a page shown at
// under a quarter of its size in points: four pixels a shown pixel are enough
// there, and a long document seen small does not render every page in full.
double ZeNativePDFWidget::renderDpi(int pageNumber) const
{
    if (pageNumber < 1 || pageNumber > m_pageCount)
        return 72.0;
    const int points = pageSize(pageNumber).width();
    const int shown = pagePixelWidth(pageNumber - 1);
    if (points <= 0 || shown * 4 >= points)
        return 72.0;
    return 72.0 * std::max(32, 4 * shown) / (points * m_pdfLibrary->renderScale());
}

bool ZeNativePDFWidget::pageInView(int pageNumber) const
{
    return isVisible() && pageRect(pageNumber).intersects(viewport()->rect());
}

bool ZeNativePDFWidget::pageOutOfView(int pageNumber) const
{
    return isVisible() && m_laidOut && !pageRect(pageNumber).intersects(viewport()->rect());
}

// One page at a time, the first asked for that is still in view.
void ZeNativePDFWidget::renderNextPage()
{
    while (m_renderingPage == 0 && !m_renderQueue.isEmpty()) {
        const int n = m_renderQueue.takeFirst();
        if (n < 1 || n > m_pageCache.size())
            continue;
        const bool finer = m_pageCache.at(n - 1) && m_reducedPages.contains(n);
        if ((m_pageCache.at(n - 1) && !finer) || m_pageProblems.contains(n) || pageOutOfView(n))
            continue;
        const double dpi = renderDpi(n);
        const int generation = m_renderGeneration;
        if (!m_pdfLibrary->renderPageAsync(
                dpi, n, this, [this, generation, dpi](int page, const QImage& image, const QString& reason) {
                    pageRendered(generation, page, image, reason, dpi);
                }))
            continue;
        ++m_rendersStarted;
        m_renderingPage = n;
        m_renderWatchdog.start();
    }
}

void ZeNativePDFWidget::pageRendered(int generation, int pageNumber, const QImage& image, const QString& reason,
                                     double dpi)
{
    if (generation != m_renderGeneration || pageNumber != m_renderingPage)
        return;
    m_renderWatchdog.stop();
    m_renderingPage = 0;
    if (image.isNull() && !m_pageCache.at(pageNumber - 1)) {
        m_pageProblems.insert(pageNumber, reason);
    } else if (!image.isNull()) {
        if (QPixmap*& old = m_pageCache[pageNumber - 1]) {
            m_cacheBytes -= qint64(old->width()) * old->height() * 4;
            delete old;
            old = nullptr;
            m_cacheOrder.removeOne(pageNumber);
        }
        if (dpi < 72.0)
            m_reducedPages.insert(pageNumber, dpi);
        else
            m_reducedPages.remove(pageNumber);
        keepInCache(pageNumber, new QPixmap(QPixmap::fromImage(image)));
    }
    repaintPage(pageNumber);
    renderNextPage();
}

void ZeNativePDFWidget::renderTimedOut()
{
    if (m_renderingPage == 0)
        return;
    const int n = m_renderingPage;
    m_renderingPage = 0;
    // The render still running is left to end by itself; what it brings is dropped.
    m_pdfLibrary->cancelRenders();
    ++m_renderGeneration;
    m_pageProblems.insert(n, tr("rendering takes longer than %1 s").arg(ZePdfLibrary::kRenderTimeLimitMs / 1000));
    repaintPage(n);
    renderNextPage();
}

void ZeNativePDFWidget::keepInCache(int pageNumber, QPixmap* pixmap)
{
    const auto bytes = [](const QPixmap* p) { return qint64(p->width()) * p->height() * 4; };
    m_pageCache[pageNumber - 1] = pixmap;
    m_cacheOrder.append(pageNumber);
    m_cacheBytes += bytes(pixmap);
    // The pages shown least recently go first; those still in view stay.
    for (int i = 0; i < m_cacheOrder.size() && m_cacheBytes > kPageCacheBytes;) {
        const int n = m_cacheOrder.at(i);
        if (n == pageNumber || pageInView(n)) {
            ++i;
            continue;
        }
        QPixmap*& cached = m_pageCache[n - 1];
        m_cacheBytes -= bytes(cached);
        delete cached;
        cached = nullptr;
        m_reducedPages.remove(n);
        m_cacheOrder.removeAt(i);
    }
}

void ZeNativePDFWidget::repaintPage(int pageNumber)
{
    const QRect rect = pageRect(pageNumber);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void ZeNativePDFWidget::copyTextToClipboard()
{
    if (!m_textRead && m_documentId != 0) {
        for (int n = 1; n <= m_pageCount; ++n)
            m_documentText += m_pdfLibrary->extractFilePageText(m_fileName, QString(), n, 8);
        m_textRead = true;
    }
    QApplication::clipboard()->setText(m_documentText);
}

void ZeNativePDFWidget::print()
{
    if (!m_pdfLibrary->libraryLoaded() || m_pageCount == 0)
        return;
    QPrinter printer;
    bool accepted = false;
    if (printDialog()) {
        accepted = printDialog()(printer, this);
    } else {
        QPrintDialog dialog(&printer, this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    // Only the printer is taken from the dialog: every page is printed.
    const int options = m_pdfLibrary->printOptions(1, 0, QStringLiteral("PDF"));
    m_pdfLibrary->printDocument(printer.printerName(), 1, m_pageCount, options);
}
