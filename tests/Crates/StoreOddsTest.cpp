// The odds popup as the store reaches it: the card pack popup's odds touch, with the server's
// bad-luck counters of the new player synced through the game's queue from the loopback game
// server, and the store's own pack flags.

#include "../Store/StoreScreensKit.h"

#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Networking/ZPServerCommand.h"
#include "Season/EventBuyItemScreen.h"
#include "Season/PassCrateInfo.h"
#include "Store/StoreScreensSetup.h"

namespace store_odds_test {

using store_screens_kit::json;

class StoreOddsTest : public store_screens_kit::StoreScreensScene {
protected:
    // The shipped store with the rubies pack's Epic variant at odds of 1 in 20 instead of
    // guaranteed, so its counter shows.
    json storeWithOddsOnTheRubiesPack()
    {
        json content = json::parse(zptest::readFile(serverContent + "/store.json"));
        json store = content["tables"]["KaloCollectableCardStore"][0]["store"];
        json& pack = store["Sections"][0]["Items"][0]["Packs"][1];
        EXPECT_EQ(pack["Cost"], json::parse(R"({"Rubies": 40})"));
        pack["Reward"]["Cards"]["VariantChance"] = json::parse(R"([{"Gold": 20}])");
        return store;
    }
    static CollectableProbabilitiesPopupScreen* odds() { return CollectableProbabilitiesPopupScreen::screen(); }
};

TEST_F(StoreOddsTest, ThePackOddsTouchShowsTheOddsWithTheCountersTheServerKeeps)
{
    StoreScreensSetup::install();
    // The counters made at the player's first start-up come with the next request.
    ZPServerCommand::getUserDataWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(row("KaloBadLuckTracking", "Store-1-Gold").exists);
    ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(row("KaloBadLuckTracking", "Store-1-Gold")["count"], "7");
    putStore(storeWithOddsOnTheRubiesPack());

    CollectableStoreItemScreen* popup = openItem(0, 0);
    EXPECT_TRUE(activity(popup, "probabilitiesInfoTapped", json{{"Pack", 1}}));
    settle();
    ASSERT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_TRUE(odds()->showDrawProtection) << "a rubies pack";
    EXPECT_EQ(odds()->storeIndex, 1);
    ASSERT_EQ(odds()->chanceLines.size(), 1u);
    EXPECT_EQ(odds()->chanceLines[0].label, "Gold");
    EXPECT_EQ(odds()->chanceLines[0].value, "1:20 (Guaranteed in 13)");
    std::vector<std::string> base;
    for (const ProbabilityLine& line : odds()->baseVariantLines)
        base.push_back(line.label + " " + line.value);
    EXPECT_EQ(base, (std::vector<std::string>{"Gold 20.00%", "Standard 80.00%"}));
    EXPECT_TRUE(activity(odds(), "backButtonTapped"));
    settle();

    // The coin pack has no draw protection.
    EXPECT_TRUE(activity(popup, "probabilitiesInfoTapped", json{{"Pack", 0}}));
    settle();
    ASSERT_TRUE(shown("CollectableProbabilitiesPopupScreen"));
    EXPECT_FALSE(odds()->showDrawProtection);
    EXPECT_TRUE(odds()->chanceLines.empty());
    CollectableStoreScreen::links().showProbabilitiesPopup = nullptr;
    EventBuyItemScreen::links().showOddsForDefinition = nullptr;
    PassCrateInfo::registerHook(nullptr);
}

}  // namespace store_odds_test
