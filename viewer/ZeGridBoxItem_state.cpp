// The remaining state of a box: the "Original WL/WW" entry, the dump and
// morphometry windows, the annotation style resets, the measure colours and
// the small resets.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"

void ZeGridBoxItem::setOriginalWindowLevel(ZeDicomImage*) {}

void ZeGridBoxItem::showDump() {}

void ZeGridBoxItem::showMorphometryHelp(QPoint) {}

void ZeGridBoxItem::showMorphometryMessage(QString) {}

void ZeGridBoxItem::resetDefaultAnnotationColor() {}

void ZeGridBoxItem::resetDefaultAnnotationFont() {}

void ZeGridBoxItem::setRandomMisureColor(bool) {}

void ZeGridBoxItem::setMeasureRegionsHighlighted(bool) {}

void ZeGridBoxItem::resetShowLocalizer() {}

void ZeGridBoxItem::resetFirstAngleItem() {}

void ZeGridBoxItem::removeSelections() {}
