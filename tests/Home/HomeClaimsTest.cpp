// The home screen's free claims on the virtual clock: the buttons' two states, the taps that
// claim or show the countdown, the quick spinner taken away exactly once on every answer, and
// the server's refusals shown, all against the loopback game server's own due dates.
#include "HomeClaimsKit.h"

#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace home_claims_test {

using namespace home_claims_kit;

class HomeClaimsTest : public HomeWithGameServer {
protected:
    std::string fadingText() const
    {
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : std::string();
    }
    static std::string buttonText(const std::shared_ptr<NodeBase>& node)
    {
        const auto button = std::dynamic_pointer_cast<NodeButton>(node);
        return button ? button->getText() : std::string("(no button)");
    }
    float boxShade(HomeScreenV2* home, const char* box) const
    {
        const std::shared_ptr<NodeBase> node = home->nodeNamed(box, false, nullptr);
        return node ? node->getColor().x : -1.0f;
    }
};

TEST_F(HomeClaimsTest, TheCoinsClaimAtExactlyZeroAndThePackShowsItsCountdown)
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The welcome reward's coins, which the claims add to.
    const int coins = user->goldCoins;
    // The new player's coins are due from the start; the pack an hour later.
    ASSERT_LT(HomeScreenV2::getSecondsUntilFreeCoins(), 0.0);
    EXPECT_NEAR(HomeScreenV2::getSecondsUntilFreeCardPack(), 3600.0, 120.0);

    HomeScreenV2* home = showHome();
    frames(2);
    // The coins stay in the layout's claimable look; the pack waits with its countdown.
    EXPECT_TRUE(home->freeCoinsReady);
    EXPECT_EQ(buttonText(home->freeCoinsButton), "CLAIM");
    EXPECT_FLOAT_EQ(boxShade(home, "CoinBag"), 1.0f);
    EXPECT_FALSE(home->freePackReady);
    EXPECT_EQ(buttonText(home->freePackButton),
              ZPSynchedTimeManager::getCountdownStringForTime(HomeScreenV2::getSecondsUntilFreeCardPack()));
    EXPECT_FLOAT_EQ(boxShade(home, "CardBox"), 0.4f);

    // The sooner of the two coin dates counts: exactly now, with the large reward later.
    const double now = nowMs();
    setUserData(json{{"dateSmallCoinReward", now}, {"dateCoinReward", now + 3600000.0}});
    ASSERT_EQ(HomeScreenV2::getSecondsUntilFreeCoins(), 0.0);
    const int spinners = spinnerCount();
    home->handleNodeActivity("freeCoinsTapped", nullptr, NodeActivityData());
    EXPECT_EQ(spinnerCount(), spinners + 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(claimsSent(), std::vector<std::string>{"ClaimCollectableGoldReward"});
    // The server's record: its coins and new dates.
    EXPECT_EQ(user->goldCoins, coins + 250);
    EXPECT_GT(HomeScreenV2::getSecondsUntilFreeCoins(), 3600.0);
    EXPECT_TRUE(services.messageBox->shown.empty());
    frames(2);
    EXPECT_FALSE(home->freeCoinsReady);
    EXPECT_EQ(buttonText(home->freeCoinsButton),
              ZPSynchedTimeManager::getCountdownStringForTime(HomeScreenV2::getSecondsUntilFreeCoins()));
    EXPECT_FLOAT_EQ(boxShade(home, "CoinBag"), 0.4f);

    // The pack at exactly 0 is not yet due: its countdown fades in, nothing is sent.
    setUserData(json{{"dateCardReward", nowMs()}});
    ASSERT_EQ(HomeScreenV2::getSecondsUntilFreeCardPack(), 0.0);
    home->handleNodeActivity("freePackTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText(), "Free cards availble in 00:00");
    EXPECT_EQ(spinnerCount(), spinners);
    // A coin tap while waiting shows its own countdown.
    home->handleNodeActivity("freeCoinsTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText().rfind("Free coins availble in ", 0), 0u) << fadingText();
    EXPECT_EQ(claimsSent().size(), 1u);

    // At 0 the pack's button turns claimable again: "CLAIM" and a white box.
    frames(1);
    EXPECT_TRUE(home->freePackReady);
    EXPECT_EQ(buttonText(home->freePackButton), "CLAIM");
    EXPECT_FLOAT_EQ(boxShade(home, "CardBox"), 1.0f);
}

TEST_F(HomeClaimsTest, AClaimTheServerRefusesShowsItsTextAndTakesTheSpinnerAwayOnce)
{
    HomeScreenV2* home = showHome();
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The welcome reward's coins, which the claims add to.
    const int coins = user->goldCoins;
    // The client believes the pack is due; the server knows it is an hour away.
    setUserData(json{{"dateCardReward", nowMs() - 60000.0}});
    const int spinners = spinnerCount();
    home->handleNodeActivity("freePackTapped", nullptr, NodeActivityData());
    EXPECT_EQ(spinnerCount(), spinners + 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title, "Error");
    EXPECT_EQ(services.messageBox->shown[0].message, "Error: Reward not ready");
    EXPECT_FALSE(ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards",
                                                                            "DemoPistolCardCommon").exists);

    // The same for the coins once claimed: a second claim the client times wrongly is refused.
    home->handleNodeActivity("freeCoinsTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(user->goldCoins, coins + 250);
    setUserData(json{{"dateCoinReward", 0.0}, {"dateSmallCoinReward", 0.0}});
    home->handleNodeActivity("freeCoinsTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(user->goldCoins, coins + 250);
    ASSERT_EQ(services.messageBox->shown.size(), 2u);
    EXPECT_EQ(services.messageBox->shown[1].message, "Error: Reward not ready");
    EXPECT_EQ(claimsSent(), (std::vector<std::string>{"ClaimCollectableCardReward", "ClaimCollectableGoldReward",
                                                      "ClaimCollectableGoldReward"}));
}

// A first reward configured: a player without collection points claims it from the pack
// button whatever the pack's timer says, once; with points the timer decides.
class HomeFirstRewardTest : public HomeClaimsTest {
protected:
    std::string configuration() override
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["TrainingConfig"]["FirstReward"] = "DemoPistolCardRare";
        return document.dump();
    }
};

TEST_F(HomeFirstRewardTest, APlayerWithoutPointsClaimsTheFirstRewardOnce)
{
    HomeScreenV2* home = showHome();
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    ASSERT_GT(HomeScreenV2::getSecondsUntilFreeCardPack(), 0.0);
    // The welcome reward's cards count; the record is set to none, as a player without cards.
    const int points = user->points;
    setUserData(json{{"points", 0}});
    ASSERT_EQ(user->points, 0);
    const int spinners = spinnerCount();
    home->handleNodeActivity("freePackTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    const ZPRow card =
        ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards", "DemoPistolCardRare");
    EXPECT_TRUE(card.exists);
    EXPECT_EQ(user->points, points + 50);

    // With points the pack's timer decides again: just under an hour away, so its countdown.
    home->handleNodeActivity("freePackTapped", nullptr, NodeActivityData());
    EXPECT_EQ(fadingText().rfind("Free cards availble in 59:", 0), 0u) << fadingText();

    // Back at 0 points, the server still gives the first reward only once.
    setUserData(json{{"points", 0}});
    home->handleNodeActivity("freePackTapped", nullptr, NodeActivityData());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].message, "Error: Already claimed");
    EXPECT_EQ(claimsSent(), (std::vector<std::string>{"ClaimFirstReward", "ClaimFirstReward"}));
}

}  // namespace home_claims_test

namespace home_claims_test {

// The free claims moved into the store: the home buttons are left alone and the store badge
// asks the store at most once every 10 s, across screen instances.
class HomeStoreBadgeTest : public HomeClaimsTest {
protected:
    std::string configuration() override
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["EconomyConfig"]["ShowFreeStuffInStore"] = true;
        return document.dump();
    }
};

TEST_F(HomeStoreBadgeTest, TheBadgeFollowsTheStoresFreeRewardAtMostEveryTenSeconds)
{
    int asked = 0;
    bool ready = true;
    HomeScreenV2::links().isFreeRewardReady = [&] {
        ++asked;
        return ready;
    };
    HomeScreenV2* home = showHome();
    const auto badgeX = [&home] { return home->nodeNamed("StoreBadge", false, nullptr)->getTransformation().offset.x; };
    EXPECT_EQ(asked, 1) << "the first frame checks";
    EXPECT_EQ(badgeX(), 0.0f);
    // The pack is an hour away, yet its button keeps the claimable state: nobody updates it.
    EXPECT_TRUE(home->freePackReady);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeButton>(home->freePackButton)->getText(), "CLAIM");

    ready = false;
    frame(9.5);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(badgeX(), 0.0f);
    frame(0.6);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(badgeX(), 10000.0f);
    for (int i = 0; i < 5; ++i)
        frame(2.1);
    EXPECT_EQ(asked, 3) << "once more, 10.5 s after the second";

    // A fresh screen after a reset does not check again before the 10 s are up.
    ready = true;
    zptest::capturedStdout([&] { screens->reset(); });
    settle();
    ASSERT_EQ(screens->getScreenWithName("HomeScreenV2"), nullptr);
    ZPScreen::hideAll();
    settle();
    home = showHome();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(badgeX(), 0.0f) << "the layout's own place until the next check";
    frame(10.0);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(badgeX(), 0.0f);
}

}  // namespace home_claims_test
