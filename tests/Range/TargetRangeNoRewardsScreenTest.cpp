// The range refill popup against the loopback game server, for a player with no free use left:
// what it shows, a paid refill (the server charges and resets the uses, the lobby follows), too
// few rubies (the store's offer), the price read at the tap, and the server's own check.
#include "RangeLobbyKit.h"

#include "Home/HomeScreenV2.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPEasyPopupScreen.h"

namespace target_range_no_rewards_test {

using namespace range_lobby_kit;
using RefillPopup = TargetRangeNoRewardsScreen;

class TargetRangeNoRewardsScreenTest : public RangeLobbyFixture {
protected:
    LobbyContent content() const override
    {
        LobbyContent spent;
        spent.spentUses = 3;
        return spent;
    }

    RefillPopup* open()
    {
        RefillPopup* popup = RefillPopup::screen();
        popup->showWithTransition(ZPTransitionType::LayDown);
        settle();
        EXPECT_TRUE(shown("TargetRangeNoRewardsScreen"));
        return popup;
    }

    bool tap(RefillPopup& popup, const char* activity)
    {
        return popup.handleNodeActivity(activity, nullptr, NodeActivityData());
    }

    std::vector<json> refills() { return server->commandsSent("PayForRangeRewards"); }

    // Presses button index of the easy popup on show.
    void pressPopupButton(int index)
    {
        ASSERT_TRUE(framesUntil([] { return ZPEasyPopupScreen::screen()->readyForInput; }));
        ZPEasyPopupScreen* easy = ZPEasyPopupScreen::screen();
        easy->handleNodeActivity("ButtonPressed", easy->nodeNamed("PopupButton" + std::to_string(index), false, nullptr),
                                 NodeActivityData());
        settle();
    }
};

// The starting rubies of the shipped content.
constexpr int kStartingRubies = 500;

// Server and game ask exactly the player's rubies.
class TargetRangeRefillAtThePriceTest : public TargetRangeNoRewardsScreenTest {
protected:
    LobbyContent content() const override
    {
        LobbyContent spent = TargetRangeNoRewardsScreenTest::content();
        spent.rangeConfig["RubiesToReset"] = kStartingRubies;
        return spent;
    }
};

// The server asks more than the player has.
class TargetRangeServerPriceTest : public TargetRangeNoRewardsScreenTest {
protected:
    LobbyContent content() const override
    {
        LobbyContent spent = TargetRangeNoRewardsScreenTest::content();
        spent.rangeConfig["RubiesToReset"] = kStartingRubies + 1;
        return spent;
    }
};

}  // namespace target_range_no_rewards_test

using namespace target_range_no_rewards_test;

// The player's balances, the price on the button, the countdown to the free refill and the gold
// of the second to fourth rewards; a modal layer that unloads when it goes.
TEST_F(TargetRangeNoRewardsScreenTest, ShowsBalancesPriceCountdownAndRewards)
{
    EXPECT_EQ(HomeScreenV2::getRemainingRangeUses(), 0);
    RefillPopup* popup = open();
    EXPECT_FLOAT_EQ(popup->screenLayer, 50.1f);
    EXPECT_FALSE(popup->passesTouchesThrough);
    EXPECT_TRUE(popup->unloadOnStop);
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    EXPECT_EQ(text(*popup, "CoinsValue"), std::to_string(user->goldCoins));
    EXPECT_EQ(text(*popup, "RubiesValue"), std::to_string(user->rubies));
    EXPECT_EQ(text(*popup, "RefillButton"), "20");
    EXPECT_DOUBLE_EQ(popup->nextFreeRewardTime, user->lastRangeResetDate / 1000.0 + 240 * 60);
    // The label is refreshed once a second, so it may still show the second before now.
    const std::string label = text(*popup, "NextFreeRewardLabel");
    const std::string now =
        "NEXT FREE REWARD: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(popup->nextFreeRewardTime);
    const std::string secondBefore =
        "NEXT FREE REWARD: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(popup->nextFreeRewardTime + 1.0);
    EXPECT_TRUE(label == now || label == secondBefore) << label << " against " << now;
    EXPECT_EQ(text(*popup, "SecondRewardValue"), "+100");
    EXPECT_EQ(text(*popup, "ThirdRewardValue"), "+250");
    EXPECT_EQ(text(*popup, "FourthRewardValue"), "+500");
    EXPECT_TRUE(tap(*popup, "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_FALSE(popup->isScreenLoaded());
}

// Rewards entries that are not objects with "GoldCoins", or missing, leave the layout's text;
// a period already over reads "0m 0sec".
TEST_F(TargetRangeNoRewardsScreenTest, RewardsWithoutGoldKeepTheLayoutsText)
{
    ASSERT_TRUE(loadRangeConfiguration(json::parse(
        R"({"RubiesToReset": 20, "MinutesToTimeReset": 1, "Rewards4": [{"GoldCoins": 100}, {"GoldCoins": 250}, {"Rubies": 5}]})")));
    ZPProductUserManager::sharedManager()->lastRangeResetDate = nowMs() - 3600e3;
    RefillPopup* popup = open();
    EXPECT_EQ(text(*popup, "SecondRewardValue"), "+250");
    EXPECT_EQ(text(*popup, "ThirdRewardValue"), "+0");
    EXPECT_EQ(text(*popup, "FourthRewardValue"), "+0");
    EXPECT_EQ(text(*popup, "NextFreeRewardLabel"), "NEXT FREE REWARD: 0m 0sec");
}

// Rubies equal to the price are enough: the server takes them, resets the uses and sends the new
// record; the ranges are installed and the lobby takes the popup's place.
TEST_F(TargetRangeRefillAtThePriceTest, RubiesEqualToThePriceBuyTheRefill)
{
    ASSERT_EQ(ZPProductUserManager::sharedManager()->rubies, kStartingRubies);
    RefillPopup* popup = open();
    EXPECT_EQ(text(*popup, "RefillButton"), std::to_string(kStartingRubies));
    EXPECT_TRUE(tap(*popup, "refillButtonTapped"));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    ASSERT_TRUE(framesUntil([this] { return shown("TargetRangePrepScreen"); }));
    settle();
    EXPECT_FALSE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_EQ(refills().size(), 1u);
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    EXPECT_EQ(user->rubies, 0);
    EXPECT_EQ(user->rangeUses, 0);
    EXPECT_EQ(HomeScreenV2::getRemainingRangeUses(), 3);
    EXPECT_TRUE(messages().empty()) << messages().front();
}

// One ruby short: the store's offer and no command; "CANCEL" keeps the popup, "OPEN RUBIES" goes
// to the store. The price is the one configured at the tap, not the one on the button.
TEST_F(TargetRangeNoRewardsScreenTest, TooFewRubiesOfferTheStore)
{
    const int rubies = ZPProductUserManager::sharedManager()->rubies;
    RefillPopup* popup = open();
    EXPECT_EQ(text(*popup, "RefillButton"), "20");
    json config = content().rangeConfig;
    config["RubiesToReset"] = rubies + 1;
    ASSERT_TRUE(loadRangeConfiguration(config));
    EXPECT_TRUE(tap(*popup, "refillButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    pressPopupButton(0);
    EXPECT_TRUE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_EQ(text(*popup, "RefillButton"), "20");

    EXPECT_TRUE(tap(*popup, "refillButtonTapped"));
    settle();
    pressPopupButton(1);
    frames(5);
    settle();
    EXPECT_FALSE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_TRUE(shown("CollectableStoreScreen"));
    EXPECT_FALSE(shown("HomeScreenV2"));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    EXPECT_TRUE(refills().empty());
    EXPECT_EQ(ZPProductUserManager::sharedManager()->rubies, rubies);
}

// The server checks on its own price: a client whose configuration says the refill is free gets
// "Not enough rubies" in an "ERROR" message, pays nothing and keeps the popup.
TEST_F(TargetRangeServerPriceTest, TheServerRefusesARefillThePlayerCannotPay)
{
    json config = content().rangeConfig;
    config["RubiesToReset"] = 0;
    ASSERT_TRUE(loadRangeConfiguration(config));
    const int rubies = ZPProductUserManager::sharedManager()->rubies;
    RefillPopup* popup = open();
    EXPECT_TRUE(tap(*popup, "refillButtonTapped"));
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    frames(3);
    settle();
    EXPECT_EQ(refills().size(), 1u);
    EXPECT_EQ(messages(), (std::vector<std::string>{"ERROR: Not enough rubies"}));
    EXPECT_TRUE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_FALSE(shown("TargetRangePrepScreen"));
    EXPECT_EQ(ZPProductUserManager::sharedManager()->rubies, rubies);
    EXPECT_EQ(ZPProductUserManager::sharedManager()->rangeUses, 3);
}

// Playing without a refill pays nothing and puts the lobby in the popup's place.
TEST_F(TargetRangeNoRewardsScreenTest, PlayWithoutARefillOpensTheLobby)
{
    const int rubies = ZPProductUserManager::sharedManager()->rubies;
    RefillPopup* popup = open();
    EXPECT_FALSE(tap(*popup, "playButtonTapped"));
    ASSERT_TRUE(framesUntil([this] { return shown("TargetRangePrepScreen"); }));
    settle();
    EXPECT_FALSE(shown("TargetRangeNoRewardsScreen"));
    EXPECT_TRUE(refills().empty());
    EXPECT_EQ(ZPProductUserManager::sharedManager()->rubies, rubies);
    EXPECT_FALSE(tap(*popup, "somethingElse"));
}
