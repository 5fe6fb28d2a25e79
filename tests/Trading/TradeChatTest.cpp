// A trade's chat as the two players wrote it through the server: the whole-word scan for scams,
// the staff warning each message earns, and the checked reading and appending of the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Trading/TradeChat.h"

namespace trade_chat_test {

using json = nlohmann::json;

TEST(TradeChatTest, AWordMatchesOnlyAsWholeWordsOnceThePunctuationIsSpace)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
        bool matches;
    };
    const Case cases[] = {
        {"Cash?", {"cash"}, true},
        {"pay cash now", {"cash"}, true},
        {"I cashed it", {"cash"}, false},
        {"use cashapp", {"cash"}, false},
        {"use cashapp", {"cashapp"}, true},
        {"my pay-pal", {"pay pal"}, true},
        {"Pay Pal me", {"pay pal"}, true},
        {"pay  pal", {"pay pal"}, false},
        {"call me at my-phone", {"phone"}, true},
        {"a smartphone", {"phone"}, false},
        {"phone", {"phone"}, true},
        {"", {"phone"}, false},
        {"no words at all", {}, false},
        {"cash cashed", {"cashed", "zelle"}, true},
        {"ends with zelle.", {"venmo", "zelle"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsAnyWord(c.text, c.words), c.matches) << '"' << c.text << '"';
}

TEST(TradeChatTest, TheLastMatchingListGivesTheStaffWarning)
{
    struct Case {
        const char* message;
        const char* warningStart;  // "" for none
    };
    const Case cases[] = {
        {"Would you swap your AK?", ""},
        {"I can send you cash", "We detected that this person may be asking for money"},
        {"Send me your PayPal, I can lend you cash", "NEVER let ANYONE borrow"},
        {"lend me cards, then email me", "NEVER share any personal information"},
        {"what is your real name?", "NEVER share any personal information"},
        {"a smartphone", ""},
    };
    for (const Case& c : cases) {
        const std::string warning = TradeChat::scamWarningFor(c.message);
        if (*c.warningStart == '\0')
            EXPECT_EQ(warning, "") << c.message;
        else
            EXPECT_EQ(warning.rfind(c.warningStart, 0), 0u) << c.message << " -> " << warning;
    }
}

TEST(TradeChatTest, AStreamIsReadWithCheckedAccessAndNeverThrows)
{
    struct Case {
        const char* what;
        json trade;
        bool parses;
        std::vector<int> senders;  // 0: an element the chat skips
    };
    const Case cases[] = {
        {"two messages", {{"textStream", R"([{"1":"hi"},{"2":"yo","reject":3}])"}}, true, {1, 2}},
        {"no stream", json::object(), true, {}},
        {"a null stream", {{"textStream", "null"}}, true, {}},
        {"an object, not an array", {{"textStream", R"({"1":"hi"})"}}, true, {}},
        {"a number", {{"textStream", "42"}}, true, {}},
        {"elements of other types", {{"textStream", R"([5,"x",{"3":"?"},{"1":7},{"2":"ok"}])"}}, true, {0, 0, 0, 0, 2}},
        {"not JSON", {{"textStream", "[{\"1\":"}}, false, {}},
        {"a record that is no object", json::array(), true, {}},
    };
    for (const Case& c : cases) {
        const auto entries = TradeChat::readStream(c.trade);
        ASSERT_EQ(entries.has_value(), c.parses) << c.what;
        if (!entries)
            continue;
        std::vector<int> senders;
        for (const TradeChatEntry& entry : *entries)
            senders.push_back(entry.sender);
        EXPECT_EQ(senders, c.senders) << c.what;
    }
    const auto entries = TradeChat::readStream(cases[0].trade);
    EXPECT_EQ((*entries)[1].reject, 3);
    EXPECT_EQ((*entries)[0].reject, -1);
}

TEST(TradeChatTest, AnAppendedMessageIsKeyedByTheSideAndAnUnparsableStreamIsLeftAlone)
{
    EXPECT_EQ(TradeChat::appendedStream({{"textStream", R"([{"1":"hi"}])"}}, 2, "yes"), R"([{"1":"hi"},{"2":"yes"}])");
    EXPECT_EQ(TradeChat::appendedStream(json::object(), 1, "first"), R"([{"1":"first"}])");
    EXPECT_EQ(TradeChat::appendedStream({{"textStream", "{}"}}, 1, "first"), R"([{"1":"first"}])");
    EXPECT_FALSE(TradeChat::appendedStream({{"textStream", "[{"}}, 1, "lost").has_value());
}

}  // namespace trade_chat_test
