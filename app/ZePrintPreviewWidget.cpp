/*
 * Gives the page area a resize handler that does nothing.
 */
#include "ZePrintPreviewWidget.h"

ZePrintPreviewWidget::ZePrintPreviewWidget(QWidget* parent) : QWidget(parent) {}

void ZePrintPreviewWidget::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
}
