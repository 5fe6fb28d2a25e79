// The trade vocabulary without screens: what each side sees of a status, the offer the server
// gets, reading offers and partners out of other players' records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloTradeStates.h"
#include "Trading/KaloOtherUser.h"
#include "Trading/KaloTradeRecord.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradingSeams.h"

namespace trade_records_test {

using json = nlohmann::json;
using Manager = KaloTradingScreensManager;

// Runs one table of status and side through the manager's four lookups, so a status whose text,
// short text, icon and group disagree shows up in a single row.
TEST(TradeRecordsTest, EachSideSeesTheTextsIconAndGroupOfItsOwnRow)
{
    struct Case {
        std::string status;
        int side;
        const char* text;
        const char* shortText;
        const char* icon;
        // 0 when the viewer has to answer, 1 when the other user has to, 2 when the trade is over.
        int group;
    };
    // The digit in a waiting status is the side that must answer, so the two waiting statuses
    // mirror each other: Waiting1 is "Respond" for side 1 and "Waiting" for side 2. The finished
    // statuses read the same from both sides.
    const Case cases[] = {
        {KaloTradeStatus::Waiting1, 1, "Response Needed", "Respond", "tradeNotification", 0},
        {KaloTradeStatus::Waiting1, 2, "Waiting For Other User", "Waiting", "tradeNotification", 1},
        {KaloTradeStatus::Waiting2, 1, "Waiting For Other User", "Waiting", "tradeNotification", 1},
        {KaloTradeStatus::Waiting2, 2, "Response Needed", "Respond", "tradeNotification", 0},
        {KaloTradeStatus::Accepted, 1, "Trade Accepted", "Accepted", "acceptIcon", 2},
        {KaloTradeStatus::Accepted, 2, "Trade Accepted", "Accepted", "acceptIcon", 2},
        {KaloTradeStatus::Rejected, 1, "Trade Rejected", "Rejected", "declineIcon", 2},
        {KaloTradeStatus::Rejected, 2, "Trade Rejected", "Rejected", "declineIcon", 2},
        {KaloTradeStatus::Invalid, 1, "Trade Invalidated", "Invalidated", "declineIcon", 2},
        {KaloTradeStatus::Invalid, 2, "Trade Invalidated", "Invalidated", "declineIcon", 2},
        {KaloTradeStatus::Expired, 1, "Trade Expired", "Expired", "declineIcon", 2},
        {KaloTradeStatus::Expired, 2, "Trade Expired", "Expired", "declineIcon", 2},
        // Every side other than 1 reads as side 2.
        {KaloTradeStatus::Waiting2, 0, "Response Needed", "Respond", "tradeNotification", 0},
        {KaloTradeStatus::Waiting1, 7, "Waiting For Other User", "Waiting", "tradeNotification", 1},
        // An unknown status needs the viewer's answer and shows nothing.
        {"waiting2", 2, "", "", "", 0},
        {"PENDING", 1, "", "", "", 0},
        {"", 1, "", "", "", 0},
    };
    for (const Case& c : cases) {
        // The four checks below are shared by all rows; the trace tells which status and side
        // failed.
        SCOPED_TRACE(c.status + " side " + std::to_string(c.side));
        EXPECT_EQ(Manager::getTradeStatusText(c.status, c.side), c.text);
        EXPECT_EQ(Manager::getTradeStatusShortText(c.status, c.side), c.shortText);
        EXPECT_EQ(Manager::getTradeStatusIcon(c.status, c.side), c.icon);
        EXPECT_EQ(Manager::getTradeStatusGroup(c.status, c.side), c.group);
    }
}

TEST(TradeRecordsTest, TheOfferListsSideOnesCardsFirstAndAnInvalidSideBuildsAsSideOne)
{
    // The lists differ in length, and one repeats a key, so a swapped order or a dropped duplicate
    // changes the result.
    const std::vector<std::string> theirs = {"a"};
    const std::vector<std::string> mine = {"b", "b"};
    // The last argument is the side of the player who owns the second list. As side 2, "mine" goes
    // last; as side 1 it goes first.
    EXPECT_EQ(Manager::getOfferForServer(theirs, mine, 2), json::parse(R"([["a"], ["b", "b"]])"));
    EXPECT_EQ(Manager::getOfferForServer(theirs, mine, 1), json::parse(R"([["b", "b"], ["a"]])"));
    // The capture starts after the two valid calls, so the log holds only what the invalid index 3
    // prints.
    testing::internal::CaptureStdout();
    const json invalid = Manager::getOfferForServer(theirs, mine, 3);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(invalid, json::parse(R"([["b", "b"], ["a"]])"));
    EXPECT_NE(log.find("Invalid index passed to getOfferForServer"), std::string::npos) << log;
    // Empty sides still produce two lists, the shape readTradeOffer requires.
    EXPECT_EQ(Manager::getOfferForServer({}, {}, 1), json::parse("[[], []]"));
}

TEST(TradeRecordsTest, AnOfferReadsOnlyAsExactlyTwoListsOfCardKeys)
{
    struct Case {
        const char* name;
        // Either a JSON string holding the offer as text, or the parsed array itself. The raw
        // literals in the table become strings; only the rows using json::parse hold an array.
        json offer;
        bool valid;
    };
    const Case cases[] = {
        {"the record's text", R"([["a", "a"], ["b"]])", true},
        {"the array itself", json::parse(R"([["a"], []])"), true},
        {"text that is no JSON", "[[\"a\"], [", false},
        {"one list", R"([["a"]])", false},
        {"three lists", R"([["a"], ["b"], ["c"]])", false},
        {"a key that is a number", R"([["a"], [7]])", false},
        {"a side that is an object", R"([{"a": 1}, ["b"]])", false},
        {"null", nullptr, false},
        {"deeper than outside JSON may nest", std::string(300, '[') + std::string(300, ']'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader's output is captured and dropped. Each capture has to end before the next
        // case, since GoogleTest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        const std::optional<KaloTradeOffer> read = readTradeOffer(c.offer);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(read.has_value(), c.valid);
    }
    // The wrapping json(...) makes a JSON string, not an array, so this reads the text form. Order
    // and the repeated "a" must survive.
    const std::optional<KaloTradeOffer> read = readTradeOffer(json(R"([["a", "a"], ["b"]])"));
    // Stops the test here on an empty optional, which the lines below would otherwise dereference.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->side1Gives, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(read->side2Gives, (std::vector<std::string>{"b"}));
}

TEST(TradeRecordsTest, TheViewersSideAndPartnerComeFromTheRecordsKeys)
{
    // The fraction in points_2 tells truncation from rounding: 2100.9 must read as 2100, not 2101.
    const json trade = json::parse(R"({"userID_1": "me", "name_1": "Me", "avatar_1": "A1", "points_1": 10,
                                       "userID_2": "you", "name_2": "You", "avatar_2": "A2", "points_2": 2100.9})");
    EXPECT_EQ(tradeSideOfUser(trade, "me"), 1);
    EXPECT_EQ(tradeSideOfUser(trade, "you"), 2);
    EXPECT_EQ(tradeSideOfUser(trade, "them"), 0);
    EXPECT_EQ(tradeSideOfUser(json::parse(R"({"userID_1": "x", "userID_2": "x"})"), "x"), 1) << "side 1 first";
    // A numeric id does not match the same digits as text, and gives 0, the result for a user on
    // neither side.
    EXPECT_EQ(tradeSideOfUser(json::parse(R"({"userID_1": 5})"), "5"), 0);
    EXPECT_EQ(tradeSideOfUser(json::array(), "me"), 0);

    // The second argument is the viewer's side, so 1 reads the keys ending in _2 and 2 reads those
    // ending in _1.
    const KaloOtherUser partnerOfMe = KaloOtherUser::partnerInTrade(trade, 1, "test");
    EXPECT_EQ(partnerOfMe.userID, "you");
    EXPECT_EQ(partnerOfMe.name, "You");
    EXPECT_EQ(partnerOfMe.avatar, "A2");
    EXPECT_EQ(partnerOfMe.points, 2100) << "points read as an integer";
    const KaloOtherUser partnerOfYou = KaloOtherUser::partnerInTrade(trade, 2, "test");
    EXPECT_EQ(partnerOfYou.userID, "me");
    EXPECT_EQ(partnerOfYou.points, 10);
}

TEST(TradeRecordsTest, AnOtherUserOfWrongTypesReadsAsEmptyNeverThrowing)
{
    const KaloOtherUser plain;
    EXPECT_EQ(plain.userID, "");
    EXPECT_EQ(plain.points, 0);
    testing::internal::CaptureStdout();
    // Each field falls back on its own: the number, the null and the quoted "900" read as empty or
    // 0, while the valid name is kept.
    const KaloOtherUser odd =
        KaloOtherUser::fromJson(json::parse(R"({"userID": 42, "name": "Tess", "avatar": null, "points": "900"})"), "test");
    const KaloOtherUser notAnObject = KaloOtherUser::fromJson(json::array({1, 2}), "test");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(odd.userID, "");
    EXPECT_EQ(odd.name, "Tess");
    EXPECT_EQ(odd.avatar, "");
    EXPECT_EQ(odd.points, 0);
    EXPECT_EQ(notAnObject.name, "");
    EXPECT_NE(log.find("\"points\""), std::string::npos) << log;
}

TEST(TradeRecordsTest, TheProfileAndHelpSlotsLogOneLineUntilFilled)
{
    // These calls expect both links to be empty, so a test that fills them has to clear them
    // again.
    testing::internal::CaptureStdout();
    TradingSeams::pushUser("DemoTrader", "TradeNegotiationScreen");
    TradingSeams::showKnowledgeBase("Determining Fair Value", "TradeNegotiationScreen");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        log.find("TradeNegotiationScreen: no link is installed for the profile screen; nothing happens (DemoTrader)."),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("TradeNegotiationScreen: no link is installed for the knowledge base; nothing happens (Determining "
                 "Fair Value)."),
        std::string::npos)
        << log;

    std::vector<std::string> reached;
    // links() gives access to shared state, so what is assigned here is what the later static
    // calls reach.
    TradingSeams::links().pushUser = [&reached](const std::string& user) { reached.push_back("profile " + user); };
    TradingSeams::links().showKnowledgeBase = [&reached](const std::string& section) { reached.push_back(section); };
    TradingSeams::pushUser("DemoTrader", "test");
    TradingSeams::showKnowledgeBase("Determining Fair Value", "test");
    // Clears the links before "reached" goes out of scope; both lambdas hold it by reference and
    // would otherwise write to a destroyed vector when called later.
    TradingSeams::links() = TradingLinks();
    EXPECT_EQ(reached, (std::vector<std::string>{"profile DemoTrader", "Determining Fair Value"}));
}

} // namespace trade_records_test
