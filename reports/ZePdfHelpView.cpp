#include "ZePdfHelpView.h"

#include "ZeBarButton.h"
#include "ZeDialogPlacement.h"
#include "ZeDialogs.h"
#include "ZePDFWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The zoom in, zoom out, fit to width and print buttons, at the right end.
QWidget* helpToolBar(ZePdfHelpView* owner)
{
    auto* bar = new QFrame;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(bar);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const struct
    {
        const char* icon;
        void (ZePdfHelpView::*signal)();
    } buttons[] = {{":/resources/zoom_in_24.png", &ZePdfHelpView::zoomIn},
                   {":/resources/zoom_out_24.png", &ZePdfHelpView::zoomOut},
                   {":/resources/fit_to_width_24.png", &ZePdfHelpView::fitToWidth},
                   {":/resources/printer_24.png", &ZePdfHelpView::print}};
    for (const auto& entry : buttons) {
        auto* button = new ZePdfToolbarButton;
        button->setIcon(QIcon(QString::fromLatin1(entry.icon)));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        QObject::connect(button, &QToolButton::clicked, owner, entry.signal);
        layout->addWidget(button);
    }
    return bar;
}

} // namespace

ZePdfHelpView::ZePdfHelpView(const QString& path, QWidget* parent) : QDialog(parent), m_path(path)
{
    setWindowTitle(QStringLiteral("Zelvano"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(helpToolBar(this));
    m_pdfWidget = new ZePDFWidget;
    layout->addWidget(m_pdfWidget);
    connect(this, &ZePdfHelpView::print, m_pdfWidget, &ZePDFWidget::print);
    connect(this, &ZePdfHelpView::zoomIn, m_pdfWidget, &ZePDFWidget::zoomIn);
    connect(this, &ZePdfHelpView::zoomOut, m_pdfWidget, &ZePDFWidget::zoomOut);
    connect(this, &ZePdfHelpView::fitToWidth, m_pdfWidget, &ZePDFWidget::fitToWidth);

    setModal(true);

    const auto* window = dynamic_cast<const ZeDialogs*>(parent);
    if (!parent || (window && window->layoutIsOpenGL()))
        resize(700, 800);
    else
        resize(parent->size());

    m_pdfWidget->loadFile(m_path);
    show();
}

void ZePdfHelpView::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
