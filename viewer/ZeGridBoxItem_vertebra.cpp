// The vertebra choice that finishes a morphometry outline.
#include "ZeGridBoxItem.h"

void ZeGridBoxItem::openVertebraChooser() {}
