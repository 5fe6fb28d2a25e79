/*
 * Hands each request to whichever PassCrateInfo hook is registered at that moment, looked up
 * afresh per call, so registration may come after earlier calls. Without a hook the crate key is
 * logged, but nothing about the definition.
 */
#include "Season/PassCrateInfo.h"

#include "Foundation/ZPMessages.h"

void PassCrateInfoCalls::showScreenForCrateKey(const std::string& crateKey)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showScreenForCrateKey(crateKey);
    ZPLogMessage("PassCrateInfo: no hook is registered for the crate details screen; nothing happens (" + crateKey +
                 ").");
}

void PassCrateInfoCalls::showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showPopupForDefinition(definition);
    ZPLogMessage("PassCrateInfo: no hook is registered for the crate odds popup; nothing happens.");
}
