// Rotation, zoom and pan of a box: the ninety-degree turns, the zoom keys,
// fit and 1:1, the pan reset, the record closing every zoom step, and the
// layout for a new view size.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"

void ZeGridBoxItem::rotateMinusNinety() {}

void ZeGridBoxItem::rotatePlusNinety() {}

void ZeGridBoxItem::rotateReset() {}

void ZeGridBoxItem::startZoom() {}

void ZeGridBoxItem::zoomIn() {}

void ZeGridBoxItem::zoomOut() {}

void ZeGridBoxItem::recordZoomChange() {}

void ZeGridBoxItem::zoomAdaptionToImage() {}

void ZeGridBoxItem::zoomAdaptionToSeries() {}

void ZeGridBoxItem::zoomAdaptionToView() {}

void ZeGridBoxItem::zoomNormalToImage() {}

void ZeGridBoxItem::zoomNormalToSeries() {}

void ZeGridBoxItem::zoomNormalToView() {}

void ZeGridBoxItem::moveReset() {}
