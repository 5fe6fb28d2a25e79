// The game's trading gates held by the server with its own record of the player: the CP that
// opens trading, the fair stars a player needs to ask for more than it gives, the polite stars
// of messages and posts, and a staff mute. A refused request changes nothing; the same request
// from a player the gate lets through still works.
#include <ctime>
#include <string>
#include <vector>

#include "LoopbackGameServer.h"
#include "TestFiles.h"
#include "TradingServerKit.h"

namespace trade_rules_server_test {

using json = nlohmann::json;
using trading_server_kit::kAlice;
using trading_server_kit::kAliceSecret;

// A copy of the shipped content with the configuration's values merged in and without the demo
// trade its players find accepted, so a new player has never traded.
std::string contentWith(const std::string& name, const json& configuration)
{
    const std::string folder = zptest::gameServerContentCopy(name);
    json content = json::parse(zptest::readFile(folder + "/content.json"));
    content["tables"]["KaloConfig"][0]["configData"].merge_patch(configuration);
    zptest::writeFile(folder + "/content.json", content.dump());
    json trading = json::parse(zptest::readFile(folder + "/trading.json"));
    json kept = json::array();
    for (const json& trade : trading["trading"]["trades"])
        if (trade["status"] != "ACCEPTED")
            kept.push_back(trade);
    trading["trading"]["trades"] = kept;
    zptest::writeFile(folder + "/trading.json", trading.dump());
    return folder;
}

class TradeRulesScene : public trading_server_kit::TradingServerScene {
protected:
    using TradingServerScene::TradingServerScene;

    // The staff's judgement of a player, as the server keeps it.
    void judge(const std::string& player, double fair, double polite, std::int64_t muteUntilMs = 0,
               const std::string& reason = "")
    {
        sql("INSERT OR REPLACE INTO trading_standing (player_id, fair_score, polite_score, mute_until_ms, mute_reason) "
            "VALUES (?, ?, ?, ?, ?)",
            {player, fair, polite, muteUntilMs, reason});
    }
    json aliceRecord()
    {
        const json reply = send(kAlice, kAliceSecret, {{"command", "GetUserData"}});
        for (const json& sent : reply.value("commands", json::array()))
            if (sent["command"] == "SetUserData")
                return sent;
        ADD_FAILURE() << "no user data: " << reply.dump();
        return json::object();
    }
    static json offer(const json& mine, const json& theirs, const std::string& message = "")
    {
        return {{"command", "MakeAnOffer"}, {"user", "DemoTrader"}, {"message", message}, {"offer", {mine, theirs}}};
    }
    // Everything a trading command can write: trades, their chats, posts and flags.
    json tradingRows()
    {
        json rows = json::array();
        for (const char* table : {"trades", "trading_streams", "trading_posts", "trading_flags", "trading_post_flags"})
            rows.push_back(sql(std::string("SELECT * FROM ") + table));
        return rows;
    }
    // The demo trade DemoTrader (side 1) offers the player, waiting for the player.
    json demoTradeOffer()
    {
        const json rows = sql("SELECT offer_json FROM trades WHERE player_id = 'DemoTrader' AND partner_id = ? AND "
                              "state = 'WAITING2'",
                              {kAlice});
        return rows.empty() ? json() : json::parse(rows[0]["offer_json"].get<std::string>());
    }
    // Alice's offer to DemoTrader is stored, or refused with the error and nothing changes.
    void expectOffer(const json& mine, const json& theirs, const std::string& refusal)
    {
        const json rows = tradingRows();
        const json answer = alice(offer(mine, theirs));
        if (refusal.empty()) {
            EXPECT_EQ(answer, nullptr);
            EXPECT_NE(tradingRows(), rows);
        } else {
            EXPECT_EQ(answer, (json{{"error", refusal}}));
            EXPECT_EQ(tradingRows(), rows);
        }
    }
    static std::int64_t nowMs() { return static_cast<std::int64_t>(std::time(nullptr)) * 1000; }
};

class TradingMinCPServerTest : public TradeRulesScene {
protected:
    TradingMinCPServerTest()
        : TradeRulesScene(contentWith("trading-min-cp", {{"TrainingConfig", {{"TradingMinCP", 1000000}}}}))
    {
    }
};

TEST_F(TradingMinCPServerTest, AnOfferNeedsTheConfiguredCPUntilThePlayerHasTraded)
{
    const json record = aliceRecord();
    ASSERT_TRUE(record["points"].is_number_integer()) << record;
    ASSERT_LT(record["points"].get<std::int64_t>(), 1000000);
    EXPECT_EQ(record["tradeCount"], 0);
    const json before = tradingRows();
    const json fair = offer({"DemoAK47Common"}, {"DemoAK47Common"});
    EXPECT_EQ(alice(fair), (json{{"error", "Error: You only have " + std::to_string(record["points"].get<std::int64_t>()) +
                                              " of 1000000 Collection Points (CP) needed to Trade."}}));
    EXPECT_EQ(tradingRows(), before);

    // Taking DemoTrader's offer needs no CP; afterwards the player has traded and may offer.
    const json demo = demoTradeOffer();
    ASSERT_TRUE(demo.is_array());
    EXPECT_EQ(alice({{"command", "ReplyToOffer"}, {"user", "DemoTrader"}, {"message", ""}, {"offer", demo},
                     {"accept", true}, {"reject", false}, {"myIndex", 1}, {"rejectReason", 0}}),
              nullptr);
    EXPECT_EQ(aliceRecord()["tradeCount"], 1);
    EXPECT_EQ(alice(fair), nullptr);
    EXPECT_EQ(sql("SELECT trade_id FROM trades WHERE player_id = ? AND state = 'WAITING2'", {kAlice}).size(), 1u);
}

// Where the configuration keeps trades to the gold pass, the player's perks on the server's
// record decide, whatever the request says: ended perks count as none.
std::string goldPassTradesContent(const std::string& name, std::int64_t perksUntilMs)
{
    const std::string folder = contentWith(name, {{"EconomyConfig", {{"OnlyGoldPassTrades", true}}}});
    json content = json::parse(zptest::readFile(folder + "/content.json"));
    content["newUserData"]["seasonPassPerksUntil"] = perksUntilMs;
    zptest::writeFile(folder + "/content.json", content.dump());
    return folder;
}

class GoldPassTradesServerTest : public TradeRulesScene {
protected:
    GoldPassTradesServerTest()
        : TradeRulesScene(goldPassTradesContent("gold-pass-trades", nowMs() - 60 * 1000))
    {
    }
};

TEST_F(GoldPassTradesServerTest, WithoutGoldPassPerksNoOfferIsSentWhateverTheRequestClaims)
{
    const json before = tradingRows();
    for (json claimed : {json::object(), json{{"seasonPassPerksUntil", nowMs() + 86400000}}, json{{"goldPass", true}}}) {
        SCOPED_TRACE(claimed.dump());
        json sent = offer({"DemoAK47Common"}, {"DemoAK47Common"});
        sent.update(claimed);
        EXPECT_EQ(alice(sent), (json{{"error", "Error: You must have an active Gold Pass to trade with other users."}}));
        EXPECT_EQ(tradingRows(), before);
    }
}

class GoldPassHolderTradesServerTest : public TradeRulesScene {
protected:
    GoldPassHolderTradesServerTest()
        : TradeRulesScene(goldPassTradesContent("gold-pass-holder-trades", nowMs() + 86400000))
    {
    }
};

TEST_F(GoldPassHolderTradesServerTest, AGoldPassHolderSendsItsOffer)
{
    EXPECT_EQ(alice(offer({"DemoAK47Common"}, {"DemoAK47Common"})), nullptr);
    EXPECT_EQ(sql("SELECT trade_id FROM trades WHERE player_id = ? AND state = 'WAITING2'", {kAlice}).size(), 1u);
}

class TradeReputationServerTest : public TradeRulesScene {
protected:
    TradeReputationServerTest()
        : TradeRulesScene(contentWith("trade-reputation", {{"ReputationConfig",
                                                            {{"StarsNeededToPost", 3},
                                                             {"StarsNeededToMessage", 2},
                                                             {"StarsNeededToSendUnfair", 4}}}}))
    {
    }
};

TEST_F(TradeReputationServerTest, BelowTheFairStarsAPlayerGivesAtLeastTheValueItAsksFor)
{
    makeCollector(kAlice);  // past the ask limit of newer players, which would refuse these too
    const std::string refusal =
        "Error: Due to your low reputation, you are only allow to give equal or greater value to the other user.";
    // A counter-offer is held to the same rule: the player is side 2 of the demo trade.
    const json demo = demoTradeOffer();
    ASSERT_EQ(demo, json::parse(R"([["DemoMP5Rare"], ["DemoAK47Common"]])"));
    const json counter = {{"command", "ReplyToOffer"}, {"user", "DemoTrader"}, {"message", ""}, {"offer", demo},
                          {"accept", false}, {"reject", false}, {"myIndex", 1}, {"rejectReason", 0}};
    judge(kAlice, 3.9, 10);
    const json before = tradingRows();
    EXPECT_EQ(alice(counter), (json{{"error", refusal}}));
    EXPECT_EQ(tradingRows(), before);
    judge(kAlice, 4, 10);
    EXPECT_EQ(alice(counter), nullptr);
    EXPECT_EQ(sql("SELECT state FROM trades WHERE player_id = 'DemoTrader' AND partner_id = ?", {kAlice})[0]["state"],
              "WAITING1");

    struct Case {
        const char* what;
        double fair;
        json mine;
        json theirs;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"a common for a rare", 3, {"DemoAK47Common"}, {"DemoMP5Rare"}, false},
        {"the same card", 3, {"DemoAK47Common"}, {"DemoAK47Common"}, true},
        {"a rare for a rare", 3, {"DemoRedDotCard"}, {"DemoMP5Rare"}, true},
        // An award card counts eight times its rarity: 80000 for a mythical's 50000.
        {"a legendary award for a mythical", 3, {"AwardAK47Card"}, {"DemoKar98kMythical"}, true},
        // A tier card counts by its tier, not its rarity: 25 for an uncommon's 50.
        {"a third-tier rare for an uncommon", 3, {"FrontierGlock173"}, {"DemoM4Uncommon"}, false},
        {"a common for a rare at the fair stars", 4, {"DemoAK47Common"}, {"DemoMP5Rare"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        judge(kAlice, c.fair, 10);
        expectOffer(c.mine, c.theirs, c.sent ? "" : refusal);
    }
}

using TradeAskLimitServerTest = TradeRulesScene;
const char* const kAskRefusal = "Error: You are offering an unfair trade. Remember that higher tier cards are worth "
                                "around 5x more than the tier below them. Revise your offer and try again.";

// Below 15,000 collection points a player of good standing still asks at most 2.5 times the
// value it gives; a collector asks what it likes.
TEST_F(TradeAskLimitServerTest, BelowFifteenThousandCPAnOfferAsksAtMostTwoAndAHalfTimesWhatItGives)
{
    const json record = aliceRecord();
    ASSERT_LT(record["points"].get<std::int64_t>(), 15000) << record;
    ASSERT_EQ(record["tradeFairScore"], 10);
    struct Case {
        const char* what;
        json mine;
        json theirs;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"a common for a rare", {"DemoAK47Common"}, {"DemoMP5Rare"}, false},
        {"a third-tier rare for an epic", {"FrontierGlock173"}, {"DemoM1911Epic"}, false},
        {"a rare for two rares, twice the value", {"DemoRedDotCard"}, {"DemoMP5Rare", "DemoMP5Rare"}, true},
        {"a third-tier rare for an uncommon, twice the value", {"FrontierGlock173"}, {"DemoM4Uncommon"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectOffer(c.mine, c.theirs, c.sent ? "" : kAskRefusal);
    }
    makeCollector(kAlice);
    ASSERT_GE(aliceRecord()["points"].get<std::int64_t>(), 15000);
    expectOffer({"DemoAK47Common"}, {"DemoMP5Rare"}, "");
}

TEST_F(TradeAskLimitServerTest, ACounterOfferIsHeldToTheSameLimit)
{
    // The player is side 2 of the demo trade: its own AK for the trader's MP5 rare.
    const json demo = demoTradeOffer();
    ASSERT_EQ(demo, json::parse(R"([["DemoMP5Rare"], ["DemoAK47Common"]])"));
    const json counter = {{"command", "ReplyToOffer"}, {"user", "DemoTrader"}, {"message", ""}, {"offer", demo},
                          {"accept", false}, {"reject", false}, {"myIndex", 1}, {"rejectReason", 0}};
    const json before = tradingRows();
    EXPECT_EQ(alice(counter), (json{{"error", kAskRefusal}}));
    EXPECT_EQ(tradingRows(), before);
    makeCollector(kAlice);
    EXPECT_EQ(alice(counter), nullptr);
    EXPECT_EQ(sql("SELECT state FROM trades WHERE player_id = 'DemoTrader' AND partner_id = ?", {kAlice})[0]["state"],
              "WAITING1");
}

TEST_F(TradeReputationServerTest, MessagesPostsAndFlagsNeedThePoliteStarsAndNoMute)
{
    const json post = sql("SELECT date_modified FROM trading_posts WHERE player_id = 'DemoTrader' LIMIT 1");
    ASSERT_EQ(post.size(), 1u);
    const std::string muted = "Error: You are muted for 2 more days because spam";
    const std::string noMessages = "Error: You cannot message users until your reputation improves.";
    const std::string noPosts = "Error: You cannot post to the feed until your reputation improves.";
    const std::vector<std::pair<const char*, json>> commands = {
        {"message", {{"command", "MessageToOffer"}, {"user", "DemoTrader"}, {"message", "Still there?"}, {"myIndex", 1}}},
        {"post", {{"command", "MakeTradingPostMessage"}, {"message", "Any Thompson?"}, {"area", "Global"}}},
        {"offer with a message", offer({"DemoAK47Common"}, {"DemoAK47Common"}, "Swap?")},
        {"offer without one", offer({"DemoAK47Common"}, {"DemoAK47Common"})},
        {"flag of the negotiation", {{"command", "FlagTradeNegotiation"}, {"user", "DemoTrader"}, {"myIndex", 1}}},
        {"flag of a post",
         {{"command", "FlagTradingPostMessage"}, {"user", "DemoTrader"}, {"dateModified", post[0]["date_modified"]}}},
    };
    struct Standing {
        const char* what;
        double polite;
        std::int64_t muteUntilMs;
        std::vector<std::string> errors;  // one a command, "" when it goes through
    };
    const std::vector<Standing> standings = {
        {"one polite star", 1, 0, {noMessages, noPosts, "", "", "", ""}},
        {"two polite stars", 2, 0, {"", noPosts, "", "", "", ""}},
        {"three polite stars", 3, 0, {"", "", "", "", "", ""}},
        {"a mute that ended", 10, nowMs() - 1000, {"", "", "", "", "", ""}},
        {"a mute for 36 hours", 10, nowMs() + 36 * 3600 * 1000, {muted, muted, muted, "", muted, muted}},
    };
    for (const Standing& standing : standings) {
        judge(kAlice, 10, standing.polite, standing.muteUntilMs, "spam");
        for (std::size_t i = 0; i < commands.size(); ++i) {
            SCOPED_TRACE(std::string(standing.what) + ", " + commands[i].first);
            const json rows = tradingRows();
            const json answer = alice(commands[i].second);
            if (standing.errors[i].empty()) {
                EXPECT_EQ(answer, nullptr);
                EXPECT_NE(tradingRows(), rows);
            } else {
                EXPECT_EQ(answer, (json{{"error", standing.errors[i]}}));
                EXPECT_EQ(tradingRows(), rows);
            }
        }
    }
    // The game's own gates read the same standing from the user record.
    const json record = aliceRecord();
    EXPECT_EQ(record["tradePoliteScore"], 10);
    EXPECT_EQ(record["tradeFairScore"], 10);
    EXPECT_EQ(record["muteUntilDate"], standings.back().muteUntilMs);
    EXPECT_EQ(record["muteReason"], "spam");
}

}  // namespace trade_rules_server_test
