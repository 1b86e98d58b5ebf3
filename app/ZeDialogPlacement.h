#pragma once

#include <QPoint>
#include <QSize>

class QDialog;
class QWidget;

// Where a dialog of size `dialog` goes over a main window of size `window`
// that spans two screens side by side, with the cursor at `cursor` in the
// window's coordinates: centred on the half that holds the cursor. The
// result is in the window's coordinates.
QPoint placementFor(QSize window, QSize dialog, QPoint cursor);

// The placement rule that every dialog of the program applies in its show
// event: when the dialog's parent is the main window and the main window is
// in the two-screen (OpenGL) layout, the dialog is centred on the half of
// the window where the mouse cursor is. Otherwise the dialog is left where
// the platform puts it.
void centreOverMainWindow(QDialog* dialog);

// Widens every column of the dialog's tables and trees that is narrower
// than its header label needs in the dialog's font. For dialogs whose
// columns come at fixed widths, such as the toolkit's own file dialog,
// which sizes them by sample texts in English.
void widenColumnsToLabels(QWidget* dialog);
