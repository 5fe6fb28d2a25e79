#include "Platform/ZPProductConfigManagerBase.h"

#include "Platform/ZPProductHook.h"

namespace {
constinit ZPProductHook<ZPProductConfigManagerBase> installedConfig;
}  // namespace

void ZPProductConfigManagerBase::setSharedManager(ZPProductConfigManagerBase* instance)
{
    installedConfig.install(instance);
}

ZPProductConfigManagerBase* ZPProductConfigManagerBase::sharedManager()
{
    return installedConfig.require();
}

ZPProductConfigManagerBase* ZPProductConfigManagerBase::sharedManagerIfInstalled()
{
    return installedConfig.peek();
}
