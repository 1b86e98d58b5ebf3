// The display commands of a box: window/level presets and numbers, the
// manual window/level, colour tables, flips, manual calibration,
// subtraction, VOI lookup table, presentation state and the zoom tool's step.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"

void ZeGridBoxItem::changeDefaultWindowsValue(QAction*) {}

void ZeGridBoxItem::changeDefaultWindowsValue(int, int) {}

void ZeGridBoxItem::addWindowsManually() {}

void ZeGridBoxItem::changeColorLut(QAction*) {}

void ZeGridBoxItem::addHorizontalFlip(bool) {}

void ZeGridBoxItem::addVerticalFlip(bool) {}

void ZeGridBoxItem::addPixelSpacingToList(bool, double) {}

void ZeGridBoxItem::addSubmaskImage(bool) {}

void ZeGridBoxItem::applVOILut(bool) {}

void ZeGridBoxItem::applGSPS(bool) {}
