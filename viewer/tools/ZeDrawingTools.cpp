/*
 * Turns an action number from 0 to 8 into a new measuring or annotating tool bound to the given
 * context; the caller shares ownership of the result.
 */
#include "ZeToolFactory.h"

#include "ZeAngleTools.h"
#include "ZeDistanceTools.h"
#include "ZeMouseTool.h"
#include "ZeNoteTools.h"
#include "ZeOutlineTools.h"

std::shared_ptr<ZeMouseTool> makeDrawingTool(int action, ZeToolContext* context)
{
    switch (action) {
    case 0:
        return std::make_shared<ZeDistanceTool>(context);
    case 1:
        return std::make_shared<ZeEllipseTool>(context);
    case 2:
        return std::make_shared<ZeAreaTool>(context);
    case 3:
        return std::make_shared<ZeMorphometryTool>(context);
    case 4:
        return std::make_shared<ZeCircleTool>(context);
    case 5:
        return std::make_shared<ZeAngleTool>(context);
    case 6:
        return std::make_shared<ZeLineAngleTool>(context);
    case 7:
        return std::make_shared<ZeArrowTool>(context);
    case 8:
        return std::make_shared<ZeValueTool>(context);
    // Numbers handled by other factories, such as 9 for text, end here too, so callers must expect
    // null.
    default:
        return nullptr;
    }
}
