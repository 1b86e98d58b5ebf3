#include "ZeRules.h"

ZeRules::ZeRules(QGraphicsItem* parent) : QObject(nullptr), QGraphicsItemGroup(parent) {}
