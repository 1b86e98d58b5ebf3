// The centre of the main window: the grid of boxes (a flat grid, or splitters
// in layout mode 1), the current box, the cell grid of one box and closing a box.
#include "ZeWindow.h"

#include "ZeButtonGroup.h"
#include "ZeCineButtons.h"
#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeLocalizerFrame.h"
#include "ZePreviewWidgets.h"
#include "ZeScrollBar.h"
#include "ZeView.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>

// Returns null when the index is outside the list, and also when the slot itself holds no box, so
// callers test the result before using it.
ZeGridBoxItem* ZeWindow::getCurrentBox() const
{
    if (currentBoxIndex < 0 || currentBoxIndex >= gridBoxList.size())
        return nullptr;
    return gridBoxList.at(currentBoxIndex);
}

QSplitter* ZeWindow::centralSplitterWidget() const
{
    return centralSplitter;
}

QSplitter* ZeWindow::mainBoxSplitterWidget() const
{
    return mainBoxSplitter;
}

QAction* ZeWindow::keyObjectToggle() const
{
    return keyObjectAction;
}

// Gives -1 when there is no usable current box, even if currentBoxIndex still holds a number.
int ZeWindow::currentBoxNumber() const
{
    return getCurrentBox() ? currentBoxIndex : -1;
}

// Stores the wanted grid only; the boxes change when createGridBoxes next runs. Values below 1 are
// raised to 1, so the loops there have at least one cell to fill.
void ZeWindow::setGrid(int rowCount, int columnCount, int count)
{
    rows = qMax(1, rowCount);
    columns = qMax(1, columnCount);
    boxCount = qMax(1, count);
}

// Keeps the display area in gridWidget so that rebuildGrid can delete and replace it later.
// rebuildGrid also relies on the layout being a QHBoxLayout with the area at index 0.
QWidget* ZeWindow::createCentralWidget()
{
    QWidget* displayArea = createDisplayArea();
    gridWidget = displayArea;
    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(displayArea, 0);
    // The new widget has not been returned yet, so centralWidget() inside this call does not give
    // this one.
    initLayoutVisibility();
    return central;
}

QWidget* ZeWindow::createDisplayArea()
{
    gridLayout = createGridBoxes();
    auto* area = new QWidget;
    area->setLayout(gridLayout);
    QSizePolicy policy = area->sizePolicy();
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    area->setSizePolicy(policy);
    return area;
}

ZeGridBoxItem* ZeWindow::newGridBox(int number, const PatientSeries& series)
{
    return new ZeGridBoxItem(number, series, true, showLocalizer, true, showColorTable, gridBackgroundColor,
                             annotationFont, annotationColor, rulesPen, measureFontSize, measurePrecision,
                             splineLine, randomColor != 0, misureColor, selectionColor, selectedMisureColor,
                             gridThickness, openGlOption, this);
}

// Makes a box, registers it with the core controller if there is one, and connects its close
// request. closeGridBoxFrom is the counterpart that takes the box out of the controller again.
ZeGridBoxItem* ZeWindow::createGridBox(int number, const PatientSeries& series)
{
    ZeGridBoxItem* box = newGridBox(number, series);
    if (coreController)
        coreController->addBoxToControl(box);
    // Later boxes start with the patient of the first box. In layout mode 1 that is mainBox,
    // otherwise list entry 0; value(0) gives null on an empty list, so the index is then left
    // alone.
    if (number > 0) {
        ZeGridBoxItem* first = layoutModeValue == 1 ? mainBox.data() : gridBoxList.value(0);
        if (first)
            box->setPatientIndex(first->patientIndex());
    }
    // A box asks to be closed from inside its own code: close it from the event loop.
    connect(
        box, &ZeGridBoxItem::closeMySelf, this,
        [this, guarded = QPointer<ZeGridBoxItem>(box)]() {
            // The call is queued, so the box may be gone by the time it runs; the guarded pointer
            // is null in that case.
            if (guarded)
                closeGridBoxFrom(guarded);
        },
        Qt::QueuedConnection);
    return box;
}

// Fills the grid from gridBoxList, reusing boxes that exist and making the others, which is why a
// rebuild keeps what the boxes show. Boxes in the list beyond the grid's cells are not placed and
// keep no parent after rebuildGrid.
QGridLayout* ZeWindow::createGridBoxes()
{
    auto* layout = new QGridLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    // The box at j, made when the list has none there yet.
    auto boxAt = [this](int j) {
        // Appending puts the box at j only because both callers count j upwards without gaps.
        if (j >= gridBoxList.size()) {
            gridBoxList.append(createGridBox(j, {}));
        } else if (!gridBoxList.at(j)) {
            gridBoxList[j] = createGridBox(j, {});
        }
        return gridBoxList.at(j);
    };

    if (layoutModeValue != 1) {
        int j = 0;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < columns; ++col) {
                // Cells are numbered row by row and those from boxCount on stay empty. With 2
                // rows, 2 columns and 3 boxes, the last cell is 1 + 2 * 1 = 3 and is skipped.
                if (col + columns * row >= boxCount)
                    continue;
                layout->addWidget(boxAt(j), row, col);
                ++j;
            }
        }
        keyObjectBox = nullptr;
        return layout;
    }

    // Deleting a splitter deletes its children too, so boxes to be reused must be detached first,
    // as rebuildGrid does.
    delete centralSplitter.data();
    auto* central = new QSplitter(Qt::Vertical);
    centralSplitter = central;
    auto* mainSplitter = new QSplitter(Qt::Horizontal);
    mainBoxSplitter = mainSplitter;

    // In this mode box 0 of the list and mainBox must be the same object. An empty first slot
    // takes mainBox, made if needed; if both exist and differ, the list wins.
    if (gridBoxList.isEmpty() || !gridBoxList.first()) {
        if (!mainBox)
            mainBox = createGridBox(0, {});
        if (gridBoxList.isEmpty())
            gridBoxList.insert(0, mainBox);
        else
            gridBoxList[0] = mainBox;
    } else if (gridBoxList.first() != mainBox.data()) {
        mainBox = gridBoxList.first();
    }
    keyObjectBox = mainBox;
    rowSplitters.clear();

    mainSplitter->addWidget(mainBox);
    central->addWidget(mainSplitter);
    keyObjectPanel = mainSplitter;
    mainSplitter->setVisible(keyObjectPanelShown);

    // Index 0 is the main box above the rows, so the row boxes start at 1 and boxCount does not
    // include the main one. One row of 2 columns with boxCount 2 uses list entries 1 and 2.
    int i = 1;
    for (int row = 0; row < rows; ++row) {
        // A row without boxes gets no splitter (it would have nothing to divide).
        if (columns * row >= boxCount)
            break;
        auto* rowSplitter = new QSplitter(Qt::Horizontal);
        for (int col = 0; col < columns; ++col) {
            if (col + columns * row >= boxCount)
                continue;
            rowSplitter->addWidget(boxAt(i));
            ++i;
        }
        central->addWidget(rowSplitter);
        rowSplitters.append(rowSplitter);
    }
    layout->addWidget(central);
    // The new widgets have no final size yet; sharing out the space waits until control is back in
    // the event loop.
    QTimer::singleShot(0, this, &ZeWindow::adaptCentralSplitter);
    return layout;
}

// Sets the starting visibility for layout modes one and two and for the OpenGL layout; other
// layouts return untouched. It runs from createCentralWidget but not from rebuildGrid.
void ZeWindow::initLayoutVisibility()
{
    if (!layoutModeOneOrTwo() && !layoutIsOpenGL())
        return;
    if (reportsDock)
        reportsDock->hide();
    // Overrides the visibility createGridBoxes has just taken from keyObjectPanelShown; after a
    // rebuild that flag decides again.
    if (keyObjectPanel)
        keyObjectPanel->hide();
    if (centralWidget())
        centralWidget()->show();
    for (QSplitter* splitter : rowSplitters) {
        if (splitter)
            splitter->show();
    }
    if (miniaturesDock) {
        if (layoutIsOpenGL())
            miniaturesDock->hide();
        else
            miniaturesDock->show();
    }
    for (ZeGridBoxItem* box : gridBoxList) {
        // Box 0 is left out: in layout mode 1 it sits in the panel hidden above.
        if (box && box->boxNumber() != 0)
            box->show();
    }
    if (printPreviewDock)
        printPreviewDock->hide();
    update();
}

// Gives the boxes of each row equal widths and the rows equal heights, measured on the central
// widget. A width of 1000 with 3 boxes gives 1000 / 3 = 333 each by integer division, and
// QSplitter spreads the remainder itself.
void ZeWindow::adaptCentralSplitter()
{
    QWidget* central = centralWidget();
    if (!central)
        return;
    for (QSplitter* splitter : rowSplitters) {
        const int n = splitter ? splitter->count() : 0;
        if (n == 0)
            continue; // nothing to divide
        QList<int> sizes;
        for (int k = 0; k < n; ++k)
            sizes.append(central->width() / n);
        splitter->setSizes(sizes);
    }
    if (centralSplitter) {
        const int m = centralSplitter->count();
        QList<int> sizes;
        for (int k = 0; k < m; ++k)
            sizes.append(central->height() / m);
        if (m > 0)
            centralSplitter->setSizes(sizes);
    }
}

// Applies a chosen box layout only when expansionDone is set. Otherwise the check mark goes back
// to 1x1, the message is shown, and lastBoxLayoutEntry keeps the last accepted choice.
void ZeWindow::changeBoxChoice(QAction* entry)
{
    if (!entry)
        return;
    if (expansionDone) {
        lastBoxLayoutEntry = entry;
        // The entry's data takes precedence over its text, so a label can differ from the layout
        // name it stands for.
        const QString scale = entry->data().toString().isEmpty() ? entry->text() : entry->data().toString();
        sceneBoxChanged(scale);
        return;
    }
    entry->setChecked(false);
    if (QAction* one = boxLayoutEntry(QStringLiteral("1x1")))
        one->setChecked(true);
    showErrorListNotEspanded();
}

// Moves only the menu's check mark; rows, columns and boxCount are not touched. Grids that closing
// boxes can produce but that have no name here, such as 4x2, leave the name empty.
void ZeWindow::changeBoxCount(int rowCount, int columnCount)
{
    QString name;
    if (rowCount == 1 && columnCount == 1)
        name = QStringLiteral("1x1");
    else if (rowCount == 1 && columnCount == 2)
        name = QStringLiteral("1x2");
    else if (rowCount == 1 && columnCount == 3)
        name = QStringLiteral("1x3");
    else if (rowCount == 2 && columnCount == 1)
        name = QStringLiteral("2x1");
    else if (rowCount == 2 && columnCount == 2)
        name = QStringLiteral("2x2");
    else if (rowCount == 3 && columnCount == 1)
        name = QStringLiteral("3x1");
    if (QAction* entry = boxLayoutEntry(name))
        entry->setChecked(true);
}

void ZeWindow::changeGridOnBox(ZeGridBoxItem* box, int rowCount, int columnCount)
{
    changeGridOnBox(rowCount, columnCount, box);
}

// Gives one box a new cell grid, for all its layouts at once, then lays out and centres the page
// of the current element. Without a box the current one is used; sizes below 1, a box without
// layouts or one without series change nothing.
void ZeWindow::changeGridOnBox(int rowCount, int columnCount, ZeGridBoxItem* box)
{
    if (!box)
        box = getCurrentBox();
    if (!box || rowCount < 1 || columnCount < 1)
        return;
    QVector<ZeGridLayout> layouts = box->currentLayouts();
    if (layouts.isEmpty() || box->seriesList().isEmpty())
        return;
    // Must come before setGridLayouts, or the new grid would be saved as the previous one.
    box->setPreviousLayouts(box->gridLayoutCopy());
    // The element the zoom tools last applied to (fit and 1:1 set it).
    const tag_BUFFER_ELEMENT toolElement = box->viewElement();

    const QSize viewSize = box->view() ? box->view()->size() : QSize();
    const double t = gridThickness;
    for (ZeGridLayout& layout : layouts) {
        layout.rows = rowCount;
        layout.cols = columnCount;
        // The grid lines take space between the cells and at both edges, so n columns need n + 1
        // lines. A view 608 wide with 3 columns and a thickness of 2 gives (608 - 4 * 2) / 3 =
        // 200.
        layout.cellWidth = (viewSize.width() - (columnCount + 1) * t) / columnCount;
        layout.cellHeight = (viewSize.height() - (rowCount + 1) * t) / rowCount;
    }
    box->setGridLayouts(layouts);
    if (box->scrollBar())
        box->scrollBar()->setSliderValid(false);
    box->setSelectedElement();
    // Comes after setSelectedElement so that the element saved above, when it has an sSOP, is the
    // current one for the steps below.
    if (!toolElement.sSOP.isEmpty())
        box->setCurrentElement(toolElement);

    tag_BUFFER_ELEMENT e = box->currentElement();
    box->checkForPageFirstElement(e.sSOP, e.iIndex, e.iFrameNumber, e.sType);
    box->setCurrentElement(e);
    box->updateLayout(e.sSOP, e.iFrameNumber, e.sType, true, box->getGridModeMismatch());
    box->resetView(0);
    // Read only after the layout update and the view reset, so that the centre belongs to the new
    // cells.
    const QRectF page = box->getCurrentViewGeometry(e.sSOP, e.iFrameNumber, e.sType);
    box->centerOn(page.center());
    emit box->layoutChanged();
}

void ZeWindow::scrollDownEvent()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->getNextImagesId();
}

void ZeWindow::scrollUpEvent()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->getPreviousImagesId();
}

// The box moves the previews' check mark itself, whichever way it moved.
void ZeWindow::keyRightEvent()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->getNextSeriesId();
}

void ZeWindow::keyLeftEvent()
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->getPreviousSeriesId();
}

// Only the sign of delta counts: -120 and -360 both make a single call for the next images, a
// positive value one for the previous, and 0 does nothing.
void ZeWindow::filterScrollEvent(int delta)
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box || box->seriesList().isEmpty() || delta == 0)
        return;
    if (delta < 0)
        box->getNextImagesId();
    else
        box->getPreviousImagesId();
}

void ZeWindow::checkCurrentBoxNumber()
{
    // Reached by name from a box widget's signal (the sender names the box).
    checkCurrentBoxNumberFrom(sender());
}

// Makes the box named by the object current. An object that is no ZeBoxObject, a null one, a
// number outside the list or the box already current returns without a signal, so
// currentBoxChanged is sent here only on a real change.
void ZeWindow::checkCurrentBoxNumberFrom(QObject* from)
{
    auto* object = dynamic_cast<ZeBoxObject*>(from);
    if (!object)
        return;
    const int number = object->boxNumber();
    if (number < 0 || number >= gridBoxList.size() || number == currentBoxIndex)
        return;
    currentBoxIndex = number;
    emit currentBoxChanged();
}

void ZeWindow::closeGridBox()
{
    closeGridBoxFrom(sender());
}

// Takes the box out of the controller and the list, renumbers what is left, shrinks the grid and
// rebuilds it. The order matters: numbers must match list positions and boxCount must be lowered
// before the rebuild, which would otherwise fill the free cell with a new box.
void ZeWindow::closeGridBoxFrom(QObject* from)
{
    stopCine();
    auto* object = dynamic_cast<ZeBoxObject*>(from);
    if (!object)
        return;
    const int n = object->boxNumber();
    if (n < 0 || n >= gridBoxList.size() || !gridBoxList.at(n))
        return;

    // The box comes from the list by number, so the sender may be any widget that carries the
    // box's number, not only the box itself.
    ZeGridBoxItem* box = gridBoxList.at(n);
    if (QActionGroup* entries = box->actionsMenu()) {
        for (QAction* entry : entries->actions())
            entry->setChecked(false);
    }
    box->resetView(1);
    if (coreController)
        coreController->removeBoxToControl(box);
    gridBoxList.removeAt(n);
    deleteGridBox(n);
    box->hide();
    box->setParent(nullptr);
    // Deletion waits for the event loop, since code of the box may still be running further up the
    // call stack.
    box->deleteLater();
    // The box before the closed one becomes current: closing 2 selects 1, and closing 0 stays at
    // 0.
    currentBoxIndex = n > 0 ? n - 1 : 0;
    if (gridBoxList.size() == numberOfMainBoxes()) {
        if (ZeGridBoxItem* last = gridBoxList.value(numberOfMainBoxes() - 1))
            last->changeSeriesMenuAction(0, true);
    }
    renumberBoxes();

    int r = rows;
    int c = columns;
    getNewGrid(&r, &c);
    rows = r;
    columns = c;
    changeBoxCount(r, c);
    for (ZeGridBoxItem* other : gridBoxList) {
        if (other) {
            other->updateCurrentMenuActions();
            other->updateLinkButton();
        }
    }
    rebuildGrid();
}

// Restores the rule that a box's number is its position in gridBoxList; the close functions use
// that number as an index.
void ZeWindow::renumberBoxes()
{
    for (int i = 0; i < gridBoxList.size(); ++i) {
        if (gridBoxList.at(i))
            gridBoxList.at(i)->setBoxNumber(i);
    }
}

// Gives the grid that remains after one box is closed. Rows and columns go back through the
// pointers, but boxCount is written directly. Starting at 2x2 with 4 boxes, successive closings
// give 2x2 with 3, 1x2 with 2, then 1x1 with 1.
void ZeWindow::getNewGrid(int* rowCount, int* columnCount)
{
    // Copied first, because set overwrites both outputs.
    const int r = *rowCount;
    const int c = *columnCount;
    auto set = [&](int nr, int nc, int count) {
        *rowCount = nr;
        *columnCount = nc;
        boxCount = count;
    };
    if ((r == 1 && c == 2) || (r == 2 && c == 1) || (r == 1 && c == 1))
        set(1, 1, 1);
    else if (r == 1 && c == 3)
        set(1, 2, 2);
    else if (r == 3 && c == 1)
        set(2, 1, 2);
    else if (r == 1 && c == 4)
        set(1, 3, 3);
    else if (r == 4 && c == 1)
        set(3, 1, 3);
    else if (r == 2 && c == 2)
        boxCount == 4 ? set(2, 2, 3) : set(1, 2, 2);
    else if (r == 2 && c == 3)
        boxCount == 6 ? set(2, 3, 5) : set(2, 2, 4);
    else if (r == 3 && c == 2)
        boxCount == 6 ? set(3, 2, 5) : set(2, 2, 4);
    else if (r == 3 && c == 3)
        set(4, 2, 8);
    else if (r == 4 && c == 2)
        boxCount == 8 ? set(4, 2, 7) : set(3, 2, 6);
    // Any other grid stays as it is.
}

// Replaces the display area while keeping the boxes. They are detached first, since deleting the
// old area deletes every child still inside it.
bool ZeWindow::rebuildGrid()
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box) {
            box->hide();
            box->setParent(nullptr);
        }
    }
    // The layout goes with its widget.
    auto* central = centralWidget();
    if (!central)
        return false;
    auto* layout = qobject_cast<QHBoxLayout*>(central->layout());
    delete gridWidget.data();
    // The old layout was deleted together with its widget, so the pointer must not be kept;
    // createDisplayArea sets the new one.
    gridLayout = nullptr;
    QWidget* area = createDisplayArea();
    gridWidget = area;
    if (layout)
        layout->insertWidget(0, area, 0);
    for (ZeGridBoxItem* box : gridBoxList) {
        // Only boxes placed in the new grid have a parent again. Showing one without a parent
        // would open it as a separate window.
        if (box && box->parentWidget())
            box->show();
    }
    // A rebuilt grid holds no expanded box.
    expandedBoxes.clear();
    // Sent even if the index is unchanged, because the box behind it may be another one now.
    emit currentBoxChanged();
    return true;
}

// Every box that plays stops, and its frames-per-second button can be used again.
void ZeWindow::stopCine()
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (!box || !box->cineRunning())
            continue;
        box->stopCine();
        if (QPointer<ZeFrameTimeButton> button = box->frameTimeButton())
            button->setEnabled(true);
    }
}

// Entries whose button no longer exists are left out, so the result may be shorter than
// changeGridButtons.
QList<QPointer<QWidget>> ZeWindow::gridChooserButtons() const
{
    QList<QPointer<QWidget>> buttons;
    for (const QPointer<ZeGridButton>& button : changeGridButtons)
        if (button)
            buttons << button.data();
    return buttons;
}

QList<QPointer<QWidget>> ZeWindow::localizerFrames() const
{
    QList<QPointer<QWidget>> frames;
    for (const QPointer<ZeLocalizerFrame>& frame : {localizerFrame, secondLocalizerFrame})
        if (frame)
            frames << frame.data();
    return frames;
}

namespace {
// Deletes the entry of box `number` and lowers the numbers above it.
template <typename T> void dropBoxEntry(QList<QPointer<T>>& list, int number)
{
    // Runs backwards so that removing an entry does not shift those still to be visited. Entries
    // whose object is already gone are dropped as well.
    for (int i = list.size() - 1; i >= 0; --i) {
        auto* object = dynamic_cast<ZeBoxObject*>(list.at(i).data());
        if (!list.at(i)) {
            list.removeAt(i);
        } else if (object && object->boxNumber() == number) {
            delete list.takeAt(i).data();
        }
    }
    // Closes the gap in the numbers: after box 1 of 0 to 3 is dropped, 2 and 3 become 1 and 2.
    for (const QPointer<T>& entry : list) {
        auto* object = dynamic_cast<ZeBoxObject*>(entry.data());
        if (object && object->boxNumber() > number)
            object->setBoxNumber(object->boxNumber() - 1);
    }
}
} // namespace

// Handles only the preview panels and button groups that belong to a box; the box itself is
// removed by closeGridBoxFrom. Each call lowers the higher numbers by one, so it must run exactly
// once per closed box.
void ZeWindow::deleteGridBox(int number)
{
    dropBoxEntry(previewPanels, number);
    dropBoxEntry(previewButtonGroups, number);
}
