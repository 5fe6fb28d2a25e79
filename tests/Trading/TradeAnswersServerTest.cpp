// The game server's answers to a trade: accepting moves the cards of both players, declining
// closes the trade with the reason in its chat, countering hands the turn over, and the chat,
// flag and block commands, each for the caller's own trade with the partner only.
#include <string>
#include <vector>

#include "TradingServerKit.h"

namespace trade_answers_server_test {

using json = nlohmann::json;
using trading_server_kit::kAlice;
using trading_server_kit::kAliceSecret;
using trading_server_kit::kBob;
using trading_server_kit::kBobSecret;

// Sends commands as Alice or Bob to the game server and checks both the answer and the stored
// rows. A trade has two sides: side 1 made it, and element 0 of an offer lists the cards side 1
// gives, element 1 those side 2 gives. WAITING1 and WAITING2 name the side whose turn it is, and
// chat entries are keyed by the side that wrote them, so Alice writes under "2" in the demo trade.
class TradeAnswersServerTest : public trading_server_kit::TradingServerScene {
protected:
    json bob(json body) { return command(kBob, kBobSecret, std::move(body)); }
    // One command carries three kinds of answer: accept set takes the offer, reject set declines
    // it, and both false makes it a counter with the given offer. The user field names the
    // partner, not the sender, so Bob's answer to Alice carries kAlice.
    static json reply(const std::string& user, json offer, bool accept, bool reject, int reason = 0,
                      const std::string& message = "")
    {
        return {{"command", "ReplyToOffer"}, {"user", user},     {"message", message},     {"offer", std::move(offer)},
                {"accept", accept},          {"reject", reject}, {"rejectReason", reason}, {"myIndex", 1}};
    }
    // The state, offer and chat of the first trade of side 1 with side 2.
    json trade(const std::string& side1, const std::string& side2)
    {
        // The partner order matters: a trade made by the second player toward the first is not
        // found. The lowest trade id wins when the pair has several.
        const json rows = sql("SELECT t.state, t.offer_json, s.text_stream FROM trades t JOIN trading_streams s ON "
                              "s.trade_id = t.trade_id WHERE t.player_id = ? AND t.partner_id = ? ORDER BY t.trade_id "
                              "LIMIT 1",
                              {side1, side2});
        // Offer and chat are stored as JSON text and parsed here, so tests compare values and not
        // spacing. Without a matching trade the result is null, and a state read from it fails its
        // comparison.
        return rows.empty() ? json() : json{{"state", rows[0]["state"]},
                                            {"offer", json::parse(rows[0]["offer_json"].get<std::string>())},
                                            {"chat", json::parse(rows[0]["text_stream"].get<std::string>())}};
    }
    // A card without a row counts as 0, so callers need no separate case for a card the player
    // does not hold.
    std::int64_t copies(const std::string& player, const std::string& card)
    {
        const json rows =
            sql("SELECT count FROM home_collectable_cards WHERE player_id = ? AND card_key = ?", {player, card});
        return rows.empty() ? 0 : rows[0]["count"].get<std::int64_t>();
    }
    // Collects the rows of one table from every AddToTables command in a full server reply, in the
    // order sent. A reply without commands gives an empty array, so a missing update shows up as a
    // failed comparison.
    static json clientRows(const json& reply, const std::string& table)
    {
        json rows = json::array();
        for (const json& command : reply.value("commands", json::array()))
            if (command.value("command", "") == "AddToTables" && command["data"].contains(table))
                for (const json& row : command["data"][table])
                    rows.push_back(row);
        return rows;
    }

    // The demo trade waiting for the player: DemoTrader (side 1) gives an MP5 for an AK.
    const json demoOffer = json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})});
};

TEST_F(TradeAnswersServerTest, AcceptingMovesTheCardsOfBothPlayersAndSendsTheCallersChangedRows)
{
    // The trader's holdings are read first because only their change by one is checked; Alice's
    // are checked as fixed numbers. She starts with three AKs and gives one, which leaves 2.
    const std::int64_t traderMP5 = copies("DemoTrader", "DemoMP5Rare");
    const std::int64_t traderAK = copies("DemoTrader", "DemoAK47Common");
    // The full reply is kept, rather than just the command's answer, because the changed card rows
    // travel beside it.
    const json answer = send(kAlice, kAliceSecret, reply("DemoTrader", demoOffer, true, false));
    EXPECT_FALSE(answerOf(answer).contains("error")) << answer.dump();
    EXPECT_EQ(trade("DemoTrader", kAlice)["state"], "ACCEPTED");
    EXPECT_EQ(copies(kAlice, "DemoAK47Common"), 2);
    EXPECT_EQ(copies(kAlice, "DemoMP5Rare"), 1);
    EXPECT_EQ(copies("DemoTrader", "DemoAK47Common"), traderAK + 1);
    EXPECT_EQ(copies("DemoTrader", "DemoMP5Rare"), traderMP5 - 1);
    json counts = json::object();
    for (const json& row : clientRows(answer, "KaloOwnedCollectableCards"))
        counts[row.value("card", "")] = row["count"];
    // The whole object is compared, so a row for a card the trade did not touch would fail as
    // well. Counts reach the client as strings.
    EXPECT_EQ(counts, (json{{"DemoAK47Common", "2"}, {"DemoMP5Rare", "1"}}));
    // The trade is closed: a second answer finds no open trade.
    EXPECT_EQ(alice(reply("DemoTrader", demoOffer, true, false)), (json{{"error", "Error: No such trade"}}));
}

TEST_F(TradeAnswersServerTest, AnAcceptTheServerMustNotTakeIsRefusedAndNoCardMoves)
{
    // Alice offers Bob one AK for one of his: the trade waits for Bob.
    ASSERT_EQ(alice({{"command", "MakeAnOffer"}, {"user", kBob}, {"offer", {{"DemoAK47Common"}, {"DemoAK47Common"}}}}),
              nullptr);
    // Alice made this trade and is side 1, so it stands at WAITING2 until Bob answers.
    const json aliceOffer = json::array({json::array({"DemoAK47Common"}), json::array({"DemoAK47Common"})});
    struct Case {
        const char* what;
        bool byAlice;
        json offer;
        const char* error;
    };
    const Case cases[] = {
        {"the maker accepts his own offer", true, aliceOffer, "Error: Not your turn"},
        {"an offer other than the stored one", false, demoOffer, "Error: The offer has changed"},
        {"no offer", false, nullptr, "Error: The offer has changed"},
    };
    // The cases share one trade, so each refusal must leave it waiting; otherwise the next case
    // would meet a closed trade and get another error.
    for (const Case& c : cases) {
        json body = reply(c.byAlice ? kBob : kAlice, c.offer, true, false);
        // The field is removed altogether, so the last case tests a command without an offer
        // rather than one holding null.
        if (c.offer.is_null())
            body.erase("offer");
        EXPECT_EQ(c.byAlice ? alice(body) : bob(body), (json{{"error", c.error}})) << c.what;
        EXPECT_EQ(trade(kAlice, kBob)["state"], "WAITING2") << c.what;
        EXPECT_EQ(copies(kAlice, "DemoAK47Common"), 3) << c.what;
    }
    // Bob, whose turn it is, accepts the stored offer.
    EXPECT_FALSE(bob(reply(kAlice, aliceOffer, true, false)).contains("error"));
    // The same trade can still be accepted after three refusals, which shows that they did not use
    // up Bob's turn.
    EXPECT_EQ(trade(kAlice, kBob)["state"], "ACCEPTED");
}

TEST_F(TradeAnswersServerTest, ADeclineClosesTheTradeWithItsReasonInTheChat)
{
    struct Case {
        int reason;
        json lastEntry;  // null: the chat keeps its two demo messages
    };
    const Case cases[] = {
        {0, nullptr},
        {1, {{"2", "I do not want the cards you are offering."}, {"reject", 1}}},
        {3, {{"2", "I do not think the offer that you sent was fair."}, {"reject", 3}}},
        {4, {{"2", "I am marking this offer as offensive or harassing."}, {"reject", 4}}},
    };
    // The previous case left the trade REJECTED and perhaps a longer chat, so state, offer and
    // chat are all put back first. With two messages restored, reason 1 must give three entries
    // and reason 0 must stay at two.
    for (const Case& c : cases) {
        // Each case declines the open demo trade of a fresh copy.
        sql("UPDATE trades SET state = 'WAITING2', offer_json = ? WHERE player_id = 'DemoTrader' AND partner_id = ?",
            {demoOffer.dump(), kAlice});
        // The chat lives in its own table and is reached through the trade's id.
        sql("UPDATE trading_streams SET text_stream = ? WHERE trade_id IN (SELECT trade_id FROM trades WHERE "
            "player_id = 'DemoTrader' AND partner_id = ?)",
            {json::array({{{"1", "Hi"}}, {{"1", "cash?"}}}).dump(), kAlice});
        // A decline goes through with an empty offer, while an accept has to repeat the stored
        // one.
        EXPECT_EQ(alice(reply("DemoTrader", json::array(), false, true, c.reason)), nullptr) << c.reason;
        const json stored = trade("DemoTrader", kAlice);
        EXPECT_EQ(stored["state"], "REJECTED") << c.reason;
        EXPECT_EQ(stored["chat"].size(), c.lastEntry.is_null() ? 2u : 3u) << c.reason;
        if (!c.lastEntry.is_null()) {
            // The added entry holds the sentence under the decliner's side and the reason number
            // under "reject".
            EXPECT_EQ(stored["chat"].back(), c.lastEntry) << c.reason;
        }
    }
    // Reopened so that the unknown reason is what gets refused, not a closed trade; the state must
    // then still be WAITING2.
    sql("UPDATE trades SET state = 'WAITING2' WHERE player_id = 'DemoTrader' AND partner_id = ?", {kAlice});
    EXPECT_EQ(alice(reply("DemoTrader", json::array(), false, true, 5)),
              (json{{"error", "Error: Invalid rejectReason"}}));
    EXPECT_EQ(trade("DemoTrader", kAlice)["state"], "WAITING2");
}

TEST_F(TradeAnswersServerTest, ACounterStoresTheNewOfferWithItsMessageAndHandsTheTurnOver)
{
    makeCollector(kAlice);  // two commons for an uncommon asks more than 2.5 times what she gives
    // The trader would give one M4 and Alice two AKs; a repeated key in a side stands for a second
    // copy.
    const json counter = json::array({json::array({"DemoM4Uncommon"}), json::array({"DemoAK47Common", "DemoAK47Common"})});
    // Cards the partner does not hold: refused, nothing changes.
    const json unowned = json::array({json::array({"DemoMP5Rare", "DemoMP5Rare", "DemoMP5Rare"}),
                                      json::array({"DemoAK47Common"})});
    // The refused counter goes first, while it is still Alice's turn and the stored offer can be
    // compared with the demo one.
    EXPECT_EQ(alice(reply("DemoTrader", unowned, false, false)), (json{{"error", "Error: Card not owned"}}));
    EXPECT_EQ(trade("DemoTrader", kAlice)["offer"], demoOffer);

    EXPECT_EQ(alice(reply("DemoTrader", counter, false, false, 0, "Two AKs for your M4?")), nullptr);
    const json stored = trade("DemoTrader", kAlice);
    // The turn passes from side 2 to side 1, which is why Alice's accept below is refused even
    // though it repeats the stored offer exactly.
    EXPECT_EQ(stored["state"], "WAITING1");
    EXPECT_EQ(stored["offer"], counter);
    EXPECT_EQ(stored["chat"].back(), (json{{"2", "Two AKs for your M4?"}}));
    // Now it is the trader's turn: Alice may revise, not accept.
    EXPECT_EQ(alice(reply("DemoTrader", counter, true, false)), (json{{"error", "Error: Not your turn"}}));
}

TEST_F(TradeAnswersServerTest, AMessageJoinsTheOpenTradesChatUpToOneHundredCharacters)
{
    // The limit is inclusive: 100 characters are taken and 101 are refused.
    const std::string hundred(100, 'a');
    struct Case {
        std::string message;
        json answer;
    };
    const Case cases[] = {
        {"Deal if you add a sticker", nullptr},
        {hundred, nullptr},
        {hundred + "b", {{"error", "Error: Message too long"}}},
        {"", {{"error", "Error: Empty message"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alice({{"command", "MessageToOffer"}, {"user", "DemoTrader"}, {"message", c.message}, {"myIndex", 1}}),
                  c.answer)
            << c.message.size();
    const json chat = trade("DemoTrader", kAlice)["chat"];
    // Two demo messages and the two accepted ones make four; the refused messages added nothing.
    ASSERT_EQ(chat.size(), 4u);
    EXPECT_EQ(chat[2], (json{{"2", "Deal if you add a sticker"}}));
    EXPECT_EQ(chat[3], (json{{"2", hundred}}));

    // A closed trade takes no message; a player without a trade with the partner has none.
    sql("UPDATE trades SET state = 'ACCEPTED' WHERE player_id = 'DemoTrader' AND partner_id = ?", {kAlice});
    // A message to a closed trade gets its own error, whereas a reply to one is told that there is
    // no such trade.
    EXPECT_EQ(alice({{"command", "MessageToOffer"}, {"user", "DemoTrader"}, {"message", "hi"}}),
              (json{{"error", "Error: This trade is closed"}}));
    EXPECT_EQ(alice({{"command", "MessageToOffer"}, {"user", kBob}, {"message", "hi"}}),
              (json{{"error", "Error: No such trade"}}));
}

TEST_F(TradeAnswersServerTest, AFlagIsRecordedForTheCallersTradeWithThePartner)
{
    EXPECT_EQ(alice({{"command", "FlagTradeNegotiation"}, {"user", "DemoTrader"}, {"myIndex", 1}}), nullptr);
    const json flags = sql("SELECT player_id, target_id FROM trading_flags");
    // The whole table is compared, so the flag must have made exactly one row, with the caller as
    // player and the partner as target.
    EXPECT_EQ(flags, (json::array({{{"player_id", kAlice}, {"target_id", "DemoTrader"}}})));
    EXPECT_EQ(alice({{"command", "FlagTradeNegotiation"}, {"user", kBob}, {"myIndex", 1}}),
              (json{{"error", "Error: No such trade"}}));
}

TEST_F(TradeAnswersServerTest, ABlockSendsTheBlockingRowAndInvalidatesTheOpenTradesOfThePair)
{
    // The full reply is needed because the blocking row comes beside the command's answer, which
    // is null on success.
    const json answer = send(kAlice, kAliceSecret, {{"command", "SetUserBlock"}, {"targetUser", "DemoTrader"}, {"doBlock", true}});
    EXPECT_EQ(answerOf(answer), nullptr);
    const json rows = clientRows(answer, "KaloUserBlocking");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["blockedUserID"], "DemoTrader");
    EXPECT_EQ(rows[0]["isActive"], "1");
    // Reads all of Alice's trades, whichever side she is on. Only one turns INVALID; those already
    // REJECTED or ACCEPTED keep their state.
    const json states = sql("SELECT state FROM trades WHERE (player_id = ? OR partner_id = ?) ORDER BY trade_id",
                            {kAlice, kAlice});
    // The open trade with another demo player stays open.
    EXPECT_EQ(states, (json::array({{{"state", "INVALID"}}, {{"state", "REJECTED"}}, {{"state", "WAITING1"}},
                                    {{"state", "ACCEPTED"}}})));
    // Bob's own demo trade with the trader stays open.
    EXPECT_EQ(trade("DemoTrader", kBob)["state"], "WAITING2");
    // The block also stops new offers from Alice to the blocked player, not just the trade that
    // was open.
    EXPECT_EQ(alice({{"command", "MakeAnOffer"}, {"user", "DemoTrader"}, {"offer", {{"DemoAK47Common"}, {"DemoMP5Rare"}}}}),
              (json{{"error", "Error: You have blocked this user"}}));
    EXPECT_EQ(alice({{"command", "SetUserBlock"}, {"targetUser", "Nobody"}, {"doBlock", true}}),
              (json{{"error", "Error: User does not exist"}}));
}

}  // namespace trade_answers_server_test
