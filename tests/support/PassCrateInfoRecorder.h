#pragma once

// Records the crate info taps of the season pass rewards tab, in place of the crate screens.

#include <memory>
#include <string>
#include <vector>

#include "Crates/KaloRewardDefinition.h"
#include "Season/PassCrateInfo.h"

namespace zptest {

class PassCrateInfoRecorder : public PassCrateInfo {
public:
    void showScreenForCrateKey(const std::string& crateKey) override { calls.push_back("details:" + crateKey); }
    void showPopupForDefinition(const std::shared_ptr<KaloRewardDefinition>& definition) override
    {
        calls.push_back("odds:" + (definition ? definition->previewImageKey : std::string()));
    }
    std::vector<std::string> calls;
};

}  // namespace zptest
