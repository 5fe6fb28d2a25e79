// A trade's chat as the two players wrote it through the server: the whole-word scan for scams,
// the staff warning each message earns, and the checked reading and appending of the stream.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Trading/TradeChat.h"

namespace trade_chat_test {

using json = nlohmann::json;

// Every row pairs one text with a word list and the expected verdict. Case is ignored and
// punctuation reads as a space, so "my pay-pal" turns into "my pay pal" and matches "pay pal". The
// words themselves are written in lower case with plain spaces.
TEST(TradeChatTest, AWordMatchesOnlyAsWholeWordsOnceThePunctuationIsSpace)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
        bool matches;
    };
    // The false rows fix the word borders: "resell my account" holds "sell my account", but a
    // letter stands before it, and "cash" is matched neither by its start "cas" nor by its end
    // "ash". Runs of spaces are not folded, so "pay  pal" with two spaces misses "pay pal". An
    // empty entry in a list does not keep a later word from matching.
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
        {"zelle", {"zelle me"}, false},
        {"cash", {"cashapp", "cas", "ash"}, false},
        {"   cash   ", {"cash"}, true},
        {"sell my account", {"sell my account"}, true},
        {"sell my accounts", {"sell my account"}, false},
        {"resell my account", {"sell my account"}, false},
        {"x", {"", "x"}, true},
        {"mail!", {"email", "mail"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsAnyWord(c.text, c.words), c.matches) << '"' << c.text << '"';
}

// The word lists overlap on purpose here. "cash" alone earns the money warning, yet the third row,
// which also has "cash", gets the borrowing one, and the fourth has "lend" but gets the personal
// information one. Changing the order in which the lists are checked would change these results.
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
        // An empty expected start needs its own branch: rfind with an empty string at position 0
        // succeeds on any text, so the prefix check below would accept a warning where none is
        // wanted.
        if (*c.warningStart == '\0')
            EXPECT_EQ(warning, "") << c.message;
        else
            EXPECT_EQ(warning.rfind(c.warningStart, 0), 0u) << c.message << " -> " << warning;
    }
}

// The stream is JSON text held as a string inside the trade record, so two layers can be odd: the
// record and the text. Only text that is not JSON gives no value; a missing stream, or JSON that
// is not an array, reads as an empty chat.
TEST(TradeChatTest, AStreamIsReadWithCheckedAccessAndNeverThrows)
{
    struct Case {
        const char* what;
        json trade;
        bool parses;
        std::vector<int> senders;  // 0: an element the chat skips
    };
    // In the row of other types, four of the five elements have no usable text under "1" or "2",
    // among them {"1":7} with a number for its text. Each still takes a place with sender 0, so an
    // entry's index stays the element's index in the stream.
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
    // The first row is read again for its reject codes: 3 comes from the second message, while the
    // first has no such key and keeps the default of -1, which stays distinct from a code of 0.
    const auto entries = TradeChat::readStream(cases[0].trade);
    EXPECT_EQ((*entries)[1].reject, 3);
    EXPECT_EQ((*entries)[0].reject, -1);
}

// The stream's elements as the parsed JSON gives them, read by the stream's rules.
std::optional<std::vector<TradeChatEntry>> entriesOfParsed(const std::string& text)
{
    const json stream = ZPJSON::parseOutside(text);
    if (stream.is_discarded())
        return std::nullopt;
    std::vector<TradeChatEntry> entries;
    // Valid JSON of another kind returns an empty list, not nullopt, which is kept for text that
    // does not parse.
    if (!stream.is_array())
        return entries;
    for (const json& element : stream) {
        // The entry is added before the element's type is checked, so a number or a null still
        // holds its place with the default values.
        TradeChatEntry& entry = entries.emplace_back();
        if (!element.is_object())
            continue;
        entry.isObject = true;
        // These flags record that the key is there, whatever its value: {"1":7} sets the first
        // flag although its sender stays 0.
        entry.hasSide[0] = element.contains("1");
        entry.hasSide[1] = element.contains("2");
        // Key "1" wins whenever it is present, even with an unusable value: {"1":7,"2":"two"}
        // picks the 7 and ends with no sender and no text. The contains checks must come first,
        // because operator[] on a const object requires the key to exist. With neither key the
        // null value fails the string test below.
        const json& sent = element.contains("1") ? element["1"] : element.contains("2") ? element["2"] : json();
        if (sent.is_string()) {
            entry.sender = element.contains("1") ? 1 : 2;
            entry.text = sent.get<std::string>();
        }
        // A reject that is present but no integer, such as "3", 2.5, true or 1e2, counts as 0; an
        // absent one leaves the default.
        if (element.contains("reject"))
            entry.reject = element["reject"].is_number_integer() ? element["reject"].get<int>() : 0;
    }
    return entries;
}

// Each text goes through both readStream and the plain parse above, and the two must agree on
// refusal, on length and on every field. The expected values are therefore not written in the
// table, and a new odd text needs only one more row.
TEST(TradeChatTest, AnOddStreamIsReadAsItsParsedJSONReadsOrRefusedAsItIs)
{
    // One message followed by 300 arrays nested in each other, all closed properly, to compare how
    // both readings treat deep nesting.
    std::string deep = R"([{"1":"deep"},)";
    for (int i = 0; i < 300; ++i)
        deep += "[";
    for (int i = 0; i < 300; ++i)
        deep += "]";
    deep += "]";
    // Raw literals hand backslash escapes to the reader as written, while the ordinary literals
    // put real bytes into the text, such as a raw tab, a control character or a lone UTF-8 lead
    // byte.
    const std::string cases[] = {
        R"([{"1":"hi"},{"2":"yo","reject":3}])",
        " \t\r\n[ \n{ \"1\" :\t\"spaced\" } ,\r\n{\"2\":\"out\"}\n] \n",
        "[]",
        "  [  ]  ",
        R"([{}])",
        R"([{"1":"line\nbreak \"quoted\" back\\slash \/ tab\t\b\f\r"}])",
        R"([{"2":"caf\u00e9 \ud83d\ude00"}])",
        "[{\"1\":\"caf\xc3\xa9 raw\"}]",
        "[{\"1\":\"bad \xc3 utf8\"}]",
        "[{\"1\":\"raw \x01 control\"}]",
        "[{\"1\":\"raw\ttab\"}]",
        R"([{"1":"first","1":"last"}])",
        R"([{"1":"one","2":"two"}])",
        R"([{"1":7,"2":"two"}])",
        R"([{"2":"late","1":null}])",
        R"([{"\u0031":"escaped key"}])",
        R"([{"1":"x","reject":-0},{"1":"x","reject":-12},{"1":"x","reject":"3"},{"reject":4,"2":"y"}])",
        R"([{"1":"x","reject":2.5}])",
        R"([{"1":"x","reject":true},{"1":"x","reject":123456789},{"1":"x","reject":1e2}])",
        R"([{"1":"x","reject":01}])",
        R"([{"1":"x","reject":-}])",
        R"([{"1":"x","other":{"1":"inner"},"list":[1,2]}])",
        R"([{"1":"x"},])",
        R"([{"1":"x",}])",
        R"([{"1":"x"}] trailing)",
        R"([{"1":"x"}][])",
        R"([{"1" "x"}])",
        R"([{"1":"unterminated])",
        R"([{"1":"bad escape \q"}])",
        "\xef\xbb\xbf[{\"1\":\"after a byte order mark\"}]",
        R"([5,"x",null,[{"1":"nested"}],{"3":"?"}])",
        R"({"1":"an object"})",
        "null",
        "",
        deep,
    };
    for (const std::string& text : cases) {
        const auto read = TradeChat::readStream(json{{"textStream", text}});
        const auto parsed = entriesOfParsed(text);
        ASSERT_EQ(read.has_value(), parsed.has_value()) << text;
        if (!read)
            continue;
        // The sizes must be equal before the loop, which uses one index for both lists.
        ASSERT_EQ(read->size(), parsed->size()) << text;
        for (size_t i = 0; i < read->size(); ++i) {
            const TradeChatEntry& a = (*read)[i];
            const TradeChatEntry& b = (*parsed)[i];
            EXPECT_EQ(a.sender, b.sender) << text << " #" << i;
            EXPECT_EQ(a.text, b.text) << text << " #" << i;
            EXPECT_EQ(a.reject, b.reject) << text << " #" << i;
            EXPECT_EQ(a.isObject, b.isObject) << text << " #" << i;
            EXPECT_EQ(a.hasSide[0], b.hasSide[0]) << text << " #" << i;
            EXPECT_EQ(a.hasSide[1], b.hasSide[1]) << text << " #" << i;
        }
    }
    // A few read by hand, so a shared slip of both readings shows too.
    const auto escaped = TradeChat::readStream(json{{"textStream", R"([{"1":"a\nb \"c\" \\ \/"},{"2":"x","reject":4}])"}});
    ASSERT_TRUE(escaped && escaped->size() == 2u);
    EXPECT_EQ((*escaped)[0].text, "a\nb \"c\" \\ /");
    EXPECT_EQ((*escaped)[1].reject, 4);
    const auto last = TradeChat::readStream(json{{"textStream", R"([{"1":"first","1":"last"}])"}});
    ASSERT_TRUE(last && last->size() == 1u);
    EXPECT_EQ((*last)[0].text, "last");
    // A trailing comma refuses the whole stream; the valid message before it is not returned.
    EXPECT_FALSE(TradeChat::readStream(json{{"textStream", R"([{"1":"x"},])"}}).has_value());
}

// The new message goes last under its side's number as the key. A missing stream, or JSON that is
// not an array, starts a new array, but text that does not parse gives no value, so a caller has
// nothing to write over the old chat with.
TEST(TradeChatTest, AnAppendedMessageIsKeyedByTheSideAndAnUnparsableStreamIsLeftAlone)
{
    EXPECT_EQ(TradeChat::appendedStream({{"textStream", R"([{"1":"hi"}])"}}, 2, "yes"), R"([{"1":"hi"},{"2":"yes"}])");
    EXPECT_EQ(TradeChat::appendedStream(json::object(), 1, "first"), R"([{"1":"first"}])");
    EXPECT_EQ(TradeChat::appendedStream({{"textStream", "{}"}}, 1, "first"), R"([{"1":"first"}])");
    EXPECT_FALSE(TradeChat::appendedStream({{"textStream", "[{"}}, 1, "lost").has_value());
}

}  // namespace trade_chat_test
