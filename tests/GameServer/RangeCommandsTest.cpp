// The range refill on the game server with its real player store: the price is the server's own
// configured one, rubies equal to it are enough, fewer are refused without a change, and the
// reset uses stay in the player's record.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"

namespace range_commands_test {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;
using zpgameserver::ReplyPhrases;
using zpgameserver::ServerRequest;

const char* const kPlayer = "7121A000000000000000000000000002";
const char* const kSecret = "d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4";

class RangeCommandsTest : public testing::Test {
protected:
    // The shipped content with the refill at this price (null: no price at all).
    void start(const json& price)
    {
        json content = GameServerLogic::loadContent(zptest::contentWithoutWelcomeReward("range-commands-content"));
        for (json& row : content["tables"]["KaloConfig"])
            if (price.is_null())
                row["configData"]["RangeConfig"].erase("RubiesToReset");
            else
                row["configData"]["RangeConfig"]["RubiesToReset"] = price;
        logic = std::make_unique<GameServerLogic>(phrases, content,
                                                  zptest::freshFolder("range-commands") + "/" +
                                                      zpgameserver::PlayerStore::kFileName);
        json registration = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
        registration["commands"][0]["UserID"] = kPlayer;
        registration["commands"][0]["SharedSecret"] = kSecret;
        const std::string text = registration.dump();
        ASSERT_EQ(logic->handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}}).status,
                  200);
    }

    json send(const std::string& name) { return sendCommand(json{{"command", name}}); }

    json sendCommand(json command)
    {
        command["index"] = 0;
        const json body = {{"commands", json::array({command})}, {"userID", kPlayer}};
        const std::string text = body.dump();
        const auto reply = logic->handle(ServerRequest{text, {{"checksum", GameServerLogic::checksum(text, kSecret)}}});
        EXPECT_EQ(reply.status, 200);
        const json parsed = json::parse(reply.body, nullptr, false);
        return parsed.is_object() ? parsed.value("commands", json::array()) : json::array();
    }

    static json named(const json& commands, const std::string& name)
    {
        for (const json& command : commands)
            if (command.value("command", "") == name)
                return command;
        return json();
    }

    static std::string failure(const json& commands)
    {
        const json answered = named(commands, "RespondToIndex");
        return answered.is_object() && answered.value("failed", false) ? answered.value("error", "") : "";
    }

    json userData() { return named(send("GetUserData"), "SetUserData"); }

    ReplyPhrases phrases = ReplyPhrases::random();
    std::unique_ptr<GameServerLogic> logic;
};

}  // namespace range_commands_test

using namespace range_commands_test;

// The new player's 500 rubies: a price of 500 is paid (rubies 0, uses reset now), 501 is refused
// with "Not enough rubies" and nothing changes; a refill bought stays in the user record.
TEST_F(RangeCommandsTest, TheRefillCostsTheServersPriceAndResetsTheUses)
{
    struct Case {
        int price;
        std::string error;
        int rubiesAfter;
    };
    for (const Case& c : {Case{500, "", 0}, Case{501, "Not enough rubies", 500}, Case{0, "", 500}}) {
        SCOPED_TRACE(c.price);
        start(c.price);
        ASSERT_EQ(userData().value("rubies", -1), 500);
        const double before = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
        const json reply = send("PayForRangeRewards");
        EXPECT_EQ(failure(reply), c.error);
        const json record = userData();
        EXPECT_EQ(record.value("rubies", -1), c.rubiesAfter);
        if (c.error.empty()) {
            const json told = named(reply, "SetUserData");
            EXPECT_EQ(told.value("rubies", -1), c.rubiesAfter);
            EXPECT_EQ(told.value("rangeUses", -1), 0);
            EXPECT_GE(told.value("lastRangeResetDate", 0.0), before - 1000.0);
            EXPECT_EQ(record.value("rangeUses", -1), 0);
            EXPECT_EQ(record["lastRangeResetDate"], told["lastRangeResetDate"]);
        } else {
            EXPECT_TRUE(named(reply, "SetUserData").is_null());
            EXPECT_FALSE(record.contains("lastRangeResetDate"));
        }
    }
}

// Without a configured price the server does not make one up.
TEST_F(RangeCommandsTest, NoConfiguredPriceIsBadContent)
{
    start(json());
    EXPECT_EQ(failure(send("PayForRangeRewards")), "Error: Bad content");
    EXPECT_EQ(userData().value("rubies", -1), 500);
}

// A search shows its reticle to the other players: a free one or one the player bought is
// taken; one the player has not bought, or none of the catalogue's, is refused.
TEST_F(RangeCommandsTest, ASearchTakesOnlyAFreeOrBoughtReticle)
{
    struct Case {
        const char* reticle;
        bool bought;
        std::string error;
    };
    for (const Case& c : {Case{"CrossDot", false, ""}, Case{"RedRing", false, "Illegal Reticle"},
                          Case{"RedRing", true, ""}, Case{"NoSuchReticle", false, "Illegal Reticle"}}) {
        SCOPED_TRACE(std::string(c.reticle) + (c.bought ? " bought" : ""));
        start(500);
        // The starting collection, with the gun card the search takes, comes with the card prices.
        ASSERT_EQ(failure(send("GetGlobalCardCountAndPrice")), "");
        if (c.bought) {
            ASSERT_EQ(failure(sendCommand(json{{"command", "BuyReticle"}, {"reticle", c.reticle}})), "");
        }
        const json reply = sendCommand(json{{"command", "StartRangeSearch"},
                                     {"card", "GoldM1911Card"},
                                     {"reticle", c.reticle},
                                     {"range", "TrainingFacility"},
                                     {"debug", false},
                                     {"matchType", "standard"}});
        EXPECT_EQ(failure(reply), c.error);
    }
}
