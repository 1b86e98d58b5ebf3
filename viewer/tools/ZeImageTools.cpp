/*
 * Builds a new tool for moving the image or for the lens, and gives null for any other action
 * number.
 */
#include "ZeToolFactory.h"

#include "ZeLensTool.h"
#include "ZeMoveImageTool.h"

namespace {

constexpr int MoveImageAction = 20;
constexpr int LensAction = 21;

} // namespace

std::shared_ptr<ZeMouseTool> makeImageTool(int action, ZeToolContext* context)
{
    if (action == MoveImageAction)
        return std::make_shared<ZeMoveImageTool>(context);
    if (action == LensAction)
        return std::make_shared<ZeLensTool>(context);
    return nullptr;
}
