#include "ZeResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void zeInitResourceTree()
{
    Q_INIT_RESOURCE(resources);
}

void ZeResources::init()
{
    static std::once_flag once;
    std::call_once(once, zeInitResourceTree);
}
