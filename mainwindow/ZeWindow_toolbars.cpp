// The window's two tool bars: the simple "User Toolbar" and the "Advanced
// Menu Toolbar" with the tool buttons.
#include "ZeWindow.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeLocalizerButton.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeLocalizerFrame.h"
#include "ZeSetup.h"
#include "ZeToolBar.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QButtonGroup>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Menu texts carry '&' as the mark for the shortcut letter, and a tool tip should not show it:
// "&Apply" becomes "Apply". The text comes in by value, so the caller's string keeps its marks.
// Every '&' goes, doubled ones too.
QString withoutAmpersands(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// A widget holding a horizontal row of `buttons` (margins 2).
QWidget* group(const QList<QWidget*>& buttons)
{
    // The holder starts without a parent and belongs to the tool bar once QToolBar::addWidget has
    // taken it. Its layout makes each button a child of the holder, so the buttons are deleted
    // with the bar.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 2, 2, 2);
    for (QWidget* button : buttons) {
        // Null entries are buttons that this layout or these settings do not create, such as
        // boxButton when buttonBox is not 1. Skipping them lets the callers list the full row
        // without testing each one.
        if (button)
            layout->addWidget(button);
    }
    return holder;
}

// A widget that only pushes the groups apart.
QWidget* spacer(QSizePolicy::Policy vertical = QSizePolicy::Expanding)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, vertical));
    // The tool bar lays out the holder, not the item inside it, so the holder needs the expanding
    // policy as well. The parameter changes the vertical policy only; horizontally the spacer
    // expands in either case.
    holder->setSizePolicy(QSizePolicy::Expanding, vertical);
    return holder;
}

// Status tip from `action`, tool tip the same text.
void tipsFrom(QWidget* button, const QAction* action)
{
    // Callers pass actions that may not exist; the button then keeps the tips it has.
    if (!button || !action)
        return;
    button->setStatusTip(action->statusTip());
    button->setToolTip(action->statusTip());
}

} // namespace

// Whether the button shows its text is read from showTextOnToolbarIcons at creation, and nothing
// here updates it later. The button comes back unconnected: callers add tips, menu and signal
// themselves.
ZeToolButton* ZeWindow::newToolButton(const QString& text, const char* icon)
{
    const QString file = icon ? QString::fromLatin1(icon) : QString();
    // The existence test gives a null icon for a missing picture, instead of an icon object that
    // points to a file that is not there.
    const QIcon picture = !file.isEmpty() && QFile::exists(file) ? QIcon(file) : QIcon();
    return new ZeToolButton(this, showTextOnToolbarIcons != 0, text, picture);
}

// The actions and miniaturesDock are read while the bar is built, so they have to be set up before
// the call. Without openAction the button falls back to the plain text and gets no tips; without
// the dock the miniatures button is left out and its pointer is not set here.
void ZeWindow::createUserToolbar()
{
    auto* bar = new ZeToolBar(tr("User Toolbar"), this);
    // QMainWindow::saveState and restoreState recognise a tool bar by its object name. It
    // therefore stays untranslated, unlike the title, and must differ from the "advanced" name of
    // the other bar.
    bar->setObjectName(QStringLiteral("user"));
    if (layoutIsOpenGL())
        bar->setMovable(false);
    userToolBar = bar;

    userOpenButton = newToolButton(openAction ? openAction->text() : tr("Open"), ":/resources/folder_24.png");
    tipsFrom(userOpenButton, openAction);
    connect(userOpenButton.data(), &QToolButton::clicked, this, &ZeWindow::openStudy);
    userOpenFromFileButton = newToolButton(openFromFileAction ? openFromFileAction->text() : tr("Open from file"),
                                           ":/resources/folderfromfile_24.png");
    tipsFrom(userOpenFromFileButton, openFromFileAction);
    connect(userOpenFromFileButton.data(), &QToolButton::clicked, this, &ZeWindow::openStudyFromFile);

    userReportButton = newToolButton(tr("REPORT"), ":/resources/document_text_24.png");
    connectReportButton(userReportButton);

    // Layout mode 1 gets no miniatures button on this bar unless the layout is OpenGL.
    if ((layoutModeValue == 2 || layoutIsOpenGL()) && miniaturesDock) {
        userMiniaturesButton = newToolButton(tr("MINIATURE"), ":/resources/study_50.png");
        QAction* toggle = miniaturesDock->toggleViewAction();
        // With the dock's toggle as default action, a click shows or hides the dock and the
        // checked state follows it, so no signal is connected here. The tips are set afterwards
        // because setDefaultAction writes its own.
        userMiniaturesButton->setDefaultAction(toggle);
        userMiniaturesButton->setCheckable(true);
        tipsFrom(userMiniaturesButton, toggle);
    }

    previousButton = newToolButton(tr("PREVIOUS"), ":/resources/left_blue.png");
    tipsFrom(previousButton, previousImageAction);
    connect(previousButton.data(), &QToolButton::clicked, this, &ZeWindow::scrollUpEvent);
    homeButton = newToolButton(tr("HOME"), ":/resources/home.png");
    tipsFrom(homeButton, homeAction);
    connect(homeButton.data(), &QToolButton::clicked, this, &ZeWindow::showDefault);
    nextButton = newToolButton(tr("NEXT"), ":/resources/right_blue.png");
    tipsFrom(nextButton, nextImageAction);
    connect(nextButton.data(), &QToolButton::clicked, this, &ZeWindow::scrollDownEvent);

    advancedMenuButton = newToolButton(tr("Advanced\nmenu"), ":/resources/doctor_24.png");
    advancedMenuButton->setStatusTip(tr("Enable advanced menu"));
    advancedMenuButton->setToolTip(tr("Enable advanced menu"));
    // simpleMenuButton on the advanced bar has the same shortcut and the same slot, so
    // addAdvancedMenu serves both directions. Qt activates a button's shortcut only while the
    // button is visible, so the two do not compete as long as one bar is shown at a time.
    advancedMenuButton->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+A")));
    connect(advancedMenuButton.data(), &QToolButton::clicked, this, &ZeWindow::addAdvancedMenu);
    userExitButton = newToolButton(tr("EXIT"), ":/resources/exit_24.png");
    tipsFrom(userExitButton, exitAction);
    connect(userExitButton.data(), &QToolButton::clicked, this, &ZeWindow::close);

    // The two spacers share the free width, which keeps the previous, home and next buttons
    // between the left and right groups. userMiniaturesButton may be null here, and group() skips
    // it.
    bar->addWidget(group({userOpenButton, userOpenFromFileButton, userReportButton, userMiniaturesButton}));
    bar->addWidget(spacer());
    bar->addWidget(group({previousButton, homeButton, nextButton}));
    bar->addWidget(spacer());
    bar->addWidget(group({advancedMenuButton, userExitButton}));
    addToolBar(Qt::TopToolBarArea, bar);
}

// The report buttons: the reports dock's toggle when the reports are shown in
// the window, else the external report window.
void ZeWindow::connectReportButton(ZeToolButton* button)
{
    if (reportsOnMainWindow()) {
        if (reportsAction) {
            const QString text = button->text();
            const QIcon icon = button->icon();
            button->setDefaultAction(reportsAction);
            // The default action brings its own text and icon; the button keeps its own.
            button->setText(text);
            button->setIcon(icon);
        }
    } else {
        connect(button, &QToolButton::clicked, this, &ZeWindow::showReport);
    }
    // This has to follow setDefaultAction, which puts the action's own tool tip on the button; the
    // status tip replaces it here. With the external report window the tips still come from
    // reportsAction.
    tipsFrom(button, reportsAction);
}

// A list button showing `action` (its icon and icon text) with `menu` as drop-down.
ZeListButton* ZeWindow::newListButton(QAction* action, QMenu* menu)
{
    // A null action gives a button without icon or text that can still open its menu. No status
    // tip is set, so callers that want one add it.
    auto* button = new ZeListButton(this, showTextOnToolbarIcons != 0, action ? action->icon() : QIcon(),
                                    action ? action->iconText() : QString());
    if (action) {
        button->setToolTip(withoutAmpersands(action->iconText()));
        button->setCurrentAction(action);
    }
    // QToolButton does not take ownership of a menu, so one menu can hang on several buttons, as
    // applyToMenu does on both apply buttons.
    if (menu)
        button->setMenu(menu);
    return button;
}

// The localizer frame: the choose button over the check box with texts,
// side by side without.
ZeLocalizerFrame* ZeWindow::newLocalizerFrame(ZeLocalizerButton* button, ZeLocalizerCheckBox* checkBox)
{
    auto* frame = new ZeLocalizerFrame;
    if (showTextOnToolbarIcons != 0) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(2, 2, 2, 2);
        // Equal stretch factors give the button and the check box the same share of the height.
        layout->addWidget(button, 4);
        layout->addWidget(checkBox, 4);
    } else {
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(checkBox);
        layout->addWidget(button);
        button->setFixedWidth(ZeSetup::screenFontSize(screenNumber) > 0 ? 80 : 20);
        frame->setFixedWidth(40);
    }
    return frame;
}

// `id` is the button's number in toolButtonGroup: 6 for the first set and 12 for the second set of
// the OpenGL layout. The group is used without a test, so createAdvancedToolbar has to create it
// before calling this.
ZeListButton* ZeWindow::newApplyButton(const QString& name, int id)
{
    // Created with its text always shown.
    auto* button = new ZeListButton(this, true, QIcon(QStringLiteral(":/resources/check.png")),
                                    applyToImageAction ? applyToImageAction->text() : QString());
    button->setObjectName(name);
    button->updateStyleSheet();
    if (applyToImageAction) {
        button->setStatusTip(applyToImageAction->statusTip());
        button->setToolTip(withoutAmpersands(applyToImageAction->text()));
    }
    if (applyToMenu)
        button->setMenu(applyToMenu);
    // The arrow opens the menu, while a click on the main part reaches toolbarButtonGroupClicked
    // through the button group.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // With texts switched off this button goes the other way from the rest: it drops its icon and
    // keeps its text, squeezed into 40 pixels.
    if (showTextOnToolbarIcons == 0) {
        button->setIcon(QIcon());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedWidth(40);
    }
    toolButtonGroup->addButton(button, id);
    return button;
}

// Builds one full set of buttons and, in the OpenGL layout, a reduced second set after a
// separator. The menus, the actions, the dock and the user bar should exist before the call, since
// their state is read here. The group ids are 1 select, 2 zoom, 3 window level, 4 measure, 5
// rotate, 6 apply and 12 second apply; a changed id has to match whatever reads it.
void ZeWindow::createAdvancedToolbar()
{
    const bool showText = showTextOnToolbarIcons != 0;
    const bool openGl = layoutIsOpenGL();
    auto* bar = new ZeToolBar(tr("Advanced Menu Toolbar"), this);
    bar->setObjectName(QStringLiteral("advanced"));
    if (openGl)
        bar->setMovable(false);
    advancedToolBar = bar;
    // The bar owns the group, so that deleting the bar leaves nothing behind.
    toolButtonGroup = new QButtonGroup(bar);
    // Choosing one checkable tool releases the one chosen before. The key images, study and
    // miniatures buttons stay out of the group, so they switch on and off without touching the
    // tool.
    toolButtonGroup->setExclusive(true);
    connect(toolButtonGroup.data(), QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ZeWindow::toolbarButtonGroupClicked);

    // value(0) returns null for an empty menu, where first() would need at least one action.
    QAction* firstCursor = selectMenu ? selectMenu->actions().value(0) : nullptr;
    selectButton = newListButton(firstCursor, selectMenu);
    if (firstCursor)
        selectButton->setStatusTip(firstCursor->statusTip());
    // Selection is the starting tool. setChecked does not emit buttonClicked, so
    // toolbarButtonGroupClicked does not run for it.
    selectButton->setChecked(true);
    toolButtonGroup->addButton(selectButton, 1);

    QAction* firstZoom = zoomMenu ? zoomMenu->actions().value(0) : nullptr;
    zoomButton = newListButton(firstZoom, zoomMenu);
    if (firstZoom)
        zoomButton->setStatusTip(firstZoom->statusTip());
    toolButtonGroup->addButton(zoomButton, 2);

    windowLevelButton = new ZeToolButton(this, showText, windowLevelAction ? windowLevelAction->text() : QString(),
                                         windowLevelAction ? windowLevelAction->icon() : QIcon());
    windowLevelButton->setCheckable(true);
    if (windowLevelAction) {
        windowLevelButton->setStatusTip(windowLevelAction->statusTip());
        windowLevelButton->setToolTip(withoutAmpersands(windowLevelAction->text()));
    }
    toolButtonGroup->addButton(windowLevelButton, 3);

    measureButton = newListButton(distanceAction, measureMenu);
    toolButtonGroup->addButton(measureButton, 4);

    rotateButton = newListButton(rotateManuallyAction, rotateMenu);
    // The button is named for the whole menu instead of the icon text of rotateManuallyAction,
    // which newListButton has put on it.
    rotateButton->setText(showText ? tr("Rotate") : QString());
    if (rotateManuallyAction) {
        rotateButton->setStatusTip(rotateManuallyAction->statusTip());
        rotateButton->setToolTip(rotateManuallyAction->statusTip());
        // newListButton made rotateManuallyAction the current action; null replaces it here, so
        // the rotate button starts with no current action, unlike select, zoom and measure.
        rotateButton->setCurrentAction(nullptr);
    }
    toolButtonGroup->addButton(rotateButton, 5);

    // The make functions return a new button on each call, because a widget can sit in only one
    // place and the OpenGL layout needs a second one for the same command.
    auto makePrintOption = [this]() {
        ZeToolButton* button = newToolButton(printAction ? printAction->iconText() : tr("Print"),
                                             ":/resources/printer_24.png");
        // Pressing the button opens the menu at once, so there is no click to connect.
        button->setPopupMode(QToolButton::InstantPopup);
        button->setStatusTip(tr("Print option"));
        button->setToolTip(tr("Print option"));
        if (printMenu)
            button->setMenu(printMenu);
        return button;
    };
    printOptionButton = makePrintOption();

    if (layoutModeValue == 1) {
        ZeToolButton* keyImages = newToolButton(tr("KEY\nIMAGES"), ":/resources/key_24.png");
        keyImages->setCheckable(true);
        tipsFrom(keyImages, keyObjectAction);
        if (keyObjectAction) {
            // The button takes over the state of the action as it is now; nothing here makes it
            // follow later changes.
            keyImages->setChecked(keyObjectAction->isChecked());
            keyImages->setEnabled(keyObjectAction->isEnabled());
        }
        // toggled also fires on setChecked, so the connection comes after the initial state is
        // copied. The other way round, a checked action would call keyObjectBt while the bar is
        // still being built. The study button below keeps the same order.
        connect(keyImages, &QToolButton::toggled, this, &ZeWindow::keyObjectBt);
        buttonKeyObjectTool = keyImages;
    }
    if (layoutModeOneOrTwo()) {
        studyButton = newToolButton(tr("STUDY"), ":/resources/study2_24.png");
        studyButton->setCheckable(true);
        tipsFrom(studyButton, studyAction);
        if (studyAction) {
            studyButton->setChecked(studyAction->isChecked());
            studyButton->setEnabled(studyAction->isEnabled());
        }
        connect(studyButton.data(), &QToolButton::toggled, this, &ZeWindow::studyBt);
    }
    // Returns null in layouts without miniatures. With texts on, the dock's toggle becomes the
    // default action; with icons only, button and toggle are kept in step by two connections.
    auto makeMiniatures = [this]() -> ZeToolButton* {
        if (!(layoutModeOneOrTwo() || layoutIsOpenGL()))
            return nullptr;
        ZeToolButton* button = newToolButton(tr("MINIATURE"), ":/resources/study_50.png");
        button->setCheckable(true);
        if (miniaturesDock && showTextOnToolbarIcons != 0) {
            button->setDefaultAction(miniaturesDock->toggleViewAction());
        } else if (miniaturesDock) {
            // An icon-only button takes no text from the dock's toggle.
            QAction* toggle = miniaturesDock->toggleViewAction();
            button->setChecked(toggle->isChecked());
            // The two links cannot loop, since setChecked does not emit clicked. With the dock
            // hidden, a click turns the button on and triggers the toggle; the toggle turns on,
            // shows the dock and calls setChecked(true), which changes nothing more. Closing the
            // dock by its own controls turns the button off through the second link.
            connect(button, &QToolButton::clicked, toggle, &QAction::trigger);
            connect(toggle, &QAction::toggled, button, &QToolButton::setChecked);
        }
        return button;
    };
    miniaturesButton = makeMiniatures();

    auto makeOpen = [this]() {
        ZeToolButton* button =
            newToolButton(openAction ? openAction->text() : tr("Open"), ":/resources/folder_24.png");
        tipsFrom(button, openAction);
        connect(button, &QToolButton::clicked, this, &ZeWindow::openStudy);
        return button;
    };
    auto makeOpenFromFile = [this]() {
        ZeToolButton* button = newToolButton(openFromFileAction ? openFromFileAction->text() : tr("Open from file"),
                                             ":/resources/folderfromfile_24.png");
        tipsFrom(button, openFromFileAction);
        connect(button, &QToolButton::clicked, this, &ZeWindow::openStudyFromFile);
        return button;
    };
    auto makeExit = [this]() {
        ZeToolButton* button = newToolButton(tr("EXIT"), ":/resources/exit_24.png");
        tipsFrom(button, exitAction);
        connect(button, &QToolButton::clicked, this, &ZeWindow::close);
        return button;
    };
    auto makeReport = [this]() {
        ZeToolButton* button = newToolButton(tr("REPORT"), ":/resources/document_text_24.png");
        connectReportButton(button);
        // The enabled state of the user bar's report button is read once, at creation. An explicit
        // hide survives being put into a layout, so the button stays hidden when the bar is shown.
        // Without a user bar button it remains visible.
        if (userReportButton && !userReportButton->isEnabled())
            button->hide();
        return button;
    };
    auto makeBox = [this]() -> ZeToolButton* {
        // The setting has to be exactly 1; any other value gives null, which group() leaves out of
        // the row.
        if (buttonBox != 1)
            return nullptr;
        ZeToolButton* button = newToolButton(tr("Box"), ":/resources/box.png");
        button->setPopupMode(QToolButton::InstantPopup);
        button->setStatusTip(tr("Choose layout of display boxes"));
        button->setToolTip(tr("Choose layout of display boxes"));
        if (changeBoxMenu)
            button->setMenu(changeBoxMenu);
        return button;
    };
    auto makeExport = [this]() -> ZeToolButton* {
        if (buttonExport != 1)
            return nullptr;
        ZeToolButton* button = newToolButton(tr("Export"), ":/resources/export_24.png");
        button->setCheckable(false);
        if (exportAction) {
            button->setToolTip(exportAction->text());
            button->setStatusTip(exportAction->statusTip());
        }
        // pressed fires as the mouse button goes down, whereas clicked waits for the release.
        // QOverload<> picks the exportImage that takes no arguments.
        connect(button, &QToolButton::pressed, this, QOverload<>::of(&ZeWindow::exportImage));
        return button;
    };
    // The two pointers are passed by reference and filled here, so the same code serves the first
    // and the second pair of localizer members. The returned frame holds both controls.
    auto makeLocalizerControls = [this, showText](QPointer<ZeLocalizerButton>& button,
                                                 QPointer<ZeLocalizerCheckBox>& checkBox) {
        button = new ZeLocalizerButton(this, true);
        button->setStatusTip(tr("Choose localizer"));
        button->setToolTip(tr("Choose localizer"));
        connect(button.data(), &QToolButton::clicked, this, &ZeWindow::localizerSlot);
        checkBox = new ZeLocalizerCheckBox(this, showText, tr("Show localizer"));
        checkBox->setStatusTip(tr("Enable localizer view"));
        checkBox->setToolTip(tr("Enable localizer view"));
        ZeGridBoxItem* box = getCurrentBox();
        // The current box's own setting wins, and showLocalizer counts only when there is no box.
        // The state is set before toggled is connected, so building the bar does not call
        // enableLocalizer.
        checkBox->setChecked(box ? box->localizerShown() : showLocalizer);
        connect(checkBox.data(), &QCheckBox::toggled, this, &ZeWindow::enableLocalizer);
        return newLocalizerFrame(button, checkBox);
    };

    openButton = makeOpen();
    openFromFileButton = makeOpenFromFile();
    reportButton = makeReport();
    exitButton = makeExit();
    changeGridButtons[0] = new ZeGridButton(this, showText, this);
    boxButton = makeBox();
    if (buttonInverse == 1) {
        inverseButton = newToolButton(tr("Inverse"), ":/resources/inversebw.png");
        inverseButton->setCheckable(false);
        if (inverseColorLutAction) {
            inverseButton->setToolTip(inverseColorLutAction->text());
            inverseButton->setStatusTip(inverseColorLutAction->statusTip());
        }
        connect(inverseButton.data(), &QToolButton::pressed, this, &ZeWindow::inverse);
    }
    exportButton = makeExport();
    localizerFrame = makeLocalizerControls(localizerButton, localizerCheckBox);
    // The menu entry is brought in line with the check box, which has just taken its state from
    // the current box.
    if (localizerCheckBox && showLocalizerAction)
        showLocalizerAction->setChecked(localizerCheckBox->isChecked());
    applyButton = newApplyButton(QStringLiteral("apply"), 6);
    simpleMenuButton = newToolButton(tr("Simple\nMenu"), ":/resources/users_24.png");
    simpleMenuButton->setMinimumSize(75, 55);
    simpleMenuButton->setStatusTip(tr("Disable advanced menu"));
    simpleMenuButton->setToolTip(tr("Disable advanced menu"));
    simpleMenuButton->setShortcut(shortcutFor(QT_TR_NOOP("Ctrl+A")));
    connect(simpleMenuButton.data(), &QToolButton::clicked, this, &ZeWindow::addAdvancedMenu);

    // The order in these lists is the order on the bar from left to right, independent of the
    // order of creation above.
    bar->addWidget(group({openButton, openFromFileButton, printOptionButton, buttonKeyObjectTool, studyButton,
                          reportButton, miniaturesButton}));
    bar->addWidget(spacer(QSizePolicy::Minimum));
    bar->addWidget(group({selectButton, measureButton, zoomButton, windowLevelButton, rotateButton,
                          changeGridButtons[0], boxButton, inverseButton, exportButton}));
    bar->addWidget(spacer());
    bar->addWidget(group({localizerFrame, applyButton, simpleMenuButton, exitButton}));
    // In the OpenGL layout these buttons are hidden, not left out: they keep their ids in the
    // group, and selectButton stays the checked tool. inverseButton can be null, hence the test.
    // The casts give the list one element type.
    if (openGl) {
        for (QWidget* w : {static_cast<QWidget*>(selectButton), static_cast<QWidget*>(measureButton),
                           static_cast<QWidget*>(zoomButton), static_cast<QWidget*>(windowLevelButton),
                           static_cast<QWidget*>(rotateButton), static_cast<QWidget*>(inverseButton),
                           static_cast<QWidget*>(simpleMenuButton)}) {
            if (w)
                w->hide();
        }
    }
    // Visibility is copied from the action once; no connection made here carries a later change
    // over to the button.
    if (buttonKeyObjectTool && keyObjectAction)
        buttonKeyObjectTool->setVisible(keyObjectAction->isVisible());
    if (studyButton && studyAction)
        studyButton->setVisible(studyAction->isVisible());

    // The second set repeats the file, layout, export, localizer and exit commands with the same
    // make functions. It has no tool, study, key images or simple menu buttons, and its pointers
    // are not set here in other layouts.
    if (openGl) {
        bar->addSeparator();
        secondOpenButton = makeOpen();
        secondOpenFromFileButton = makeOpenFromFile();
        secondPrintOptionButton = makePrintOption();
        secondReportButton = makeReport();
        secondMiniaturesButton = makeMiniatures();
        changeGridButtons[1] = new ZeGridButton(this, showText, this);
        secondBoxButton = makeBox();
        secondExportButton = makeExport();
        secondLocalizerFrame = makeLocalizerControls(secondLocalizerButton, secondLocalizerCheckBox);
        secondApplyButton = newApplyButton(QStringLiteral("applyExt"), 12);
        secondExitButton = makeExit();
        bar->addWidget(group({secondOpenButton, secondOpenFromFileButton, secondPrintOptionButton,
                              secondReportButton, secondMiniaturesButton}));
        bar->addWidget(spacer(QSizePolicy::Minimum));
        bar->addWidget(group({changeGridButtons[1], secondBoxButton, secondExportButton}));
        bar->addWidget(spacer());
        bar->addWidget(group({secondLocalizerFrame, secondApplyButton, secondExitButton}));
    }
    addToolBar(Qt::TopToolBarArea, bar);

    ZeGridBoxItem* box = getCurrentBox();
    // The first node of the first series decides which display mode entry is checked: Cine when it
    // is multi-frame, otherwise Still. A null or empty first series also gives Still, while a box
    // without any series leaves the entries as they are.
    if (box && !box->seriesList().isEmpty()) {
        const QList<ZeDicomDirNode*>* first = box->seriesList().first();
        const bool multiFrame = first && !first->isEmpty() && first->first() && first->first()->multiFrame();
        QPointer<QAction> entry = box->displayModeAction(multiFrame ? ZeGridBoxItem::Cine : ZeGridBoxItem::Still);
        if (entry)
            entry->setChecked(true);
    }
}

// The second slot is filled only in the OpenGL layout, and a QPointer turns null when its button
// is deleted with the bar, so either slot can be empty.
void ZeWindow::enableGridButtons(bool on)
{
    for (const QPointer<ZeGridButton>& button : changeGridButtons) {
        if (button)
            button->setEnabled(on);
    }
}
