// The box's top bar: the display-mode, "SERIES", "WW/WL", "Sync with" and
// close buttons, the box number and the key-object identity, the menus the
// buttons carry, the series description button and its information panel.
#include "ZeGridBoxItem.h"

#include "ZeDumpWidget.h"

#include "ZeBarButton.h"
#include "ZeBoxHost.h"
#include "ZeBoxIdentityFrame.h"
#include "ZeBoxIdentityLabel.h"
#include "ZeBoxNumberLabel.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeDialogs.h"
#include "ZeDumpWidget.h"
#include "ZeMenu.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZeResources.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeSeriesInformation.h"
#include "ZeSetup.h"
#include "ZeView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QStringList>
#include <QStyle>

namespace {

const QString keyObjectRecord = QStringLiteral("KEY OBJECT DOC");
const QString keyPixmap = QStringLiteral(":/resources/key_16m2.png");

ZeDicomDirNode* firstNodeOf(const QList<QList<ZeDicomDirNode*>*>& lists, int index)
{
    // Index out of range, null inner list and empty inner list all give null, so callers need only
    // one test for "no series here".
    if (index < 0 || index >= lists.size() || !lists.at(index) || lists.at(index)->isEmpty())
        return nullptr;
    return lists.at(index)->first();
}

} // namespace

QWidget* ZeGridBoxItem::ownerWindow() const
{
    // The host interface is cast across to the widget behind it. The result is null when there is
    // no host or the host is not a widget, so users of this value must accept null.
    return dynamic_cast<QWidget*>(m_window);
}

QToolButton* ZeGridBoxItem::createBarButton(const QString& text, bool withParent)
{
    auto* button = new ZeBarButton(ownerWindow(), boxNumber(), withParent ? this : nullptr);
    button->setAutoRaise(true);
    // A button with text is meant to carry a menu, and InstantPopup opens that on the press. A
    // button without text keeps the plain click behaviour, and its caller gives it an icon.
    if (!text.isEmpty()) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (m_window) {
        ZeBoxHost* w = m_window;
        // The box is the context object of the connection, so the lambda is dropped when the box
        // is destroyed and cannot run with a dead "this".
        connect(button, &QToolButton::clicked, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    }
    return button;
}

QPointer<QFrame> ZeGridBoxItem::createInformationBar()
{
    // Without a host the bar is built as for layout mode 0 without OpenGL.
    const int mode = m_window ? m_window->layoutMode() : 0;
    const bool openGLLayout = m_window && m_window->layoutIsOpenGL();
    const bool modeOneOrTwo = mode == 1 || mode == 2;
    auto* bar = new ZeInformationBar(this);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_informationBar = bar;
    // A double click on the bar, like its expand button, expands the box
    // over the window or contracts it again.
    if (modeOneOrTwo && m_window) {
        ZeBoxHost* w = m_window;
        connect(bar, &ZeInformationBar::fullScreen, this, [w, this]() { w->showBoxFullFor(this); });
    }

    // Both actions must exist before createDisplayModeMenu, which skips null ones, and before the
    // button below, which takes its first text from the 2D action.
    m_stillAction = new QAction(QStringLiteral("2D    "), this);
    m_stillAction->setCheckable(true);
    m_stillAction->setStatusTip(tr("Change view mode to 2D"));
    m_cineAction = new QAction(QStringLiteral("CINE  "), this);
    m_cineAction->setCheckable(true);
    m_cineAction->setStatusTip(tr("Change view mode to CINE"));
    m_displayModeMenu = createDisplayModeMenu();
    m_displayModeButton = createBarButton(m_stillAction->text(), true);
    m_displayModeButton->setMenu(m_displayModeMenu);

    if (modeOneOrTwo && !m_fullScreenButton) {
        m_fullScreenButton = createBarButton(QString(), true);
        m_fullScreenButton->setIcon(QIcon(QStringLiteral(":/resources/fullscreen_32.png")));
        m_fullScreenButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_fullScreenButton->setToolTip(tr("Expand/Contract this box"));
        m_fullScreenButton->setStatusTip(tr("Expand/Contract this box"));
        connect(m_fullScreenButton, &QToolButton::clicked, bar, &ZeInformationBar::fullScreen);
        // The button starts hidden. showAdvancedBar at the end of this method decides whether it
        // appears, as it does for the dump button.
        m_fullScreenButton->hide();
    }
    if (!m_dumpButton) {
        m_dumpButton = createBarButton(QString(), true);
        m_dumpButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
        m_dumpButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        m_dumpButton->setToolTip(tr("DICOM dump of the selected image"));
        m_dumpButton->setStatusTip(tr("DICOM dump of the selected image"));
        // Like every bar button it also makes its box current.
        connect(m_dumpButton, &QToolButton::clicked, this, &ZeGridBoxItem::showDump);
        m_dumpButton->hide();
    }

    // The first call also creates the link button, so it has to come before the layout below,
    // which adds that button only if it exists.
    updateLinkButton();

    m_previewsButton = createBarButton(tr("SERIES") + QStringLiteral("  "), true);
    setSeriesMenu(createPreviewsMenu());
    m_previewsButton->setMenu(m_seriesMenu);

    // This button is not made by createBarButton, so the click that makes the box current has to
    // be connected separately.
    m_seriesDescriptionButton = new ZeSeriesDescriptionButton(ownerWindow(), boxNumber(), bar);
    if (m_window) {
        ZeBoxHost* w = m_window;
        connect(m_seriesDescriptionButton, &QToolButton::clicked, this,
                [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    }
    // A box without series gets no panel yet. updateSeriesDescriptionButton makes one, or replaces
    // this one, when it is given an image.
    if (!m_seriesList.isEmpty()) {
        m_informationMenu = new ZeInformationMenu(ownerWindow(), seriesInformationRows(m_seriesList, m_currentSeries),
                                                  m_view, m_seriesDescriptionButton, this);
        connect(m_seriesDescriptionButton, &QToolButton::clicked, m_informationMenu, &ZeInformationMenu::showOrHide);
    }

    m_defaultWindowsButton = createBarButton(tr("WW/WL") + QStringLiteral("  "), false);
    m_defaultWindowsButton->setStatusTip(tr("Change the win/level of the views using presets"));
    m_defaultWindowsButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // This is null when no presets are found; the button then stands in the bar without a menu.
    m_defaultWindowsMenu = createDefaultWindowsMenu();
    m_defaultWindowsButton->setMenu(m_defaultWindowsMenu);

    // This sets the text and the checked mode from the first series. The visibility it sets may be
    // changed again by showAdvancedBar below.
    updateDisplayModeButton();

    m_closeButton = createBarButton(QString(), false);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/resources/delete_16.png")));
    m_closeButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    connect(m_closeButton, &QToolButton::clicked, this, &ZeGridBoxItem::aboutToClose);

    // Boxes count from zero but are shown from one: box 0 reads "1".
    m_boxNumberLabel = new ZeBoxNumberLabel(ownerWindow(), QString::number(boxNumber() + 1));
    m_boxIdentityFrame = new ZeBoxIdentityFrame;
    auto* identityLabel = new ZeBoxIdentityLabel(ownerWindow(), this);
    m_boxIdentityLabel = identityLabel;

    // The layout is installed on the bar, so the widgets added to it become the bar's children,
    // including those created with no parent.
    auto* layout = new QHBoxLayout(bar);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_displayModeButton);
    layout->addSpacing(2);
    layout->addWidget(m_previewsButton);
    // This stretch and its twin after the WW/WL button share the spare width, which keeps the
    // middle group between the left buttons and the box number.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (modeOneOrTwo && m_fullScreenButton)
        layout->addWidget(m_fullScreenButton);
    layout->addWidget(m_dumpButton);
    layout->addWidget(m_seriesDescriptionButton);
    layout->addWidget(m_defaultWindowsButton);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (m_linkButton)
        layout->addWidget(m_linkButton);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(0);
    auto* numberLayout = new QHBoxLayout;
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->setSpacing(0);
    numberLayout->addSpacing(3);
    numberLayout->addWidget(m_boxNumberLabel, 0, Qt::AlignCenter);
    numberLayout->addSpacing(3);
    inner->addLayout(numberLayout);
    // The label sits in the frame's own layout, so hiding the frame hides the label with it.
    auto* frameLayout = new QHBoxLayout(m_boxIdentityFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addSpacing(3);
    frameLayout->addWidget(identityLabel, 0, Qt::AlignCenter);
    frameLayout->addSpacing(3);
    inner->addWidget(m_boxIdentityFrame);
    inner->addSpacing(3);
    inner->addWidget(m_closeButton);
    // Only here do the widgets of the inner layout get the bar as their parent, because the inner
    // layout had no widget of its own until now.
    layout->addLayout(inner);

    // showAdvancedBar keeps the dump and WW/WL buttons hidden in an OpenGL layout but does not
    // touch the series description button, so that one depends on this block.
    if (openGLLayout) {
        m_dumpButton->hide();
        m_seriesDescriptionButton->hide();
        m_defaultWindowsButton->hide();
    }
    // The mark has to be set before showAdvancedBar, which reads it to show or hide the identity
    // frame.
    applyIdentityRule();
    // Only user level 1 gets the advanced bar. Without a host the simple one is used.
    if (!m_window || m_window->currentUserLevel() != 1)
        showAdvancedBar(false);
    else
        showAdvancedBar(true);
    return bar;
}

// Box 0 of layout mode 1 keeps the key-object series.
void ZeGridBoxItem::applyIdentityRule()
{
    auto* label = qobject_cast<ZeBoxIdentityLabel*>(m_boxIdentityLabel.data());
    // Before the bar exists there is no label, and the call does nothing.
    if (!label)
        return;
    const bool key = m_window && m_window->layoutMode() == 1 && boxNumber() == 0;
    label->setMarked(key);
    // The picture is asked for at the label's pixel ratio, so it has to be set again if the label
    // moves to a screen with another ratio.
    if (key)
        label->setPixmap(ZeResources::picture(keyPixmap, label->devicePixelRatioF()));
    label->setVisible(key);
}

void ZeGridBoxItem::updateDisplayModeButton()
{
    if (!m_displayModeButton)
        return;
    // The mode follows the first series of the box, not the current one.
    const ZeDicomDirNode* first = firstNodeOf(m_seriesList, 0);
    // With no series there is nothing to show, expand or dump, so these three buttons go. This
    // method does not bring them back; showAdvancedBar does.
    if (!first) {
        m_displayModeButton->hide();
        if (m_fullScreenButton)
            m_fullScreenButton->hide();
        if (m_dumpButton)
            m_dumpButton->hide();
        return;
    }
    // A multi-frame first node selects CINE, any other selects 2D.
    QAction* action = first->multiFrame() ? m_cineAction.data() : m_stillAction.data();
    if (!action)
        return;
    m_displayModeButton->setText(action->text());
    m_displayModeButton->setStatusTip(action->statusTip());
    // The action group is exclusive, so this unchecks the other mode. Checking from code does not
    // emit the group's triggered signal, so switchToShowMode does not run.
    action->setChecked(true);
}

void ZeGridBoxItem::showAdvancedBar(bool advanced)
{
    const int mode = m_window ? m_window->layoutMode() : 0;
    const bool openGLLayout = m_window && m_window->layoutIsOpenGL();
    // As in updateDisplayModeButton, the first series decides whether the box counts as filled.
    const bool hasSeries = firstNodeOf(m_seriesList, 0) != nullptr;
    if (m_defaultWindowsButton)
        m_defaultWindowsButton->setVisible(advanced && !openGLLayout);
    if (m_displayModeButton) {
        m_displayModeButton->setVisible(advanced && hasSeries);
        m_displayModeButton->setEnabled(true);
    }
    if (m_previewsButton)
        m_previewsButton->setVisible(advanced);
    // The link menu is null when there is no other box to link with, and a button without choices
    // stays hidden even at the advanced level.
    if (m_linkButton)
        m_linkButton->setVisible(advanced && m_linkMenu);
    // The mode is tested again because the layout can differ from the one the bar was built for.
    if (m_fullScreenButton)
        m_fullScreenButton->setVisible(advanced && hasSeries && (mode == 1 || mode == 2));
    if (m_dumpButton)
        m_dumpButton->setVisible(advanced && hasSeries && !openGLLayout);
    if (m_boxNumberLabel)
        m_boxNumberLabel->setVisible(advanced);
    if (m_closeButton) {
        // Box 0 cannot be closed in modes 0 and 2, and no box can in an OpenGL layout. In mode 2,
        // for example, box 0 is barred while box 1 may close; in mode 1 box 0 may close too.
        const bool barred = openGLLayout || (boxNumber() == 0 && (mode == 0 || mode == 2));
        m_closeButton->setEnabled(!barred);
        m_closeButton->setVisible(advanced && !barred);
    }
    auto* label = qobject_cast<ZeBoxIdentityLabel*>(m_boxIdentityLabel.data());
    if (m_boxIdentityFrame && label) {
        // The frame follows the label's mark and not the user level, so the key-object sign also
        // stays in the simple bar.
        m_boxIdentityFrame->setVisible(label->isMarked());
        m_boxIdentityFrame->setHighlighted(label->isMarked());
    }
}

void ZeGridBoxItem::computeStyleSheet()
{
    for (QToolButton* button : {m_linkButton.data(), m_previewsButton.data(), m_defaultWindowsButton.data(),
                                m_closeButton.data()}) {
        // The cast gives null both for a button not yet made and for one that is no ZeBoxObject,
        // so the method can run at any stage of building the bar.
        if (auto* object = dynamic_cast<ZeBoxObject*>(button))
            object->updateStyleSheet();
    }
    if (auto* label = qobject_cast<ZeBoxIdentityLabel*>(m_boxNumberLabel.data()))
        label->updateStyleSheet();
    if (auto* label = qobject_cast<ZeBoxIdentityLabel*>(m_boxIdentityLabel.data()))
        label->updateStyleSheet();
    if (m_seriesDescriptionButton)
        m_seriesDescriptionButton->updateStyleSheet();
    if (m_informationMenu)
        m_informationMenu->updateStyleSheet();
    // Each of these menus may be null: the presets may be empty, or the series menu may not apply
    // to the layout. The cast below skips those.
    for (QMenu* menu : {static_cast<QMenu*>(m_defaultWindowsMenu.data()),
                        static_cast<QMenu*>(m_displayModeMenu.data()), m_seriesMenu.data()}) {
        if (auto* object = dynamic_cast<ZeBoxObject*>(menu))
            object->updateStyleSheet();
    }
    for (QToolButton* button : {m_displayModeButton.data(), m_dumpButton.data(), m_fullScreenButton.data()}) {
        if (auto* object = dynamic_cast<ZeBoxObject*>(button))
            object->updateStyleSheet();
    }
    updateCineBarStyles();
    // The dump panel is made on demand, so often there is none to restyle.
    if (m_dumpWidget)
        m_dumpWidget->computeStyleSheet();
}

void ZeGridBoxItem::changeSeriesMenuAction(int n, bool on)
{
    const QList<QAction*> entries = seriesEntries();
    // The index counts the box's series entries. One out of range is ignored, since the menu may
    // hold fewer entries than the caller expects.
    if (n < 0 || n >= entries.size())
        return;
    // A hidden entry is disabled as well, and showing it enables it again, whatever its state was
    // before.
    entries.at(n)->setVisible(on);
    entries.at(n)->setEnabled(on);
}

// ---- Menus --------------------------------------------------------------------------------

QPointer<ZeMenu> ZeGridBoxItem::createDisplayModeMenu()
{
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // One connection on the group serves both modes, and it fires only when the user picks an
    // entry.
    connect(group, &QActionGroup::triggered, this, &ZeGridBoxItem::switchToShowMode);
    auto* menu = new ZeMenu(this);
    menu->setBoxNumber(boxNumber());
    for (QAction* action : {m_stillAction.data(), m_cineAction.data()}) {
        if (!action)
            continue;
        group->addAction(action);
        menu->addAction(action);
    }
    if (m_window) {
        ZeBoxHost* w = m_window;
        // Opening the menu already makes this box the current one, before an entry is picked.
        connect(menu, &QMenu::aboutToShow, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    }
    return menu;
}

QMenu* ZeGridBoxItem::createPreviewsMenu()
{
    if (!m_window)
        return nullptr;
    const int mode = m_window->layoutMode();
    const bool openGLLayout = m_window->layoutIsOpenGL();
    // Layout mode 3 has a series menu only with OpenGL.
    if (mode == 3 && !openGLLayout)
        return nullptr;
    const bool bookmarks = mode == 1;
    // The flag is true only for box 0 in layout mode 1, the box that keeps the key objects.
    const QList<QPointer<ZePreviewsBarListMenuAction>> entries =
        m_window->previewsBarListMenuActions(bookmarks && boxNumber() == 0);
    // The menu is left out only when both are empty. A box with a series but no entries from the
    // host still gets the "all series" entry.
    if (m_seriesList.isEmpty() && entries.isEmpty())
        return nullptr;

    auto* menu = new ZeMenu(this);
    menu->setBoxNumber(boxNumber());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);

    // Every box can go back to the whole study (the key-object box in layout
    // mode 1: to all its bookmarks). The main box starts with it; a box that
    // a layout change added starts with one series and offers it.
    delete m_allSeriesAction.data();
    auto* all = new ZePreviewsBarListMenuAction(this);
    all->setCheckable(true);
    all->setData(-1);
    all->setText(bookmarks && boxNumber() == 0 ? tr("All bookmarks series") : tr("All series"));
    const bool showsAll = showsAllSeries();
    all->setChecked(showsAll);
    // The choice already in force is checked and disabled, so it cannot be picked a second time.
    all->setEnabled(!showsAll);
    group->addAction(all);
    menu->addAction(all);
    m_allSeriesAction = all;

    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : entries) {
        if (!entry)
            continue;
        // Each box needs its own checked and enabled state, so it works on copies and leaves the
        // host's entries unchanged.
        ZePreviewsBarListMenuAction* copy = entry->clone(this);
        copy->setCheckable(true);
        const tag_BUFFER_ELEMENT element = copy->element();
        for (ZeGridBoxItem* box : boxes) {
            // Skipped are the box itself, boxes without a series menu so far and, in mode 1, the
            // key-object box, whose entries do not block a series elsewhere.
            if (!box || box == this || !box->m_seriesActions || (bookmarks && box->boxNumber() == 0))
                continue;
            for (QAction* other : box->m_seriesActions->actions()) {
                auto* shown = qobject_cast<ZePreviewsBarListMenuAction*>(other);
                // Checked and disabled together mean that the other box shows the series itself.
                // Disabled alone may only mean that a third box has it. If box 1 shows a series,
                // box 2 has it disabled but unchecked, and only box 1's entry counts here.
                if (shown && !shown->isEnabled() && shown->isChecked() && sameElement(shown->element(), element))
                    copy->setEnabled(false);
            }
        }
        group->addAction(copy);
        menu->addAction(copy);
    }

    // The old group is dropped only once the new one is filled. Deleting through an empty pointer
    // does nothing, so the first call needs no test.
    delete m_seriesActions.data();
    m_seriesActions = group;
    ZeBoxHost* w = m_window;
    connect(menu, &QMenu::aboutToShow, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    connect(group, &QActionGroup::triggered, this, &ZeGridBoxItem::loadSeriesOnBox);
    update();
    return menu;
}

QPointer<ZeMenu> ZeGridBoxItem::createDefaultWindowsMenu()
{
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    connect(group, &QActionGroup::triggered, this,
            static_cast<void (ZeGridBoxItem::*)(QAction*)>(&ZeGridBoxItem::changeDefaultWindowsValue));

    // The presets are read anew on each call, so the list and the indices stored in the menu
    // entries below belong together.
    m_windowPresets = ZeWindowPresetFile(QStringLiteral("window.ini"), m_presetFolder).presets();
    // Without presets there is no menu at all, not even the manual entry, and the group made above
    // has to be removed again.
    if (m_windowPresets.isEmpty()) {
        delete group;
        return nullptr;
    }

    auto* menu = new ZeMenu;
    menu->setBoxNumber(boxNumber());
    const ZeDialogs* dialogs = ZeDialogs::of(ownerWindow());
    const int screen = dialogs ? dialogs->windowScreenNumber() : -1;
    int width = ZeSetup::screenMenuWidth(screen);
    // With no width set for the screen the menu takes a fifth of the window: 1500 pixels give 300.
    if (width == -1)
        width = (m_window ? m_window->windowWidth() : 0) / 5;
    const int fontSize = ZeSetup::screenFontSize(screen);
    QString sheet = QStringLiteral("QMenu { width: ") + QString::number(width) + QLatin1Char(';');
    // A size below 1 leaves the font size out of the sheet, and the menu keeps its inherited font.
    if (fontSize >= 1)
        sheet += QStringLiteral(" font-size: ") + QString::number(fontSize) + QStringLiteral("px; ");
    sheet += QLatin1Char('}');
    menu->setStyleSheet(sheet);
    menu->setTitle(QStringLiteral("WL/WW"));

    auto* original = new QAction(tr("Original WW/WL"), this);
    // Preset entries carry their list index from 0 up, so -1 cannot be mistaken for one. The entry
    // starts hidden.
    original->setData(-1);
    original->setVisible(false);
    group->addAction(original);
    menu->addAction(original);
    menu->addSeparator();
    m_originalWindowLevelAction = original;

    auto* manual = new QAction(tr("Set WW/WL manually"), this);
    // This action stays outside the group, so picking it does not also call
    // changeDefaultWindowsValue.
    connect(manual, &QAction::triggered, this, &ZeGridBoxItem::addWindowsManually);
    menu->addAction(manual);
    menu->addSeparator();

    for (int i = 0; i < m_windowPresets.size(); ++i) {
        const ZeWindowPreset& preset = m_windowPresets.at(i);
        auto* action = new QAction(this);
        // No separate text is set, so the menu shows the icon text.
        action->setIconText(preset.name);
        // The number is an index into m_windowPresets and holds only as long as that list is not
        // reloaded without a new menu.
        action->setData(i);
        action->setStatusTip(preset.name + QStringLiteral(" WL :") + QString::number(preset.level, 'g', 6) +
                             QStringLiteral(" WW: ") + QString::number(preset.window, 'g', 6));
        group->addAction(action);
        menu->addAction(action);
    }
    if (m_window) {
        ZeBoxHost* w = m_window;
        connect(menu, &QMenu::aboutToShow, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    }
    // The menu has no parent: it goes with the box.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    return menu;
}

// ---- Link button and menu ---------------------------------------------------------------

QToolButton* ZeGridBoxItem::createLinkButton()
{
    QToolButton* button = createBarButton(tr("Sync with") + QStringLiteral("  "), true);
    button->hide();
    return button;
}

QMenu* ZeGridBoxItem::createLinkMenu()
{
    // A box without a first series has nothing to synchronise, so it gets no menu.
    if (!m_window || !firstNodeOf(m_seriesList, 0))
        return nullptr;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    auto* menu = new ZeMenu(this);
    menu->setBoxNumber(boxNumber());
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (int t = 0; t < boxes.size(); ++t) {
        ZeGridBoxItem* box = boxes.at(t);
        // Only another box with series can be chosen. The null test comes first because
        // m_linkingBox and the list entry may both be null.
        if (!box || box == this || box->m_seriesList.isEmpty() || box == m_linkingBox)
            continue;
        auto* action = new QAction(tr("%1%2: %3").arg(tr("box n"), QStringLiteral("\u00b0")).arg(t + 1), this);
        // The data is the position in the host's list, while the text counts from one: the box at
        // index 2 carries 2 and reads "3".
        action->setData(t);
        action->setCheckable(true);
        // A rebuilt menu shows the present link again, since the state of the old menu is lost
        // with it.
        action->setChecked(m_linkedBox == box);
        group->addAction(action);
        menu->addAction(action);
    }
    // With no candidate both objects are deleted and null is returned, which updateLinkButton
    // takes as the sign to hide the button.
    if (group->actions().isEmpty()) {
        delete group;
        delete menu;
        return nullptr;
    }
    delete m_linkActions.data();
    m_linkActions = group;
    ZeBoxHost* w = m_window;
    connect(menu, &QMenu::aboutToShow, this, [w, this]() { w->checkCurrentBoxNumberFrom(this); });
    connect(group, &QActionGroup::triggered, this, &ZeGridBoxItem::linkBoxWith);
    update();
    return menu;
}

void ZeGridBoxItem::updateLinkButton()
{
    // The button is made once and kept; only its menu is replaced on later calls.
    if (!m_linkButton)
        m_linkButton = createLinkButton();
    QMenu* menu = createLinkMenu();
    // The old menu is taken off the button before it is deleted. The new one may be null, which
    // leaves the button without a menu.
    m_linkButton->setMenu(nullptr);
    delete m_linkMenu.data();
    m_linkMenu = menu;
    m_linkButton->setMenu(menu);
    // The button shows only at the advanced level.
    m_linkButton->setVisible(menu && m_window && m_window->currentUserLevel() == 1);
    // Beside "Sync with", the series menu's "Link with" offers the same boxes.
    updateLinkMenu();
}

// ---- Identity and series description ------------------------------------------------------

void ZeGridBoxItem::updateBoxIdentity()
{
    auto* label = qobject_cast<ZeBoxIdentityLabel*>(m_boxIdentityLabel.data());
    // Here the current series decides, whereas applyIdentityRule goes by layout mode and box
    // number. Whichever ran last sets the mark.
    const ZeDicomDirNode* first = firstNodeOf(m_seriesList, m_currentSeries);
    const bool key = first && first->directoryRecordType() == keyObjectRecord;
    if (!key) {
        if (label) {
            label->hide();
            // Clearing the mark also matters later: showAdvancedBar hides the frame when the label
            // is unmarked.
            label->setMarked(false);
        }
        if (m_boxIdentityFrame)
            m_boxIdentityFrame->setHighlighted(false);
        return;
    }
    if (m_boxIdentityFrame) {
        // The frame holds the label, so it has to be visible for the label to appear.
        m_boxIdentityFrame->show();
        m_boxIdentityFrame->setHighlighted(true);
    }
    if (label) {
        label->setPixmap(ZeResources::picture(keyPixmap, label->devicePixelRatioF()));
        label->show();
        label->setMarked(true);
    }
}

void ZeGridBoxItem::updateSeriesDescriptionButton(ZeDicomImage* image, int)
{
    if (!image || m_seriesList.isEmpty() || !m_seriesDescriptionButton)
        return;
    const ZeDicomDirNode* first = firstNodeOf(m_seriesList, m_currentSeries);
    if (!first)
        return;
    // Another study opened in the box may bring another series to the same
    // index: the text follows the series, not only its index.
    const QString key = QStringList{first->filePath(), first->referencedSopInstanceUid(),
                                    QString::number(first->frameNumber()), first->directoryRecordType()}
                            .join(QLatin1Char('|'));
    // Both index and key must match to skip the work. This runs for images of a series already
    // shown, and without the test each of them would rebuild the information panel. The same index
    // with another file path passes on to the update.
    if (m_seriesDescriptionButton->shownSeriesIndex() == m_currentSeries &&
        m_seriesDescriptionButton->shownSeriesKey() == key)
        return;
    m_seriesDescriptionButton->setShownSeriesIndex(m_currentSeries);
    m_seriesDescriptionButton->setShownSeriesKey(key);
    const QString name = first->patientName();
    ZeDicom* dicom = image->dicom().data();
    // An image without its DICOM object gives an empty description, and the patient name is then
    // shown alone if there is one.
    const QString series = dicom ? dicom->stringValue("SeriesDescription") : QString();
    QString text;
    // A single known part stands alone without the slash, so a missing name with the description
    // "CHEST" gives just "CHEST".
    if (name.isEmpty() && !series.isEmpty())
        text = series;
    else if (series.isEmpty() && !name.isEmpty())
        text = name;
    else
        text = QStringLiteral("%1 / %2").arg(name, series);
    m_seriesDescriptionButton->setFullText(text);
    m_seriesDescriptionButton->show();

    auto* menu = new ZeInformationMenu(ownerWindow(), seriesInformationRows(m_seriesList, m_currentSeries, image),
                                       m_view, m_seriesDescriptionButton, this);
    connect(m_seriesDescriptionButton, &QToolButton::clicked, menu, &ZeInformationMenu::showOrHide);
    // Deleting the old panel also ends its click connection, so one click opens only the new one.
    delete m_informationMenu.data();
    m_informationMenu = menu;
}

// The series entries checked for the study the window opens in the box:
// those of `nodes`, or only the box's current one.
void ZeGridBoxItem::checkCurrentSeriesActions(QList<ZeDicomDirNode*> nodes)
{
    const QList<QAction*> entries = seriesEntries();
    // An empty list means the current series alone: its entry is checked and disabled, and the
    // others become free to pick.
    if (nodes.isEmpty()) {
        const ZeDicomDirNode* first = firstNodeOf(m_seriesList, m_currentSeries);
        const tag_BUFFER_ELEMENT current = first ? nodeElement(first) : tag_BUFFER_ELEMENT();
        for (QAction* action : entries) {
            auto* entry = qobject_cast<ZePreviewsBarListMenuAction*>(action);
            // The test on the node matters: without a current series the element is a default one,
            // which an entry with empty fields could otherwise match.
            const bool isCurrent = entry && first && sameElement(entry->element(), current);
            action->setEnabled(!isCurrent);
            action->setChecked(isCurrent);
        }
        return;
    }
    // For a list of nodes the entries change only once the series menu with its "all series" entry
    // has been built.
    if (!m_allSeriesAction)
        return;
    for (QAction* action : entries) {
        auto* entry = qobject_cast<ZePreviewsBarListMenuAction*>(action);
        bool shown = false;
        for (const ZeDicomDirNode* node : nodes) {
            // Entries without an instance UID are passed over, so an empty element cannot match a
            // node by its empty fields.
            if (entry && node && !entry->element().sSOP.isEmpty() && sameElement(entry->element(), nodeElement(node)))
                shown = true;
        }
        // A series already shown cannot be picked again, and one that is no longer in the list
        // becomes available.
        action->setEnabled(!shown);
        action->setChecked(shown);
    }
}

void ZeGridBoxItem::setPresetFolder(const QString& executableFolder)
{
    m_presetFolder = executableFolder;
    // Before the bar is built the folder is only stored; createInformationBar then reads the
    // presets from it.
    if (!m_defaultWindowsButton)
        return;
    // The button lets go of the menu before it is deleted and gets the new one afterwards, which
    // is null if the new folder holds no presets.
    m_defaultWindowsButton->setMenu(nullptr);
    delete m_defaultWindowsMenu.data();
    m_defaultWindowsMenu = createDefaultWindowsMenu();
    m_defaultWindowsButton->setMenu(m_defaultWindowsMenu);
}
