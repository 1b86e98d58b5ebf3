// The window's state beyond the grid: the box count from the box-layout menu,
// a box expanded over the window, the default view (Home), pseudo full
// screen, the window's own keys, the commands forwarded to the current box,
// and the commands disabled while boxes load.
#include "ZeWindow.h"

#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeLocalizerButton.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeMeasureRecord.h"
#include "ZePreviewWidgets.h"
#include "ZeScrollBar.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeToolBar.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

// ---- Box count ------------------------------------------------------------------

void ZeWindow::sceneBoxChanged(const QString& scale)
{
    if (scale.isEmpty())
        return;
    // One digit is read on each side: 2x3 gives 2 rows and 3 columns. A character that is no digit
    // reads as 0 and ends the call.
    const int r = scale.left(1).toInt();
    const int c = scale.right(1).toInt();
    if (r < 1 || c < 1)
        return;
    sceneBoxChanged(r, c);
}

// Changes how many boxes the main area is split into. When the number shrinks, the surplus boxes
// are destroyed from the end; then the remaining boxes' link buttons are updated and the grid is
// rebuilt. Asking for the present arrangement again does nothing, not even stop cine.
void ZeWindow::sceneBoxChanged(int rowCount, int columnCount)
{
    if (rowCount < 1 || columnCount < 1)
        return;
    if (rowCount == rows && columnCount == columns && rowCount * columnCount == boxCount)
        return;
    stopCine();
    const int count = rowCount * columnCount;
    const int previousCount = boxCount;
    if (count < boxCount) {
        // The area being split starts at position m - 1, so its last box is at m - 1 + boxCount -
        // 1. With m 2, going from 4 boxes to 2 removes positions 4 and 3 and keeps 0, 1 and 2.
        const int m = numberOfMainBoxes();
        // From the end, so that the positions still to go stay where they are.
        for (int position = m - 1 + boxCount - 1; position >= m - 1 + count; --position) {
            if (position < 0 || position >= gridBoxList.size())
                continue;
            ZeGridBoxItem* box = gridBoxList.at(position);
            if (box)
                box->resetView(1);
            // The controller lets go of the box, and the list loses it, before the delete: either
            // would otherwise hold a pointer to a destroyed box.
            if (coreController && box)
                coreController->removeBoxToControl(box);
            gridBoxList.removeAt(position);
            deleteGridBox(position);
            delete box;
        }
        // The old index may have pointed at a removed box; the first box of the split area is
        // always kept, since count is at least 1.
        currentBoxIndex = m - 1;
    }
    setGrid(rowCount, columnCount, count);
    changeBoxCount(rowCount, columnCount);
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->updateLinkButton();
    }
    if (rebuildGrid())
        updateFirstGridBox();
    // Closed boxes free their series in the others' menus, and back at the
    // main boxes their "All series" entries can be chosen again.
    if (count < previousCount) {
        for (ZeGridBoxItem* box : gridBoxList) {
            if (box)
                box->updateCurrentMenuActions();
        }
        // Alone again, the first box shows what it showed before the split.
        if (count == 1) {
            if (ZeGridBoxItem* box = gridBoxList.value(numberOfMainBoxes() - 1))
                box->restoreAllSeries();
        }
    }
}

void ZeWindow::updateFirstGridBox()
{
    // Outside layout mode 1, a box after the first that already holds series means the split is in
    // use, and the first box is left as it is.
    if (layoutModeValue != 1 && gridBoxList.size() >= 2) {
        for (int i = 1; i < gridBoxList.size(); ++i) {
            if (gridBoxList.at(i) && !gridBoxList.at(i)->seriesList().isEmpty())
                return;
        }
    }
    if (ZeGridBoxItem* box = gridBoxList.value(numberOfMainBoxes() - 1))
        box->updateFirstGridBox();
}

// ---- Expanding a box ----------------------------------------------------------------

namespace {
// A toggle of the other main box: its tool button when there is one, else
// its menu twin.
bool toggleChecked(QAbstractButton* button, QAction* action)
{
    if (button)
        return button->isChecked();
    return action && action->isChecked();
}

void setToggle(QAbstractButton* button, QAction* action, bool on)
{
    if (button)
        button->setChecked(on);
    else if (action)
        action->setChecked(on);
}

void hideWhenVisible(QWidget* widget)
{
    // Null is accepted, and a widget inside a parent that is not shown counts as invisible and is
    // left untouched.
    if (widget && widget->isVisible())
        widget->hide();
}
} // namespace

bool ZeWindow::isBoxExpanded(const ZeGridBoxItem* box) const
{
    // The entries are guarded pointers: one whose box sceneBoxChanged has deleted reads null and
    // matches nothing.
    for (const QPointer<ZeGridBoxItem>& expanded : expandedBoxes) {
        if (expanded && expanded.data() == box)
            return true;
    }
    return false;
}

void ZeWindow::showBoxFull()
{
    // The sender may be a button deep inside a box, so its parents are climbed until a box turns
    // up. Without a sender, or without a box above it, nothing happens.
    for (QObject* object = sender(); object; object = object->parent()) {
        if (auto* box = qobject_cast<ZeGridBoxItem*>(object)) {
            showBoxFullFor(box);
            return;
        }
    }
}

// Toggles the box between expanded and normal. Membership in expandedBoxes tells which state it is
// in, and the list is changed before the toggles and docks, so that isBoxExpanded already answers
// for the new state while they change.
void ZeWindow::showBoxFullFor(ZeGridBoxItem* box)
{
    if (!box || !layoutModeOneOrTwo())
        return;
    if (!isBoxExpanded(box)) {
        expandedBoxes.append(box);
        if (layoutModeValue == 1) {
            // In layout mode 1 box 0 is the key object one. Expanding a box switches off the
            // toggle of the other side: box 0 drops the study, any other box drops the key
            // objects.
            if (box->boxNumber() != 0)
                setToggle(buttonKeyObjectTool, keyObjectAction, false);
            else
                setToggle(studyButton, studyAction, false);
        }
        hideWhenVisible(reportsDock);
        hideWhenVisible(printPreviewDock);
        hideWhenVisible(miniaturesDock);
        return;
    }
    expandedBoxes.removeAll(QPointer<ZeGridBoxItem>(box));
    if (layoutModeValue == 1) {
        if (box->boxNumber() != 0) {
            if (!toggleChecked(buttonKeyObjectTool, keyObjectAction))
                setToggle(buttonKeyObjectTool, keyObjectAction, true);
        } else {
            setToggle(studyButton, studyAction, true);
        }
    }
    // Of the three docks hidden on expanding, only the reports are brought back, and only for a
    // patient who has some.
    if (reportsDock)
        reportsDock->setVisible(hasPatientReports());
}

// ---- Home -------------------------------------------------------------------------------

void ZeWindow::showDefault()
{
    // Comes first, as leaving full screen restores the docks saved on entering it; the default
    // visibilities set further down must have the last word.
    if (fullScreenOn)
        fullScreen();
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && box->currentMode() == ZeGridBoxItem::Cine)
            box->stopCine();
    }
    if (QAction* one = boxLayoutEntry(QStringLiteral("1x1")))
        one->setChecked(true);
    if (layoutModeValue == 1 && keyObjectAction && keyObjectAction->isEnabled())
        keyObjectAction->setChecked(buttonKeyObject == 1);
    if (layoutModeOneOrTwo()) {
        if (studyAction && studyAction->isEnabled())
            studyAction->setChecked(true);
        if (reportsDock)
            reportsDock->setVisible(hasPatientReports());
        // Layout mode 2 shows the miniatures in any case, mode 1 only for a patient without
        // reports, as updateReportViewer does.
        if (miniaturesDock)
            miniaturesDock->setVisible(layoutModeValue == 2 || !hasPatientReports());
    } else if (layoutIsOpenGL() && miniaturesDock) {
        miniaturesDock->hide();
    }
    deletePrintPages();
    if (gridBoxList.size() > numberOfMainBoxes())
        sceneBoxChanged(1, 1);
    // Runs from the event loop, once the surplus boxes are gone and this call has returned.
    QTimer::singleShot(0, this, &ZeWindow::resetDefaultSeries);
}

// Strips each box of its changes first, then loads all series where the box offers that entry. In
// layout mode 1 it ends by making box 1 current, on which completeShowLinkImage relies.
void ZeWindow::resetDefaultSeries()
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (!box)
            continue;
        box->forgetRecordedChanges();
        box->resetAllWindowLevel();
        box->resetAllColorLut();
        box->resetView(1);
        box->resetLink();
        box->resetShowLocalizer();
    }
    auto loadAllSeries = [](ZeGridBoxItem* box) {
        if (box && box->seriesDescriptionButton() && box->allSeriesAction())
            box->loadSeriesOnBox(box->allSeriesAction());
    };
    if (layoutModeValue == 1)
        loadAllSeries(keyObjectBox);
    loadAllSeries(gridBoxList.value(numberOfMainBoxes() - 1));
    if (layoutModeValue == 1) {
        currentBoxIndex = 1;
        emit currentBoxChanged();
    }
}

// ---- Full screen ------------------------------------------------------------------------

bool ZeWindow::confirmFullScreen()
{
    QMessageBox box(QMessageBox::Information, tr("WARNING"),
                    tr("Full Screen mode. To go back to NORMAL mode press F5 or ESC button"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // exec() waits for the answer. Closing the message or pressing Esc counts as Cancel, so only
    // Ok goes on.
    return box.exec() == QMessageBox::Ok;
}

// One call enters the pseudo full screen, the next leaves it; fullScreenOn tells which. Without a
// current box neither happens.
void ZeWindow::fullScreen()
{
    if (!getCurrentBox())
        return;
    QToolBar* levelBar = userLevel == 1 ? static_cast<QToolBar*>(advancedToolBar.data())
                                        : static_cast<QToolBar*>(userToolBar.data());
    if (!fullScreenOn) {
        // Asked before any state is saved or anything hidden, so Cancel leaves the window as it
        // was.
        if (!confirmFullScreen())
            return;
        if (layoutModeOneOrTwo()) {
            // The visibilities are read before anything is hidden; read later they would all be
            // false and the docks would stay hidden on leaving.
            savedPreviewsDock = miniaturesDock && miniaturesDock->isVisible();
            savedReportsDock = reportsDock && reportsDock->isVisible();
        }
        savedPrintPreviewDock = printPreviewDock && printPreviewDock->isVisible();
        hideWhenVisible(statusBar());
        if (layoutModeValue == 0) {
            if (miniaturesDock)
                miniaturesDock->hide();
        } else if (layoutModeOneOrTwo()) {
            if (reportsDock)
                reportsDock->hide();
            if (miniaturesDock)
                miniaturesDock->hide();
            // With both toggles off, the docks were what the window showed, and these are now
            // hidden; the boxes are switched on so that the screen is not empty. Leaving full
            // screen does not switch them off again.
            if (buttonKeyObjectTool && studyButton && !buttonKeyObjectTool->isChecked() &&
                !studyButton->isChecked()) {
                if (buttonKeyObjectTool->isEnabled())
                    buttonKeyObjectTool->setChecked(true);
                studyButton->setChecked(true);
            }
        }
        if (printPreviewDock)
            printPreviewDock->hide();
        for (ZeGridBoxItem* box : gridBoxList) {
            if (!box)
                continue;
            if (box->informationBar())
                box->informationBar()->hide();
            if (box->currentMode() == ZeGridBoxItem::Cine && box->cineBar())
                box->cineBar()->hide();
            if (box->currentMode() == ZeGridBoxItem::Video && box->playVideoBar())
                box->playVideoBar()->hide();
            if (box->scrollBar())
                box->scrollBar()->hide();
        }
        hideWhenVisible(levelBar);
        // The two entries are disabled so that they cannot bring the bars back meanwhile. Their
        // check marks are untouched and tell, on leaving, which bars to show.
        if (statusBarAction)
            statusBarAction->setEnabled(false);
        if (toolbarAction)
            toolbarAction->setEnabled(false);
        fullScreenOn = true;
        return;
    }

    // A missing entry counts as checked, here and for the tool bar further down.
    statusBar()->setVisible(!statusBarAction || statusBarAction->isChecked());
    if (layoutModeValue == 0) {
        // Layout mode 0 has no saved state to go by: the miniatures come back whatever they were
        // before.
        if (miniaturesDock)
            miniaturesDock->show();
    } else if (layoutModeOneOrTwo()) {
        if (reportsDock)
            reportsDock->setVisible(savedReportsDock);
        if (miniaturesDock)
            miniaturesDock->setVisible(savedPreviewsDock);
    }
    if (printPreviewDock)
        printPreviewDock->setVisible(savedPrintPreviewDock);
    // A hidden entry (the current box plays a multi-frame object) says
    // nothing about the other boxes' bars.
    const bool scrollBars = !scrollBarAction || scrollBarAction->isChecked() || !scrollBarAction->isVisible();
    for (ZeGridBoxItem* box : gridBoxList) {
        if (!box)
            continue;
        if (box->informationBar())
            box->informationBar()->show();
        if (box->currentMode() == ZeGridBoxItem::Cine && box->cineBar())
            box->cineBar()->show();
        if (box->currentMode() == ZeGridBoxItem::Video && box->playVideoBar())
            box->playVideoBar()->show();
        // A box in cine or video mode has no scroll bar.
        if (box->scrollBar() && box->currentMode() == ZeGridBoxItem::Still)
            box->scrollBar()->setVisible(scrollBars);
    }
    if (levelBar)
        levelBar->setVisible(!toolbarAction || toolbarAction->isChecked());
    if (statusBarAction)
        statusBarAction->setEnabled(true);
    if (toolbarAction)
        toolbarAction->setEnabled(true);
    fullScreenOn = false;
}

// ---- Keys -------------------------------------------------------------------------------

void ZeWindow::keyPressHelper()
{
    // Applies to a box in cine mode alone, and only while its bar is enabled, so the key does
    // nothing when the bar's own button could not be pressed.
    ZeGridBoxItem* box = getCurrentBox();
    if (!box || box->currentMode() != ZeGridBoxItem::Cine)
        return;
    // Play, pause or resume, as the cine bar's play button does.
    if (box->cineBar() && box->cineBar()->isEnabled())
        box->cineBarPressed(2);
}

// ---- Commands forwarded to the current box ------------------------------------------

// The current box's measurement texts grow or shrink.
void ZeWindow::increaseMeasureFontSize()
{
    // Without a current box the command does nothing, and the four forwards that follow behave the
    // same.
    if (ZeGridBoxItem* box = getCurrentBox())
        box->increaseMeasureFontSize();
}

void ZeWindow::decreaseMeasureFontSize()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->decreaseMeasureFontSize();
}

void ZeWindow::selectRandomMisureColor(bool on)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->setRandomMisureColor(on);
}

void ZeWindow::resetDefaultAnnotationColor()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->resetDefaultAnnotationColor();
}

void ZeWindow::resetDefaultAnnotationFont()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->resetDefaultAnnotationFont();
}

// ---- Commands disabled while boxes load ------------------------------------------------

namespace {
// Actions and widgets share only QObject as a base, which is why the lists below cast to it.
// qobject_cast of null gives null, so buttons that do not exist need no test of their own.
void enable(QObject* object, bool on)
{
    if (auto* action = qobject_cast<QAction*>(object))
        action->setEnabled(on);
    else if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setEnabled(on);
}
} // namespace

ZeGridBoxItem* ZeWindow::loadingBox(int boxNumber) const
{
    // -1 stands for the current box. Any other number outside the list gives null, and the callers
    // then change nothing.
    if (boxNumber == -1)
        return getCurrentBox();
    if (boxNumber < 0 || boxNumber >= gridBoxList.size())
        return nullptr;
    return gridBoxList.at(boxNumber);
}

void ZeWindow::enableNavigation(bool on)
{
    for (QObject* o : {static_cast<QObject*>(homeAction.data()), static_cast<QObject*>(nextSeriesAction.data()),
                       static_cast<QObject*>(previousSeriesAction.data()),
                       static_cast<QObject*>(nextImageAction.data()),
                       static_cast<QObject*>(previousImageAction.data()),
                       static_cast<QObject*>(previousButton.data()), static_cast<QObject*>(homeButton.data()),
                       static_cast<QObject*>(nextButton.data())})
        enable(o, on);
}

void ZeWindow::enableOpening(bool on)
{
    for (QObject* o : {static_cast<QObject*>(openAction.data()), static_cast<QObject*>(openFromFileAction.data()),
                       static_cast<QObject*>(userOpenButton.data()),
                       static_cast<QObject*>(userOpenFromFileButton.data()),
                       static_cast<QObject*>(openButton.data()), static_cast<QObject*>(openFromFileButton.data()),
                       static_cast<QObject*>(secondOpenButton.data()),
                       static_cast<QObject*>(secondOpenFromFileButton.data())})
        enable(o, on);
}

// True while at least one box reports a new patient loading;
// enableOrDisableWidgetsForLoadingOtherBox asks it before giving back opening and navigation.
bool ZeWindow::patientLoading() const
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && box->loadingNewPatient())
            return true;
    }
    return false;
}

// Here on is the wanted enabled state, the reverse of the on of the enableOrDisable methods, where
// true says that loading has begun.
void ZeWindow::enableImageCommands(bool on, ZeGridBoxItem* box)
{
    for (QMenu* menu : {sortMenu.data(), selectMenu.data(), measureMenu.data(), rotateMenu.data(), zoomMenu.data()}) {
        if (menu)
            menu->setEnabled(on);
    }
    for (QObject* o :
         {static_cast<QObject*>(colorLutAction.data()), static_cast<QObject*>(voiLutAction.data()),
          static_cast<QObject*>(printAddImageAction.data()), static_cast<QObject*>(exportAction.data()),
          static_cast<QObject*>(selectButton.data()), static_cast<QObject*>(measureButton.data()),
          static_cast<QObject*>(zoomButton.data()), static_cast<QObject*>(rotateButton.data()),
          static_cast<QObject*>(windowLevelButton.data()), static_cast<QObject*>(inverseButton.data()),
          static_cast<QObject*>(exportButton.data()), static_cast<QObject*>(secondExportButton.data()),
          static_cast<QObject*>(printOptionButton.data()), static_cast<QObject*>(secondPrintOptionButton.data()),
          static_cast<QObject*>(boxButton.data()), static_cast<QObject*>(secondBoxButton.data()),
          static_cast<QObject*>(localizerButton.data()), static_cast<QObject*>(localizerCheckBox.data()),
          static_cast<QObject*>(secondLocalizerButton.data()),
          static_cast<QObject*>(secondLocalizerCheckBox.data())})
        enable(o, on);
    // The cell grid stays as it is for a box that plays cine.
    if (!box || box->currentMode() != ZeGridBoxItem::Cine) {
        for (const QPointer<ZeGridButton>& button : changeGridButtons)
            enable(button, on);
    }
    if (box) {
        enable(box->defaultWindowsButton(), on);
        if (box->closeButton() && box->closeButton()->isVisible())
            box->closeButton()->setEnabled(on);
    }
}

void ZeWindow::enablePrintCommands(bool on)
{
    for (QObject* o : {static_cast<QObject*>(printAddImageAction.data()), static_cast<QObject*>(printAction.data()),
                       static_cast<QObject*>(printPageSetupAction.data()),
                       static_cast<QObject*>(printClearJobAction.data()),
                       static_cast<QObject*>(printPreviewDockAction.data())})
        enable(o, on);
    // The flag records that a load holds the print commands back; it is set before the queue's
    // actions are updated, so the update can take it into account.
    printCommandsHeld = !on;
    updatePrintQueueActions();
}

// Switches the box's preview panels and its own controls. With BoxRule::Existing each control the
// box has is set, shown or not; the other rules touch visible ones only and afterwards look at the
// scroll bar again.
void ZeWindow::enableBoxItself(bool on, ZeGridBoxItem* box, BoxRule rule)
{
    if (!box)
        return;
    for (const QPointer<ZePreviewWidget>& panel : previewPanels) {
        if (panel && panel->boxNumber() == box->boxNumber())
            panel->setEnabled(on);
    }
    const QList<QWidget*> parts{box->seriesDescriptionButton(), box->linkButton(), box->displayModeButton(),
                                box->closeButton(), box->scrollBar()};
    for (QWidget* part : parts) {
        if (part && (rule == BoxRule::Existing || part->isVisible()))
            part->setEnabled(on);
    }
    if (rule == BoxRule::Existing)
        return;
    ZeScrollBar* bar = box->scrollBar();
    if (!bar || !bar->isVisible())
        return;
    const int series = box->currentSeries();
    const QList<ZeDicomDirNode*>* list = box->seriesList().value(series);
    const QVector<ZeGridLayout> layouts = box->currentLayouts();
    if (list && series >= 0 && series < layouts.size()) {
        const ZeGridLayout& layout = layouts.at(series);
        // When all images fit on one page there is nothing to scroll: a 2 by 2 layout disables the
        // bar for 4 images and leaves it as set above for 5.
        if (layout.rows * layout.cols >= list->size())
            bar->setEnabled(false);
    }
    if (rule == BoxRule::VisibleEmpty && box->seriesList().isEmpty())
        bar->setEnabled(false);
}

void ZeWindow::enableOrDisableWidgetsForLoading(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    // The lightest case: navigation, opening and the preview panels stay as they are.
    enableImageCommands(!on, box);
}

void ZeWindow::enableOrDisableWidgetsForAskingInformation(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    enableNavigation(!on);
    enableOpening(!on);
    enableBoxItself(!on, box, BoxRule::Visible);
    enableImageCommands(!on, box);
}

void ZeWindow::enableOrDisableWidgetsForLoadingFirstTime(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    // Existing also reaches controls that are still hidden, which then have the right state when
    // they appear.
    enableBoxItself(!on, box, BoxRule::Existing);
    enableNavigation(!on);
    enableOpening(!on);
    enableImageCommands(!on, box);
}

void ZeWindow::enableOrDisableWidgetsForLoadingOtherBox(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    enableBoxItself(!on, box, BoxRule::VisibleEmpty);
    enableImageCommands(!on, box);
    // Loading in another box never takes opening and navigation away; a
    // new patient whose first page is still loading does.
    if (!on && !patientLoading()) {
        enableNavigation(true);
        enableOpening(true);
    }
}

void ZeWindow::enableOrDisableWidgetsForLoadingSeriesForPrint(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    enableOpening(!on);
    // The print commands are held back here too, and through this method also for a new patient
    // and for a refresh.
    enablePrintCommands(!on);
    enableNavigation(!on);
    enableBoxItself(!on, box, BoxRule::Visible);
    enableImageCommands(!on, box);
}

void ZeWindow::enableOrDisableWidgetsForLoadingNewPatient(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    enableNavigation(!on);
    enableOpening(!on);
    // boxNumber is handed on unresolved, so -1 is looked up again and gives the current box.
    enableOrDisableWidgetsForLoadingSeriesForPrint(on, boxNumber);
}

void ZeWindow::enableOrDisableWidgetsForRefreshing(bool on, int boxNumber)
{
    ZeGridBoxItem* box = loadingBox(boxNumber);
    if (!box)
        return;
    // indexOf turns -1 into the current box's real position. Should the box not be in the list, it
    // gives -1, which again means the current box.
    enableOrDisableWidgetsForLoadingNewPatient(on, gridBoxList.indexOf(box));
}

void ZeWindow::enableOrDisableWidgetsForLoadingPreviews(bool, int) {}
