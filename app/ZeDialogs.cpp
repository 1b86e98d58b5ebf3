/*
 * Finds the main window interface by a run-time cast across to a class unrelated to QWidget; a
 * null widget gives null.
 */
#include "ZeDialogs.h"

#include <QWidget>

ZeDialogs* ZeDialogs::of(const QWidget* widget)
{
    return widget ? dynamic_cast<ZeDialogs*>(const_cast<QWidget*>(widget)) : nullptr;
}
