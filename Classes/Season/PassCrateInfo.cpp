#include "Season/PassCrateInfo.h"

#include "Foundation/ZPMessages.h"

void PassCrateInfoCalls::showScreenForCrateKey(const std::string& crateKey)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showScreenForCrateKey(crateKey);
    ZPLogMessage("PassCrateInfo: no crate details hook is registered; nothing happens (" + crateKey + ").");
}

void PassCrateInfoCalls::showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showPopupForDefinition(definition);
    ZPLogMessage("PassCrateInfo: no crate odds hook is registered; nothing happens.");
}
