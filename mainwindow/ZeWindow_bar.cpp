// The window's side of the boxes' top bars: the series entries the series
// menus copy, the switch between the simple and the advanced level, and the
// grid menu's choice.
#include "ZeWindow.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolBar.h"

#include <QAction>

namespace {

// The record type that marks a key object series; both the preview caption and the filter of the
// menu entries compare against it.
const QString keyObjectRecord = QStringLiteral("KEY OBJECT DOC");

} // namespace

// Builds the caption from an optional marker, five line breaks and the image count. With a key
// object node and count 12 the text is "KEY OBJECT ", the breaks, then "12 img"; a null node
// simply gets no marker.
QString ZeWindow::previewCaption(const ZeDicomDirNode* node, int count)
{
    QString text;
    if (node && node->directoryRecordType() == keyObjectRecord)
        text = QStringLiteral("KEY OBJECT ");
    text += QStringLiteral("\n\n\n\n\n") + QString::number(count) + QStringLiteral(" img");
    return text;
}

// Only layout mode 1 splits the entries: true picks the key object ones and false the rest. In the
// other modes keyObjects is ignored and every entry still alive is returned, in list order.
QList<QPointer<ZePreviewsBarListMenuAction>> ZeWindow::previewsBarListMenuActions(bool keyObjects) const
{
    QList<QPointer<ZePreviewsBarListMenuAction>> chosen;
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : seriesEntries) {
        if (!entry)
            continue;
        if (layoutModeValue == 1 && (entry->element().sType == keyObjectRecord) != keyObjects)
            continue;
        chosen.append(entry);
    }
    return chosen;
}

// Switches between the simple and the advanced level: the tool bar of the
// level, the boxes' bars and the entries that follow the level.
void ZeWindow::addAdvancedMenu()
{
    // userLevel still holds the old level here and is changed only after the bars are switched,
    // but before updateMenuActions runs.
    if (userLevel == Advanced) {
        if (!userToolBar)
            createUserToolbar();
        for (ZeGridBoxItem* box : gridBoxList) {
            if (box)
                box->showAdvancedBar(false);
        }
        if (cursorAction) {
            cursorAction->setChecked(true);
            changeSelectType(cursorAction);
        }
        setAction(Move);
        enableGridButtons(false);
        // The user's choice to show a tool bar carries over between levels; without a
        // toolbarAction the bar stays hidden.
        const bool shown = toolbarAction && toolbarAction->isChecked();
        if (userToolBar)
            userToolBar->setVisible(shown);
        if (advancedToolBar)
            advancedToolBar->hide();
        userLevel = Simple;
        updateMenuActions();
        return;
    }
    if (advancedToolBar && !advancedToolBar->isHidden())
        return;
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->showAdvancedBar(true);
    }
    // Remembered before creation, because the extra updateMenus call at the end is wanted only on
    // the pass that builds the bar.
    const bool created = !advancedToolBar;
    if (created)
        createAdvancedToolbar();
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    enableGridButtons(box->currentMode() != ZeGridBoxItem::Cine);
    const bool shown = toolbarAction && toolbarAction->isChecked();
    if (advancedToolBar)
        advancedToolBar->setVisible(shown);
    if (userToolBar)
        userToolBar->hide();
    userLevel = Advanced;
    for (ZeGridBoxItem* each : gridBoxList) {
        if (each)
            each->updateLinkButton();
    }
    updateMenuActions();
    if (created && box->currentImage() && box->currentImage()->isNotOnMedium())
        updateMenus(box->currentImage(), currentBoxIndex);
}

// The measuring state is reset in every box, while the new cell grid goes to the current box
// alone.
void ZeWindow::sceneGridChanged(int rowCount, int columnCount)
{
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->resetMeasureBool();
    }
    changeGridOnBox(rowCount, columnCount);
}
