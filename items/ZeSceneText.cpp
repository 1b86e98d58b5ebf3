#include "ZeSceneText.h"

ZeSceneText::ZeSceneText(QGraphicsItem* parent) : QGraphicsTextItem(parent) {}
