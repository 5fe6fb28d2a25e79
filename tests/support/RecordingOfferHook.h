#pragma once

// Stands in for the special offers where a test checks what the screens ask of them: records
// every finisher offer and trigger asked for, one line each ("finisher 1 Set Group Variant",
// "trigger NewCardsFound"), and answers that an offer was shown for the variants in
// finisherShownFor.

#include <set>
#include <string>
#include <vector>

#include "Cards/KaloRewardSeams.h"

namespace zptest {

class RecordingOfferHook : public KaloSpecialOfferHook {
public:
    bool triggerFinisherOffer(int missingCount, const std::string& setKey, const std::string& groupKey,
                              const std::string& variantKey) override
    {
        asked.push_back("finisher " + std::to_string(missingCount) + " " + setKey + " " + groupKey + " " + variantKey);
        return finisherShownFor.count(variantKey) > 0;
    }
    bool triggerOffer(const std::string& trigger) override
    {
        asked.push_back("trigger " + trigger);
        return false;
    }

    std::vector<std::string> asked;
    std::set<std::string> finisherShownFor;
};

}  // namespace zptest
