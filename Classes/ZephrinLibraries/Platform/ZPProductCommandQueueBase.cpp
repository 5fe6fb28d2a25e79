/*
 * Sends the queue's install and both ways of reading it through one file-local hook, which
 * constinit requires to be initialized before any dynamic initializer runs.
 */
#include "Platform/ZPProductCommandQueueBase.h"

#include "Platform/ZPProductHook.h"

namespace {
constinit ZPProductHook<ZPProductCommandQueueBase> installedQueue;
}  // namespace

void ZPProductCommandQueueBase::setSharedManager(ZPProductCommandQueueBase* instance)
{
    installedQueue.install(instance);
}

ZPProductCommandQueueBase* ZPProductCommandQueueBase::sharedManager()
{
    return installedQueue.require();
}

ZPProductCommandQueueBase* ZPProductCommandQueueBase::sharedManagerIfInstalled()
{
    return installedQueue.peek();
}
