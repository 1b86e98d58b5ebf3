// The box side of the window's tool, measure and localizer commands whose
// work comes with the measurement tools and the localizers: until then a
// command reaches the box and changes nothing.
#include "ZeGridBoxItem.h"

void ZeGridBoxItem::chooseLocalizer() {}

void ZeGridBoxItem::removeInvalidLocalizers() {}

void ZeGridBoxItem::removeInvalidLocalizers(QString, int, QString) {}

void ZeGridBoxItem::changeActiveLocalizer(QString, int, QString) {}
