// The game server's shipped content over every row, read the way the game reads it: the texts
// the game parses as JSON are JSON of the kind it expects, and every key a row names has the row
// it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "GameContent.h"
#include "TestPaths.h"

namespace shipped_content_test {

using nlohmann::json;

const json& shippedTables()
{
    static const json content = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    return content["tables"];
}

const json& rowsOf(const std::string& table)
{
    static const json none = json::array();
    const json& tables = shippedTables();
    return tables.contains(table) ? tables[table] : none;
}

std::set<std::string> keysOf(const std::string& table)
{
    std::set<std::string> keys;
    for (const json& row : rowsOf(table))
        keys.insert(row.value("key", ""));
    return keys;
}

TEST(ShippedContentTest, EveryJsonTextColumnParsesToAnObjectOfItsKind)
{
    struct Case {
        const char* table;
        const char* column;
        bool numbers;  // members are times; otherwise card keys of the row's own variant
    };
    const Case cases[] = {
        {"KaloCollectableSets", "groupStartPrint", true},
        {"KaloCollectableSets", "groupEndPrint", true},
        {"KaloCollectableSetVariant", "imageCardKeys", false},
    };
    std::map<std::string, json> cards;
    for (const json& card : rowsOf("KaloCollectableCards"))
        cards[card.value("key", "")] = card;
    for (const Case& c : cases) {
        ASSERT_FALSE(rowsOf(c.table).empty()) << c.table;
        for (const json& row : rowsOf(c.table)) {
            SCOPED_TRACE(std::string(c.table) + " " + row.value("key", "") + " " + c.column);
            ASSERT_TRUE(row.contains(c.column) && row[c.column].is_string()) << row.dump();
            const json parsed = json::parse(row[c.column].get<std::string>(), nullptr, false);
            ASSERT_TRUE(parsed.is_object()) << row[c.column];
            for (const auto& [group, value] : parsed.items()) {
                if (c.numbers) {
                    EXPECT_TRUE(value.is_number()) << group;
                    continue;
                }
                ASSERT_TRUE(value.is_string()) << group;
                const auto card = cards.find(value.get<std::string>());
                ASSERT_NE(card, cards.end()) << value;
                EXPECT_EQ(card->second.value("variantKey", ""), row.value("key", "")) << value;
                EXPECT_EQ(card->second.value("groupKey", ""), group) << value;
            }
        }
    }
}

TEST(ShippedContentTest, EveryGameAndWarAGunNamesHasItsAbbreviation)
{
    const std::set<std::string> abbreviations = keysOf("KaloAbbreviation");
    int pieces = 0;
    for (const char* table : {"KaloGun", "KaloUnreleasedGun"})
        for (const json& gun : rowsOf(table)) {
            // The catalogue leaves the default gun out of its lists.
            if (gun.value("key", "") == "Default")
                continue;
            for (const char* column : {"games", "wars"}) {
                std::stringstream text(gun.value(column, ""));
                for (std::string piece; std::getline(text, piece, ',');) {
                    piece.erase(0, piece.find_first_not_of(' '));
                    piece.erase(piece.find_last_not_of(' ') + 1);
                    if (piece.empty() || piece == ".")
                        continue;
                    ++pieces;
                    EXPECT_EQ(abbreviations.count(piece), 1u) << table << " " << gun.value("key", "") << " " << piece;
                }
            }
        }
    EXPECT_GT(pieces, 10);
}

TEST(ShippedContentTest, EveryStickerANewPlayerHoldsHasItsRowAndItsSheet)
{
    const json content = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    std::set<std::string> given;
    for (const json& sticker : content.value("welcomeReward", json::object()).value("KaloSticker", json::array()))
        given.insert(sticker.get<std::string>());
    ASSERT_FALSE(given.empty()) << "the welcome reward gives a sticker";
    // The starting collection's sticker cards ("Sticker_" and the sticker's key).
    for (const json& owned : content.value("collectableCards", json::object()).value("startingCards", json::array())) {
        const std::string card = owned.value("card", "");
        if (card.rfind("Sticker_", 0) == 0)
            given.insert(card.substr(8));
    }
    const std::set<std::string> stickers = keysOf("KaloSticker");
    std::map<std::string, std::string> sheets;
    for (const json& sheet : rowsOf("KaloStickerSheet"))
        sheets[sheet.value("key", "")] = sheet.value("dependencies", "");
    for (const std::string& key : given) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stickers.count(key), 1u);
        // A sticker's sheet is named by its key up to the first dash (the whole key without one).
        const auto sheet = sheets.find(key.substr(0, key.find('-')));
        ASSERT_NE(sheet, sheets.end());
        const json dependencies = json::parse(sheet->second, nullptr, false);
        ASSERT_TRUE(dependencies.is_array()) << sheet->second;
        EXPECT_NE(std::find(dependencies.begin(), dependencies.end(), json("KaloSticker+" + key)), dependencies.end())
            << sheet->second;
    }
}

// The set screens show a group by its key, and the game joins keys into others: "variant+group"
// rows, "SetReward-set-group-variant" rewards, group keys quoted in its SQL.
TEST(ShippedContentTest, EveryGroupKeyIsANameThatTheKeysBuiltFromItCanCarry)
{
    std::set<std::string> groups;
    for (const json& card : rowsOf("KaloCollectableCards"))
        groups.insert(card.value("groupKey", ""));
    ASSERT_GT(groups.size(), 3u);
    for (const std::string& group : groups) {
        SCOPED_TRACE(group);
        EXPECT_GE(group.size(), 2u) << "a shorter key is not shown at all";
        EXPECT_EQ(group.find_first_of("+-'\""), std::string::npos);
        // An identifier such as "DemoGroup" is no name a player reads.
        EXPECT_FALSE(group.size() > 5 && group.compare(group.size() - 5, 5, "Group") == 0);
    }
}

// The time-to-vote card says "Judge other players' designs to finish your entry" above the
// votes the configuration asks for after an entry.
TEST(ShippedContentTest, AnEntryAsksTheConfiguredVotes)
{
    ASSERT_FALSE(rowsOf("KaloConfig").empty());
    for (const json& row : rowsOf("KaloConfig")) {
        const json contests = row.value("configData", json::object()).value("ContestConfigGlobal", json::object());
        ASSERT_TRUE(contests.contains("VotesAfterEntry") && contests["VotesAfterEntry"].is_number_integer())
            << contests.dump();
        EXPECT_GE(contests["VotesAfterEntry"].get<int>(), 1);
    }
}

// The contest list counts down to judging in days, hours, minutes and seconds; a contest the
// content opens for entry is judged within days of the server's start, on any date it starts.
TEST(ShippedContentTest, EveryContestOpenForEntryIsJudgedWithinDays)
{
    // Made as the server makes it, with its times resolved.
    const zpgameserver::GameContent served(zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir()));
    const double now = static_cast<double>(std::time(nullptr));
    int open = 0;
    for (const json& contest : served.tables().value("KaloActiveContests", json::array())) {
        if (contest.value("state", "") != "entering" || std::stod(contest.value("startDate", "0")) <= now)
            continue;
        ++open;
        SCOPED_TRACE(contest.value("key", ""));
        const double left = std::stod(contest.value("judgeStartDate", "0")) / 1000.0 - now;
        EXPECT_GE(left, 3600.0);
        EXPECT_LE(left, 14 * 86400.0);
    }
    EXPECT_GE(open, 2);
}

// A contest's dates agree with its state on any date the server starts: the one in judging
// (whose ballots the game hands out) is judged now and for days yet, and a contest whose
// results show (viewing, with its winners) was judged before the server started.
TEST(ShippedContentTest, EveryContestsDatesAgreeWithItsState)
{
    const zpgameserver::GameContent served(zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir()));
    const double nowMs = static_cast<double>(std::time(nullptr)) * 1000.0;
    std::map<std::string, int> states;
    for (const json& contest : served.tables().value("KaloActiveContests", json::array())) {
        const std::string state = contest.value("state", "");
        SCOPED_TRACE(contest.value("key", "") + " (" + state + ")");
        ++states[state];
        const double start = std::stod(contest.value("judgeStartDate", "0"));
        const double end = std::stod(contest.value("judgeEndDate", "0"));
        EXPECT_LT(start, end);
        if (state == "judging") {
            EXPECT_LE(start, nowMs) << "judging has not begun";
            EXPECT_GE(end - nowMs, 86400.0 * 1000.0) << "judging ends within a day, or ended";
            EXPECT_LE(end - nowMs, 14 * 86400.0 * 1000.0);
            EXPECT_EQ(contest.value("winners", json::array()), json::array()) << "winners before the end of judging";
        } else if (state == "viewing") {
            EXPECT_LE(end, nowMs) << "results before the end of judging";
            EXPECT_NE(contest.value("winners", json::array()), json::array());
        }
    }
    EXPECT_EQ(states["judging"], 1) << "the server hands out the ballots of one contest";
    EXPECT_GE(states["viewing"], 1);
}

// The event's buy popup shows the store row's "description" under every kind of item; a
// column the server leaves out is stored, and shown, as "NULL".
TEST(ShippedContentTest, EveryEventStoreItemHasTheDescriptionItsBuyPopupShows)
{
    ASSERT_FALSE(rowsOf("KaloEventStoreItem").empty());
    for (const json& item : rowsOf("KaloEventStoreItem")) {
        SCOPED_TRACE(item.value("key", ""));
        ASSERT_TRUE(item.contains("description") && item["description"].is_string());
        EXPECT_FALSE(item["description"].get<std::string>().empty());
    }
}

}  // namespace shipped_content_test
