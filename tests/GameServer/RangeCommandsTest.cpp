// The range refill on the game server with its real player store: the price is the server's own
// configured one, rubies equal to it are enough, fewer are refused without a change, and the
// reset uses stay in the player's record.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FakeMatchServer.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "MatchServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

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

// The stored skill moves by the match server's own scores. A player who claims a hit of a
// million points is refused and scores nothing, so the bots' hits put it last and its skill
// falls; the claim once made it the winner.
TEST_F(RangeCommandsTest, TheStoredSkillMovesByTheServersScoresNotTheHitsAClientClaims)
{
    using zpgameserver::MatchServer;
    using zptest::PacketBytes;
    start(500);
    logic->setLevelFolder(zptest::builtBundleDir() + "/Packages");
    MatchServer& matches = logic->matchServer();
    matches.setLogSink([](const std::string&) {});
    MatchServer::Timings timings;
    timings.waitSeconds = 0.25;
    timings.playSeconds = 1.0;
    timings.botHitEverySeconds = 0.1;
    timings.frameSeconds = 0.125;
    timings.seed = 5;
    matches.setTimings(timings);
    ASSERT_EQ(failure(send("GetGlobalCardCountAndPrice")), "");
    ASSERT_EQ(failure(sendCommand(json{{"command", "StartRangeSearch"},
                                       {"card", "GoldM1911Card"},
                                       {"reticle", "CrossDot"},
                                       {"range", "TrainingFacility"},
                                       {"matchType", "standard"}})),
              "");
    json made;
    for (int poll = 0; poll < 5 && !made.contains("session"); ++poll)
        made = named(send("GetRangeStatus"), "RespondToIndex").value("response", json());
    ASSERT_TRUE(made.contains("session")) << made.dump();
    ASSERT_EQ(made.value("rangeRolled", ""), "TrainingFacility");
    const std::string session = made["session"];
    const std::string level = zptest::readFile(zptest::builtBundleDir() + "/Packages/KaloRange+TrainingFacility+Data.yaml");
    const std::string key = MatchServer::connectionKey(
        GameServerLogic::digestMD5(level + logic->secrets().levelHashSalt), session, logic->secrets().matchSigningText);
    const auto packet = [&](std::size_t size, uint16_t type) {
        PacketBytes bytes(size);
        bytes.header(static_cast<uint16_t>(size), type).text(4, kPlayer).text(68, session).text(132, key);
        return bytes;
    };
    zptest::FakeMatchServer client;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(made["port"].get<uint16_t>());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto answers = [&] {
        std::size_t count = 0;
        for (const auto& datagram : client.datagrams())
            count += zptest::valueAt<uint16_t>(datagram.bytes, 2) == 21 || zptest::valueAt<uint16_t>(datagram.bytes, 2) == 24;
        return count;
    };
    // The clock follows the states: two of waiting, then the shooting phase.
    for (int frame = 1; frame <= 10; ++frame) {
        client.sendTo(to, packet(156, 2).put<int32_t>(148, frame).bytes);
        ASSERT_TRUE(zptest::eventually([&] { return answers() == static_cast<std::size_t>(frame); })) << frame;
        if (frame == 4) {
            const int sequence = 0, target = 0, points = 1000000;
            client.sendTo(to, packet(168, 3)
                                  .put<int32_t>(144, target)
                                  .put<int32_t>(152, sequence)
                                  .put<int32_t>(156, points)
                                  .text(160, MatchServer::hitSignature(session, target, sequence, points,
                                                                       logic->secrets().matchSigningText))
                                  .bytes);
            ASSERT_TRUE(zptest::eventually([&] { return !matches.refusals().empty(); }));
            const std::string reason = matches.refusals()[0].reason;
            EXPECT_EQ(reason.rfind("target 0 scores ", 0), 0u) << reason;
            EXPECT_NE(reason.find(", not 1000000"), std::string::npos) << reason;
        }
    }
    ASSERT_TRUE(zptest::eventually([&] { return matches.isMatchOver(session); }));
    const auto table = matches.results(session);
    ASSERT_TRUE(table.has_value());
    int best = 0;
    for (const MatchServer::ResultEntry& entry : *table)
        if (entry.bot)
            best = std::max(best, entry.score);
    EXPECT_EQ(table->front().playerId, kPlayer);
    EXPECT_EQ(table->front().score, 0);
    EXPECT_GT(best, 0) << "the bots scored";
    EXPECT_TRUE(matches.acceptedHits().empty());
    EXPECT_LT(userData().value("skill", 0), 1500);
}
