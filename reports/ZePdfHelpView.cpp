/*
 * Stacks a tool bar over a PDF widget and passes the dialog's own zoom, fit and print signals on
 * to that widget.
 */
#include "ZePdfHelpView.h"

#include "ZeDialogPlacement.h"
#include "ZeDialogs.h"
#include "ZePDFWidget.h"
#include "ZePdfViewer.h"

#include <QVBoxLayout>

ZePdfHelpView::ZePdfHelpView(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(QStringLiteral("Zelvano"));
    // Closing deletes the dialog, so it has to be made with new.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(createPdfToolBar(this));
    m_pdfWidget = new ZePDFWidget;
    layout->addWidget(m_pdfWidget);
    connect(this, &ZePdfHelpView::print, m_pdfWidget, &ZePDFWidget::print);
    connect(this, &ZePdfHelpView::zoomIn, m_pdfWidget, &ZePDFWidget::zoomIn);
    connect(this, &ZePdfHelpView::zoomOut, m_pdfWidget, &ZePDFWidget::zoomOut);
    connect(this, &ZePdfHelpView::fitToWidth, m_pdfWidget, &ZePDFWidget::fitToWidth);

    setModal(true);

    const auto* window = dynamic_cast<const ZeDialogs*>(parent);
    // Without a parent, or under an OpenGL layout, the size is fixed; other parents lend their
    // own.
    if (!parent || (window && window->layoutIsOpenGL()))
        resize(700, 800);
    else
        resize(parent->size());

    m_pdfWidget->loadFile(m_path);
    show();
}

void ZePdfHelpView::showEvent(QShowEvent* event)
{
    // Placed before the base class handles the event, each time the dialog is shown.
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
