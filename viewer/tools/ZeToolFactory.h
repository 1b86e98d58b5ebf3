#pragma once

#include <memory>

class ZeMouseTool;
class ZeToolContext;

// The tools of the window's actions, by family; each answers null for an
// action that is not its own.
// Distance, ellipse, area, morphometry outline, circle, the two angles, arrow and value.
std::shared_ptr<ZeMouseTool> makeDrawingTool(int action, ZeToolContext* context);
// Text, rotate, select, print zone and calibration.
std::shared_ptr<ZeMouseTool> makeEditingTool(int action, ZeToolContext* context);
// Move image and lens.
std::shared_ptr<ZeMouseTool> makeImageTool(int action, ZeToolContext* context);
