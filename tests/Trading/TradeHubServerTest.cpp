// The game server's trade list and trade feed against its own content: the caller's trades
// with both players' records, the lobbies' posts newest first, posting with its checks, and
// reporting a post.
#include <string>
#include <vector>

#include "TradingServerKit.h"

namespace trade_hub_server_test {

using json = nlohmann::json;
using trading_server_kit::kAlice;
using trading_server_kit::kBob;
using trading_server_kit::kBobSecret;

// Sends commands straight to the game server as a signed-in player and checks the JSON answers,
// with no screen in between. The feed helpers speak as Alice, and Bob appears only to compare his
// own trade list. A refusal comes back as an object holding "error", and an accepted report as
// null. The exact counts lean on the demo content, and what a test posts adds to it, so the order
// of commands within a test matters.
class TradeHubServerTest : public trading_server_kit::TradingServerScene {
protected:
    json posts(const std::string& area) { return alice({{"command", "GetRecentTradingPostMessages"}, {"area", area}}); }
    // The message is taken as json rather than as a string so that a case can send a number and
    // reach the server's type check.
    json post(const json& message, const std::string& area)
    {
        return alice({{"command", "MakeTradingPostMessage"}, {"message", message}, {"area", area}});
    }
    static std::vector<std::string> messages(const json& list)
    {
        std::vector<std::string> texts;
        // A post without a message still adds an empty text, so the result has as many entries as
        // the list. An error object in place of the list makes value() throw, as its member is a
        // string.
        for (const json& entry : list)
            texts.push_back(entry.value("message", ""));
        return texts;
    }
};

TEST_F(TradeHubServerTest, TheCallersTradesCarryEveryKeyOfBothSidesAndOnlyTheirOwn)
{
    const json trades = alice({{"command", "GetTrades"}});
    ASSERT_TRUE(trades.is_array()) << trades.dump();
    ASSERT_EQ(trades.size(), 4u) << trades.dump();
    std::vector<std::string> states;
    // Starts above any real date so that the first trade passes; equal neighbouring dates pass
    // too.
    double previous = 1e300;
    for (const json& trade : trades) {
        EXPECT_TRUE(trade["userID_1"] == kAlice || trade["userID_2"] == kAlice) << trade.dump();
        for (const char* side : {"_1", "_2"})
            for (const char* key : {"userID", "name", "avatar", "points", "skill", "stars", "title", "banner",
                                    "tradeCount", "tradeFairScore", "tradePoliteScore"})
                EXPECT_FALSE(trade[std::string(key) + side].is_null()) << key << side << " " << trade.dump();
        EXPECT_TRUE(trade["offer"].is_string());
        // The stream is JSON text held inside a JSON string, so it needs a second parse, which
        // throws on malformed text and fails the test.
        EXPECT_TRUE(json::parse(trade["textStream"].get<std::string>()).is_array());
        ASSERT_TRUE(trade["dateModified"].is_number_integer());
        EXPECT_LE(trade["dateModified"].get<double>(), previous) << "newest first";
        previous = trade["dateModified"].get<double>();
        states.push_back(trade["status"]);
    }
    // Waiting for the partner, waiting for Alice, finished by the partner's rejection, accepted.
    EXPECT_EQ(states, (std::vector<std::string>{"WAITING1", "WAITING2", "REJECTED", "ACCEPTED"}));
    // Index 2 is the REJECTED trade in the order checked above, and the size assertion keeps the
    // index in range.
    const json rejected = json::parse(trades[2]["textStream"].get<std::string>());
    EXPECT_EQ(rejected.back()["reject"], 3);
    // Bob's list holds only his own copies of the demo trades.
    const json bobs = command(kBob, kBobSecret, {{"command", "GetTrades"}});
    ASSERT_EQ(bobs.size(), 4u);
    for (const json& trade : bobs)
        EXPECT_TRUE(trade["userID_1"] == kBob || trade["userID_2"] == kBob) << trade.dump();
}

TEST_F(TradeHubServerTest, LobbiesListTheirPostsNewestFirstAndAnUnknownAreaNone)
{
    const json global = posts("Global");
    ASSERT_EQ(global.size(), 6u) << global.dump();
    EXPECT_EQ(global[0]["name"], "[NOWL] DemoTrader");
    // Comparing neighbours is enough to prove the order of the whole list.
    for (size_t i = 1; i < global.size(); ++i)
        EXPECT_GE(global[i - 1]["dateModified"].get<double>(), global[i]["dateModified"].get<double>());
    for (const char* key : {"userID", "name", "avatar", "message", "points", "skill", "stars", "title", "banner",
                            "tradeCount", "tradeFairScore", "tradePoliteScore"})
        EXPECT_TRUE(global[1].contains(key)) << key;
    EXPECT_EQ(posts("Global25").size(), 2u);
    EXPECT_EQ(posts("Global250"), json::array());
    // Reading an unknown area gives an empty list, while posting to one is refused with "No such
    // area".
    EXPECT_EQ(posts("Elsewhere"), json::array());
}

TEST_F(TradeHubServerTest, APostIsStoredAsTypedWithTheCallersRecordAfterItsChecks)
{
    struct Case {
        const char* name;
        json message;
        const char* area;
        const char* error;  // nullptr: accepted
    };
    // Exactly at the limit: 100 characters are accepted, and the added "y" makes 101, which are
    // refused.
    const std::string longest(100, 'x');
    // The order counts: " hi " is the last accepted post, so it must head the list read back
    // below.
    const std::vector<Case> cases = {
        {"spaces only", "   ", "Global", "Error: Empty message"},
        {"over 100 characters", longest + "y", "Global", "Error: Message too long"},
        {"below the area's CP", "rich trades", "Global25", "Error: Not enough CP"},
        {"unknown area", "hello", "Nowhere", "Error: No such area"},
        {"not a text", 5, "Global", "Error: Invalid message"},
        {"100 characters", longest, "Global", nullptr},
        {"spaces kept", " hi ", "Global", nullptr},
    };
    for (const Case& c : cases) {
        const json answer = post(c.message, c.area);
        if (c.error)
            EXPECT_EQ(answer, json({{"error", c.error}})) << c.name;
        else
            EXPECT_FALSE(answer.is_object() && answer.contains("error")) << c.name << " " << answer.dump();
    }
    const json global = posts("Global");
    // The 6 demo posts plus the 2 accepted ones; a stored refusal would raise the count.
    ASSERT_EQ(global.size(), 8u);
    EXPECT_EQ(global[0]["message"], " hi ");
    EXPECT_EQ(global[0]["userID"], kAlice);
    EXPECT_TRUE(global[0]["name"].is_string());
    EXPECT_TRUE(global[0]["dateModified"].is_number_integer());
    EXPECT_EQ(messages(posts("Global25")).size(), 2u) << "a refused post is not stored";
}

TEST_F(TradeHubServerTest, AReportNamesAnExistingPostByItsAuthorAndDate)
{
    // Copies the entry out, as the list it came from is gone after this statement.
    const json first = posts("Global")[0];
    // The client sends dates as doubles.
    EXPECT_EQ(alice({{"command", "FlagTradingPostMessage"}, {"user", first["userID"]},
                     {"dateModified", first["dateModified"].get<double>()}}),
              nullptr);
    // One row, holding the reporter's id and not the author's.
    EXPECT_EQ(sql("SELECT player_id FROM trading_post_flags"), json::parse(R"([{"player_id":")" + std::string(kAlice) + R"("}])"));
    // 12 is a valid whole number, so it gets as far as the lookup and matches no post of this
    // author.
    EXPECT_EQ(alice({{"command", "FlagTradingPostMessage"}, {"user", first["userID"]}, {"dateModified", 12}}),
              json({{"error", "Error: No such post"}}));
    // A fraction is refused as a value, before any talk of a missing post, whereas the
    // whole-valued double above was accepted.
    EXPECT_EQ(alice({{"command", "FlagTradingPostMessage"}, {"user", first["userID"]}, {"dateModified", 1.5}}),
              json({{"error", "Error: Invalid dateModified"}}));
}

}  // namespace trade_hub_server_test
