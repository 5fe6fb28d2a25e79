// The game server's "ClaimClanRewards" against its own content: last week's offer resolved
// against the server's clock, the three tiers the demo clan unlocked last week, the player's
// XP above the bonus threshold, the refusals, and the rewards and user record of a claim.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ClanDirectory.h"
#include "Foundation/ZPThreading.h"
#include "GameContent.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace clan_reward_server_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;

const char* const kPlayer = "C1A40000000000000000000000000001";
const char* const kSecret = "c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1";
const char* const kNightOwls = "nowl-0001";

std::int64_t serverWeek()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 604800;
}

class ClanRewardServerTest : public ::testing::Test {
protected:
    void SetUp() override { ZPThreading::setMainThreadToCurrentThread(); }

    void start(const std::string& contentFolder = "")
    {
        local = contentFolder.empty() ? std::make_unique<zptest::InProcessGameServer>()
                                      : std::make_unique<zptest::InProcessGameServer>(contentFolder);
        json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        body["commands"][0]["UserID"] = kPlayer;
        body["commands"][0]["SharedSecret"] = kSecret;
        ASSERT_EQ(send(body).status, 200);
    }

    zpgameserver::ServerReply send(const json& body)
    {
        const std::string text = body.dump();
        return local->logic().handle(
            zpgameserver::ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}});
    }

    // Every client command of the reply to one command.
    json reply(json command)
    {
        command["index"] = 0;
        const json whole = json::parse(send({{"commands", {command}}, {"userID", kPlayer}}).body, nullptr, false);
        return whole.value("commands", json::array());
    }

    static json claim(const json& indexes, int bonusColumn, int bonusIndex)
    {
        return {{"command", "ClaimClanRewards"}, {"rewardIndexes", indexes}, {"bonusColumn", bonusColumn},
                {"bonusIndex", bonusIndex}};
    }

    // The claim's error text, or "" when it was answered with success.
    std::string errorOf(const json& commands)
    {
        for (const json& answer : commands)
            if (answer.value("command", "") == "RespondToIndex")
                return answer.value("failed", false) ? answer.value("error", std::string("?")) : std::string();
        return "no answer";
    }

    json userData()
    {
        for (const json& command : reply({{"command", "GetUserData"}}))
            if (command.value("command", "") == "SetUserData")
                return command;
        return nullptr;
    }

    std::int64_t balance(const std::string& currency)
    {
        std::int64_t value = 0;
        local->logic().withStore(
            [&](zpgameserver::PlayerStore& store) { value = zpgameserver::PlayerState(store, kPlayer).balance(currency); });
        return value;
    }

    std::unique_ptr<zptest::InProcessGameServer> local;
};

}  // namespace clan_reward_server_test

using namespace clan_reward_server_test;

// The player's record carries this week's and last week's clan XP on the server's clock, and the
// demo clan's record its XP of both weeks.
TEST_F(ClanRewardServerTest, TheRecordsCarryBothWeeksOnTheServersClock)
{
    start();
    const std::int64_t week = serverWeek();
    const json user = userData();
    EXPECT_EQ(user["clanPeriod"], week);
    EXPECT_EQ(user["clanLastPeriod"], week - 1);
    EXPECT_EQ(user["clanLastXP"], 420);
    EXPECT_EQ(user["clanXP"], 90);
    EXPECT_EQ(user["clanRewardClaimedPeriod"], -1);
    json clan;
    local->logic().withStore([&](zpgameserver::PlayerStore& store) {
        clan = zpgameserver::clan_directory::clanRecord(store, local->logic().content(), kNightOwls);
    });
    EXPECT_EQ(clan["period"], week);
    EXPECT_EQ(clan["lastPeriod"], week - 1);
    EXPECT_EQ(clan["lastPeriodXP"], 1400);
    // Both weekly offers are mirrored with their week numbers.
    std::vector<std::string> periods;
    for (const json& row : local->logic().content().tables().at("KaloClanRewardStore"))
        periods.push_back(row["period"]);
    EXPECT_EQ(periods, (std::vector<std::string>{std::to_string(week - 1), std::to_string(week)}));
}

// Each refusal alone: the three unlocked tiers need exactly three choices, the bonus an unlocked
// tier and another column, and nothing is granted by a refused claim.
TEST_F(ClanRewardServerTest, ClaimsThatBreakTheRulesAreRefused)
{
    start();
    struct Case {
        const char* what;
        json claim;
        std::string error;
    } cases[] = {
        {"fewer choices than tiers", claim({0, 1}, -1, -1), "Error: Choose a reward from each unlocked tier"},
        {"no choice at all", claim(json::array(), -1, -1), "Error: Choose a reward from each unlocked tier"},
        {"a fourth tier", claim({0, 1, 2, 0}, -1, -1), "Error: Tier not unlocked"},
        {"a bonus from tier 4", claim({0, 1, 2}, 3, 1), "Error: Tier not unlocked"},
        {"a bonus of the same column", claim({0, 1, 2}, 1, 1), "Error: Invalid bonusIndex"},
        {"a bonus column without its index", claim({0, 1, 2}, 1, -1), "Error: Invalid bonusIndex"},
        {"a column out of range", claim({0, 3, 2}, -1, -1), "Error: Invalid rewardIndexes"},
        {"a column as text", claim({0, "1", 2}, -1, -1), "Error: Invalid rewardIndexes"},
    };
    const std::int64_t coins = balance("goldCoins");
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(reply(c.claim)), c.error) << c.what;
    EXPECT_EQ(balance("goldCoins"), coins);
    EXPECT_EQ(userData()["clanRewardClaimedPeriod"], -1);
}

// A claim of one reward per tier and a bonus grants exactly those, tells the client with one
// "GotReward" each and a user record claimed up to last week; the same week cannot be claimed again.
TEST_F(ClanRewardServerTest, AClaimGrantsTheChosenRewardsOnce)
{
    start();
    const std::int64_t coins = balance("goldCoins");
    const std::int64_t rubies = balance("Rubies");
    // Tier 1: 1,500 gold coins, and the 1,500 rubies as the bonus; tier 2 3,000 gold coins, tier 3
    // the clan's 500 clan coins.
    const json commands = reply(claim({0, 0, 0}, 0, 1));
    ASSERT_EQ(errorOf(commands), "");
    std::vector<json> rewards;
    json user;
    for (const json& command : commands) {
        if (command.value("command", "") == "GotReward")
            rewards.push_back(command);
        if (command.value("command", "") == "SetUserData") {
            user = command;
            EXPECT_TRUE(rewards.empty()) << "the record comes before the rewards that are shown from it";
        }
    }
    ASSERT_EQ(rewards.size(), 4u);
    EXPECT_EQ(rewards[0]["goldCoins"], 1500);
    EXPECT_EQ(rewards[1]["goldCoins"], 3000);
    // Each reward's totals are what it adds, not the balance after it.
    EXPECT_EQ(rewards[0]["totalGoldCoins"], 1500);
    EXPECT_EQ(rewards[1]["totalGoldCoins"], 3000);
    EXPECT_EQ(rewards[2]["clanCoins"], 500);
    EXPECT_EQ(rewards[2]["totalClanCoins"], 340 + 500);
    EXPECT_EQ(rewards[3]["totalRubies"], 1500);
    EXPECT_EQ(balance("Rubies"), rubies + 1500);
    EXPECT_EQ(balance("goldCoins"), coins + 4500);
    EXPECT_EQ(user["clanRewardClaimedPeriod"], serverWeek() - 1);
    EXPECT_EQ(user["goldCoins"], coins + 4500) << "the record the reward screens count from";

    EXPECT_EQ(errorOf(reply(claim({0, 0, 0}, -1, -1))), "Error: Rewards already claimed");
    EXPECT_EQ(balance("goldCoins"), coins + 4500);
}

// Below the personal threshold the bonus is refused while the tiers alone may be claimed (here all
// six, with their items and cards); a player in no clan has nothing to claim.
TEST_F(ClanRewardServerTest, TheBonusNeedsThePersonalThresholdAndAClaimAClan)
{
    const std::string content = zptest::gameServerContentCopy("clan-rewards-low-xp");
    json rewards = json::parse(zptest::readFile(content + "/clanrewards.json"));
    rewards["clanRewards"]["lastWeekXP"] = 299;
    zptest::writeFile(content + "/clanrewards.json", rewards.dump());
    json clans = json::parse(zptest::readFile(content + "/clans.json"));
    clans["clans"]["list"][0]["lastPeriodXP"] = 4500;
    zptest::writeFile(content + "/clans.json", clans.dump());
    start(content);
    EXPECT_EQ(errorOf(reply(claim({0, 1, 2, 0, 0, 0}, 2, 0))), "Error: Bonus reward not unlocked");
    const json commands = reply(claim({0, 1, 2, 0, 0, 0}, -1, -1));
    ASSERT_EQ(errorOf(commands), "");
    std::vector<json> granted;
    for (const json& command : commands)
        if (command.value("command", "") == "GotReward")
            granted.push_back(command);
    ASSERT_EQ(granted.size(), 6u);
    EXPECT_EQ(granted[1]["KaloCollectableCards"], json::parse(R"(["DemoAK47Common"])"));
    EXPECT_EQ(granted[3]["KaloCollectableAvatars"], (json{{"Hydra", 1}}));
    EXPECT_EQ(granted[4]["KaloCollectableCards"].size(), 2u) << granted[4];
    EXPECT_EQ(granted[5]["goldCoins"], 10000);

    start(zptest::clanlessContentFolder("clan-rewards-clanless"));
    EXPECT_EQ(errorOf(reply(claim({0, 1, 2}, -1, -1))), "Error: You are not a member of a clan");
}
