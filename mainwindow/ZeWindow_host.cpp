// What the boxes and the controller ask of the main window (ZeBoxHost): menu
// and widget states while images load, previews, print and export hand-offs.
#include "ZeWindow.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolButton.h"
#include "ZeWindowsDialog.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>



int ZeWindow::seriesPositionOf(const tag_BUFFER_ELEMENT& element) const
{
    if (currentPatientIndex < 0 || currentPatientIndex >= fullPatientList.size())
        return -1;
    const PatientSeries& series = *fullPatientList.at(currentPatientIndex);
    for (int s = 0; s < series.size(); ++s) {
        for (const ZeDicomDirNode* node : *series.at(s)) {
            if (node->referencedSopInstanceUid() == element.sSOP &&
                node->frameNumber() == element.iFrameNumber && node->directoryRecordType() == element.sType)
                return s;
        }
    }
    return -1;
}

// The print queue (addSeriesOnPrinter, addZoneOnPrinter) is in ZeWindow_print.cpp,
// the image export (addImageOnMovie, exportDone, exportNotComplete) in ZeWindow_export.cpp.


// An entry of a box's "Link with" submenu: the box whose menu holds the entry
// links itself with the box the entry names (or dissolves that link).
void ZeWindow::linkedBox(QAction* action)
{
    if (!action)
        return;
    for (QObject* owner = action->parent(); owner; owner = owner->parent()) {
        auto* box = qobject_cast<ZeGridBoxItem*>(owner);
        if (!box)
            continue;
        if (gridBoxList.contains(box)) {
            box->linkBoxWith(action);
            // Its "Sync with" menu and this submenu say the new link.
            box->updateLinkButton();
        }
        return;
    }
}

// ---- Display changes and series bookkeeping ----------------------------------------------

QList<QList<ZeDicomDirNode*>*> ZeWindow::clonePatientSeries(int patientIndex) const
{
    if (patientIndex < 0 || patientIndex >= fullPatientList.size() || !fullPatientList.at(patientIndex))
        return {};
    return clearPatientSeries(*fullPatientList.at(patientIndex));
}

QVector<QRgb> ZeWindow::colorLutTable(const QString& name) const
{
    return colorLuts.value(name);
}

QString ZeWindow::originalColorLutText() const
{
    return tr("Original");
}

// Whether the right-click menu was built once.
bool ZeWindow::hasRightClickMenu() const
{
    return !rightClickMenu.isNull();
}

QAction* ZeWindow::processingAction(ProcessingEntry entry) const
{
    switch (entry) {
    case ProcessingEntry::Subtraction: return subtractionAction;
    case ProcessingEntry::ColorLut: return colorLutAction;
    case ProcessingEntry::FlipHorizontal: return flipHorizontalAction;
    case ProcessingEntry::FlipVertical: return flipVerticalAction;
    case ProcessingEntry::VoiLut: return voiLutAction;
    case ProcessingEntry::Gsps: return gspsAction;
    }
    return nullptr;
}

bool ZeWindow::askYesNo(const QString& title, const QString& text)
{
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void ZeWindow::setWindowsDialog(ZeWindowsDialog* dialog)
{
    windowsDialog = dialog;
}

// The window/level dialog lives as long as the window.
bool ZeWindow::askWindowLevel(int* level, int* width)
{
    if (!windowsDialog)
        setWindowsDialog(new ZeWindowsDialog(this));
    windowsDialog->setWindowLevel(*level);
    windowsDialog->setWindowWidth(*width);
    if (windowsDialog->exec() != QDialog::Accepted)
        return false;
    *level = windowsDialog->windowLevel();
    *width = windowsDialog->windowWidth();
    return true;
}

// ---- Localizer controls ----------------------------------------------------------------

void ZeWindow::updateLocalizerCheckBoxes(bool on)
{
    if (!getCurrentBox())
        return;
    checkLocalizerCheckBox(on);
    checkLocalizerExtCheckBox(on);
    checkHideOrShowLocalizer(on);
}

// ---- Apply-to choice and keys -------------------------------------------------------------

void ZeWindow::changeApplyTo(QAction* action)
{
    bool ok = false;
    const int level = action ? action->data().toInt(&ok) : -1;
    if (!ok || level < 0 || level > 2)
        return;
    for (ZeListButton* button : {applyButton.data(), secondApplyButton.data()}) {
        if (!button)
            continue;
        button->setText(action->text());
        button->setToolTip(action->text().remove(QLatin1Char('&')));
        button->setStatusTip(action->statusTip());
    }
    action->setChecked(true);
    applyToValue = level;
}

void ZeWindow::keyPressEvent(QKeyEvent* event)
{
    ZeGridBoxItem* box = getCurrentBox();
    // "Original WW/WL" is Ctrl+T on every platform (never the platform's AddTab).
    if (box && QKeySequence(int(event->modifiers()) | event->key()) == QKeySequence(Qt::CTRL | Qt::Key_T)) {
        if (QAction* original = box->originalWindowLevelAction())
            original->trigger();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        keyPressHelper();
    } else if (event->key() == Qt::Key_Escape && fullScreenOn) {
        fullScreen();
    } else if (event->key() == Qt::Key_Delete && box) {
        box->removeSelectedItem();
    }
    // Ctrl with "+" zooms in from the keypad and from the main keyboard,
    // where "+" may need Shift and shares its key with "=".
    const Qt::KeyboardModifiers held = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool plusKey = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal;
    if (box && (event->matches(QKeySequence::ZoomIn) || (plusKey && held == Qt::ControlModifier))) {
        box->zoomIn();
        event->accept();
        return;
    }
    if (box && event->matches(QKeySequence::ZoomOut)) {
        box->zoomOut();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
