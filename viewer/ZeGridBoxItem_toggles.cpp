// The window's display toggles for a box. The overlays they show and hide
// come with their items; until then the toggles do nothing.
#include "ZeGridBoxItem.h"

void ZeGridBoxItem::enableAnnotation(bool) {}

void ZeGridBoxItem::enableColorTable(bool) {}

void ZeGridBoxItem::enableLocalizer(bool) {}

void ZeGridBoxItem::enableRules(bool) {}
