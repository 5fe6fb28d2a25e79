/*
 * Keeps the one process-wide platform pointer and forwards installing, requiring and peeking to a
 * single hook object.
 */
#include "Platform/ZPProductPlatformBase.h"

#include "Platform/ZPProductHook.h"

namespace {
// Constant initialisation makes the hook usable before any dynamic initialiser runs.
constinit ZPProductHook<ZPProductPlatformBase> installedPlatform;
}  // namespace

void ZPProductPlatformBase::setSharedManager(ZPProductPlatformBase* instance)
{
    installedPlatform.install(instance);
}

ZPProductPlatformBase* ZPProductPlatformBase::sharedManager()
{
    return installedPlatform.require();
}

ZPProductPlatformBase* ZPProductPlatformBase::sharedManagerIfInstalled()
{
    return installedPlatform.peek();
}
