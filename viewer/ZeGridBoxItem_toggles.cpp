// The window's display toggles for a box (annotations, colour bar, rulers,
// localizer lines): the box keeps the state, gives it to every cell and
// places every image again, since a cell rebuilds its overlays when it
// receives an image.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"

#include <QAction>

// Annotations, colour table and rulers share one path: setOverlayToggle stores the flag, hands it
// to a list of cells through a member-function pointer, then sends every image through
// replaceAllImages and replaceImage. The localizer switch has its own loop because it can be
// refused part-way and must then undo itself. In both paths a cell learns its mode before its
// image is reset. syncDisplayTogglesWithWindow works the other way round, reading check marks into
// the flags without telling any cell.
void ZeGridBoxItem::replaceImage(ZeGridItem* cell, ZeDicomImage* image, int userLevel)
{
    cell->resetImage(m_currentMode, userLevel, image->localizerImage());
    // Resetting places the image afresh, so the recorded changes have to be replayed onto it
    // afterwards.
    applyChanges(image, tag_CHANGES::All, true);
}

void ZeGridBoxItem::replaceAllImages()
{
    const int user = m_window ? m_window->currentUserLevel() : 0;
    const QList<ZeDicomImage*> images = getCurrentViewDicomImages(true);
    for (ZeDicomImage* image : images) {
        if (ZeGridItem* cell = getGridItem(image))
            replaceImage(cell, image, user);
    }
}

void ZeGridBoxItem::setOverlayToggle(bool* shown, bool on, const QList<ZeGridItem*>& cells,
                                     void (ZeGridItem::*giveMode)(bool))
{
    // An unchanged value ends here, which spares placing every image again.
    if (on == *shown)
        return;
    *shown = on;
    // Every listed cell gets the mode before the first image is placed again.
    for (ZeGridItem* cell : cells)
        (cell->*giveMode)(on);
    replaceAllImages();
}

// Looks at direct children of the base item only, so a cell nested deeper is not found. Without a
// base item the list is empty.
QList<ZeGridItem*> ZeGridBoxItem::containerCells() const
{
    QList<ZeGridItem*> cells;
    if (!m_baseItem)
        return cells;
    const QList<QGraphicsItem*> children = m_baseItem->childItems();
    for (QGraphicsItem* child : children) {
        if (auto* cell = dynamic_cast<ZeGridItem*>(child))
            cells.append(cell);
    }
    return cells;
}

void ZeGridBoxItem::enableAnnotation(bool on)
{
    setOverlayToggle(&m_annotationsShown, on, allGridItems(), &ZeGridItem::setAnnotationMode);
}

void ZeGridBoxItem::enableColorTable(bool on)
{
    setOverlayToggle(&m_colorTableShown, on, containerCells(), &ZeGridItem::setColorTableMode);
}

void ZeGridBoxItem::enableRules(bool on)
{
    setOverlayToggle(&m_rulesShown, on, containerCells(), &ZeGridItem::setRulesMode);
}

void ZeGridBoxItem::enableLocalizer(bool on)
{
    if (on == m_localizerShown)
        return;
    // Stored before the window is told, so a call that comes back with the same value stops at the
    // check above.
    m_localizerShown = on;
    if (m_window) {
        m_window->checkHideOrShowLocalizer(on);
        m_window->checkLocalizerCheckBox(on);
        m_window->checkLocalizerExtCheckBox(on);
    }
    const int user = m_window ? m_window->currentUserLevel() : 0;
    const QList<ZeDicomImage*> images = getCurrentViewDicomImages(true);
    for (ZeDicomImage* image : images) {
        ZeGridItem* cell = getGridItem(image);
        if (!cell)
            continue;
        cell->setLocalizerMode(m_localizerShown);
        // Tested only once an image with a cell is found: with no such image the switch stays on
        // and no warning appears.
        if (m_localizerShown && m_localizers.isEmpty() && !hasLocalizers()) {
            // Without a localizer the switch does not stick: one warning,
            // and the window's controls are cleared again.
            if (m_window)
                m_window->showMessage(tr("WARNING", "no localizer"), tr("No image set as localizer"));
            // The flag falls before the controls are cleared, for the same reason as above. The
            // return then leaves this image and the later ones as they were placed.
            m_localizerShown = false;
            cell->setLocalizerMode(false);
            if (m_window) {
                m_window->checkLocalizerCheckBox(false);
                m_window->checkLocalizerExtCheckBox(false);
                m_window->checkHideOrShowLocalizer(false);
            }
            return;
        }
        if (m_localizerShown)
            addLocalizerLines(image);
        replaceImage(cell, image, user);
    }
}

void ZeGridBoxItem::enableScrollBar(bool on)
{
    if (!m_scrollBar)
        return;
    m_scrollBar->setVisible(on);
    m_scrollBar->setEnabled(on);
}

void ZeGridBoxItem::syncDisplayTogglesWithWindow()
{
    if (!m_window)
        return;
    // Written straight to the flag. If the entry is checked, m_annotationsShown becomes true and a
    // later enableAnnotation(true) returns at once. A missing entry leaves the flag as it was.
    if (QPointer<QAction> action = m_window->windowEntry(ZeBoxHost::WindowEntry::ShowAnnotations))
        m_annotationsShown = action->isChecked();
    if (QPointer<QAction> action = m_window->windowEntry(ZeBoxHost::WindowEntry::ShowRules))
        m_rulesShown = action->isChecked();
    if (QPointer<QAction> action = m_window->windowEntry(ZeBoxHost::WindowEntry::ColorLutBar))
        m_colorTableShown = action->isChecked();
    if (QPointer<QAction> action = m_window->windowEntry(ZeBoxHost::WindowEntry::SortByNumberIncreasing))
        action->setChecked(true);
    m_window->hideReportButtonWithoutReports();
}
