/*
 * Builds the tools that edit, select or calibrate, each call giving a new one that works on the
 * context passed in.
 */
#include "ZeToolFactory.h"

#include "ZeCalibrationTool.h"
#include "ZePrintZoneTool.h"
#include "ZeRotateTool.h"
#include "ZeSelectTool.h"
#include "ZeTextTool.h"

namespace {
constexpr int TextAction = 9;
constexpr int RotateAction = 14;
constexpr int SelectAction = 18;
constexpr int PrintZoneAction = 19;
// These numbers must stay distinct from those of the drawing and image factories, which take 0 to
// 8, 20 and 21.
constexpr int CalibrationAction = 22;
} // namespace

std::shared_ptr<ZeMouseTool> makeEditingTool(int action, ZeToolContext* context)
{
    switch (action) {
    case TextAction:
        return std::make_shared<ZeTextTool>(context);
    case RotateAction:
        return std::make_shared<ZeRotateTool>(context);
    case SelectAction:
        return std::make_shared<ZeSelectTool>(context);
    case PrintZoneAction:
        return std::make_shared<ZePrintZoneTool>(context);
    case CalibrationAction:
        return std::make_shared<ZeCalibrationTool>(context);
    // Null means that the action is not an editing one.
    default:
        return nullptr;
    }
}
