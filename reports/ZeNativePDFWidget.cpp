#include "ZeNativePDFWidget.h"

#include "ZePdfLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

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
    if (m_pdfLibrary->libraryLoaded())
        m_pdfLibrary->setRenderScale(2.0);
    m_renderWatchdog.setSingleShot(true);
    // The render thread gives up at the bound itself; this is for a render that
    // does not come back.
    m_renderWatchdog.setInterval(ZePdfLibrary::kRenderTimeLimitMs + 2000);
    connect(&m_renderWatchdog, &QTimer::timeout, this, &ZeNativePDFWidget::renderTimedOut);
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
    m_renderQueue.clear();
    m_renderingPage = 0;
    m_pageProblems.clear();
    m_reducedPages.clear();
    m_cacheOrder.clear();
    m_cacheBytes = 0;
    m_textRead = false;
    m_fileName.clear();
    if (m_pdfLibrary->libraryLoaded()) {
        if (m_documentId > 0) {
            m_container = nullptr;
            m_pages.clear();
            delete takeWidget();
            m_pdfLibrary->removeDocument(m_documentId);
            m_totalHeight = 0;
            m_maxWidth = 0;
            m_documentId = 0;
            m_pageCount = 0;
            qDeleteAll(m_pageCache);
            m_pageCache.clear();
        }
    }
    m_documentText.clear();
}

void ZeNativePDFWidget::loadFile(const QString& fileName)
{
    unload();
    if (!m_pdfLibrary->libraryLoaded())
        return;
    if (m_pdfLibrary->loadFromFile(fileName, QString()) != 1)
        return;
    m_documentId = m_pdfLibrary->selectedDocument();
    if (m_documentId == 0)
        return;
    m_pageCount = m_pdfLibrary->pageCount();
    if (m_pageCount < 1) {
        m_pdfLibrary->removeDocument(m_documentId);
        m_documentId = 0;
        m_pageCount = 0;
        return;
    }
    m_fitToWidth = false;
    m_manualZoom = false;
    m_fileName = fileName;

    auto* container = new QWidget;
    container->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    m_container = container;
    m_maxWidth = 0;
    m_totalHeight = 5;

    // Only the page sizes are read here: a long document opens at once. The
    // text, the links and the pictures of a page are read when first needed.
    for (int n = 1; n <= m_pageCount; ++n) {
        m_pageCache.append(nullptr);
        const QSizeF size = m_pdfLibrary->pageSizeOf(n);
        const double w = size.width();
        const double h = size.height();
        if (w > m_maxWidth)
            m_maxWidth = int(w);
        m_totalHeight = int(h + 5 + m_totalHeight);
        auto* page = new ZeNativePageWidget(this, n, w, h, container);
        connect(page, &ZeNativePageWidget::linkClicked, this, &ZeNativePDFWidget::linkClicked);
        // Each page keeps its own proportions, centred in the content width.
        layout->addWidget(page, 0, Qt::AlignHCenter);
        m_pages.append(page);
    }
    layout->addStretch(1);
    m_maxWidth += 10;
    scaleToSize(width(), height());
    setWidget(container);
}

void ZeNativePDFWidget::scaleToSize(int width, int height)
{
    if (!m_container || m_maxWidth <= 0 || m_totalHeight <= 0)
        return;
    if (m_fitToWidth)
        m_zoomLevel = double(width) / m_maxWidth;
    else if (!m_manualZoom)
        m_zoomLevel = qMin(double(width) / m_maxWidth, double(height) / m_totalHeight);
    const int cw = int(m_maxWidth * m_zoomLevel);
    const int ch = int(m_totalHeight * m_zoomLevel);
    if (cw < 10 || ch < 10)
        return;
    const int ox = qMax(0, int((width - cw) * 0.5));
    const int oy = qMax(0, int((height - ch) * 0.5));
    for (ZeNativePageWidget* page : qAsConst(m_pages))
        page->setFixedSize(int(page->pageWidth() * m_zoomLevel), int(page->pageHeight() * m_zoomLevel));
    m_container->layout()->setContentsMargins(ox, oy, 0, 0);
    m_container->resize(cw + ox, ch + oy);
}

void ZeNativePDFWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    scaleToSize(width(), height());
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

// The full resolution (72 dpi at the render scale), or less for a page shown at
// under a quarter of its size in points: four pixels a shown pixel are enough
// there, and a long document fitted whole does not render every page in full.
double ZeNativePDFWidget::renderDpi(int pageNumber) const
{
    const ZeNativePageWidget* page = m_pages.value(pageNumber - 1);
    if (!page || page->pageWidth() <= 0 || page->width() * 4 >= page->pageWidth())
        return 72.0;
    return 72.0 * qMax(32, 4 * page->width()) / (page->pageWidth() * m_pdfLibrary->renderScale());
}

bool ZeNativePDFWidget::pageOutOfView(int pageNumber) const
{
    const ZeNativePageWidget* page = m_pages.value(pageNumber - 1);
    return page && page->isVisible() && page->visibleRegion().isEmpty();
}

// One page at a time, the first asked for that is still in view.
void ZeNativePDFWidget::renderNextPage()
{
    while (m_renderingPage == 0 && !m_renderQueue.isEmpty()) {
        const int n = m_renderQueue.takeFirst();
        const bool finer = m_pageCache.value(n - 1) && m_reducedPages.contains(n);
        if (n < 1 || n > m_pageCache.size() || (m_pageCache.at(n - 1) && !finer) || m_pageProblems.contains(n) ||
            pageOutOfView(n))
            continue;
        const double dpi = renderDpi(n);
        const int generation = m_renderGeneration;
        if (!m_pdfLibrary->renderPageAsync(
                dpi, n, this, [this, generation, dpi](int page, const QImage& image, const QString& reason) {
                    pageRendered(generation, page, image, reason, dpi);
                }))
            continue;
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
        const ZeNativePageWidget* page = m_pages.value(n - 1);
        if (n == pageNumber || (page && !page->visibleRegion().isEmpty())) {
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
    if (ZeNativePageWidget* page = m_pages.value(pageNumber - 1))
        page->update();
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

ZeNativePageWidget::ZeNativePageWidget(ZeNativePDFWidget* owner, int pageNumber, double pageWidth,
                                       double pageHeight, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
    , m_pageNumber(pageNumber)
    , m_pageWidth(int(pageWidth))
    , m_pageHeight(int(pageHeight))
{
    setMouseTracking(true);
}

const QList<ZePdfLink>& ZeNativePageWidget::links() const
{
    if (!m_linksRead && m_owner) {
        m_links = m_owner->pageLinks(m_pageNumber);
        m_linksRead = true;
    }
    return m_links;
}

const ZePdfLink* ZeNativePageWidget::linkAt(const QPoint& pos) const
{
    if (width() <= 0 || height() <= 0)
        return nullptr;
    const QPointF point(double(pos.x()) * m_pageWidth / width(), double(pos.y()) * m_pageHeight / height());
    for (const ZePdfLink& link : links()) {
        if (link.rect.contains(point))
            return &link;
    }
    return nullptr;
}

void ZeNativePageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QString problem = m_owner->pageProblem(m_pageNumber);
    if (QPixmap* pixmap = m_owner->getPagePixmap(m_pageNumber)) {
        painter.drawPixmap(rect(), *pixmap);
    } else if (!problem.isEmpty()) {
        // A page that cannot be rendered within the bounds: a placeholder saying why.
        painter.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Page %1 cannot be shown:\n%2").arg(m_pageNumber).arg(problem));
    } else {
        painter.fillRect(rect(), Qt::white);
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void ZeNativePageWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(linkAt(event->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void ZeNativePageWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (const ZePdfLink* link = linkAt(event->pos()))
            emit linkClicked(link->url);
    }
    QWidget::mousePressEvent(event);
}
