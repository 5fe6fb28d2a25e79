#include "Platform/ZPProductManager.h"

#include "Foundation/ZPMessages.h"
#include "Platform/ZPPlatformHooks.h"
#include "Platform/ZPProductNodeFactoryBase.h"

ZPProductManager* ZPProductManager::sharedManager()
{
    // Never destroyed: engine code may read it while the process ends.
    static ZPProductManager* const instance = new ZPProductManager();
    return instance;
}

ZPProductManager::ZPProductManager()
{
    // Made before the game installed its factory: report it and hold null until the game
    // sets productNodeFactory itself, rather than fail the whole launch here.
    productNodeFactory = ZPProductNodeFactoryBase::sharedManagerOrReport();
    if (const std::shared_ptr<ZPDefaultNodeFactoryHook> factory = ZPDefaultNodeFactoryHook::registeredHook())
        defaultNodeFactory = factory->defaultNodeFactory();
    else
        ZPLogMessage("ZPProductManager: no default node factory is registered; it stays null");
}
