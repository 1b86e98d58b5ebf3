// Mouse dispatch of a box: the gates, the cell selection of a press, the
// right button (a temporary window/level drag or the context menu), the
// double click that shows one cell alone, the table of one tool per window
// action with the tools' handlers by name, and the calibration check a
// measure runs before it starts.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRegion.h"
#include "ZeMouseTool.h"
#include "ZeResources.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeToolContext.h"
#include "ZeToolFactory.h"
#include "ZeUtilities.h"
#include "ZeView.h"
#include "ZeViewTools.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace {

// Window actions the box itself looks at.
constexpr int DistanceAction = 0;
constexpr int EllipseAction = 1;
constexpr int AreaAction = 2;
constexpr int MorphometryAction = 3;
constexpr int CircleAction = 4;
constexpr int AngleAction = 5;
constexpr int LineAngleAction = 6;
constexpr int ArrowAction = 7;
constexpr int ValueAction = 8;
constexpr int TextAction = 9;
constexpr int WindowLevelAction = 10;
constexpr int ZoomAction = 11;
// The numbers skip 12 and 13 before this one and 15 to 17 after it; actionHasTool() refuses the
// same five, so a constant given one of them would get no tool.
constexpr int RotateAction = 14;
constexpr int SelectAction = 18;
constexpr int PrintZoneAction = 19;
constexpr int MoveAction = 20;
constexpr int LensAction = 21;
// LastToolAction must be at least this number: initCalibrationBool() and the forwarders below use
// the tool of this action without a null check.
constexpr int CalibrationAction = 22;

// Infinity would pass the comparison alone, hence the finite test. The -1.0 that measureSpacing()
// starts from fails the comparison, so a spacing that was not filled in counts as unusable.
bool usableSpacing(double value)
{
    return std::isfinite(value) && value > 0.0;
}

} // namespace

// ---- Tool table -------------------------------------------------------------------------

bool ZeGridBoxItem::actionHasTool(int action)
{
    // The range test also turns away the -1 that the event handlers pass when the box has no
    // window.
    if (action < 0 || action > LastToolAction)
        return false;
    // Action 14 passes because it is below 15, and 18 because it is above 17; 12, 13, 15, 16 and
    // 17 are refused and keep a null slot in the table.
    return action != 12 && action != 13 && (action < 15 || action > 17);
}

// Builds the context and the whole table on first use. The context doubles as the "already built"
// mark, so the accessors can call this each time at no cost.
void ZeGridBoxItem::ensureMouseTools()
{
    if (m_toolContext)
        return;
    m_toolContext = std::make_shared<ZeToolContext>(this);
    ZeToolContext* context = m_toolContext.get();
    // The action number is the index, so the table has one slot more than the highest action and
    // the gaps simply stay null.
    m_mouseTools.assign(LastToolAction + 1, nullptr);
    for (int action = 0; action <= LastToolAction; ++action) {
        if (!actionHasTool(action))
            continue;
        std::shared_ptr<ZeMouseTool> tool;
        if (action == WindowLevelAction)
            tool = std::make_shared<ZeWindowLevelTool>(context);
        else if (action == ZoomAction)
            tool = std::make_shared<ZeZoomTool>(context);
        // Each factory is asked in turn and a null answer passes the action on to the next one;
        // the first tool made is kept.
        if (!tool)
            tool = makeDrawingTool(action, context);
        if (!tool)
            tool = makeEditingTool(action, context);
        if (!tool)
            tool = makeImageTool(action, context);
        // The plain base tool fills in for an action no factory knows. With it, an action that
        // passes actionHasTool() has a tool that is not null, which the init and forwarding
        // methods rely on.
        if (!tool)
            tool = std::make_shared<ZeMouseTool>(context);
        m_mouseTools[action] = tool;
    }
}

ZeToolContext* ZeGridBoxItem::toolContext()
{
    ensureMouseTools();
    return m_toolContext.get();
}

// The table keeps its hold on the tool and the caller gets a bare pointer, so do not store it:
// setMouseTool() may replace the tool behind it. Null comes back for an action without a tool.
ZeMouseTool* ZeGridBoxItem::mouseTool(int action)
{
    ensureMouseTools();
    if (!actionHasTool(action))
        return nullptr;
    return m_mouseTools[std::size_t(action)].get();
}

bool ZeGridBoxItem::setMouseTool(int action, std::unique_ptr<ZeMouseTool> tool)
{
    // The table is built before the swap. If it were built later, the default tools would
    // overwrite the one put in here.
    ensureMouseTools();
    // A refused tool is destroyed together with the parameter, since the caller has already given
    // it up. Refusing null keeps the table free of empty slots where a tool is expected.
    if (!actionHasTool(action) || !tool)
        return false;
    m_mouseTools[std::size_t(action)] = std::shared_ptr<ZeMouseTool>(std::move(tool));
    return true;
}

// ---- Scene events -----------------------------------------------------------------------

void ZeGridBoxItem::mousePressEventHandler(QGraphicsSceneMouseEvent* event)
{
    if (!event || m_loadingImages || m_loadingNewPatient)
        return;
    const QPointF position = event->scenePos();
    // A press left of or above the scene's origin drops the current image. The signal goes out
    // once: a second press there finds the image already null.
    if (position.x() < 0 || position.y() < 0) {
        if (m_currentImage) {
            m_currentImage = nullptr;
            emit imageSelectedChanged(nullptr, boxNumber());
        }
        return;
    }
    // The order counts: the selection runs first, and m_currentImage is read after it. Tools
    // therefore start with an image, which checkCalibration() later takes from the same member.
    if (!itemSelection(position) || !m_currentImage)
        return;
    setOriginalWindowLevel(m_currentImage);

    // A box without a window counts as level 0. At that level a press closes the hand and the
    // release opens it again, and no tool gets either event.
    const int level = m_window ? m_window->currentUserLevel() : 0;
    if (level == 0) {
        if (m_view)
            m_view->setCursor(Qt::ClosedHandCursor);
        return;
    }
    // At other levels the right button falls through to the tool of the current action, like the
    // left one.
    if (event->button() == Qt::RightButton && level == 1) {
        if (showMorphometryReportAt(position))
            return;
        // A drag turns into a temporary window/level drag; a release
        // without a move shows the context menu.
        if (m_view) {
            // Kept for the release that shows the menu, which puts this cursor back.
            m_lastCursor = m_view->cursor();
            m_view->setCursor(ZeResources::cursor(QStringLiteral(":/resources/winlevel.png"), 5, 0,
                                                  m_view->devicePixelRatioF()));
        }
        // This mark decides what the press becomes: the first move clears it and starts the drag,
        // while a release that still finds it set opens the menu. The early return keeps the press
        // from the current tool.
        m_rightPressPending = true;
        return;
    }
    if (ZeMouseTool* tool = mouseTool(m_window ? m_window->currentAction() : -1))
        tool->press(event);
}

void ZeGridBoxItem::mouseMoveEventHandler(QGraphicsSceneMouseEvent* event)
{
    if (!event || m_loadingImages || m_loadingNewPatient)
        return;
    if (m_rightPressPending) {
        if (m_currentImage) {
            if (!m_currentImage->isPlaceholder())
                m_windowLevelPending = true;
            // The press of this drag did not reach the window/level tool, so a start point left
            // from an earlier drag has to go before its first move.
            if (auto* tool = dynamic_cast<ZeWindowLevelTool*>(mouseTool(WindowLevelAction)))
                tool->forgetDragStart();
        }
        m_rightPressPending = false;
        if (m_window) {
            // The current action is saved before it is replaced. With the distance action (0)
            // running, 0 is saved and 10 set; the other way round 10 would be saved and the
            // release could not bring the distance tool back.
            m_window->setLastAction(m_window->currentAction());
            m_window->setAction(WindowLevelAction);
        }
    }
    // The action is read again here, so the very move that started a right-button drag already
    // reaches the window/level tool.
    if (ZeMouseTool* tool = mouseTool(m_window ? m_window->currentAction() : -1))
        tool->move(event);
}

void ZeGridBoxItem::mouseReleaseEventHandler(QGraphicsSceneMouseEvent* event)
{
    if (!event || m_loadingImages || m_loadingNewPatient)
        return;
    const int level = m_window ? m_window->currentUserLevel() : 0;
    if (event->button() == Qt::RightButton && level == 1 && m_rightPressPending) {
        m_rightPressPending = false;
        if (m_view)
            m_view->setCursor(m_lastCursor);
        // The menu is made at the first right click and kept; later clicks bring its processing
        // actions up to date instead of building it again.
        if (m_rightClickMenu)
            updateProcessingActions();
        else if (m_window)
            m_rightClickMenu = m_window->createRightClickMenu();
        if (m_rightClickMenu && m_window)
            m_window->execMenu(m_rightClickMenu, event->screenPos());
        return;
    }
    if (level == 0) {
        if (m_view)
            m_view->setCursor(Qt::OpenHandCursor);
        return;
    }
    // Read before the tool runs, so that the test after the release looks at the action that
    // handled it, even if the tool switches to another one.
    const int action = m_window ? m_window->currentAction() : -1;
    if (ZeMouseTool* tool = mouseTool(action))
        tool->release(event);
    // Ends the temporary drag by going back to the action saved at its first move. A left-button
    // release keeps the window/level action.
    if (action == WindowLevelAction && event->button() == Qt::RightButton && m_window)
        m_window->returnToLastAction();
}

void ZeGridBoxItem::mouseDoubleClickEventHandler(QPointF position)
{
    if (m_loadingSeriesForPrint || m_loadingNewPatient)
        return;
    const int action = m_window ? m_window->currentAction() : -1;
    // In cine mode a double click passes for the area and morphometry actions alone, so the select
    // and move actions cannot switch to the single cell there.
    if (m_currentMode == Cine && action != AreaAction && action != MorphometryAction)
        return;
    if (action == SelectAction || action == MoveAction) {
        if (!(m_window && m_window->layoutIsOpenGL()))
            toggleSingleCellView();
        return;
    }
    if (ZeMouseTool* tool = mouseTool(action))
        tool->doubleClick(position);
}

// The cell under the selection frame alone in the view, or the grid back.
void ZeGridBoxItem::toggleSingleCellView()
{
    ZeGridItem* cell = getGridItem(m_selectionCell.data());
    if (!cell)
        return;
    // Going back to the grid waits until no load is running. Entering the single cell is allowed
    // meanwhile, but the scroll bar then ends up disabled.
    const bool busy = m_loadingNewPatient || m_loadingOtherBox || m_loadingSeriesForPrint || m_loadingSeriesOnBox;
    if (m_singleCellView) {
        if (busy)
            return;
        m_singleCellView = false;
        if (m_scrollBar)
            m_scrollBar->setSliderValid(false);
        // setSingleGrid() saved these layouts before it overwrote them with one cell each; with
        // nothing saved, the present ones stay.
        if (!m_previousLayouts.isEmpty())
            m_currentLayouts = m_previousLayouts;
        // The element shown alone is remembered here while m_currentElement is set anew for the
        // page. The selection after the rebuild uses it to frame the same element in the grid.
        m_viewElement = m_currentElement;
        QString sop = m_viewElement.sSOP;
        int index = m_viewElement.iIndex;
        int frame = m_viewElement.iFrameNumber;
        QString type = m_viewElement.sType;
        checkForPageFirstElement(sop, index, frame, type);
        updateCurrentElement(sop, frame, type);
        resetView(0);
        // A copy, because updateLayout() assigns m_currentElement while these values are still
        // needed for centring.
        const tag_BUFFER_ELEMENT current = m_currentElement;
        updateLayout(current.sSOP, current.iFrameNumber, current.sType, true, false);
        centerOn(getCurrentViewGeometry(current.sSOP, current.iFrameNumber, current.sType).center());
        itemSelection(m_viewElement.sSOP, m_viewElement.iFrameNumber, m_viewElement.sType);
        emit layoutChanged();
        return;
    }
    m_singleCellView = true;
    if (m_scrollBar) {
        m_scrollBar->setEnabled(false);
        m_scrollBar->setSliderValid(false);
    }
    emit scrollBarDown(scrollPositionCount(currentNodes().size(), 1, 1));
    // Slider positions count from 1 and series indices from 0: with one cell per page, the cell of
    // index 4 is position 5. The cell is read here, before setSingleGrid() rebuilds the view.
    moveSliderTo(cell->seriesIndex() + 1);
    setSingleGrid(cell);
    emit layoutChanged();
    // Disabled once more at the end, so that none of the steps above leaves the bar usable during
    // a load.
    if (busy && m_scrollBar)
        m_scrollBar->setEnabled(false);
}

// Not a plain getter: with random colours on, a call fetches a new colour from the image's cell
// and stores it as the box's colour. Ask once per measure and keep the answer. Without an image or
// a cell the last colour is returned.
QColor ZeGridBoxItem::misureColor(ZeDicomImage* image)
{
    if (m_randomMeasureColor && image) {
        if (ZeGridItem* cell = getGridItem(image))
            m_measureColor = cell->nextMeasureColor();
    }
    return m_measureColor;
}

// ---- Tool steps ---------------------------------------------------------------------------

void ZeGridBoxItem::resetMeasureBool()
{
    // Resets the tool of the current action, so it has to run before the action changes if a
    // measure in progress is to be ended.
    if (ZeMouseTool* tool = mouseTool(m_window ? m_window->currentAction() : -1))
        tool->reset();
}

void ZeGridBoxItem::resetFirstAngleItem()
{
    toolContext()->firstItem = nullptr;
}

void ZeGridBoxItem::initDistanceBool()
{
    // Distance and circle are armed as a pair. Neither pointer can be null, since both actions
    // have a slot that is filled when the table is built.
    mouseTool(DistanceAction)->arm();
    mouseTool(CircleAction)->arm();
}

void ZeGridBoxItem::initAngleBool()
{
    mouseTool(AngleAction)->arm();
    mouseTool(LineAngleAction)->arm();
}

void ZeGridBoxItem::initEllipseBool()
{
    mouseTool(EllipseAction)->arm();
}

void ZeGridBoxItem::initArrowBool()
{
    mouseTool(ArrowAction)->arm();
}

void ZeGridBoxItem::initCalibrationBool()
{
    mouseTool(CalibrationAction)->arm();
}

// ---- Calibration check --------------------------------------------------------------------

bool ZeGridBoxItem::measureSpacing(ZeDicomImage* image, const ZeMeasureRegion* region, double* sx, double* sy)
{
    // Reads only: the check below gives the image a recorded calibration.
    if (!image)
        return false;
    const QList<ZeCalibrationRegion> records = image->measurementRegions();
    // The early returns leave *sx and *sy as the caller set them, whereas an unusable spacing is
    // written out and still gives false. Callers must go by the result, not by the values.
    if (records.isEmpty())
        return false;
    double x = -1.0;
    double y = -1.0;
    if (records.size() == 1) {
        // A manual calibration makes the record whole-image, whatever the
        // region item's id.
        if (const tag_CHANGES* recorded = getChanges(image, tag_CHANGES::Calibration)) {
            x = recorded->pixelSpacingX;
            y = recorded->pixelSpacingY;
        } else {
            x = records.first().physicalDeltaX;
            y = records.first().physicalDeltaY;
        }
    } else {
        // Among several records the region's id picks one; without a region the first record is
        // used. With records of ids 1 and 3, a region of id 3 gets the second record and one of id
        // 2 gets none, hence false.
        const int id = region ? region->id : records.first().id;
        bool found = false;
        for (const ZeCalibrationRegion& record : records) {
            if (record.id == id) {
                x = record.physicalDeltaX;
                y = record.physicalDeltaY;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    // The records hold the dataset's spacing; measures are drawn in display
    // pixels, whose rows the aspect correction has made more or fewer.
    const bool usable = usableSpacing(x) && usableSpacing(y);
    // Converted when both values are usable, so a -1.0 placeholder does not go through the aspect
    // correction.
    if (usable)
        image->displaySpacing(x, y, &x, &y);
    if (sx)
        *sx = x;
    if (sy)
        *sy = y;
    return usable;
}

// True lets the calling measure start, with the spacing left in the tool context. With no current
// image the answer is also true, and the context keeps what it had.
bool ZeGridBoxItem::checkCalibration(ZeMeasureRegion* region)
{
    ZeDicomImage* image = m_currentImage;
    if (!image)
        return true;
    // The box's recorded calibration goes to an image of one record when the
    // image still has another spacing; what was measured with the old one
    // is not shown again.
    if (image->measurementRegions().size() == 1) {
        if (const tag_CHANGES* recorded = getChanges(image, tag_CHANGES::Calibration)) {
            const ZeCalibrationRegion record = image->measurementRegions().first();
            // The comparison is exact and either direction is enough: 0.5 recorded against 0.5
            // changes nothing, while 0.5 against 0.4 recalibrates the image and drops its stale
            // measures. Without this test each check would repeat both steps.
            if (record.physicalDeltaX != recorded->pixelSpacingX || record.physicalDeltaY != recorded->pixelSpacingY) {
                image->setManualCalibration(recorded->pixelSpacingX, recorded->pixelSpacingY);
                dropMeasures({image->element()}, /*onlyStale*/ true);
            }
        }
    }
    double x = -1.0;
    double y = -1.0;
    ZeToolContext* context = toolContext();
    if (measureSpacing(image, region, &x, &y)) {
        context->measureSpacingX = x;
        context->measureSpacingY = y;
        return true;
    }
    // Overwrites the spacing of the last successful check, so that it cannot be applied to this
    // image.
    context->measureSpacingX = -1.0;
    context->measureSpacingY = -1.0;
    if (!m_window)
        return false;
    // With several records the user gets a warning and no offer to calibrate, because the recorded
    // calibration is applied above to images of one record.
    if (image->measurementRegions().size() > 1) {
        m_window->showMessage(QStringLiteral("WARNING"),
                              tr("This area of the image has no pixel spacing: measures cannot be taken in it."));
        return false;
    }
    if (m_window->askYesNo(QString(), tr("The image is not calibrated. To perform a measure you need to "
                                         "calibrate the image. Continue?"))) {
        // The calibration tool is armed before the window is told to choose it.
        initCalibrationBool();
        m_window->chooseCalibrationTool();
    }
    // The measure that asked does not start either way.
    return false;
}

// ---- Handlers by name -------------------------------------------------------------------

#define ZE_FORWARD(name, action, step)                                                                       \
    void ZeGridBoxItem::name(QGraphicsSceneMouseEvent* event)                                                 \
    {                                                                                                         \
        mouseTool(action)->step(event);                                                                       \
    }
// For handlers that are called without an event: the tool's step gets a null pointer, so a tool
// put in for one of these actions must cope with null in that step.
#define ZE_FORWARD_NO_EVENT(name, action, step)                                                              \
    void ZeGridBoxItem::name()                                                                                \
    {                                                                                                         \
        mouseTool(action)->step(nullptr);                                                                     \
    }

// These handlers go straight to the tool of their fixed action, whatever the window's current
// action is. They skip the loading gates and the cell selection of the event handlers, so a caller
// has to see to those itself.
ZE_FORWARD(distancePress, DistanceAction, press)
ZE_FORWARD(distanceMove, DistanceAction, move)
ZE_FORWARD(distanceRelease, DistanceAction, release)
ZE_FORWARD(ellipsePress, EllipseAction, press)
ZE_FORWARD(ellipseMove, EllipseAction, move)
ZE_FORWARD(ellipseRelease, EllipseAction, release)
ZE_FORWARD(areaPress, AreaAction, press)
ZE_FORWARD(areaMove, AreaAction, move)
ZE_FORWARD(morphometryPress, MorphometryAction, press)
ZE_FORWARD(morphometryMove, MorphometryAction, move)
ZE_FORWARD(circlePress, CircleAction, press)
ZE_FORWARD(circleMove, CircleAction, move)
ZE_FORWARD(circleRelease, CircleAction, release)
ZE_FORWARD(anglePress, AngleAction, press)
ZE_FORWARD(angleMove, AngleAction, move)
ZE_FORWARD(angleRelease, AngleAction, release)
ZE_FORWARD(lineAnglePress, LineAngleAction, press)
ZE_FORWARD(lineAngleMove, LineAngleAction, move)
ZE_FORWARD(lineAngleRelease, LineAngleAction, release)
ZE_FORWARD(arrowPress, ArrowAction, press)
ZE_FORWARD(arrowMove, ArrowAction, move)
ZE_FORWARD_NO_EVENT(arrowRelease, ArrowAction, release)
ZE_FORWARD(valueMove, ValueAction, move)
ZE_FORWARD(valueRelease, ValueAction, release)
ZE_FORWARD(textPress, TextAction, press)
ZE_FORWARD_NO_EVENT(windowLevelPress, WindowLevelAction, press)
ZE_FORWARD(windowLevelMove, WindowLevelAction, move)
ZE_FORWARD_NO_EVENT(zoomPress, ZoomAction, press)
ZE_FORWARD(zoomMove, ZoomAction, move)
ZE_FORWARD_NO_EVENT(startRotate, RotateAction, press)
ZE_FORWARD(rotateByMouse, RotateAction, move)
ZE_FORWARD_NO_EVENT(recordRotateChange, RotateAction, release)
ZE_FORWARD(selectPress, SelectAction, press)
ZE_FORWARD(selectMove, SelectAction, move)
ZE_FORWARD_NO_EVENT(selectRelease, SelectAction, release)
ZE_FORWARD(printZonePress, PrintZoneAction, press)
ZE_FORWARD(printZoneMove, PrintZoneAction, move)
ZE_FORWARD_NO_EVENT(printZoneRelease, PrintZoneAction, release)
ZE_FORWARD_NO_EVENT(moveImagePress, MoveAction, press)
ZE_FORWARD(moveImageMove, MoveAction, move)
ZE_FORWARD_NO_EVENT(moveImageRelease, MoveAction, release)
ZE_FORWARD(lensPress, LensAction, press)
ZE_FORWARD(lensMove, LensAction, move)
ZE_FORWARD_NO_EVENT(lensRelease, LensAction, release)
ZE_FORWARD(calibrationPress, CalibrationAction, press)
ZE_FORWARD(calibrationMove, CalibrationAction, move)
ZE_FORWARD(calibrationRelease, CalibrationAction, release)

#undef ZE_FORWARD
#undef ZE_FORWARD_NO_EVENT
