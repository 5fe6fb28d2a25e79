// The home screen's server commands through the game's own queue against the loopback game
// server: the charts, and the free claims whose due dates only the server decides.
#include "../Product/CommandQueueTestKit.h"

#include "Product/ZPProductUserManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace home_commands_test {

using namespace command_queue_kit;

class HomeCommandsTest : public QueueWithGameServer {
protected:
    // Moves the player's server-side due dates, as time passing would.
    void setServerDates(const char* column, double ms)
    {
        const std::string path = server.descriptorPath().substr(0, server.descriptorPath().rfind('/')) + "/" +
                                 zpgameserver::PlayerStore::kFileName;
        zpgameserver::PlayerStore store(path);
        store.execute(std::string("UPDATE home_rewards SET ") + column + " = ?", {ms});
        ASSERT_EQ(store.changes(), 1);
    }
};

TEST_F(HomeCommandsTest, ChartsHoldDemoDesignsAndOtherChartsAreRefused)
{
    registerUser();
    const json guns = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/guns.json"))["tables"]["KaloGun"];
    struct Case {
        json chart;
        std::size_t entries;  // 0: refused
    };
    const std::vector<Case> cases = {{0, 8}, {1, 5}, {2, 6}, {3, 8}, {4, 0}, {-1, 0}, {"1", 0}, {1.5, 0}, {json(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chart.dump());
        json parameters = json::object();
        if (!c.chart.is_null())
            parameters["chart"] = c.chart;
        const std::string answer = answerOf("GetTopEntries", parameters);
        if (c.entries == 0) {
            EXPECT_EQ(answer, "failure Error: No such chart");
            continue;
        }
        ASSERT_EQ(answer.rfind("success", 0), 0u) << answer;
        const json& entries = last["entries"];
        ASSERT_EQ(entries.size(), c.entries);
        double previousVotes = 1e9;
        for (const json& entry : entries) {
            EXPECT_EQ(entry["userID"].get<std::string>().size(), 32u);
            EXPECT_TRUE(entry.contains("loadout"));
            const json design = json::parse(entry["design"].get<std::string>());
            EXPECT_EQ(design["K"], entry["gun"]);
            bool known = false;
            for (const json& gun : guns)
                known = known || gun["key"] == entry["gun"];
            EXPECT_TRUE(known) << entry["gun"];
            // The numbered charts are ranked by their votes.
            if (c.chart != 0) {
                EXPECT_LE(entry["upvotes"].get<double>(), previousVotes);
                previousVotes = entry["upvotes"].get<double>();
            }
        }
    }
}

TEST_F(HomeCommandsTest, ClaimsFollowTheServersOwnDatesWhateverTheClientSends)
{
    registerUser();
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    // A new player: the coins due from the start, the pack an hour later.
    const double start = user->dateCoinReward;
    EXPECT_GT(start, 0.0);
    EXPECT_EQ(user->dateSmallCoinReward, start);
    EXPECT_EQ(user->dateCardReward, start + 3600.0 * 1000.0);
    // What the welcome reward of the first start-up brought; the claims add to it.
    const int coins = user->goldCoins;
    const int points = user->points;
    EXPECT_EQ(coins, 25);

    // Members a client might send to sway the server are ignored.
    const json bait = json::parse(R"({"dateCoinReward": 0, "dateCardReward": 0, "goldCoins": 99999, "amount": 99999})");
    EXPECT_EQ(answerOf("ClaimCollectableGoldReward", bait), "success null");
    EXPECT_EQ(user->goldCoins, coins + 250);
    EXPECT_GE(user->dateCoinReward, start + 8 * 3600.0 * 1000.0);
    EXPECT_EQ(user->dateSmallCoinReward, user->dateCoinReward - 6 * 3600.0 * 1000.0);
    EXPECT_EQ(answerOf("ClaimCollectableGoldReward", bait), "failure Error: Reward not ready");
    EXPECT_EQ(user->goldCoins, coins + 250);

    // The small reward comes first once its date has passed; the large one keeps its date.
    const double largeDate = user->dateCoinReward;
    setServerDates("small_coin_due_ms", 1000.0);
    EXPECT_EQ(answerOf("ClaimCollectableGoldReward"), "success null");
    EXPECT_EQ(user->goldCoins, coins + 300);
    EXPECT_EQ(user->dateCoinReward, largeDate);

    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    EXPECT_EQ(answerOf("ClaimCollectableCardReward", bait), "failure Error: Reward not ready");
    EXPECT_FALSE(store->getPackageForType("KaloOwnedCollectableCards", "DemoPistolCardCommon").exists);

    // The first reward, whatever the pack's timer says, once.
    std::string log = zptest::capturedStdout([&] { EXPECT_EQ(answerOf("ClaimFirstReward"), "success null"); });
    EXPECT_NE(log.find("GotReward"), std::string::npos) << log;
    EXPECT_NE(log.find("DemoPistolCardRare"), std::string::npos) << log;
    EXPECT_EQ(store->getPackageForType("KaloOwnedCollectableCards", "DemoPistolCardRare")["count"], "1");
    EXPECT_EQ(user->points, points + 50);
    EXPECT_EQ(user->dateCardReward, start + 3600.0 * 1000.0);
    EXPECT_EQ(answerOf("ClaimFirstReward"), "failure Error: Already claimed");

    // Once the pack's date has come: one card, a new date four hours on.
    setServerDates("card_due_ms", 1000.0);
    log = zptest::capturedStdout([&] { EXPECT_EQ(answerOf("ClaimCollectableCardReward"), "success null"); });
    EXPECT_NE(log.find("DemoPistolCardCommon"), std::string::npos) << log;
    const ZPRow card = store->getPackageForType("KaloOwnedCollectableCards", "DemoPistolCardCommon");
    ASSERT_TRUE(card.exists);
    EXPECT_EQ(card["count"], "1");
    EXPECT_EQ(card["itemKey"], "DemoPistol");
    EXPECT_EQ(user->points, points + 60);
    EXPECT_GE(user->dateCardReward, start + 4 * 3600.0 * 1000.0);
    EXPECT_EQ(answerOf("ClaimCollectableCardReward"), "failure Error: Reward not ready");

    // A copy that arrives for a card the player has locked leaves it locked.
    ASSERT_EQ(answerOf("SetCollectableCardFlags", {{"locked", true}, {"card", "DemoPistolCardCommon"}}),
              "success null");
    setServerDates("card_due_ms", 1000.0);
    ASSERT_EQ(answerOf("ClaimCollectableCardReward"), "success null");
    const ZPRow second = store->getPackageForType("KaloOwnedCollectableCards", "DemoPistolCardCommon");
    EXPECT_EQ(second["count"], "2");
    EXPECT_EQ(second["locked"], "1");
    const int pointsNow = user->points;

    // A fresh start-up of the same account reads the server's record, not the content's.
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    EXPECT_EQ(user->goldCoins, coins + 300);
    EXPECT_EQ(user->points, pointsNow);
    EXPECT_EQ(user->dateCoinReward, largeDate);
}

}  // namespace home_commands_test
