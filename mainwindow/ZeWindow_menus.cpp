// The window's menus, the display toggles of the View menu, and the updates
// that keep the entries in step with the user level, the current box and the
// selected image.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolBar.h"

#include "ZeDicomDirNode.h"
#include "ZeLocalizerFrame.h"
#include "ZeMenu.h"
#include "ZeScrollBar.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>

#include <utility>

namespace {

// Builds the window's menus and keeps their entries in step with what is on screen. The create
// functions make the choice menus, where entries of one group share a slot and carry a value in
// their data; createMenus then hangs the existing entries and submenus on the menu bar, so it has
// to run after them. It ends in updateMenuActions, which sets entries by user level and current
// box, while updateMenus follows the image shown in that box. The toggles pass a choice on to the
// bars, the current box or its image, and resetMenus puts the check marks back to their starting
// state.
const QString bigIconsSheet = QStringLiteral("QMenu::icon { icon-size: 50px;}");

// An entry whose picture is not found stays a plain text entry.
void setMenuIconIfPresent(QAction* action, const char* path)
{
    const QString file = QString::fromLatin1(path);
    if (QFile::exists(file))
        action->setIcon(QIcon(file));
}

} // namespace

// One entry of a choice menu: owned by the window, in `group`, then in `menu`.
QAction* ZeWindow::newMenuEntry(QMenu* menu, QActionGroup* group, const QString& text, int data, const char* icon,
                                const QString& statusTip)
{
    // The window is the parent, so an entry outlives the menu it is shown in and can be put in
    // several menus, as the apply entries are.
    auto* entry = new QAction(text, this);
    entry->setData(data);
    if (icon)
        setMenuIconIfPresent(entry, icon);
    entry->setStatusTip(statusTip);
    // Entries without a group are connected one by one to a slot of their own.
    if (group)
        group->addAction(entry);
    menu->addAction(entry);
    // Adding the entry to the window as well lets its shortcut work while no menu is open, and
    // even when the menu is not in the menu bar.
    addAction(entry);
    return entry;
}

QMenu* ZeWindow::createMeasureMenu()
{
    auto* menu = new QMenu(tr("Measures"), this);
    menu->setStyleSheet(bigIconsSheet);
    auto* group = new QActionGroup(this);
    // The data values do not follow the menu order: Value carries 9 and stands before Text with 6.
    // An entry has to be told by its data, not by its position, and a new one needs a number not
    // used here.
    measureGroup = group;
    distanceAction = newMenuEntry(menu, group, tr("Distance"), 0, ":/resources/distanzaIcona.png", tr("Distance"));
    ellipseAction = newMenuEntry(menu, group, tr("Ellisse"), 1, ":/resources/iconaEllisse.png", tr("Ellisse"));
    areaAction = newMenuEntry(menu, group, tr("Area"), 2, ":/resources/areaIcona.png", tr("Area"));
    circleAction = newMenuEntry(menu, group, tr("Circle"), 3, ":/resources/cerchioIcona.png", tr("Circle"));
    angleAction = newMenuEntry(menu, group, tr("Angle"), 4, ":/resources/angoloIcona.png", tr("Angle"));
    angleBetweenLinesAction = newMenuEntry(menu, group, tr("Angle between line"), 19,
                                           ":/resources/angoloBLIcona.png", tr("Angle between line"));
    morphometryAction =
        newMenuEntry(menu, group, tr("Morphometry"), 20, ":/resources/morphometry_icon.png", tr("Morphometry"));
    arrowAction = newMenuEntry(menu, group, tr("Arrow"), 5, ":/resources/arrowIco.png", tr("Arrow"));
    valueAction = newMenuEntry(menu, group, tr("Value"), 9, ":/resources/point.png", tr("Value"));
    textAction = newMenuEntry(menu, group, tr("Text"), 6, ":/resources/testoIcona.png", tr("Text"));
    calibrateAction = newMenuEntry(menu, group, tr("Calibrate"), 7, ":/resources/distanze.png", tr("Calibrate"));
    removeAllMeasuresAction =
        newMenuEntry(menu, group, tr("Remove all measures"), 8, nullptr, tr("Remove all measures"));
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeMeasureType);
    return menu;
}

QMenu* ZeWindow::createApplyToMenu()
{
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    applyToGroup = group;
    const QString tip = tr("Change level of apply of operations");
    applyToImageAction = newMenuEntry(menu, group, tr("Apply to Image"), 0, nullptr, tip);
    applyToSeriesAction = newMenuEntry(menu, group, tr("Apply to Series"), 1, nullptr, tip);
    menu->addSeparator();
    applyToViewAction = newMenuEntry(menu, group, tr("Apply to View"), 2, nullptr, tip);
    // Going through the group reaches the three choices and leaves out the separator, which is in
    // the menu only.
    for (QAction* entry : group->actions())
        entry->setCheckable(true);
    // setChecked does not emit triggered, so a mark set by code does not call changeApplyTo. Code
    // that wants the level to change as well has to call that slot itself, as updateMenus and
    // resetMenus do.
    applyToImageAction->setChecked(true);
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeApplyTo);
    return menu;
}

QMenu* ZeWindow::createChangeBoxMenu()
{
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    boxLayoutGroup = group;
    // Emptied first, so that building the menu again does not leave entries of the earlier one in
    // the list. The order matters too: resetMenus takes the first entry as the 1x1 layout.
    boxLayoutEntries.clear();
    for (const char* name : {"1x1", "1x2", "2x1", "1x3", "3x1", "2x2"}) {
        const QString text = QString::fromLatin1(name);
        // The OpenGL layout offers four choices: 1x1, 1x2, 2x1 and 2x2.
        if (layoutIsOpenGL() && (text == QLatin1String("1x3") || text == QLatin1String("3x1")))
            continue;
        // Made by hand rather than by newMenuEntry because the data is the layout's text, not a
        // number; these entries are not added to the window either.
        auto* entry = new QAction(text, this);
        entry->setStatusTip(text);
        entry->setData(text);
        entry->setCheckable(true);
        entry->setEnabled(true);
        group->addAction(entry);
        menu->addAction(entry);
        boxLayoutEntries.append(entry);
    }
    if (QAction* one = boxLayoutEntry(QStringLiteral("1x1")))
        one->setChecked(true);
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeBoxChoice);
    return menu;
}

QMenu* ZeWindow::createColorLutMenu(const QMap<QString, QVector<QRgb>>& tables)
{
    auto* menu = new QMenu(this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    colorLutGroup = group;
    // The two fixed choices take negative values, which keeps 0 and up free for the tables.
    originalColorLutAction = newMenuEntry(menu, group, tr("Original"), -2, nullptr, QString());
    originalColorLutAction->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+D")));
    menu->addSeparator();
    inverseColorLutAction = newMenuEntry(menu, group, tr("B/W Inverse"), -1, nullptr, QString());
    // Tables are numbered in the map's key order, which is sorted by name: with "Bone" and "Hot"
    // they get 0 and 1, and adding "Autumn" would shift them to 1 and 2. updateMenus compares this
    // number with the image's colorTableIndex, so both have to count the same way.
    int n = 0;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
        newMenuEntry(menu, group, it.key(), n++, nullptr, QString());
    for (QAction* entry : group->actions())
        entry->setCheckable(true);
    originalColorLutAction->setChecked(true);
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeColorLut);
    return menu;
}

QMenu* ZeWindow::createAnnotationsMenu()
{
    auto* menu = new QMenu(tr("Annotations style"), this);
    // All four entries carry 0, so the data cannot tell them apart; each has its own connection
    // instead.
    annotationsFontAction = newMenuEntry(menu, nullptr, tr("Annotations Font"), 0, nullptr, tr("Annotations Font"));
    connect(annotationsFontAction.data(), &QAction::triggered, this, &ZeWindow::changeAnnotationFont);
    annotationsColorAction =
        newMenuEntry(menu, nullptr, tr("Annotations Color"), 0, nullptr, tr("Annotations Color"));
    connect(annotationsColorAction.data(), &QAction::triggered, this, &ZeWindow::changeAnnotationColor);
    menu->addSeparator();
    resetFontAction = newMenuEntry(menu, nullptr, tr("Reset default font"), 0, nullptr, tr("Reset default font"));
    connect(resetFontAction.data(), &QAction::triggered, this, &ZeWindow::resetDefaultAnnotationFont);
    resetColorAction =
        newMenuEntry(menu, nullptr, tr("Reset default color"), 0, nullptr, tr("Reset default color"));
    connect(resetColorAction.data(), &QAction::triggered, this, &ZeWindow::resetDefaultAnnotationColor);
    return menu;
}

QMenu* ZeWindow::createMisureColorsMenu()
{
    auto* menu = new QMenu(tr("Misure Colors"), this);
    automaticColorAction = newMenuEntry(menu, nullptr, tr("Automatic color"), 0, nullptr, tr("Automatic color"));
    automaticColorAction->setCheckable(true);
    // This is only the starting mark; updateMenus later sets it from the current box's
    // randomMeasureColor.
    automaticColorAction->setChecked(randomColor != 0);
    connect(automaticColorAction.data(), &QAction::triggered, this, &ZeWindow::selectRandomMisureColor);
    menu->addSeparator();
    measureColorAction = newMenuEntry(menu, nullptr, tr("Measure color"), 0, nullptr, tr("Change measure color"));
    connect(measureColorAction.data(), &QAction::triggered, this, &ZeWindow::changeMisureColor);
    return menu;
}

QMenu* ZeWindow::createRotateMenu()
{
    auto* menu = new QMenu(tr("Rotate"), this);
    auto* group = new QActionGroup(this);
    // The rotations are commands rather than states: no entry is checkable, and the group serves
    // only to bring them to one slot.
    group->setExclusive(false);
    rotateGroup = group;
    // 0x00B0 is the degree sign, so the two entries read +90° and -90°.
    const QString plus = QStringLiteral("+90") + QChar(0x00B0);
    const QString minus = QStringLiteral("-90") + QChar(0x00B0);
    rotatePlusAction = newMenuEntry(menu, group, plus, 0, ":/resources/ruotaavanti.png", plus);
    rotateMinusAction = newMenuEntry(menu, group, minus, 1, ":/resources/ruotadietro.png", minus);
    rotateManuallyAction = newMenuEntry(menu, group, tr("Rotate manually"), 2, ":/resources/ruota.png", tr("Rotate"));
    menu->addSeparator();
    rotateResetAction = newMenuEntry(menu, group, tr("Reset"), 3, ":/resources/ripristina.png", tr("Reset"));
    connect(group, &QActionGroup::triggered, this, &ZeWindow::rotateChoice);
    return menu;
}

QMenu* ZeWindow::createSelectMenu()
{
    auto* menu = new QMenu(tr("Cursor"), this);
    menu->setStyleSheet(bigIconsSheet);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    selectGroup = group;
    cursorAction = newMenuEntry(menu, group, tr("Cursor"), 0, ":/resources/hand_point.png", tr("Move immagine"));
    cursorAction->setCheckable(true);
    cursorAction->setChecked(true);
    selectAction =
        newMenuEntry(menu, group, tr("Select"), 1, ":/resources/arrow.png", tr("Select images and measures"));
    selectAction->setCheckable(true);
    lensAction = newMenuEntry(menu, group, tr("Lens"), 2, ":/resources/selection_view.png", tr("Lens"));
    lensAction->setCheckable(true);
    lensAction->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+L")));
    menu->addSeparator();
    // Reset shares the exclusive group but is not checkable, so choosing it leaves the mark on the
    // tool that was in use.
    moveResetAction =
        newMenuEntry(menu, group, tr("Reset"), 3, ":/resources/moveReset.png", tr("Reset default position"));
    moveResetAction->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+Shift+P")));
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeSelectType);
    return menu;
}

QMenu* ZeWindow::createSortMenu()
{
    auto* menu = new QMenu(tr("Sort images by") + QStringLiteral("..."), this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    sortGroup = group;
    sortActions.clear();
    // The second value goes into the entry's data and is not the position: the decreasing number
    // sort stands second but carries 5. Reordering the rows is harmless as long as each text keeps
    // its value.
    const std::pair<QString, int> entries[] = {
        {tr("Sort by Number - Increasing"), 0},   {tr("Sort by Number - Decreasing"), 5},
        {tr("Sort by Position - Increasing"), 1}, {tr("Sort by Position - Decreasing"), 2},
        {tr("Sort by Acquisition Time"), 3},      {tr("Sort by Content Time"), 4}};
    for (const auto& e : entries) {
        const QString& text = e.first;
        sortActions.append(newMenuEntry(menu, group, text, e.second, nullptr, text));
    }
    connect(group, &QActionGroup::triggered, this, &ZeWindow::sortChoice);
    return menu;
}

QMenu* ZeWindow::createZoomMenu()
{
    auto* menu = new QMenu(tr("Zoom"), this);
    menu->setStyleSheet(bigIconsSheet);
    auto* group = new QActionGroup(this);
    group->setExclusive(false);
    zoomGroup = group;
    zoomAction = newMenuEntry(menu, group, tr("Zoom"), 0, ":/resources/view.png", tr("Zoom In/Out"));
    fitAction = newMenuEntry(menu, group, tr("Fit"), 1, ":/resources/table_view.png", tr("Fit"));
    fitAction->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+F")));
    normalAction = newMenuEntry(menu, group, tr("Normal"), 2, ":/resources/view_1_1.png", tr("Normal"));
    normalAction->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+N")));
    connect(group, &QActionGroup::triggered, this, &ZeWindow::changeZoomType);
    return menu;
}

// ---- The menu bar ------------------------------------------------------------------------

namespace {

// Skipping null lets createMenus list its entries without testing which of them were created.
void addIfPresent(QMenu* menu, QAction* action)
{
    if (action)
        menu->addAction(action);
}

void addIfPresent(QMenu* menu, QMenu* submenu)
{
    if (submenu)
        menu->addMenu(submenu);
}

} // namespace

// Expects the actions and submenus to exist already: one created later is not added by itself.
// Menus and separators are added in display order, since nothing here sorts them.
void ZeWindow::createMenus()
{
    const bool openGl = layoutIsOpenGL();
    const bool oneOrTwo = layoutModeOneOrTwo();

    QMenu* file = menuBar()->addMenu(tr("File"));
    fileMenu = file;
    addIfPresent(file, openAction);
    addIfPresent(file, openFromFileAction);
    if (oneOrTwo) {
        addIfPresent(file, keyObjectAction);
        addIfPresent(file, studyAction);
    }
    addIfPresent(file, reportsAction);
    // The entry is the dock's own toggle action, so its mark and the dock's visibility follow each
    // other without a slot of this window.
    if ((oneOrTwo || openGl) && miniaturesDock)
        file->addAction(miniaturesDock->toggleViewAction());
    file->addSeparator();
    addIfPresent(file, printPageSetupAction);
    addIfPresent(file, printAddImageAction);
    addIfPresent(file, printPreviewDockAction);
    addIfPresent(file, printClearJobAction);
    addIfPresent(file, printAction);
    if (!openGl) {
        file->addSeparator();
        addIfPresent(file, exportAction);
        file->addSeparator();
        addIfPresent(file, lensSettingsAction);
        addIfPresent(file, gridThicknessAction);
        addIfPresent(file, backgroundColorAction);
        addIfPresent(file, misureColorsMenu.data());
        addIfPresent(file, selectionColorAction);
        addIfPresent(file, rulesColorAction);
        addIfPresent(file, annotationsMenu.data());
    }
    file->addSeparator();
    addIfPresent(file, exitAction);
    menuBar()->addSeparator();

    QMenu* view = menuBar()->addMenu(tr("View"));
    viewMenu = view;
    for (QAction* action : {homeAction.data(), nextImageAction.data(), previousImageAction.data(),
                            nextSeriesAction.data(), previousSeriesAction.data()})
        addIfPresent(view, action);
    view->addSeparator();
    // The display mode actions belong to a box, and the menu gets those of the box that is current
    // at this moment; with no box there are none.
    if (ZeGridBoxItem* box = getCurrentBox()) {
        addIfPresent(view, box->displayModeAction(ZeGridBoxItem::Still).data());
        addIfPresent(view, box->displayModeAction(ZeGridBoxItem::Cine).data());
    }
    view->addSeparator();
    addIfPresent(view, fullScreenAction);
    view->addSeparator();
    for (QAction* action : {toolbarAction.data(), statusBarAction.data(), scrollBarAction.data(),
                            showLocalizerAction.data(), showAnnotationsAction.data(), showRulesAction.data(),
                            measurementGridAction.data(), colorLutBarAction.data()})
        addIfPresent(view, action);
    if (!openGl) {
        view->addSeparator();
        addIfPresent(view, sortMenu.data());
    }
    menuBar()->addSeparator();

    // The OpenGL layout never sets toolsMenu here, which is why updateMenuActions tests it before
    // use.
    if (!openGl) {
        QMenu* tools = menuBar()->addMenu(tr("Tools"));
        toolsMenu = tools;
        // updateMenuActions takes these four menus out and puts them back in this same order, so a
        // menu added here has to be added to its list too.
        addIfPresent(tools, selectMenu.data());
        addIfPresent(tools, zoomMenu.data());
        addIfPresent(tools, measureMenu.data());
        addIfPresent(tools, rotateMenu.data());
        tools->addSeparator();
        addIfPresent(tools, applyToImageAction);
        addIfPresent(tools, applyToViewAction);
        addIfPresent(tools, applyToSeriesAction);
        // The separator goes in only together with the action, so that a missing action does not
        // leave two in a row.
        if (colorLutAction) {
            tools->addSeparator();
            tools->addAction(colorLutAction);
        }
        tools->addSeparator();
    }

    auto* help = new QMenu(tr("&?"), this);
    helpMenu = help;
    // Remembers whether something stands above "about": with all three actions missing or disabled
    // the menu holds that entry alone, with no separator on top.
    bool any = false;
    for (QAction* action : {guideAction.data(), helpAction.data(), releaseNotesAction.data()}) {
        // Tested once, while the menu is built: an action enabled later does not appear.
        if (action && action->isEnabled()) {
            help->addAction(action);
            any = true;
        }
    }
    if (any)
        help->addSeparator();
    addIfPresent(help, aboutAction);
    menuBar()->addMenu(help);

    // Comes last because it works on toolsMenu and on the entries placed above.
    updateMenuActions();
}


// ---- Display toggles ------------------------------------------------------------------

void ZeWindow::hideOrShowToolbar(bool show)
{
    // Only the bar of the current level is touched; the other one keeps its state.
    ZeToolBar* bar = userLevel == Advanced ? advancedToolBar.data() : userToolBar.data();
    if (bar)
        bar->setVisible(show);
}

void ZeWindow::hideOrShowStatusBar(bool show)
{
    statusBar()->setVisible(show);
}

// Takes the check mark from the box to the entry, the opposite way to hideOrShowScrollBar. On an
// early return the mark stays as it was, which updateMenuActions relies on when it sets a default
// first.
void ZeWindow::syncScrollBarEntry(ZeGridBoxItem* box)
{
    // Full screen hides every bar for a while: the entry keeps what the
    // boxes show again afterwards.
    if (!scrollBarAction || !box || !box->scrollBar() || fullScreenOn || layoutIsOpenGL())
        return;
    // Whether the box shows its bar, on screen or not (a box that is not on
    // screen at the moment, or a window not shown yet, still has it).
    const QWidget* bar = box->scrollBar();
    // A widget that was never shown also reports isHidden, so that alone is not enough. The
    // attribute is set once show or hide was called: a new bar counts as shown and the entry is
    // checked, while a bar after hide() has both and the entry is unchecked.
    const bool hidden = bar->testAttribute(Qt::WA_WState_ExplicitShowHide) && bar->isHidden();
    scrollBarAction->setChecked(!hidden);
}

// Like the toggles after it, this reaches the current box only; the other boxes keep their
// setting, and without a box nothing happens.
void ZeWindow::hideOrShowScrollBar(bool show)
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    box->enableScrollBar(show);
}

void ZeWindow::hideOrShowLocalizer(bool show)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->enableLocalizer(show);
}

void ZeWindow::hideOrShowAnnotation(bool show)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->enableAnnotation(show);
}

void ZeWindow::hideOrShowRules(bool show)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->enableRules(show);
}

void ZeWindow::showGrid(bool show)
{
    ZeGridBoxItem* box = getCurrentBox();
    // The grid flag is kept by the image, not by the box, so another image in the same box has its
    // own. updateMenus brings the mark in line when the image changes.
    ZeDicomImage* image = box ? box->currentImage() : nullptr;
    if (!image)
        return;
    image->setRuleGridVisible(show);
    // The repaint is asked of the item that holds the image; an image without a parent item just
    // keeps the flag.
    if (QGraphicsItem* cell = image->parentItem())
        cell->update();
}

void ZeWindow::hideOrShowColorTable(bool show)
{
    if (ZeGridBoxItem* box = getCurrentBox())
        box->enableColorTable(show);
}

// ---- Entries by user level, image and study ------------------------------------------------

namespace {

// Overwrites both states at once, so a finer rule for an entry has to come after this call or it
// is lost.
void setShownAndEnabled(QAction* action, bool on)
{
    if (!action)
        return;
    action->setVisible(on);
    action->setEnabled(on);
}

void setShownAndEnabled(QMenu* menu, bool on)
{
    // A menu is shown in another menu through its menuAction, so that is what gets hidden or
    // disabled.
    if (menu)
        setShownAndEnabled(menu->menuAction(), on);
}

// An image may be calibrated by hand when it has no spacing of its own (its
// first region has both physical deltas -1) or was calibrated by hand before.
bool calibratable(ZeDicomImage* image)
{
    if (!image)
        return false;
    const QList<ZeCalibrationRegion> regions = image->measurementRegions();
    // Without a region there are no deltas to judge, and the answer is no even for an image
    // calibrated by hand.
    if (regions.isEmpty())
        return false;
    // Asked before the deltas, so an image calibrated by hand stays calibratable whatever its
    // deltas are now.
    if (image->calibratedManually())
        return true;
    const ZeCalibrationRegion& first = regions.first();
    // Deltas of -1 and -1 give true; 0.2 and 0.2 give false, as does -1 in one direction only.
    return first.physicalDeltaX == -1 && first.physicalDeltaY == -1;
}

// An image can show the measurement grid when it has exactly one calibrated
// region (several ultrasound regions, or none, give no grid).
bool hasGridScale(ZeDicomImage* image)
{
    if (!image)
        return false;
    const QList<ZeCalibrationRegion> regions = image->measurementRegions();
    // The sign test also refuses the uncalibrated case: a single region with deltas of -1 is
    // counted but gives no scale.
    return regions.size() == 1 && regions.first().physicalDeltaX > 0 && regions.first().physicalDeltaY > 0;
}

} // namespace

// Works from coarse to fine: entries are first set by the user level alone, then some are narrowed
// by the current box and its image. Swapping the steps would let the level undo the finer choice.
// It can be called again at any time, as every step sets a state instead of toggling it.
void ZeWindow::updateMenuActions()
{
    const bool advanced = userLevel == Advanced;
    const QList<QAction*> fixed = {printAddImageAction, printAction, printClearJobAction, printPreviewDockAction,
                                   exportAction, lensSettingsAction, gridThicknessAction, backgroundColorAction,
                                   selectionColorAction, rulesColorAction, annotationsFontAction,
                                   annotationsColorAction, resetFontAction, resetColorAction, showLocalizerAction,
                                   showAnnotationsAction, showRulesAction, measurementGridAction,
                                   colorLutBarAction, cursorAction,
                                   selectAction, lensAction, zoomAction, fitAction, normalAction, distanceAction,
                                   ellipseAction, areaAction, circleAction, angleAction, angleBetweenLinesAction,
                                   morphometryAction, textAction, rotatePlusAction, rotateMinusAction,
                                   rotateManuallyAction, applyToImageAction, applyToSeriesAction, applyToViewAction};
    // Members that were never created are null in the list, and setShownAndEnabled skips them.
    for (QAction* action : fixed)
        setShownAndEnabled(action, advanced);
    // Runs after the loop, which has just set the print entries by level without regard to the
    // queue.
    updatePrintQueueActions();
    for (const QPointer<QAction>& entry : sortActions)
        setShownAndEnabled(entry.data(), advanced);
    setShownAndEnabled(misureColorsMenu.data(), advanced);
    setShownAndEnabled(annotationsMenu.data(), advanced);
    setShownAndEnabled(sortMenu.data(), advanced);

    ZeGridBoxItem* box = getCurrentBox();
    // At the advanced level the loop enabled the grid entry; here it stays enabled only for an
    // image with a usable scale. At other levels it is already hidden and disabled.
    if (measurementGridAction && advanced)
        measurementGridAction->setEnabled(box && hasGridScale(box->currentImage()));
    if (box) {
        setShownAndEnabled(box->displayModeAction(ZeGridBoxItem::Still).data(), advanced);
        setShownAndEnabled(box->displayModeAction(ZeGridBoxItem::Cine).data(), advanced);
    }
    // These entries are only ever switched on here; leaving the advanced level does not hide them
    // in this function.
    if (advanced) {
        if (printPageSetupAction)
            printPageSetupAction->setVisible(true);
        if (infoAction) {
            infoAction->setVisible(true);
            infoAction->setEnabled(true);
        }
    }

    // The tool menus are in the Tools menu at the advanced level only; the
    // OpenGL layout has no Tools menu.
    if (toolsMenu) {
        const QList<QMenu*> tools = {selectMenu, zoomMenu, measureMenu, rotateMenu};
        for (QMenu* menu : tools) {
            // Taken out first, so a second call does not depend on where the menus stood before.
            // removeAction does not delete the menu, which the window still owns.
            if (menu)
                toolsMenu->removeAction(menu->menuAction());
        }
        if (advanced) {
            // The first entry left serves as a fixed anchor: each menu goes in just before it and
            // so after the previous one, giving select, zoom, measure, rotate. With an empty menu
            // the anchor is null and insertMenu appends, which gives the same order.
            QAction* before = toolsMenu->actions().value(0);
            for (QMenu* menu : tools) {
                if (menu)
                    toolsMenu->insertMenu(before, menu);
            }
        }
        toolsMenu->menuAction()->setVisible(advanced);
    }

    if (scrollBarAction) {
        bool cineOfMultiFrame = false;
        if (box && !box->seriesList().isEmpty()) {
            // The box's number is clamped to the list: with 3 series, -1 reads series 0 and 5
            // reads series 2. The list was tested for being empty, since the upper bound would
            // otherwise be -1.
            const int series = qBound(0, box->currentSeries(), box->seriesList().size() - 1);
            const QList<ZeDicomDirNode*>* nodes = box->seriesList().at(series);
            // The first node speaks for the whole series; a missing or empty list counts as not
            // multi-frame.
            cineOfMultiFrame = nodes && !nodes->isEmpty() && nodes->first() && nodes->first()->multiFrame() &&
                               box->currentMode() == ZeGridBoxItem::Cine;
        }
        // In full screen the check mark keeps what the boxes show afterwards.
        if (cineOfMultiFrame) {
            scrollBarAction->setEnabled(false);
            scrollBarAction->setVisible(false);
            if (!fullScreenOn)
                scrollBarAction->setChecked(false);
        } else {
            scrollBarAction->setVisible(true);
            scrollBarAction->setEnabled(!layoutIsOpenGL());
            // A default for the cases in which syncScrollBarEntry returns early, such as no
            // current box or a box without a bar; otherwise the call below replaces it.
            if (!fullScreenOn)
                scrollBarAction->setChecked(!layoutIsOpenGL());
            // The entry says what the current box shows.
            syncScrollBarEntry(box);
        }
    }

    if (calibrateAction) {
        const bool can = advanced && box && calibratable(box->currentImage());
        calibrateAction->setEnabled(can);
        // The entry is only made visible here, not hidden: with an image that cannot be calibrated
        // it is disabled but stays where it was shown.
        if (can)
            calibrateAction->setVisible(true);
    }
}

// Follows one image, where updateMenuActions follows the level. A call for a box other than the
// current one is dropped, because the entries describe the current box only.
void ZeWindow::updateMenus(ZeDicomImage* image, int boxNumber)
{
    if (!image || boxNumber != currentBoxIndex)
        return;
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;

    if (colorLutGroup) {
        for (QAction* entry : colorLutGroup->actions()) {
            // Matches the data given in createColorLutMenu: -2 original, -1 inverse, 0 and up the
            // tables. The exclusive group clears the former mark, and setChecked does not apply
            // the table again. Without a match the old mark stays.
            if (entry->data().toInt() == image->colorTableIndex()) {
                entry->setChecked(true);
                break;
            }
        }
    }
    if (calibrateAction) {
        const bool can = calibratable(image);
        calibrateAction->setEnabled(can);
        if (can)
            calibrateAction->setVisible(true);
    }
    // The grid entry says whether this image shows its grid; it is offered
    // where the image has the one calibration that gives it a scale.
    if (measurementGridAction) {
        measurementGridAction->setChecked(image->isRuleGridVisible());
        // The level is tested again because enabling the entry for an image would otherwise undo
        // what updateMenuActions set.
        measurementGridAction->setEnabled(userLevel == Advanced && hasGridScale(image));
    }

    // Splits the rest in two: an ordinary image gets its tools back and returns, and other content
    // has them taken away below. Both halves go through the same lists, so a widget added to a
    // list is hidden and shown again in step.
    const bool ordinary = !image->isMpegVideo() && !image->isNotOnMedium();
    const bool openGl = layoutIsOpenGL();
    const QList<QWidget*> imageTools = {windowLevelButton.data(), measureButton.data(), inverseButton.data()};
    // Widgets of both toolbars are listed; those that do not exist at the moment are null and are
    // skipped.
    const QList<QWidget*> frames = {localizerFrame.data(), secondLocalizerFrame.data(), applyButton.data(),
                                    secondApplyButton.data(), exportButton.data(), secondExportButton.data()};
    const QList<QMenu*> menus = {misureColorsMenu.data(), annotationsMenu.data(), measureMenu.data(),
                                 box->defaultWindowsMenu().data(), sortMenu.data(), colorLutMenu.data()};
    QPointer<QToolButton> defaultWindows = box->defaultWindowsButton();
    if (ordinary) {
        for (QWidget* w : imageTools) {
            if (w)
                w->setVisible(!openGl);
        }
        for (QWidget* w : frames) {
            if (w)
                w->setVisible(true);
        }
        for (QMenu* menu : menus) {
            if (menu)
                menu->setEnabled(true);
        }
        for (QAction* action : {rulesColorAction.data(), selectionColorAction.data()}) {
            if (action)
                action->setEnabled(true);
        }
        if (userLevel == Advanced && defaultWindows)
            defaultWindows->setVisible(!openGl);
        // The mark follows the current box, which may differ from the box shown when the menu was
        // built.
        if (automaticColorAction)
            automaticColorAction->setChecked(box->randomMeasureColor());
        return;
    }

    // An MPEG video or a file missing from the medium: no image tools.
    for (QWidget* w : imageTools) {
        if (w)
            w->hide();
    }
    for (QWidget* w : frames) {
        if (w)
            w->hide();
    }
    // Without image tools the level of apply goes back to the single image, through the slot
    // because marking the entry alone would not run it.
    if (applyToImageAction)
        changeApplyTo(applyToImageAction);
    // 0 is the data value of "Apply to Image"; set here as well so that it holds when the entry
    // does not exist.
    applyToValue = 0;
    if (defaultWindows)
        defaultWindows->hide();
    for (QMenu* menu : menus) {
        if (menu)
            menu->setEnabled(false);
    }
    for (QAction* action : {rulesColorAction.data(), selectionColorAction.data()}) {
        if (action)
            action->setEnabled(false);
    }
    if (selectButton) {
        selectButton->setChecked(true);
        // Checking a button from code does not emit clicked, so the handler is called directly;
        // otherwise the button would look chosen while the former tool stayed active.
        toolbarButtonGroupClicked(selectButton.data());
    } else if (cursorAction) {
        // The simple level has no select button: the select tool is chosen
        // through its entry.
        cursorAction->setChecked(true);
        // The same applies to an action: setChecked does not emit triggered, so the slot is called
        // by hand.
        changeSelectType(cursorAction);
    }
}

void ZeWindow::updateActions()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box || !box->currentImage() || !flipHorizontalAction)
        return;
    // Only the mark follows the image; setChecked does not emit triggered, so a slot on that
    // signal does not flip it again.
    flipHorizontalAction->setChecked(box->currentImage()->horizontalFlip());
}

// Puts the entries back to their starting marks. Apart from the bars and the level of apply, it
// sets marks only: no box or image is told here, so they have to be reset by the caller where that
// is wanted.
void ZeWindow::resetMenus()
{
    if (userLevel == Advanced)
        addAdvancedMenu();
    // Every pointer to the bar's buttons reads null once the bar is gone.
    delete advancedToolBar.data();
    // Called as a slot would be, so that the level changes together with its mark.
    if (applyToImageAction)
        changeApplyTo(applyToImageAction);
    if (selectButton)
        selectButton->setChecked(true);
    if (keyObjectAction)
        keyObjectAction->setChecked(false);
    if (studyAction)
        studyAction->setChecked(true);
    if (toolbarAction)
        toolbarAction->setChecked(true);
    if (userToolBar)
        userToolBar->show();
    if (statusBarAction)
        statusBarAction->setChecked(true);
    // Shown explicitly, next to the mark set above, so the bar is visible even when the entry does
    // not exist.
    statusBar()->show();
    if (scrollBarAction)
        scrollBarAction->setChecked(!layoutIsOpenGL());
    if (showLocalizerAction)
        showLocalizerAction->setChecked(false);
    // Annotations, rules and the color bar return to the window's own settings, whereas the
    // localizer and the grid always start unchecked.
    if (showAnnotationsAction)
        showAnnotationsAction->setChecked(showAnnotations);
    if (showRulesAction)
        showRulesAction->setChecked(showRules);
    if (measurementGridAction)
        measurementGridAction->setChecked(false);
    if (colorLutBarAction)
        colorLutBarAction->setChecked(showColorTable);
    if (cursorAction)
        cursorAction->setChecked(true);
    if (subtractionAction)
        subtractionAction->setChecked(false);
    // The first entry is 1x1, as createChangeBoxMenu adds it first; its exclusive group clears the
    // mark of the former layout.
    if (!boxLayoutEntries.isEmpty() && boxLayoutEntries.first())
        boxLayoutEntries.first()->setChecked(true);
    for (QAction* action : {flipHorizontalAction.data(), flipVerticalAction.data(), voiLutAction.data(),
                            gspsAction.data()}) {
        if (action)
            action->setChecked(false);
    }
}
