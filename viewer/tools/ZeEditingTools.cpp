#include "ZeToolFactory.h"

#include "ZeMouseTool.h"

std::shared_ptr<ZeMouseTool> makeEditingTool(int, ZeToolContext*)
{
    return nullptr;
}
