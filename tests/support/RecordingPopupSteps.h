#pragma once

#include <string>
#include <vector>

#include "Product/KaloPopupManager.h"

namespace zptest {

// Stands in for the later subsystems' screens behind the start-up chooser: every step is
// registered, answers as set here and records its call, in order ("trade", "offer:startup",
// "social", "cards", "spinner?", "spinner", "month?", "goldpass:<month>", "starter?",
// "starter", "unlockguns:<gun>:<source>", "clan:<tag>:<code>").
class RecordingPopupSteps {
public:
    bool rejectedTrade = false;
    bool specialOffer = false;
    bool socialBonus = false;
    bool newCardSet = false;
    bool spinAvailable = false;
    bool starterAvailable = false;
    int month = 0;
    std::vector<std::string> calls;

    void install(KaloPopupManager& manager)
    {
        KaloPopupSteps& steps = manager.steps;
        steps.openClanPage = [this](const std::string& tag, const std::string& code) {
            calls.push_back("clan:" + tag + ":" + code);
        };
        steps.showNewlyRejectedTrade = [this] { return record("trade", rejectedTrade); };
        steps.triggerSpecialOffer = [this](const std::string& trigger) { return record("offer:" + trigger, specialOffer); };
        steps.showSocialBonus = [this] { return record("social", socialBonus); };
        steps.showNewCardSet = [this] { return record("cards", newCardSet); };
        steps.isSpinAvailable = [this] { return record("spinner?", spinAvailable); };
        steps.showSpinnerIfDue = [this] { calls.push_back("spinner"); };
        steps.currentSeasonMonth = [this] {
            calls.push_back("month?");
            return month;
        };
        steps.startGoldPassOffer = [this](int shownMonth, std::function<void()> onClosed,
                                          std::function<void(std::string)> onPurchased) {
            calls.push_back("goldpass:" + std::to_string(shownMonth));
            // Both callbacks are there and may be called.
            onClosed();
            onPurchased("goldpass");
        };
        steps.isStarterOfferAvailable = [this] { return record("starter?", starterAvailable); };
        steps.showStarterPack = [this] { calls.push_back("starter"); };
        steps.showUnlockAllGuns = [this](const std::string& gun, const std::string& source) {
            calls.push_back("unlockguns:" + gun + ":" + source);
        };
    }

private:
    bool record(const std::string& call, bool answer)
    {
        calls.push_back(call);
        return answer;
    }
};

}  // namespace zptest
