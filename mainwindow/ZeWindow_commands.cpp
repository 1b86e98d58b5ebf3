// The mouse tools and the image commands of the main window: the tool state,
// the tool-button group, the context menu, the calibration dialog and the
// commands that reach the current box.
#include "ZeWindow.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeLocalizerButton.h"
#include "ZeLocalizerDialog.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeMeasure.h"
#include "ZeMenu.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeToolButton.h"
#include "ZeView.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QPointF>

#include <cmath>

namespace {

// The cursors of the tools, for a screen of `ratio` device pixels a pixel;
// the hot spot in the pixels of the picture at 100 %.
QCursor pixmapCursor(const char* path, int x, int y, qreal ratio)
{
    // The path is read as Latin-1, so a resource name passed here must stay within that character
    // set.
    return ZeResources::cursor(QString::fromLatin1(path), x, y, ratio);
}
QCursor measureCursor(qreal ratio)
{
    return pixmapCursor(":/resources/misura.png", -1, -1, ratio);
}

// The number stored in an entry. A null action or data that is no number gives 0 with ok false;
// since 0 is also a valid entry number, callers must test ok and not the result.
int dataOf(const QAction* action, bool* ok)
{
    *ok = false;
    return action ? action->data().toInt(ok) : 0;
}

} // namespace

// ---- Tool state -------------------------------------------------------------------------

void ZeWindow::setSelectModality()
{
    // The old tool is not recorded here: changeSelectType copies it to lastActionValue just before
    // the call.
    currentActionValue = Select;
}

// As with setSelectModality, the caller saves the old tool first; changeZoomType does so.
void ZeWindow::setZoomModality()
{
    currentActionValue = ZoomDrag;
}

// Leaves lastActionValue alone, so choosing window levels does not change the tool to go back to.
void ZeWindow::changeWindowModality()
{
    currentActionValue = WindowLevel;
}

void ZeWindow::decheckZoom()
{
    for (QAction* entry : {fitAction.data(), normalAction.data()}) {
        if (entry)
            entry->setChecked(false);
    }
}

// The new tool after the old one became the tool to go back to.
void ZeWindow::switchAction(int action)
{
    // The copy must come first, or the old tool is lost. With Distance active, a switch to Angle
    // gives last Distance and current Angle; choosing Angle again makes both Angle, and going back
    // then stays on Angle.
    lastActionValue = currentActionValue;
    currentActionValue = action;
}

// The cursor goes to each box and not just the current one, so the tool looks the same wherever
// the pointer moves. The list may hold null places, hence the test here and in the loops below.
void ZeWindow::changeCursor(const QCursor& cursor)
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->changeCursor(cursor);
    }
}

// Measure tools turn the highlight on; select, zoom, window level and free rotation turn it off
// again.
void ZeWindow::enableMouseMode(bool on)
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->setMeasureRegionsHighlighted(on);
    }
}

// The tool choices call this before they set a new tool. In changeMeasureType it has to run ahead
// of the init calls, which arm the boxes for the chosen measure.
void ZeWindow::resetMeasureTools()
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->resetMeasureBool();
    }
}

// The button checked, with the action's icon, text (when texts are shown),
// tips, and remembered as the button's current action.
void ZeWindow::showActionOnButton(ZeListButton* button, QAction* action)
{
    // Callers pass their button member untested, so a bar without that button ends here and the
    // tool choice itself goes on.
    if (!button || !action)
        return;
    button->setChecked(true);
    button->setIcon(action->icon());
    if (showTextOnToolbarIcons)
        button->setText(action->text());
    // text() returns a copy, so the action keeps its mnemonic: an entry "&Angle" gets the tip
    // "Angle" and still shows its underlined letter in the menu.
    button->setToolTip(action->text().remove(QLatin1Char('&')));
    // toolbarButtonGroupClicked reads this action back, so the next click on the button repeats
    // the last choice made from its menu.
    button->setCurrentAction(action);
    button->setStatusTip(action->statusTip());
}

// Goes back by choosing the old tool's entry again, so button, cursor and boxes are set up as for
// a user's choice. For a measure tool that choice also swaps the two values: last Distance and
// current Angle become last Angle and current Distance, and a second call returns to Angle.
void ZeWindow::returnToLastAction()
{
    QAction* entry = nullptr;
    switch (lastActionValue) {
    case Distance: entry = distanceAction; break;
    case Ellipse: entry = ellipseAction; break;
    case Area: entry = areaAction; break;
    case Morphometry: entry = morphometryAction; break;
    case Circle: entry = circleAction; break;
    case Angle: entry = angleAction; break;
    case AngleBetweenLines: entry = angleBetweenLinesAction; break;
    case Arrow: entry = arrowAction; break;
    case PointValue: entry = valueAction; break;
    case TextLabel: entry = textAction; break;
    case Calibration: entry = calibrateAction; break;
    // Zoom and rotation have slots of their own and are finished here, apart from the entries that
    // share the calls at the end.
    case ZoomDrag:
        if (zoomAction)
            changeZoomType(zoomAction);
        return;
    case FreeRotation:
        if (rotateManuallyAction)
            rotateChoice(rotateManuallyAction);
        return;
    case Select: entry = selectAction; break;
    case Move: entry = cursorAction; break;
    case Lens: entry = lensAction; break;
    // A tool without a case, such as WindowLevel, cannot be gone back to; the present tool stays.
    default: return;
    }
    if (!entry)
        return;
    // The entry must reach its own slot because the numbers overlap: data 0 means Move in
    // changeSelectType and Distance in changeMeasureType.
    if (lastActionValue == Select || lastActionValue == Move || lastActionValue == Lens)
        changeSelectType(entry);
    else
        changeMeasureType(entry);
}

// ---- Tool choices -----------------------------------------------------------------------

void ZeWindow::changeMeasureType(QAction* action)
{
    // Checks the entry and the image before anything changes, then disarms the boxes, offers a
    // calibration where the image lacks a spacing, and at last arms the boxes and records the
    // tool. The order matters, because the calibration step may replace the entry number that the
    // switch at the end acts on.
    bool ok = false;
    int d = dataOf(action, &ok);
    // The numbers have a gap between 9 and 19; a new measure entry must be added here as well as
    // to the switch, or it is refused without a message.
    static const QList<int> known{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 20};
    if (!ok || !known.contains(d))
        return;
    ZeGridBoxItem* box = getCurrentBox();
    ZeDicomImage* image = box ? box->currentImage() : nullptr;
    if (!image || !image->dicom())
        return;

    resetMeasureTools();
    if (measureButton)
        measureButton->setChecked(true);
    // Entry 8 removes the measures and is a command, not a tool: button, cursor and highlight stay
    // those of the tool in use.
    if (d != 8) {
        showActionOnButton(measureButton, action);
        enableMouseMode(true);
        // The general measure cursor; distance, arrow and text replace it in the switch below.
        changeCursor(measureCursor(devicePixelRatioF()));
    }

    // An image without a spacing of its own: a calibration recorded earlier in
    // the box comes back, else the user may calibrate first.
    static const QList<int> neverAsked{5, 6, 7, 8, 9};
    // Only the first region is looked at, and both deltas must be exactly -1.0, the mark for an
    // unknown spacing. The entries left out are arrow, text, calibration, removal and point value;
    // angles are asked about like lengths.
    const QList<ZeCalibrationRegion> regions = image->measurementRegions();
    if (!neverAsked.contains(d) && !regions.isEmpty() && regions.first().physicalDeltaX == -1.0 &&
        regions.first().physicalDeltaY == -1.0) {
        // A recorded calibration is put on the image without a question, and the chosen measure
        // goes on with its own number.
        if (const tag_CHANGES* change = box->getChanges(image, tag_CHANGES::Calibration)) {
            image->setManualCalibration(change->pixelSpacingX, change->pixelSpacingY);
        } else if (askYesNo(QString(), tr("The image is not calibrated. To perform a measure you need to "
                                          "calibrate the image. Continue?"))) {
            // The current box may have changed or gone while the question was open, so it is read
            // again.
            box = getCurrentBox();
            if (box)
                box->initCalibrationBool();
            if (measureButton && calibrateAction) {
                // The button now shows the calibration entry in place of the measure the user
                // picked, to match the tool that is really started.
                measureButton->setIcon(calibrateAction->icon());
                if (showTextOnToolbarIcons)
                    measureButton->setText(calibrateAction->text());
                measureButton->setCurrentAction(calibrateAction);
            }
            // Sends the switch to the calibration. Distance on an uncalibrated image with the
            // answer yes turns 0 into 7 and arms the calibration line; with the answer no it stays
            // 0 and the distance is armed without a spacing.
            d = 7;
        }
    }

    // Takes one of the box's init methods as a member pointer and calls it on each box, so that
    // the measure can begin in a box other than the current one.
    auto everyBox = [this](void (ZeGridBoxItem::*arm)()) {
        for (ZeGridBoxItem* each : gridBoxList) {
            if (each)
                (each->*arm)();
        }
    };
    switch (d) {
    case 0:
        changeCursor(pixmapCursor(":/resources/cursore_dis.png", 0, 0, devicePixelRatioF()));
        everyBox(&ZeGridBoxItem::initDistanceBool);
        switchAction(Distance);
        break;
    case 1:
        everyBox(&ZeGridBoxItem::initEllipseBool);
        switchAction(Ellipse);
        break;
    case 2:
        // No init call for an area: only the tool state changes. Point value and text work the
        // same way.
        switchAction(Area);
        break;
    case 3:
        // A circle is armed like a distance, and lines with an angle between them like a plain
        // angle. The value given to switchAction is what tells each pair apart.
        everyBox(&ZeGridBoxItem::initDistanceBool);
        switchAction(Circle);
        break;
    case 4:
        everyBox(&ZeGridBoxItem::initAngleBool);
        switchAction(Angle);
        break;
    case 19:
        everyBox(&ZeGridBoxItem::initAngleBool);
        switchAction(AngleBetweenLines);
        break;
    case 5:
        everyBox(&ZeGridBoxItem::initArrowBool);
        changeCursor(QCursor(Qt::CrossCursor));
        switchAction(Arrow);
        break;
    case 9:
        switchAction(PointValue);
        break;
    case 6:
        changeCursor(QCursor(Qt::PointingHandCursor));
        switchAction(TextLabel);
        break;
    case 7:
        everyBox(&ZeGridBoxItem::initCalibrationBool);
        switchAction(Calibration);
        break;
    case 20:
        // The help window opens at the top left of the display area of boxes.
        if (box && gridWidget)
            box->showMorphometryHelp(gridWidget->mapToGlobal(QPoint(0, 0)));
        switchAction(Morphometry);
        break;
    case 8:
        // The button was checked above, so it is given the icon and text of its remembered tool
        // again. switchAction is not called: the tool and the one to go back to keep their values.
        if (measureButton) {
            if (QAction* shown = measureButton->currentAction()) {
                measureButton->setIcon(shown->icon());
                if (showTextOnToolbarIcons)
                    measureButton->setText(shown->text());
            }
        }
        removeAllMeasureOnView();
        break;
    default:
        break;
    }
}

void ZeWindow::changeSelectType(QAction* action)
{
    // Entries 0 to 2 are the tools move, select and lens; 3 is a command that resets the move.
    // Without a current box nothing changes, not even the button.
    bool ok = false;
    const int d = dataOf(action, &ok);
    if (!ok || d < 0 || d > 3)
        return;
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    enableMouseMode(false);
    resetMeasureTools();
    // The reset leaves the button and the tool state as they are, so the user carries on with the
    // tool chosen before.
    if (d != 3)
        showActionOnButton(selectButton, action);
    switch (d) {
    case 0:
        changeCursor(QCursor(Qt::OpenHandCursor));
        switchAction(Move);
        break;
    case 1:
        changeCursor(QCursor(Qt::ArrowCursor));
        // The same two steps as switchAction, in the same order: the old tool is saved before
        // setSelectModality overwrites it.
        lastActionValue = currentActionValue;
        setSelectModality();
        break;
    case 2:
        changeCursor(pixmapCursor(":/resources/view.png", 12, 12, devicePixelRatioF()));
        switchAction(Lens);
        break;
    case 3:
        box->moveReset();
        break;
    default:
        break;
    }
}

void ZeWindow::changeZoomType(QAction* action)
{
    // Entry 0 starts the zoom tool; 1 (fit) and 2 (normal size) are commands that run once, on the
    // range set by the apply-to choice.
    bool ok = false;
    const int d = dataOf(action, &ok);
    if (!ok || d < 0 || d > 2)
        return;
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    resetMeasureTools();
    // Handled before the image test, so the zoom tool can be picked while the current box is still
    // empty; the two commands below need an image.
    if (d == 0) {
        changeCursor(pixmapCursor(":/resources/cursoreZoom.png", 12, 12, devicePixelRatioF()));
        showActionOnButton(zoomButton, action);
        enableMouseMode(false);
        lastActionValue = currentActionValue;
        setZoomModality();
        return;
    }
    if (!box->currentImage())
        return;
    const bool fit = d == 1;
    // The range is 0 for the image, 1 for the series and 2 for the view. Entry 1 with range 1
    // calls zoomAdaptionToSeries, entry 2 with range 2 calls zoomNormalToView.
    switch (applyToValue) {
    case 0:
        fit ? box->zoomAdaptionToImage() : box->zoomNormalToImage();
        break;
    case 1:
        fit ? box->zoomAdaptionToSeries() : box->zoomNormalToSeries();
        break;
    case 2:
        fit ? box->zoomAdaptionToView() : box->zoomNormalToView();
        break;
    default:
        break;
    }
}

// Takes the same path as a click on the button, so cursor, check mark and tool state are set in
// one place. Without the button only the highlight is turned off.
void ZeWindow::activateWindowLevelAction()
{
    if (windowLevelButton)
        toolbarButtonGroupClicked(windowLevelButton);
    enableMouseMode(false);
}

void ZeWindow::toolbarButtonGroupClicked(QAbstractButton* button)
{
    // Without a current box the click has no effect on the tool, and the check mark is not set
    // here.
    if (!button || !getCurrentBox())
        return;
    resetMeasureTools();
    // The group is exclusive: the clicked button's check unchecks the others.
    button->setChecked(true);
    // The group's ids decide what a button does, so they must match the cases below.
    // QButtonGroup::id gives -1 for a button outside the group, which ends in the default branch.
    const int id = toolButtonGroup ? toolButtonGroup->id(button) : -1;
    switch (id) {
    case 1:
        enableMouseMode(false);
        // The button repeats the entry it remembers from showActionOnButton; until one was chosen,
        // the move entry stands in. Zoom and measure follow the same rule with their own first
        // entries.
        changeSelectType(selectButton && selectButton->currentAction() ? selectButton->currentAction()
                                                                        : cursorAction.data());
        break;
    case 2:
        changeZoomType(zoomButton && zoomButton->currentAction() ? zoomButton->currentAction()
                                                                  : zoomAction.data());
        break;
    case 3:
        changeCursor(pixmapCursor(":/resources/winlevel.png", 5, 0, devicePixelRatioF()));
        enableMouseMode(false);
        changeWindowModality();
        break;
    case 4:
        changeMeasureType(measureButton && measureButton->currentAction() ? measureButton->currentAction()
                                                                          : distanceAction.data());
        break;
    case 5:
        changeCursor(pixmapCursor(":/resources/ruotaCursore.png", 12, 12, devicePixelRatioF()));
        enableMouseMode(false);
        // Set directly and not through switchAction, so the tool to go back to stays the earlier
        // one.
        currentActionValue = FreeRotation;
        break;
    case 6:
    case 12: {
        // The entry after the checked one: image, series, view, image again.
        QAction* next = applyToImageAction;
        // With no entry checked, or with the view checked, neither test holds and next stays the
        // image entry.
        if (applyToImageAction && applyToImageAction->isChecked())
            next = applyToSeriesAction;
        else if (applyToSeriesAction && applyToSeriesAction->isChecked())
            next = applyToViewAction;
        if (next)
            changeApplyTo(next);
        break;
    }
    default:
        break;
    }
}

// ---- Image commands ---------------------------------------------------------------------

void ZeWindow::changeColorLut(QAction* action)
{
    // This command and the ones below that pass straight to the box act on the current box alone
    // and do nothing when there is none.
    if (ZeGridBoxItem* box = getCurrentBox())
        box->changeColorLut(action);
}

void ZeWindow::GSPSImage(bool add)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->applGSPS(add);
}

void ZeWindow::VOILutImage(bool add)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->applVOILut(add);
}

void ZeWindow::addSubmaskImage(bool add)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->addSubmaskImage(add);
}

void ZeWindow::inverse()
{
    // Both entries must exist. The change goes through trigger(), which runs what is connected to
    // the entry just as a user's click would; setting the check mark alone would not send
    // triggered.
    if (!originalColorLutAction || !inverseColorLutAction)
        return;
    if (inverseColorLutAction->isChecked())
        originalColorLutAction->trigger();
    else
        inverseColorLutAction->trigger();
}

void ZeWindow::horizontalFlippedImage(bool add)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->addHorizontalFlip(add);
}

void ZeWindow::verticalFlippedImage(bool add)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->addVerticalFlip(add);
}

void ZeWindow::rotateChoice(QAction* action)
{
    // Entries 0, 1 and 3 turn or reset the current box at once and leave the tool as it is; entry
    // 2 starts free rotation as a tool.
    bool ok = false;
    const int d = dataOf(action, &ok);
    ZeGridBoxItem* box = getCurrentBox();
    if (!ok || d < 0 || d > 3 || !box)
        return;
    resetMeasureTools();
    switch (d) {
    case 0:
        box->rotatePlusNinety();
        break;
    case 1:
        box->rotateMinusNinety();
        break;
    case 3:
        box->rotateReset();
        break;
    case 2:
        changeCursor(pixmapCursor(":/resources/ruotaCursore.png", 12, 12, devicePixelRatioF()));
        enableMouseMode(false);
        if (rotateButton) {
            rotateButton->setChecked(true);
            // Called by hand because setChecked does not send the clicked signal, so checking the
            // button alone would not start the tool.
            toolbarButtonGroupClicked(rotateButton);
        } else {
            // The simple bar has no rotate button: the tool is set as the button would.
            currentActionValue = FreeRotation;
        }
        break;
    default:
        break;
    }
}

void ZeWindow::sortChoice(QAction* action)
{
    // A null box stands for the current one, which sortImages looks up itself.
    sortImages(action, nullptr);
}

void ZeWindow::sortImages(QAction* action, ZeGridBoxItem* box)
{
    // Until the expansion is done a sort is refused with a message, before the progress display or
    // the sort mode is touched.
    if (!expansionDone) {
        showErrorListNotEspanded();
        return;
    }
    if (!box)
        box = getCurrentBox();
    bool ok = false;
    const int d = dataOf(action, &ok);
    if (!box || !ok || d < 0 || d > 5)
        return;
    const QString text = tr("Loading sorted images") + QStringLiteral("...");
    showProgressIndicator(box->boxNumber(), text);
    // Entry 5 sorts by number, decreasing: mode 6 (mode 5 is never set).
    box->setSortMode(d == 5 ? 6 : d);
    // The mode is already set at this point. If the box still needs information, only the request
    // is made here and sortImages is not called.
    if (box->needInformation()) {
        box->askInformation();
        showProgressIndicator(box->boxNumber(), text);
    } else {
        box->sortImages();
    }
}

void ZeWindow::removeAllMeasureOnView()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // One measure in the scene is enough, so the search stops at the first hit. Without any, the
    // user gets a message in place of a question about nothing.
    bool anyMeasure = false;
    if (box->scene()) {
        for (QGraphicsItem* item : box->scene()->items()) {
            if (dynamic_cast<ZeMeasure*>(item)) {
                anyMeasure = true;
                break;
            }
        }
    }
    if (!anyMeasure) {
        showMessage(QString(), tr("No measures"));
        return;
    }
    if (!askYesNo(QString(), tr("It was selected to remove all measures on the present view. Continue") +
                                 QStringLiteral("?")))
        return;
    // Read again, since the box tested above may be gone by the time the question is answered.
    box = getCurrentBox();
    if (!box)
        return;
    box->removeAllMeasureOnView();
    // With the measures removed no selection is left, so its entry is hidden and disabled
    // together.
    if (removeSelectedAction) {
        removeSelectedAction->setVisible(false);
        removeSelectedAction->setEnabled(false);
    }
}

void ZeWindow::removeSelectedItem()
{
    if (!getCurrentBox())
        return;
    // The question comes before any change: answering no leaves both the selection and its menu
    // entry untouched.
    if (!askYesNo(QString(),
                  tr("It was selected to remove the selected measures.  Continue") + QStringLiteral("?")))
        return;
    if (removeSelectedAction) {
        removeSelectedAction->setVisible(false);
        removeSelectedAction->setEnabled(false);
    }
    if (ZeGridBoxItem* box = getCurrentBox())
        box->removeSelectedItem();
}

void ZeWindow::displayInfoDialog()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->showDump();
}

void ZeWindow::enableHideOrShowScrollBar(bool enable)
{
    if (!scrollBarAction)
        return;
    // Visibility, enabled state and check mark move together, so the entry comes up checked each
    // time it is offered.
    scrollBarAction->setVisible(enable);
    scrollBarAction->setEnabled(enable);
    scrollBarAction->setChecked(enable);
}

void ZeWindow::enableSubMask(bool enable)
{
    if (!subtractionAction)
        return;
    // The check mark is left alone here, unlike that of the scroll-bar entry.
    subtractionAction->setVisible(enable);
    subtractionAction->setEnabled(enable);
}

// ---- Localizers -------------------------------------------------------------------------

void ZeWindow::enableLocalizer(bool on)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->enableLocalizer(on);
}

void ZeWindow::localizerSlot()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->chooseLocalizer();
}

void ZeWindow::checkHideOrShowLocalizer(bool on)
{
    // Acts on a real change only, so repeated calls with the same state have no effect; the two
    // check boxes below are treated alike.
    if (showLocalizerAction && showLocalizerAction->isChecked() != on)
        showLocalizerAction->setChecked(on);
}

void ZeWindow::checkLocalizerCheckBox(bool on)
{
    if (localizerCheckBox && localizerCheckBox->isChecked() != on)
        localizerCheckBox->setChecked(on);
}

void ZeWindow::checkLocalizerExtCheckBox(bool on)
{
    if (secondLocalizerCheckBox && secondLocalizerCheckBox->isChecked() != on)
        secondLocalizerCheckBox->setChecked(on);
}

void ZeWindow::changeActiveLocalizer(QString sop, int frame, QString type)
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // Outdated localizers are removed before the chosen one becomes active. The marks are set
    // last, so that the menu entry and both check boxes agree with what the box now shows.
    box->removeInvalidLocalizers(sop, frame, type);
    box->changeActiveLocalizer(sop, frame, type);
    checkLocalizerCheckBox(true);
    checkLocalizerExtCheckBox(true);
    checkHideOrShowLocalizer(true);
}

void ZeWindow::changeActiveLocalizer()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // The dialog's answer for no localizer chosen: the outdated ones are removed and the marks
    // set, but no new localizer is activated.
    box->removeInvalidLocalizers();
    checkLocalizerCheckBox(true);
    checkLocalizerExtCheckBox(true);
    checkHideOrShowLocalizer(true);
}

// The choice among the current box's localizers; its choice reaches the
// changeActiveLocalizer slots.
void ZeWindow::showLocalizerDialog(const QList<QPointer<ZeLocalizer>>& localizers,
                                   const tag_BUFFER_ELEMENT& element)
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // A dialog left open holds an older list, so it is closed before the new one takes its place.
    if (localizerDialog)
        localizerDialog->close();
    auto* dialog = new ZeLocalizerDialog(localizers, element, box->currentStudyInstanceUid(), this);
    // changeActiveLocalizer exists in two forms, and its address alone would be ambiguous;
    // QOverload picks the one that fits each signal.
    connect(dialog, &ZeLocalizerDialog::noLocalizerSelected, this,
            QOverload<>::of(&ZeWindow::changeActiveLocalizer));
    connect(dialog, &ZeLocalizerDialog::localizerSelected, this,
            QOverload<QString, int, QString>::of(&ZeWindow::changeActiveLocalizer));
    localizerDialog = dialog;
    // show() returns at once, so the choice arrives later through the two connections and not as a
    // result of this method.
    dialog->show();
    for (ZeLocalizerButton* button : {localizerButton.data(), secondLocalizerButton.data()}) {
        if (button)
            button->setChecked(false);
    }
}

// Keys of the nodes flagged as localizer among the series of the patient.
QList<tag_BUFFER_ELEMENT> ZeWindow::patientLocalizerKeys(int patientIndex) const
{
    // An index out of range or an empty place gives an empty list, which a caller cannot tell from
    // a patient without localizers.
    QList<tag_BUFFER_ELEMENT> keys;
    if (patientIndex < 0 || patientIndex >= fullPatientList.size() || !fullPatientList.at(patientIndex))
        return keys;
    for (const SeriesList* series : *fullPatientList.at(patientIndex)) {
        if (!series)
            continue;
        for (const ZeDicomDirNode* node : *series) {
            if (!node || !node->localizer())
                continue;
            tag_BUFFER_ELEMENT key;
            key.sSOP = node->referencedSopInstanceUid();
            // The frames of a multi-frame object share one SOP instance UID, so the UID alone
            // would not tell their nodes apart.
            key.iFrameNumber = node->frameNumber();
            key.sType = node->directoryRecordType();
            keys.append(key);
        }
    }
    return keys;
}

// ---- Context menu -----------------------------------------------------------------------

QMenu* ZeWindow::createRightClickMenu()
{
    // Builds a new menu at each call from the entries present at that moment, and returns null
    // without a current box. The result is also kept in rightClickMenu, by which the next call
    // disposes of it.
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return nullptr;
    // The entries and submenus are the window's: the menu only lists them.
    if (rightClickMenu)
        rightClickMenu->deleteLater();
    // deleteLater leaves the old menu alive until control is back in the event loop, so a handler
    // of it that is still running can finish.
    auto* menu = new QMenu(this);
    rightClickMenu = menu;
    auto addEntry = [menu](QAction* action) {
        if (action)
            menu->addAction(action);
    };
    auto addSubmenu = [menu](QMenu* submenu) {
        if (submenu)
            menu->addMenu(submenu);
    };
    addEntry(removeSelectedAction);
    // Separators can be added freely: by default QMenu merges neighbouring ones, so a group that
    // is absent or hidden leaves no double line.
    menu->addSeparator();
    addSubmenu(selectMenu);
    menu->addSeparator();
    addSubmenu(measureMenu);
    menu->addSeparator();
    addSubmenu(zoomMenu);
    // This submenu belongs to the box and not to the window, so it changes with the current box
    // and may be missing.
    if (box->defaultWindowsMenu()) {
        menu->addSeparator();
        menu->addMenu(box->defaultWindowsMenu().data());
    }
    menu->addSeparator();
    addSubmenu(rotateMenu);
    addEntry(colorLutAction);
    addEntry(voiLutAction);
    menu->addSeparator();
    addEntry(exportAction);
    menu->addSeparator();
    addEntry(subtractionAction);
    addEntry(flipHorizontalAction);
    addEntry(flipVerticalAction);
    addEntry(gspsAction);
    // isVisibleTo asks whether the button would show if the box did, so a hidden parent further up
    // does not drop the entry. The entry then takes over the button's enabled state.
    if (box->dumpButton() && box->dumpButton()->isVisibleTo(box) && infoAction) {
        menu->addSeparator();
        infoAction->setEnabled(box->dumpButton()->isEnabled());
        menu->addAction(infoAction);
    }
    menu->addSeparator();
    addEntry(lensSettingsAction);
    addEntry(gridThicknessAction);
    addEntry(backgroundColorAction);
    addSubmenu(misureColorsMenu);
    addEntry(selectionColorAction);
    addEntry(rulesColorAction);
    addSubmenu(annotationsMenu);
    menu->addSeparator();
    addSubmenu(sortMenu);
    // The entries tied to the image follow it; without one they stay as they are.
    box->updateProcessingActions();
    return menu;
}

// ---- Calibration ------------------------------------------------------------------------

bool ZeWindow::askNumber(const QString& title, const QString& label, double* value, double minimum,
                         double maximum, int decimals)
{
    // The value serves both ways: it fills the field at the start and is overwritten on OK only.
    // After a cancel it still holds what the caller put in.
    bool ok = false;
    const double typed = QInputDialog::getDouble(this, title, label, *value, minimum, maximum, decimals, &ok);
    if (ok)
        *value = typed;
    return ok;
}

bool ZeWindow::calibrationAppliedToSeries() const
{
    // Tells about the last getCalibration call. It reads false after a failed or cancelled one, so
    // the return value of that call has to be looked at as well.
    return lastCalibrationSeries;
}

bool ZeWindow::getCalibration(ZeDicomImage* image, QPointF start, QPointF end)
{
    lastCalibrationSeries = false;
    // The image may be destroyed while one of the dialogs below is open; the QPointer then turns
    // null and is tested after each question.
    QPointer<ZeDicomImage> guarded(image);
    if (!image || !getCurrentBox())
        return false;
    const QString invalid = tr("Pixel spacing values not valid");
    const double dx = std::abs(end.x() - start.x());
    const double dy = std::abs(end.y() - start.y());
    // The squared length of the line in display pixels: from (10, 10) to (40, 50) the sides are 30
    // and 40, which gives 2500.
    const double squared = dx * dx + dy * dy;
    // A line without length (or without coordinates) gives no spacing.
    if (!std::isfinite(squared) || squared <= 0.0) {
        showMessage(QStringLiteral("WARNING"), invalid);
        return false;
    }
    // The loop repeats in one case, when the user rejects the number in the confirmation. The
    // field then starts at 0 again; each other outcome returns.
    for (;;) {
        double centimetres = 0.0;
        if (!askNumber(tr("Image calibration"), tr("CM:"), &centimetres, 0.0, 1000000.0, 6)) {
            showMessage(QStringLiteral("WARNING"), invalid);
            return false;
        }
        const double millimetres = centimetres * 10.0;
        // Millimetres per display pixel. With the squared length 2500 and 5 cm typed, 50 mm give
        // sqrt(2500 / 2500) = 1 mm a pixel.
        const double spacing = std::sqrt(millimetres * millimetres / squared);
        // The dialog accepts 0 as its minimum, so a zero length has to be refused here. The
        // negated comparisons also catch a value that is not a number.
        if (!(centimetres > 0.0) || !std::isfinite(spacing) || !(spacing > 0.0)) {
            showMessage(QStringLiteral("WARNING"), invalid);
            return false;
        }
        // The number is shown with six significant digits: 1234.5678 appears as 1234.57, while the
        // calculation keeps what was typed.
        const QString question = tr("You selected a value equal to") + QLatin1Char(' ') +
                                 QString::number(centimetres, 'g', 6) + QStringLiteral(" cm. ") + tr("Continue?");
        if (!askYesNo(QString(), question))
            continue;
        if (!guarded)
            return false;
        // A video is not asked about and counts as applied to the whole series.
        bool series = true;
        if (!guarded->isMpegVideo())
            series = askYesNo(QString(), tr("Apply to all series") + QStringLiteral("?"));
        // Image and box are tested once more after the last question, before anything is stored,
        // so a calibration is set in full or not at all.
        ZeGridBoxItem* box = getCurrentBox();
        if (!guarded || !box)
            return false;
        // The line was drawn in display pixels: the dataset's rows (or
        // columns) are as many times longer as the aspect correction made
        // them more.
        double datasetX = spacing;
        double datasetY = spacing;
        guarded->datasetSpacing(spacing, spacing, &datasetX, &datasetY);
        guarded->setManualCalibration(datasetX, datasetY);
        // The box's list receives the plain display spacing, one number for both axes, while the
        // image above received the corrected pair.
        box->addPixelSpacingToList(series, spacing);
        lastCalibrationSeries = series;
        return true;
    }
}
