// The game server's trading commands against its own content: the owners of a card with an
// unlocked copy, a partner's cards with their locks, new offers with the checks a real server
// makes, and the demo trader's trades every player finds.
#include <string>
#include <vector>

#include "TradingServerKit.h"

namespace trading_server_test {

using json = nlohmann::json;
using trading_server_kit::kAlice;
using trading_server_kit::kAliceSecret;
using trading_server_kit::kBob;
using trading_server_kit::kBobSecret;

// Sends signed trading commands to the in-process server as Alice or Bob and compares the answers
// with the rows the server keeps. A command that succeeds without data answers null, and a refused
// one comes back as an object with its error text, so one comparison covers either outcome. Both
// players already have their starting collection and demo trades when a test begins, which is why
// stored trades are counted against an earlier number or the known set. Rows are written by SQL
// where a test needs a state that the commands used here do not set.
class TradingServerTest : public trading_server_kit::TradingServerScene {
protected:
    // The first list is what Alice gives and the second what she asks from the demo trader. The
    // JSON library turns a braced list into an object when every element is a pair starting with a
    // string; the sides stay a list here because no call passes two cards on both sides.
    json offer(const json& mine, const json& theirs, const std::string& message = "")
    {
        return alice({{"command", "MakeAnOffer"}, {"user", "DemoTrader"}, {"message", message}, {"offer", {mine, theirs}}});
    }
    json tradesOf(const std::string& player)
    {
        // Finds the player on either side of a trade, oldest first, so a new offer lands behind
        // those counted before it. The join drops a trade that has no stream row, so a stored
        // offer needs one even without a message.
        return sql("SELECT t.player_id, t.partner_id, t.state, t.offer_json, s.text_stream FROM trades t "
                   "JOIN trading_streams s ON s.trade_id = t.trade_id WHERE t.player_id = ? OR t.partner_id = ? "
                   "ORDER BY t.trade_id",
                   {player, player});
    }
    static std::vector<std::string> ownerIDs(const json& owners)
    {
        // Keeps the server's order, so the comparisons fix the order of the owners as well as who
        // they are.
        std::vector<std::string> ids;
        for (const json& owner : owners)
            ids.push_back(owner.value("userID", ""));
        return ids;
    }
};

TEST_F(TradingServerTest, OwnersOfACardAreThoseWithAnUnlockedCopyTheCallerIncluded)
{
    const json ak = alice({{"command", "FindUsersWithCard"}, {"card", "DemoAK47Common"}});
    // The server leaves the caller in the list; taking the own entry out is the partner picker's
    // work on the client side.
    EXPECT_EQ(ownerIDs(ak), (std::vector<std::string>{kAlice, kBob, "DemoTrader"}));
    // Alice's Tiger Stripe is locked in the starting collection; her MP5 row has no copy.
    EXPECT_EQ(ownerIDs(alice({{"command", "FindUsersWithCard"}, {"card", "DemoTigerStripeCard"}})),
              (std::vector<std::string>{"DemoTrader"}));
    const json mp5 = alice({{"command", "FindUsersWithCard"}, {"card", "DemoMP5Rare"}});
    // The size is asserted first because the record is then read by index. The count of 2 is the
    // number of copies the trader is seeded with.
    ASSERT_EQ(mp5.size(), 1u) << mp5.dump();
    const json& trader = mp5[0];
    EXPECT_EQ(trader["name"], "DemoTrader");
    EXPECT_EQ(trader["count"], 2);
    EXPECT_EQ(trader["tradeFairScore"], 10);
    EXPECT_EQ(trader["points"], 2100);
    EXPECT_TRUE(trader["dateModified"].is_number());
    EXPECT_FALSE(trader.contains("cards"));
    EXPECT_EQ(alice({{"command", "FindUsersWithCard"}, {"card", "NoSuchCard"}}), json::array());
}

TEST_F(TradingServerTest, APartnersCardsCarryTheirLocksAndAnUnknownPartnerIsRefused)
{
    const json cards = alice({{"command", "GetUsersCards2"}, {"user", kBob}});
    ASSERT_TRUE(cards.is_array()) << cards.dump();
    // Starts as false, so the final check fails both when the card comes back unlocked and when it
    // is absent from the list.
    bool sawLocked = false;
    for (const json& card : cards) {
        EXPECT_TRUE(card["count"].is_number_integer() && card["count"] > 0) << card.dump();
        EXPECT_TRUE(card["locked"].is_boolean()) << card.dump();
        EXPECT_TRUE(card["lockTime"].is_number()) << card.dump();
        if (card["card"] == "DemoTigerStripeCard")
            sawLocked = card["locked"].get<bool>();
        EXPECT_NE(card["card"], "DemoMP5Rare") << "a row without copies is left out";
    }
    EXPECT_TRUE(sawLocked);
    const json trader = alice({{"command", "GetUsersCards2"}, {"user", "DemoTrader"}});
    EXPECT_EQ(trader.size(), 12u) << trader.dump();
    EXPECT_EQ(alice({{"command", "GetUsersCards2"}, {"user", "Nobody"}}),
              json({{"error", "Error: User does not exist"}}));
}

TEST_F(TradingServerTest, AnOfferIsStoredWithTheCallerOnSideOneWaitingForSideTwo)
{
    makeCollector(kAlice);  // two commons for a rare asks more than 2.5 times what she gives
    // Alice already has the demo trades from her start-up, so the new offers are found at this
    // index and the one after it.
    const std::size_t before = tradesOf(kAlice).size();
    EXPECT_EQ(offer({"DemoAK47Common", "DemoAK47Common"}, {"DemoMP5Rare"}, "For your MP5?"), nullptr);
    // One card for one card and no message, as the counterpart to the first offer: it must be
    // stored too, but with an empty stream.
    EXPECT_EQ(offer({"DemoRedDotCard"}, {"DemoWoodlandCard"}), nullptr);
    const json trades = tradesOf(kAlice);
    ASSERT_EQ(trades.size(), before + 2);
    const json& first = trades[before];
    EXPECT_EQ(first["player_id"], kAlice);
    EXPECT_EQ(first["partner_id"], "DemoTrader");
    EXPECT_EQ(first["state"], "WAITING2");
    // The column holds JSON as text. Both sides are parsed before the comparison, so spacing does
    // not matter while the order of the cards does.
    EXPECT_EQ(json::parse(first["offer_json"].get<std::string>()),
              json::parse(R"([["DemoAK47Common", "DemoAK47Common"], ["DemoMP5Rare"]])"));
    // The key "1" is the side that wrote the entry, here the caller as side one.
    EXPECT_EQ(json::parse(first["text_stream"].get<std::string>()), json::parse(R"([{"1": "For your MP5?"}])"));
    EXPECT_EQ(json::parse(trades[before + 1]["text_stream"].get<std::string>()), json::array())
        << "no message, no entry";
}

TEST_F(TradingServerTest, AnOfferTheServerMustNotKeepIsRefusedAndNothingIsStored)
{
    // Commons for a rare: collectors, so that each case is refused for its own fault.
    makeCollector(kAlice);
    // Bob needs the points as well, because his offer further down asks a rare for a common and
    // must fail on the block alone.
    makeCollector(kBob);
    server.logic().withStore([](zpgameserver::PlayerStore& store) {
        store.execute("INSERT INTO trading_blocks (player_id, target_id, date_modified) VALUES (?, ?, 0)",
                      {"DemoTrader", kBob});
    });
    const std::size_t before = sql("SELECT trade_id FROM trades").size();
    // Exactly 100 characters, so that adding one more gives 101 and is refused.
    const std::string longest(100, 'x');
    struct Case {
        const char* name;
        json body;
        const char* error;
    };
    const json seven = json::array({"DemoAK47Common", "DemoAK47Common", "DemoAK47Common", "DemoAK47Common",
                                    "DemoAK47Common", "DemoAK47Common", "DemoAK47Common"});
    // The message is a JSON value and not a string so that a case can send a number. The defaults
    // make each case spell out little more than the part that is wrong.
    const auto make = [](json offerValue, const std::string& user = "DemoTrader", json message = "") {
        return json{{"command", "MakeAnOffer"}, {"user", user}, {"message", message}, {"offer", std::move(offerValue)}};
    };
    // Each body has one fault and must give exactly that error. The text offer is valid JSON
    // inside a string, which must not be parsed as a list, and offering to oneself gets the same
    // answer as an unknown partner.
    const Case cases[] = {
        {"one list", make(json::array({json::array({"DemoAK47Common"})})), "Error: Invalid offer"},
        {"a text offer", make(R"([["DemoAK47Common"],["DemoMP5Rare"]])"), "Error: Invalid offer"},
        {"an empty side", make({json::array(), {"DemoMP5Rare"}}), "Error: Invalid offer"},
        {"a key of another type", make({{"DemoAK47Common"}, {7}}), "Error: Invalid offer"},
        {"seven cards a side", make({seven, {"DemoMP5Rare"}}), "Error: Too many cards in the offer"},
        {"more copies than owned", make({{"DemoRedDotCard", "DemoRedDotCard"}, {"DemoMP5Rare"}}), "Error: Card not owned"},
        {"a card the partner lacks", make({{"DemoAK47Common"}, {"OldUziRare"}}), "Error: Card not owned"},
        {"a locked card", make({{"DemoTigerStripeCard"}, {"DemoMP5Rare"}}), "Error: Card is locked"},
        {"an unknown partner", make({{"DemoAK47Common"}, {"DemoMP5Rare"}}, "Nobody"), "Error: User does not exist"},
        {"the caller himself", make({{"DemoAK47Common"}, {"DemoAK47Common"}}, kAlice), "Error: User does not exist"},
        {"a message too long", make({{"DemoAK47Common"}, {"DemoMP5Rare"}}, "DemoTrader", longest + "y"),
         "Error: Message too long"},
        {"a message of another type", make({{"DemoAK47Common"}, {"DemoMP5Rare"}}, "DemoTrader", 5),
         "Error: Invalid message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alice(c.body), json({{"error", c.error}}));
    }
    // Blocked by the partner.
    EXPECT_EQ(command(kBob, kBobSecret, make({{"DemoAK47Common"}, {"DemoMP5Rare"}})),
              json({{"error", "Error: This user has blocked you"}}));
    // Counted before the accepted offer below adds its row, so it covers the whole table of
    // refused cases and the blocked one.
    EXPECT_EQ(sql("SELECT trade_id FROM trades").size(), before);
    // A hundred characters of two bytes each are a hundred characters.
    std::string accented;
    // Each round adds two bytes of UTF-8 for one character, 200 bytes in the end. A limit counted
    // in bytes would refuse this message.
    for (int i = 0; i < 100; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(alice(make({{"DemoAK47Common"}, {"DemoMP5Rare"}}, "DemoTrader", accented)), nullptr);
    EXPECT_EQ(sql("SELECT trade_id FROM trades").size(), before + 1);
}

// A real trade partner is shown with its own record: its name, look and skill as kept, not the
// new player's; in the partner picker, the trade list and the partner's profile alike.
TEST_F(TradingServerTest, ARealPartnerIsShownWithItsOwnRecord)
{
    sql("INSERT INTO account_names (player_id, name) VALUES (?, 'Bob Marks')", {kBob});
    sql("INSERT OR REPLACE INTO range_skills (player, skill) VALUES (?, 1777)", {kBob});
    // Replaces a row that may already be there, so the test does not depend on whether the
    // start-up has created one.
    sql("INSERT OR REPLACE INTO trading_standing (player_id, fair_score, polite_score, mute_until_ms, mute_reason) "
        "VALUES (?, 7.5, 6, 0, '')",
        {kBob});
    ASSERT_EQ(command(kBob, kBobSecret,
                      {{"command", "SetProfile"}, {"avatar", "Scout"}, {"banner", "FieldGreen"},
                       {"titleLeft", "Rookie"}, {"titleRight", "Marksman"}}),
              nullptr);
    // The title is expected as the left and right parts of the profile joined by a space.
    const json expected = {{"name", "Bob Marks"}, {"avatar", "Scout"},       {"banner", "FieldGreen"},
                           {"title", "Rookie Marksman"}, {"skill", 1777}, {"tradeFairScore", 7.5},
                           {"tradePoliteScore", 6}};
    // The same fields are checked in two shapes: plain in an owner's record, and with a side
    // suffix such as name_1 in a trade. A missing field reads as null and fails the comparison
    // instead of throwing.
    const auto expectBob = [&](const json& record, const std::string& suffix) {
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(record.value(key + suffix, json()), value) << key << suffix << " of " << record.dump();
    };
    for (const json& owner : alice({{"command", "FindUsersWithCard"}, {"card", "DemoAK47Common"}}))
        if (owner["userID"] == kBob)
            expectBob(owner, "");
    // The same card goes both ways, so the offer is even and Bob needs no extra points for it. As
    // the one who offers he becomes side one, which is why his fields are read with the suffix _1.
    ASSERT_EQ(command(kBob, kBobSecret,
                      {{"command", "MakeAnOffer"}, {"user", kAlice}, {"message", ""},
                       {"offer", {{"DemoAK47Common"}, {"DemoAK47Common"}}}}),
              nullptr);
    const json trades = alice({{"command", "GetTrades"}});
    ASSERT_TRUE(trades.is_array() && !trades.empty()) << trades;
    // Bob's offer was stored last and is expected at the front of this reply, unlike tradesOf,
    // which lists the oldest first.
    EXPECT_EQ(trades[0]["userID_1"], kBob);
    expectBob(trades[0], "_1");
    const json profile = alice({{"command", "GetUsersProfile"}, {"otherUser", kBob}});
    for (const char* key : {"name", "avatar", "skill", "tradeFairScore", "tradePoliteScore"})
        EXPECT_EQ(profile.value(key, json()), expected[key]) << key << " of " << profile.dump();
}

TEST_F(TradingServerTest, EveryPlayerFindsTheDemoTradesOnceWithTheTraderOnTheirSide)
{
    // The start-up has already sent this command once. Sending it again, followed by a search,
    // gives the server another chance to add the demo rows, and the count of 4 shows that it does
    // not.
    command(kAlice, kAliceSecret, {{"command", "GetUserData"}});
    alice({{"command", "FindUsersWithCard"}, {"card", "DemoMP5Rare"}});
    const json trades = tradesOf(kAlice);
    ASSERT_EQ(trades.size(), 4u) << trades.dump();
    EXPECT_EQ(trades[0]["player_id"], "DemoTrader");
    EXPECT_EQ(trades[0]["partner_id"], kAlice);
    // The trader is side one here and the state waits for side two, so this is a trade for Alice
    // to answer.
    EXPECT_EQ(trades[0]["state"], "WAITING2");
    const json stream = json::parse(trades[0]["text_stream"].get<std::string>());
    ASSERT_EQ(stream.size(), 2u);
    EXPECT_NE(stream[1]["1"].get<std::string>().find("cash"), std::string::npos);
    EXPECT_EQ(trades[1]["player_id"], kAlice);
    EXPECT_EQ(trades[1]["state"], "REJECTED");
    // The refusal is kept as the last entry of the same stream as the messages, so it is read from
    // the back.
    EXPECT_EQ(json::parse(trades[1]["text_stream"].get<std::string>()).back()["reject"], 3);
    // The other demo player's two: one waiting for him, one accepted.
    EXPECT_EQ(trades[2]["player_id"], "DemoCollector");
    EXPECT_EQ(trades[2]["state"], "WAITING1");
    EXPECT_EQ(trades[3]["state"], "ACCEPTED");
    EXPECT_EQ(tradesOf(kBob).size(), 4u) << "Bob's own copies";
    // The demo trader's cards are seeded once, whoever asks first.
    EXPECT_EQ(sql("SELECT count FROM home_collectable_cards WHERE player_id = 'DemoTrader' AND card_key = 'DemoMP5Rare'"),
              json::parse(R"([{"count": 2}])"));
}

}  // namespace trading_server_test
