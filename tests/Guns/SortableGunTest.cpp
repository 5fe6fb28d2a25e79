/*
 * Checks how KaloSortableGun turns a JSON row into a name and, for a chosen sort label, into the
 * text to display. Numbers, texts, unusable values and rows that are no objects are covered.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Common/KaloSortableGun.h"

using nlohmann::json;

TEST(SortableGunTest, DisplayValuesForEverySortLabel)
{
    const json row = json::parse(R"({"Name": "Hawk", "Caliber": 762.0, "Weight": 5.5, "Price": 7.62, "Rounds": 1000,
                                     "Recoil": -3, "Spread": 0.004, "Zero": 0, "Maker": "Acme", "Dot": ".",
                                     "Blank": "", "Flag": true, "List": [1], "Nothing": null})");
    KaloSortableGun gun("Hawk1", false, row, false);
    EXPECT_EQ(gun.name, "Hawk");
    EXPECT_EQ(gun.key, "Hawk1");
    EXPECT_FALSE(gun.isOwned);
    EXPECT_EQ(gun.displayValue, "");

    struct Case {
        const char* label;
        const char* shown;
    };
    for (const Case c : {Case{"Caliber", "762"}, Case{"Weight", "5.50"}, Case{"Price", "7.62"}, Case{"Rounds", "1000"},
                         Case{"Recoil", "-3"}, Case{"Spread", "0"}, Case{"Zero", "???"}, Case{"Missing", "???"},
                         Case{"Maker", "Acme"}, Case{"Dot", "???"}, Case{"Blank", ""}, Case{"Name", ""}, Case{"", ""},
                         Case{"Flag", "???"}, Case{"List", "???"}, Case{"Nothing", "???"}}) {
        // Set before each call so that an expected "" proves the text was really cleared and not
        // just left alone.
        gun.displayValue = "stale";
        gun.setDisplayValueForKey(c.label);
        EXPECT_EQ(gun.displayValue, c.shown) << '"' << c.label << '"';
    }
}

TEST(SortableGunTest, RowsWithoutATextNameGiveAnEmptyName)
{
    for (const char* text : {R"({"Caliber": 9})", R"({"Name": 12})", R"([1, 2])", "null"}) {
        KaloSortableGun gun("K", true, json::parse(text), false);
        EXPECT_EQ(gun.name, "") << text;
        EXPECT_TRUE(gun.isUnreleased);
        gun.setDisplayValueForKey("Caliber");
        EXPECT_EQ(gun.displayValue, json::parse(text).is_object() && json::parse(text).contains("Caliber") ? "9" : "???")
            << text;
    }
}
