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
}

ZeNativePDFWidget::~ZeNativePDFWidget()
{
    unload();
    delete m_pdfLibrary;
}

void ZeNativePDFWidget::unload()
{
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

    auto* container = new QWidget;
    container->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    m_container = container;
    m_maxWidth = 0;
    m_totalHeight = 5;

    for (int n = 1; n <= m_pageCount; ++n) {
        m_pageCache.append(nullptr);
        m_documentText += m_pdfLibrary->extractFilePageText(fileName, QString(), n, 8);
        m_pdfLibrary->selectPage(n);
        const double w = m_pdfLibrary->pageWidth();
        const double h = m_pdfLibrary->pageHeight();
        QList<ZePdfLink> links;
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
        if (w > m_maxWidth)
            m_maxWidth = int(w);
        m_totalHeight = int(h + 5 + m_totalHeight);
        auto* page = new ZeNativePageWidget(this, n, w, h, links, container);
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

QPixmap* ZeNativePDFWidget::getPagePixmap(int pageNumber)
{
    if (pageNumber < 1 || pageNumber > m_pageCache.size())
        return nullptr;
    if (QPixmap* cached = m_pageCache.at(pageNumber - 1))
        return cached;
    if (m_pdfLibrary->selectPage(pageNumber) != 1)
        return nullptr;
    const QImage image = m_pdfLibrary->renderPage(72.0, pageNumber);
    if (image.isNull())
        return nullptr;
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    m_pageCache[pageNumber - 1] = pixmap;
    return pixmap;
}

void ZeNativePDFWidget::copyTextToClipboard()
{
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
                                       double pageHeight, const QList<ZePdfLink>& links, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
    , m_links(links)
    , m_pageNumber(pageNumber)
    , m_pageWidth(int(pageWidth))
    , m_pageHeight(int(pageHeight))
{
    setMouseTracking(true);
}

const ZePdfLink* ZeNativePageWidget::linkAt(const QPoint& pos) const
{
    if (width() <= 0 || height() <= 0)
        return nullptr;
    const QPointF point(double(pos.x()) * m_pageWidth / width(), double(pos.y()) * m_pageHeight / height());
    for (const ZePdfLink& link : m_links) {
        if (link.rect.contains(point))
            return &link;
    }
    return nullptr;
}

void ZeNativePageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (QPixmap* pixmap = m_owner->getPagePixmap(m_pageNumber))
        painter.drawPixmap(rect(), *pixmap);
    else
        painter.fillRect(rect(), Qt::white);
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
