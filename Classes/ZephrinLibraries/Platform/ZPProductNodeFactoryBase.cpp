#include "Platform/ZPProductNodeFactoryBase.h"

#include "Platform/ZPProductHook.h"

namespace {
constinit ZPProductHook<ZPProductNodeFactoryBase> installedNodeFactory;
}  // namespace

void ZPProductNodeFactoryBase::setSharedManager(ZPProductNodeFactoryBase* instance)
{
    installedNodeFactory.install(instance);
}

ZPProductNodeFactoryBase* ZPProductNodeFactoryBase::sharedManager()
{
    return installedNodeFactory.require();
}

ZPProductNodeFactoryBase* ZPProductNodeFactoryBase::sharedManagerIfInstalled()
{
    return installedNodeFactory.peek();
}
