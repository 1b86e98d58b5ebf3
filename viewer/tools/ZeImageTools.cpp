#include "ZeToolFactory.h"

#include "ZeMouseTool.h"

std::shared_ptr<ZeMouseTool> makeImageTool(int, ZeToolContext*)
{
    return nullptr;
}
