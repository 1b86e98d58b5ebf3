/*
 * Advances a progress dialog by one step per progress() call.
 */
#include "ZeProgressDialog.h"

ZeProgressDialog::ZeProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum,
                                   int maximum, QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent, flags)
{
    // Without this the value would start at -1 for a minimum of 0, and the first progress() would
    // only reach 0.
    setValue(0);
}

void ZeProgressDialog::progress()
{
    setValue(value() + 1);
}
