#include "Season/PassCrateInfo.h"

#include "Foundation/ZPMessages.h"

void PassCrateInfoCalls::showScreenForCrateKey(const std::string& crateKey)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showScreenForCrateKey(crateKey);
    ZPLogMessage("PassCrateInfo: the crate details screen is not built yet; nothing happens (" + crateKey + ").");
}

void PassCrateInfoCalls::showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition)
{
    if (const auto hook = PassCrateInfo::registeredHook())
        return hook->showPopupForDefinition(definition);
    ZPLogMessage("PassCrateInfo: the crate odds popup is not built yet; nothing happens.");
}
