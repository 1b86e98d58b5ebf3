/*
 * Positions the colour dialog each time it is shown, before Qt's own show handling runs.
 */
#include "ZeColorDialog.h"

#include "ZeDialogPlacement.h"

ZeColorDialog::ZeColorDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {}

void ZeColorDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QColorDialog::showEvent(event);
}
