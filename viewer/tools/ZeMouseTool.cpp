/*
 * Empty default handlers, so that a derived tool overrides just the events it uses.
 */
#include "ZeMouseTool.h"

void ZeMouseTool::press(QGraphicsSceneMouseEvent*) {}

void ZeMouseTool::move(QGraphicsSceneMouseEvent*) {}

void ZeMouseTool::release(QGraphicsSceneMouseEvent*) {}

void ZeMouseTool::doubleClick(QPointF) {}

void ZeMouseTool::arm() {}

void ZeMouseTool::reset() {}
