#pragma once

#include <memory>
#include <string>

#include "Foundation/ZPRegisteredHook.h"

class KaloRewardDefinition;

// The crate details that the pass rewards' info icons open, registered by the crate screens
// when they land. Main thread only.
class PassCrateInfo : public ZPRegisteredHook<PassCrateInfo> {
public:
    virtual ~PassCrateInfo() = default;
    // A sticker pack's details.
    virtual void showScreenForCrateKey(const std::string& crateKey) = 0;
    // A crate's odds, with its three display options off and no draw-protection key.
    virtual void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition) = 0;
};

// The calls the pass screens make: through the registered hook, or one log line and nothing.
namespace PassCrateInfoCalls {
void showScreenForCrateKey(const std::string& crateKey);
void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition);
}  // namespace PassCrateInfoCalls
