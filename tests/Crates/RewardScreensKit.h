#pragma once

// The reward pipeline over the bundled layouts on a headless surface, with the real screen
// manager, object store (the app's configuration, a "DailyCrate" row) and reward manager. The
// test takes the reveal screen's place through the manager's link, to see each reward handed
// over, and holds the reward block as that screen does.

#include "../Screens/BundledScreensKit.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Crates/CurrencyReceivedScreen.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "FakeServices.h"
#include "LoggedLines.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace zptest::rewards {

using nlohmann::json;

class RewardScreensFixture : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloCrate", {{"key", "DailyCrate"}, {"name", "Daily Crate"}, {"isActive", "1"}})));
        KaloRewardManager::links().showRewardsReceived = [this](std::shared_ptr<KaloReward> reward) {
            revealed.push_back(reward);
            manager()->incrementBlockRewardHandling("RewardsStart");
        };
    }

    void TearDown() override
    {
        KaloRewardManager::links().showRewardsReceived = nullptr;
        EnginePopupsFixture::TearDown();
    }

    static KaloRewardManager* manager() { return KaloRewardManager::sharedManager(); }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }
    static CurrencyReceivedScreen* currency() { return CurrencyReceivedScreen::screen(); }

    // The manager as start-up leaves it: reset, then enabled.
    static void startUp()
    {
        manager()->reset();
        manager()->completeWithoutErrors();
    }

    // The stand-in reveal screen closes.
    void closeReveal() { manager()->decrementBlockRewardHandling("RewardsLeave"); }


    // Frames until the condition holds, at most the seconds given.
    template <class Condition>
    bool framesUntil(Condition condition, double seconds = 5.0)
    {
        for (int i = 0; i < int(seconds * 60) && !condition(); ++i)
            frame();
        return condition();
    }

    zptest::FakeServices services;
    std::vector<std::shared_ptr<KaloReward>> revealed;
};

}  // namespace zptest::rewards
