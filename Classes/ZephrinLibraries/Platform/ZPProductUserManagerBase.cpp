#include "Platform/ZPProductUserManagerBase.h"

#include "Platform/ZPProductHook.h"

namespace {
constinit ZPProductHook<ZPProductUserManagerBase> installedUserManager;
}  // namespace

void ZPProductUserManagerBase::setSharedManager(ZPProductUserManagerBase* instance)
{
    installedUserManager.install(instance);
}

ZPProductUserManagerBase* ZPProductUserManagerBase::sharedManager()
{
    return installedUserManager.require();
}

ZPProductUserManagerBase* ZPProductUserManagerBase::sharedManagerIfInstalled()
{
    return installedUserManager.peek();
}
