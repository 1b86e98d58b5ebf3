// The window's actions: one for every command a menu entry, a tool-bar
// button or a shortcut starts, and the shortcuts they bind.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeLensSettings.h"
#include "ZeToolBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

// An icon of the resource tree; none when the file is missing.
void setIconIfPresent(QAction* action, const char* path)
{
    // The path is tested first because a QIcon built from a file that does not exist reports no
    // error; without the test the action would be given an icon that draws nothing.
    const QString file = QString::fromLatin1(path);
    if (QFile::exists(file))
        action->setIcon(QIcon(file));
}

} // namespace

// The shared factory for the window's own actions. A null shortcut or icon and an empty status tip
// each mean "none", so the matching property keeps Qt's default. The action is created as a child
// of the window, which deletes it, so callers keep the pointer without owning it.
QAction* ZeWindow::newAction(const QString& text, const char* shortcut, const char* icon, const QString& statusTip)
{
    auto* action = new QAction(text, this);
    // The text passed in is the untranslated source; shortcutFor() looks it up in the catalogue
    // and parses the result. That is why the callers wrap the literal in QT_TR_NOOP, which only
    // marks it for extraction, and do not pass tr() output.
    if (shortcut)
        action->setShortcut(shortcutFor(shortcut));
    if (icon)
        setIconIfPresent(action, icon);
    if (!statusTip.isEmpty())
        action->setStatusTip(statusTip);
    // Every action is the window's, so that its shortcut works whether or not
    // a menu lists it.
    addAction(action);
    return action;
}

// Builds the actions and stores them in the window's members. It reads state that has to be
// settled before the call: the reports dock, the colour LUT menu, the show flags and the layout
// type. The actions take their check marks and visibility from these values once, here, so a later
// change of a flag has to update the matching action itself.
void ZeWindow::createActions()
{
    openAction = newAction(tr("Open"), QT_TR_NOOP("Ctrl+O"), ":/resources/folder_16.png", tr("Open an existing study"));
    connect(openAction.data(), &QAction::triggered, this, &ZeWindow::openStudy);
    openFromFileAction = newAction(tr("Open from file"), QT_TR_NOOP("Ctrl+Shift+O"), ":/resources/folder_16.png",
                                   tr("Open an existing study from file"));
    connect(openFromFileAction.data(), &QAction::triggered, this, &ZeWindow::openStudyFromFile);
    exitAction = newAction(tr("Exit"), QT_TR_NOOP("Ctrl+Q"), ":/resources/exit_16.png", tr("Exit application"));
    connect(exitAction.data(), &QAction::triggered, this, &ZeWindow::close);

    // In the docked case an absent dock leaves reportsAction unassigned here, so code that uses it
    // has to allow for null.
    if (reportsOnMainWindow()) {
        // The reports dock's toggle is the report command.
        if (reportsDock) {
            // This action belongs to the dock and does not pass through newAction(), so it gets no
            // Ctrl+R and is not added to the window here. Qt keeps its check mark in step with the
            // dock's visibility, and no slot has to be connected.
            reportsAction = reportsDock->toggleViewAction();
            setIconIfPresent(reportsAction, ":/resources/document_text_24.png");
        }
    } else {
        reportsAction = newAction(tr("Report"), QT_TR_NOOP("Ctrl+R"), ":/resources/document_text_16.png",
                                  tr("Show study reports"));
        connect(reportsAction.data(), &QAction::triggered, this, &ZeWindow::showReport);
    }

    keyObjectAction = newAction(tr("Key Object Document Box"), QT_TR_NOOP("Ctrl+K"), ":/resources/key_16.png",
                                tr("Show Key Object Document Box"));
    keyObjectAction->setCheckable(true);
    keyObjectAction->setChecked(false);
    // Bound to toggled, not triggered, so a setChecked() from other code that changes the state
    // also runs showKeyObjectBox().
    connect(keyObjectAction.data(), &QAction::toggled, this, &ZeWindow::showKeyObjectBox);
    studyAction = newAction(tr("Study Main Box"), QT_TR_NOOP("Ctrl+Shift+S"), ":/resources/study2_16.png",
                            tr("Show Study Main Box"));
    studyAction->setCheckable(true);
    // The check mark is set before the connection below. In the other order setChecked(true) would
    // emit toggled and call showStudyBox() while the actions are still being built.
    studyAction->setChecked(true);
    connect(studyAction.data(), &QAction::toggled, this, &ZeWindow::showStudyBox);
    printMenu = createPrintMenu();

    exportAction = newAction(tr("Export"), QT_TR_NOOP("Ctrl+X"), nullptr, tr("Export image/series/study"));
    // exportImage is overloaded, so its plain address would be ambiguous; QOverload<>::of picks
    // the overload that takes no arguments.
    connect(exportAction.data(), &QAction::triggered, this, QOverload<>::of(&ZeWindow::exportImage));
    lensSettingsAction =
        newAction(tr("Lens settings"), QT_TR_NOOP("Ctrl+Shift+L"), nullptr, tr("Change lens settings"));
    connect(lensSettingsAction.data(), &QAction::triggered, this, &ZeWindow::changeLensSettings);
    infoAction = newAction(tr("Info"), QT_TR_NOOP("Ctrl+I"), nullptr, tr("DICOM dump of the selected image"));
    infoAction->setCheckable(false);
    connect(infoAction.data(), &QAction::triggered, this, &ZeWindow::displayInfoDialog);
    gridThicknessAction = newAction(tr("Grid thickness"), nullptr, nullptr, tr("Change grid thickness"));
    connect(gridThicknessAction.data(), &QAction::triggered, this, &ZeWindow::changeGridThickness);
    backgroundColorAction = newAction(tr("Background color"), nullptr, nullptr, tr("Change background color"));
    connect(backgroundColorAction.data(), &QAction::triggered, this, &ZeWindow::changeGridColor);
    misureColorsMenu = createMisureColorsMenu();
    selectionColorAction = newAction(tr("Selection color"), nullptr, nullptr, tr("Change selection color"));
    connect(selectionColorAction.data(), &QAction::triggered, this, &ZeWindow::changeSelectionColor);
    rulesColorAction = newAction(tr("Rules color"), nullptr, nullptr, tr("Change rules color"));
    connect(rulesColorAction.data(), &QAction::triggered, this, &ZeWindow::changeRulesPen);
    // The menu has to exist before this point; without it there is no colour LUT action at all.
    // setMenu() does not take ownership, so the menu's lifetime stays with whoever created it.
    if (colorLutMenu) {
        colorLutAction = newAction(tr("Color LUT"), nullptr, nullptr, QString());
        colorLutAction->setMenu(colorLutMenu);
    }
    annotationsMenu = createAnnotationsMenu();

    guideAction = newAction(tr("Guide"), QT_TR_NOOP("F1"), nullptr, QString());
    connect(guideAction.data(), &QAction::triggered, this, &ZeWindow::showGuide);
    // Hiding removes the entry from menus and tool bars, and disabling makes sure that F1 cannot
    // start the command either. The help and release notes actions below follow the same pattern.
    if (!hasGuide()) {
        guideAction->setVisible(false);
        guideAction->setEnabled(false);
    }
    fullScreenAction = newAction(tr("Full Screen"), QT_TR_NOOP("F5"), nullptr, QString());
    connect(fullScreenAction.data(), &QAction::triggered, this, &ZeWindow::fullScreen);
    helpAction = newAction(tr("Help"), QT_TR_NOOP("Ctrl+H"), nullptr, QString());
    connect(helpAction.data(), &QAction::triggered, this, &ZeWindow::showHelp);
    if (!hasHelp()) {
        helpAction->setVisible(false);
        helpAction->setEnabled(false);
    }
    releaseNotesAction = newAction(tr("Release notes"), QT_TR_NOOP("Ctrl+Shift+N"), nullptr, QString());
    connect(releaseNotesAction.data(), &QAction::triggered, this, &ZeWindow::showReleaseNote);
    if (!hasReleaseNote()) {
        releaseNotesAction->setVisible(false);
        releaseNotesAction->setEnabled(false);
    }
    aboutAction = newAction(tr("About &Zelvano"), QT_TR_NOOP("Ctrl+B"), nullptr, QString());
    connect(aboutAction.data(), &QAction::triggered, this, &ZeWindow::about);
    // No shortcut: the two menu buttons carry Ctrl+A, and a third would make
    // the key ambiguous.
    advancedMenuAction = newAction(tr("&Abilita Menu"), nullptr, nullptr, QString());
    connect(advancedMenuAction.data(), &QAction::triggered, this, &ZeWindow::addAdvancedMenu);

    toolbarAction = newAction(tr("Toolbar"), QT_TR_NOOP("Shift+T"), nullptr, tr("Show/hide toolbar"));
    toolbarAction->setCheckable(true);
    toolbarAction->setChecked(true);
    // From here on the checkable view actions use triggered, which the user's click or shortcut
    // emits but setChecked() does not. Setting the initial check marks therefore never calls the
    // slots, and other code can correct a mark without running the command again.
    connect(toolbarAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowToolbar);
    statusBarAction = newAction(tr("Statusbar"), QT_TR_NOOP("Shift+B"), nullptr, tr("Show/hide status bar"));
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    connect(statusBarAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowStatusBar);
    // statusBar() creates the bar if the window has none yet; showing it makes the window agree
    // with the check mark set above.
    statusBar()->show();
    scrollBarAction = newAction(tr("Scrollbar"), QT_TR_NOOP("Shift+S"), nullptr, tr("Show/hide scrollbar"));
    scrollBarAction->setCheckable(true);
    // With an OpenGL layout the entry starts unchecked and greyed out, which also makes Shift+S do
    // nothing; with the other layouts it starts checked and usable.
    scrollBarAction->setChecked(!layoutIsOpenGL());
    scrollBarAction->setEnabled(!layoutIsOpenGL());
    connect(scrollBarAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowScrollBar);
    showLocalizerAction = newAction(tr("Show localizer"), QT_TR_NOOP("Shift+L"), nullptr, tr("Show/hide localizer"));
    showLocalizerAction->setCheckable(true);
    showLocalizerAction->setChecked(false);
    connect(showLocalizerAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowLocalizer);
    showAnnotationsAction =
        newAction(tr("Show annotations"), QT_TR_NOOP("Shift+A"), nullptr, tr("Show/hide annotations"));
    showAnnotationsAction->setCheckable(true);
    // The mark is copied from the window's flag, as it is for the rules and the colour LUT bar
    // below, so the first click switches away from the state the flag already holds.
    showAnnotationsAction->setChecked(showAnnotations);
    connect(showAnnotationsAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowAnnotation);
    showRulesAction = newAction(tr("Show rules"), QT_TR_NOOP("Shift+R"), nullptr, tr("Show/hide rules"));
    showRulesAction->setCheckable(true);
    showRulesAction->setChecked(showRules);
    connect(showRulesAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowRules);
    measurementGridAction =
        newAction(tr("Measurement grid"), QT_TR_NOOP("Shift+G"), nullptr, tr("Show/hide the measurement grid"));
    measurementGridAction->setCheckable(true);
    measurementGridAction->setChecked(false);
    connect(measurementGridAction.data(), &QAction::triggered, this, &ZeWindow::showGrid);
    colorLutBarAction = newAction(tr("Color LUT Bar"), QT_TR_NOOP("Shift+C"), nullptr, tr("Show/hide Color LUT Bar"));
    colorLutBarAction->setCheckable(true);
    colorLutBarAction->setChecked(showColorTable);
    connect(colorLutBarAction.data(), &QAction::triggered, this, &ZeWindow::hideOrShowColorTable);
    sortMenu = createSortMenu();

    homeAction = newAction(tr("Home"), QT_TR_NOOP("Ctrl+Up"), nullptr, tr("Go to default view"));
    connect(homeAction.data(), &QAction::triggered, this, &ZeWindow::showDefault);
    nextImageAction = newAction(tr("Next image"), QT_TR_NOOP("Down"), nullptr, tr("Go to next image"));
    connect(nextImageAction.data(), &QAction::triggered, this, &ZeWindow::scrollDownEvent);
    previousImageAction = newAction(tr("Previous image"), QT_TR_NOOP("Up"), nullptr, tr("Go to previous image"));
    connect(previousImageAction.data(), &QAction::triggered, this, &ZeWindow::scrollUpEvent);
    nextSeriesAction = newAction(tr("Next series"), QT_TR_NOOP("Right"), nullptr, tr("Go to next series"));
    connect(nextSeriesAction.data(), &QAction::triggered, this, &ZeWindow::keyRightEvent);
    previousSeriesAction = newAction(tr("Previous series"), QT_TR_NOOP("Left"), nullptr, tr("Go to previous series"));
    connect(previousSeriesAction.data(), &QAction::triggered, this, &ZeWindow::keyLeftEvent);
    // The catalogue's key comes first (the German one names the page keys);
    // in every language both the arrows and Page Up/Page Down move through
    // the images, and Ctrl+Up goes home, as the help says.
    addShortcuts(nextImageAction, {QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_PageDown)});
    // Example: where the catalogue gives Up, the list becomes Up, Page Up; where it gives Page Up,
    // the list becomes Page Up, Up. The first key is the one a menu displays, so the translated
    // key stays the visible one.
    addShortcuts(previousImageAction, {QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_PageUp)});
    // Adds nothing where the catalogue already gives Ctrl+Up; otherwise Ctrl+Up becomes a further
    // key beside the translated one.
    addShortcuts(homeAction, {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    selectMenu = createSelectMenu();
    zoomMenu = createZoomMenu();
    measureMenu = createMeasureMenu();
    rotateMenu = createRotateMenu();
    applyToMenu = createApplyToMenu();

    removeSelectedAction =
        newAction(tr("Remove selected measures"), nullptr, nullptr, tr("Remove selected measures"));
    // Starts both hidden and disabled, so code that offers the command has to set both properties
    // again.
    removeSelectedAction->setVisible(false);
    removeSelectedAction->setEnabled(false);
    connect(removeSelectedAction.data(), &QAction::triggered, this, &ZeWindow::removeSelectedItem);
    subtractionAction =
        newAction(tr("Subtraction"), nullptr, nullptr, tr("Enable/Disable subtraction option"));
    subtractionAction->setCheckable(true);
    subtractionAction->setChecked(false);
    connect(subtractionAction.data(), &QAction::triggered, this, &ZeWindow::addSubmaskImage);
    windowLevelAction =
        newAction(tr("WL/WW"), QT_TR_NOOP("Ctrl+W"), ":/resources/windowIcon.png", tr("Change WL/WW"));
    connect(windowLevelAction.data(), &QAction::triggered, this, &ZeWindow::activateWindowLevelAction);
    changeBoxMenu = createChangeBoxMenu();

    flipHorizontalAction = newAction(tr("Flip Image Horizontal"), nullptr, nullptr, tr("Flip Image Horizontal"));
    flipHorizontalAction->setCheckable(true);
    connect(flipHorizontalAction.data(), &QAction::triggered, this, &ZeWindow::horizontalFlippedImage);
    flipVerticalAction = newAction(tr("Flip Image Vertical"), nullptr, nullptr, tr("Flip Image Vertical"));
    flipVerticalAction->setCheckable(true);
    connect(flipVerticalAction.data(), &QAction::triggered, this, &ZeWindow::verticalFlippedImage);
    voiLutAction = newAction(tr("Apply VOI LUT"), nullptr, nullptr, tr("Apply VOI LUT"));
    voiLutAction->setCheckable(true);
    // Starts hidden, as the GSPS action below does; neither is offered until other code makes it
    // visible.
    voiLutAction->setVisible(false);
    connect(voiLutAction.data(), &QAction::triggered, this, &ZeWindow::VOILutImage);
    gspsAction = newAction(tr("View GSPS"), nullptr, nullptr, tr("View GSPS"));
    gspsAction->setCheckable(true);
    gspsAction->setVisible(false);
    connect(gspsAction.data(), &QAction::triggered, this, &ZeWindow::GSPSImage);
    printPreviewMenu = createPrintPreviewMenu();
}

namespace {

// Whether every key of the sequence is one Qt knows (an unknown name parses to
// Qt::Key_unknown rather than to an empty sequence).
bool knownKeys(const QKeySequence& sequence)
{
    // A sequence can hold up to four key combinations typed one after another, and a single
    // unknown one rejects the whole sequence.
    for (int i = 0; i < sequence.count(); ++i) {
        // Each entry packs the key code and the modifier bits into one integer. Masking off the
        // modifiers leaves the bare key, so Ctrl+O is compared as Qt::Key_O and an unknown key is
        // recognised whatever modifiers accompany it.
        if ((sequence[i] & ~int(Qt::KeyboardModifierMask)) == Qt::Key_unknown)
            return false;
    }
    // An empty sequence passes through the loop untested, so it is refused here; an empty
    // translation thus counts as unusable.
    return !sequence.isEmpty();
}

} // namespace

// Turns a shortcut's source text into a key sequence in the user's language. The source serves
// twice, as the catalogue key and as the fallback, so it has to be written with Qt's portable
// names, such as "Ctrl+Shift+O". The lookup happens at the time of the call: a translator
// installed later does not change actions that already exist.
QKeySequence ZeWindow::shortcutFor(const char* source) const
{
    // The German catalogue names the page keys as the keyboards label them,
    // "Bild auf" and "Bild ab", where Qt's own names are longer: they become
    // Qt's native names before the text is parsed.
    QString text = tr(source);
    // The lookahead accepts the name only at the end of the text or before a plus sign. "Strg+Bild
    // auf" matches, while a longer name that merely begins with "Bild auf" is left whole instead
    // of having its first part replaced. Being static, the two expressions are built once and
    // shared by later calls.
    static const QRegularExpression pageUp(QStringLiteral("\\bBild auf(?=$|\\+)"));
    static const QRegularExpression pageDown(QStringLiteral("\\bBild ab(?=$|\\+)"));
    // The replacement comes from Qt itself in the same NativeText format that is parsed below, so
    // it reads back as the same key whichever language Qt is using.
    text.replace(pageUp, QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText));
    text.replace(pageDown, QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText));
    const QKeySequence native(text, QKeySequence::NativeText);
    const QKeySequence portable(QString::fromLatin1(source), QKeySequence::PortableText);
    // The count guards against a translation that parses but has a different shape. "Ctrl+O" is
    // one combination; a translated text that a comma splits into two would give 2 against 1, and
    // the portable sequence is used instead.
    if (knownKeys(native) && native.count() == portable.count())
        return native;
    // The message shows the catalogue's text as it stands, before the page key names were
    // replaced, so that the entry can be found there.
    qWarning().noquote() << "Shortcut" << tr(source) << "does not parse; using" << QString::fromLatin1(source);
    return portable;
}

// Extends an action's shortcuts without disturbing those it has: existing keys keep their order
// and their first place, and new ones go to the end. A null action is ignored.
void ZeWindow::addShortcuts(QAction* action, const QList<QKeySequence>& keys)
{
    if (!action)
        return;
    QList<QKeySequence> shortcuts = action->shortcuts();
    for (const QKeySequence& key : keys) {
        // Since the growing list is checked, a key is skipped both when the action already has it
        // and when it occurs twice in the argument.
        if (!shortcuts.contains(key))
            shortcuts.append(key);
    }
    // setShortcuts() replaces the whole list, which is why the existing keys were read first.
    action->setShortcuts(shortcuts);
}

// Hands out a plain pointer, unlike the accessors below. It does not turn null by itself when the
// action is destroyed, so callers should fetch it again rather than keep it.
QAction* ZeWindow::GSPSAction() const
{
    return gspsAction;
}

// The QPointer returned here, as by the next three accessors, becomes null when the widget is
// destroyed, so callers have to test it before each use.
QPointer<ZeGridButton> ZeWindow::changeGridButton() const
{
    return changeGridButtons[0];
}

QPointer<ZeGridButton> ZeWindow::secondChangeGridButton() const
{
    return changeGridButtons[1];
}

QPointer<ZeToolBar> ZeWindow::userToolbar() const
{
    return userToolBar;
}

QPointer<ZeToolBar> ZeWindow::advancedToolbar() const
{
    return advancedToolBar;
}

// ---- Commands whose items come later ------------------------------------------------


// The lens values live in the window; the lens tool reads them when it is used.
void ZeWindow::changeLensSettings()
{
    // The current box is needed to derive a first diameter from its cell size; without a box the
    // dialog does not open.
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // Written as a negated comparison so that NaN, as well as zero and negative values, counts as
    // "not set yet".
    if (!(lensPixelSize > 0)) {
        const ZeGridLayout layout = box->currentLayouts().value(box->currentSeries());
        // The first diameter is a third of the cell's longer side, cut to whole pixels: a cell of
        // 400 by 300 gives 400 / 3 = 133.3, so 133. It is stored in the window at once and
        // therefore stays even if the dialog is cancelled.
        lensPixelSize = std::trunc(std::max(layout.cellWidth, layout.cellHeight) / 3.0);
    }
    // The dialog is kept between calls. Loading the window's values into it again discards
    // whatever was typed in an earlier round that ended with Cancel.
    if (lensDialog) {
        lensDialog->setDiameter(lensPixelSize);
        lensDialog->setZoomLevel(lensImagePixelSize);
        lensDialog->setGlassBorder(lensBorder);
    } else {
        lensDialog = new ZeLensSettings(lensPixelSize, lensImagePixelSize, double(lensBorder), this);
    }
    // The pointer is tested again after the dialog has run, because the dialog is a child of the
    // window and events handled meanwhile may have destroyed it. Unless the dialog was accepted,
    // its values are not copied back.
    if (execDialog(lensDialog) != QDialog::Accepted || !lensDialog)
        return;
    lensPixelSize = lensDialog->diameter();
    lensImagePixelSize = lensDialog->zoomLevel();
    // The dialog works with a double but the window stores whole pixels; the conversion drops the
    // fraction, so 2.9 becomes 2.
    lensBorder = int(lensDialog->glassBorder());
}
