/*
 * Positions the font dialog each time it is shown, before Qt's own show handling runs.
 */
#include "ZeFontDialog.h"

#include "ZeDialogPlacement.h"

ZeFontDialog::ZeFontDialog(const QFont& initial, QWidget* parent) : QFontDialog(initial, parent) {}

void ZeFontDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QFontDialog::showEvent(event);
}
