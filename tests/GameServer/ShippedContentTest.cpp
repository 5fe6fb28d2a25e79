// The game server's shipped content over every row, read the way the game reads it: the texts
// the game parses as JSON are JSON of the kind it expects, and every key a row names has the row
// it names.

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace shipped_content_test
