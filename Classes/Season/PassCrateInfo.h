#pragma once

#include <memory>
#include <string>

class KaloRewardDefinition;

// The crate details a pass reward tile's info icon opens. The crate screens fill it when they
// land; until then each call logs one line and does nothing.
class PassCrateInfo {
public:
    virtual ~PassCrateInfo() = default;
    // The details screen of a sticker pack or crate, by its crate key.
    virtual void showScreenForCrateKey(const std::string& crateKey) = 0;
    // The odds popup of a reward definition.
    virtual void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition, bool option1,
                                        bool option2, bool option3, const std::string& drawProtectionKey) = 0;

    // The one installed; null restores the empty slot.
    static void install(std::shared_ptr<PassCrateInfo> info);
    // The installed one, or the empty slot that logs.
    static PassCrateInfo& current();
};
