// The box's series lists and series menu: reloads, sorting, the refresh
// after a series expansion, the resets, and the enabled state of the series
// entries across the window's boxes.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"

QMenu* ZeGridBoxItem::createPreviewsMenu()
{
    return nullptr;
}

int ZeGridBoxItem::seriesIndexOfExpansion(const tag_ESPANSION&) const
{
    return -1;
}

void ZeGridBoxItem::refreshSeriesMenu(QList<ZeGridBoxItem*>) {}

void ZeGridBoxItem::updateCurrentMenuActions() {}

void ZeGridBoxItem::updatePreviewsMenu(int) {}

void ZeGridBoxItem::refreshPreviewInSeriesMenu(const tag_BUFFER_ELEMENT&, const QImage&, const QString&, int) {}

void ZeGridBoxItem::updateFirstGridBox() {}

void ZeGridBoxItem::sortImages() {}

void ZeGridBoxItem::resetFlags() {}

void ZeGridBoxItem::resetViewState() {}

void ZeGridBoxItem::initWindowTools() {}
