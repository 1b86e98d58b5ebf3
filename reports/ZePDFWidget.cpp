/*
 * Passes each request for the shown document down a chain of three widgets: ZePDFWidget calls its
 * renderer through the ZePDFChildWidget interface, and ZeNativeWidget hands the call to the
 * scrolling view. Link clicks travel back up the same chain as signals. The scale and the fit
 * flags live in the view, and the zoom methods here write them directly.
 */
#include "ZePDFWidget.h"

#include "ZeNativePDFWidget.h"

#include <QResizeEvent>

ZePDFChildWidget::ZePDFChildWidget(QWidget* parent)
    : QFrame(parent)
{
}

void ZePDFChildWidget::killProcess()
{
}

void ZePDFChildWidget::showMessage(const QString&)
{
}

QString ZePDFChildWidget::message() const
{
    return QString();
}

// The view is a child of this widget, so Qt deletes it along with its parent.
ZeNativeWidget::ZeNativeWidget(QWidget* parent)
    : ZePDFChildWidget(parent)
    , m_view(new ZeNativePDFWidget(this))
{
    connect(m_view, &ZeNativePDFWidget::linkClicked, this, &ZePDFChildWidget::imageLinkClicked);
}

void ZeNativeWidget::loadFile(const QString& fileName, const QString& name)
{
    m_view->loadFile(fileName, name);
}

void ZeNativeWidget::print()
{
    m_view->print();
}

// The limit is tested before the step, so a scale of 9.0 still becomes 10.8, and the next call
// leaves it there. Fit to width ends even when no step is taken.
void ZeNativeWidget::zoomIn()
{
    m_view->m_fitToWidth = false;
    if (m_view->m_zoomLevel < 10.0) {
        m_view->m_manualZoom = true;
        m_view->m_zoomLevel *= 1.2;
        // The new scale must be set first, as this call takes only the view's size.
        m_view->scaleToSize(m_view->width(), m_view->height());
        m_view->retryPages();
    }
}

void ZeNativeWidget::zoomOut()
{
    m_view->m_fitToWidth = false;
    if (m_view->m_zoomLevel > 0.2) {
        m_view->m_manualZoom = true;
        m_view->m_zoomLevel /= 1.2;
        m_view->scaleToSize(m_view->width(), m_view->height());
        m_view->retryPages();
    }
}

void ZeNativeWidget::fitToWidth()
{
    m_view->m_fitToWidth = true;
    m_view->m_manualZoom = false;
    m_view->scaleToSize(m_view->width(), m_view->height());
    m_view->retryPages();
}

void ZeNativeWidget::copyTextToClipboard()
{
    m_view->copyTextToClipboard();
}

void ZeNativeWidget::showMessage(const QString& text)
{
    m_view->showMessage(text);
}

QString ZeNativeWidget::message() const
{
    return m_view->message();
}

void ZeNativeWidget::resizeEvent(QResizeEvent* event)
{
    ZePDFChildWidget::resizeEvent(event);
    // No layout manages the view, so without this it would keep its old size.
    m_view->resize(event->size());
}

ZePDFWidget::ZePDFWidget(QWidget* parent)
    : QFrame(parent)
    , m_child(new ZeNativeWidget(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFrameStyle(QFrame::StyledPanel);
    connect(m_child, &ZePDFChildWidget::doubleClicked, this, &ZePDFWidget::doubleClicked);
    connect(m_child, &ZePDFChildWidget::imageLinkClicked, this, &ZePDFWidget::imageLinkClicked);
}

void ZePDFWidget::killProcess()
{
    m_child->killProcess();
}

void ZePDFWidget::print()
{
    m_child->print();
}

void ZePDFWidget::zoomIn()
{
    m_child->zoomIn();
}

void ZePDFWidget::zoomOut()
{
    m_child->zoomOut();
}

void ZePDFWidget::fitToWidth()
{
    m_child->fitToWidth();
}

void ZePDFWidget::loadFile(const QString& fileName, const QString& name)
{
    m_child->loadFile(fileName, name);
}

void ZePDFWidget::copyTextToClipboard()
{
    m_child->copyTextToClipboard();
}

void ZePDFWidget::showMessage(const QString& text)
{
    m_child->showMessage(text);
}

QString ZePDFWidget::message() const
{
    return m_child->message();
}

void ZePDFWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_child->resize(event->size());
}
