// What a cell draws around its image: overlay texts, rulers, colour bar and
// the progress indicator. The cell calls these at fixed steps of its
// placement; each one stays empty until its item is there.
#include "ZeGridItem.h"

#include "ZeDicomImage.h"

void ZeGridItem::addAnnotations(ZeDicomImage*) {}

void ZeGridItem::removeAnnotations() {}

void ZeGridItem::addRules(ZeDicomImage*) {}

void ZeGridItem::addColorTable() {}

void ZeGridItem::startProgressIndicator() {}

void ZeGridItem::stopProgressIndicator() {}
