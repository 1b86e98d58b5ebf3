#include "ZeToolFactory.h"

#include "ZeMouseTool.h"

std::shared_ptr<ZeMouseTool> makeDrawingTool(int, ZeToolContext*)
{
    return nullptr;
}
