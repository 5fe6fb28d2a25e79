// A gun card read from its owned-card row, moved and switched between loadouts, and its saved
// designs: the row marks for the sync, the factory item where a design is missing, and the
// repair of damaged rows.

#include <nlohmann/json.hpp>

#include "Collection/KaloCard.h"
#include "CollectionTestKit.h"
#include "Items/ZPItem.h"

namespace kalo_card_test {

using collection_kit::CollectionStoreTest;
using nlohmann::json;

// The tests put rows into the store, let a KaloCard read or change them, then fetch the rows
// again. That way they check both what the card holds in memory and what it wrote back.
class KaloCardTest : public CollectionStoreTest {
protected:
    // "needsSynced/syncRetriesRemaining" of the gun's owned-card row.
    static std::string syncMarks(const std::string& gun)
    {
        // Both marks are joined so one comparison covers them: "0/2" is a row the card has not
        // touched, "1/2" one it has marked for the sync.
        const ZPRow found = row("KaloOwnedCards", gun);
        return found["needsSynced"] + "/" + found["syncRetriesRemaining"];
    }
    // A design that differs from the factory item: one changed node value.
    static std::shared_ptr<ZPItem> customDesign(const std::string& gun)
    {
        // The gun key is spliced into the JSON text unescaped, so it must hold no quote or
        // backslash.
        return std::make_shared<ZPItem>(
            json::parse(R"({"T": "KaloGun", "K": ")" + gun +
                        R"(", "N": "Desert", "M": [{"MN": "", "MT": 2, "N": "FireSelector", "ST": 1}]})"),
            nullptr);
    }
};

TEST_F(KaloCardTest, TheRowFillsTheCardWithTheSlotMinimumAndAnActiveLoadoutClamp)
{
    putOwnedCard("AK-47", {{"loadoutSlots", "2"}, {"xLocation", "12.5"}, {"yLocation", "-3.25"}, {"activeLoadout", "2"}});
    KaloCard card("AK-47");
    // The second argument is the minimum slot count: the row's 2 is below 4, so the card takes 4.
    card.updateWithKaloOwnedCardsPackage(row("KaloOwnedCards", "AK-47"), 4);
    EXPECT_EQ(card.loadoutSlots, 4) << "raised to the free slots";
    EXPECT_EQ(row("KaloOwnedCards", "AK-47")["loadoutSlots"], "2") << "the raise is not written back";
    EXPECT_DOUBLE_EQ(card.dateModified, 1700000000.5);
    EXPECT_FLOAT_EQ(card.location.x, 12.5f);
    EXPECT_FLOAT_EQ(card.location.y, -3.25f);
    EXPECT_EQ(card.activeLoadout, 2);
    EXPECT_EQ(syncMarks("AK-47"), "0/2") << "nothing rewritten";

    struct Case {
        const char* active;
        int slots;
        int expected;
        bool rewritten;
    };
    // An active loadout equal to the slot count is still valid, so 6 of 6 stays. 7 of 6 falls back
    // to 1, not to the nearest slot, and only that case writes the row. 0 is kept too.
    for (const Case& c : {Case{"6", 6, 6, false}, Case{"7", 6, 1, true}, Case{"0", 6, 0, false}}) {
        // Each round puts the row afresh with its marks at "0/2"; otherwise the rewrite in the
        // second case would still show in the third.
        putOwnedCard("M4", {{"activeLoadout", c.active}, {"loadoutSlots", std::to_string(c.slots)}});
        KaloCard clamped("M4");
        clamped.updateWithKaloOwnedCardsPackage(row("KaloOwnedCards", "M4"), 0);
        EXPECT_EQ(clamped.activeLoadout, c.expected) << c.active;
        EXPECT_EQ(row("KaloOwnedCards", "M4")["activeLoadout"], c.rewritten ? "1" : c.active) << c.active;
        EXPECT_EQ(syncMarks("M4"), c.rewritten ? "1/2" : "0/2") << c.active;
    }

    // Another gun's row leaves the card as it was.
    KaloCard other("Glock");
    // The gun key in the row must match the card's; here a Glock card is handed the AK-47 row.
    other.updateWithKaloOwnedCardsPackage(row("KaloOwnedCards", "AK-47"), 4);
    EXPECT_EQ(other.loadoutSlots, KaloCard::kDefaultLoadoutSlots);
    EXPECT_EQ(other.dateModified, 0.0);
}

TEST_F(KaloCardTest, NumberColumnsWithoutANumberKeepTheCardsValueAndSaySo)
{
    // A first good read gives the card values that the bad row below must not overwrite.
    putOwnedCard("AK-47", {{"loadoutSlots", "4"}, {"xLocation", "1.5"}, {"activeLoadout", "3"}});
    KaloCard card("AK-47");
    card.updateWithKaloOwnedCardsPackage(row("KaloOwnedCards", "AK-47"), 0);

    // Each column fails in its own way: empty, a word, a number with text around it, the text
    // NULL, and digits too large for a 32-bit int.
    putOwnedCard("AK-47", {{"dateModified", ""}, {"loadoutSlots", "many"}, {"xLocation", " 2.5cm"},
                           {"yLocation", "NULL"}, {"activeLoadout", "99999999999"}});
    const std::string log = zptest::capturedStdout(
        [&] { card.updateWithKaloOwnedCardsPackage(row("KaloOwnedCards", "AK-47"), 0); });
    EXPECT_DOUBLE_EQ(card.dateModified, 1700000000.5);
    EXPECT_EQ(card.loadoutSlots, 4);
    EXPECT_FLOAT_EQ(card.location.x, 2.5f) << "leading blanks skipped, the number prefix taken";
    EXPECT_FLOAT_EQ(card.location.y, 0.0f);
    EXPECT_EQ(card.activeLoadout, 3);
    // The lines are searched as substrings, so those for dateModified and yLocation are matched
    // only up to the quoted value.
    for (const char* line : {"KaloCard: AK-47 has no number in dateModified (\"\")",
                             "KaloCard: AK-47 has no number in loadoutSlots (\"many\"); keeping 4",
                             "KaloCard: AK-47 has no number in yLocation (\"NULL\")",
                             "KaloCard: AK-47 has no number in activeLoadout (\"99999999999\"); keeping 3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // " 2.5cm" counts as a number despite its tail, so it must not be reported.
    EXPECT_EQ(log.find("xLocation"), std::string::npos) << log;
}

TEST_F(KaloCardTest, PlaceAndActiveLoadoutAreWrittenIntoTheRowAndMarkedForTheSync)
{
    putOwnedCard("AK-47");
    KaloCard card("AK-47");
    // Both values are exact in binary, so their six-decimal texts in the row can be compared
    // exactly.
    card.setLocation(zcore::Vec2(12.5f, -3.25f));
    EXPECT_EQ(row("KaloOwnedCards", "AK-47")["xLocation"], "12.500000");
    EXPECT_EQ(row("KaloOwnedCards", "AK-47")["yLocation"], "-3.250000");
    EXPECT_EQ(syncMarks("AK-47"), "1/2");

    // Putting the row again clears the mark left by setLocation, so the "1/2" below can only come
    // from setActiveLoadout.
    putOwnedCard("AK-47");
    card.setActiveLoadout(3);
    EXPECT_EQ(card.getActiveLoadout(), 3);
    EXPECT_EQ(card.getActiveLoadoutKey(), "Loadout3");
    EXPECT_EQ(row("KaloOwnedCards", "AK-47")["activeLoadout"], "3");
    EXPECT_EQ(syncMarks("AK-47"), "1/2");

    // Without a row only the card changes.
    KaloCard unowned("Glock");
    unowned.setLocation(zcore::Vec2(4.0f, 5.0f));
    // The setter does not clamp: 9 is kept although it lies above the slot count. The fallback to
    // 1 belongs to reading a row.
    unowned.setActiveLoadout(9);
    EXPECT_FLOAT_EQ(unowned.location.x, 4.0f);
    EXPECT_EQ(unowned.activeLoadout, 9);
    EXPECT_FALSE(row("KaloOwnedCards", "Glock").exists);
    EXPECT_EQ(KaloCard::getLoadoutKey(3), "Loadout3");
}

TEST_F(KaloCardTest, DesignsAreSavedCompactAndReadBackOrTheFactoryItemStandsIn)
{
    KaloCard card("AK-47");
    const std::shared_ptr<ZPItem> factory = card.getFactoryItem();
    const std::shared_ptr<ZPItem> design = customDesign("AK-47");
    // If the two were equal, the checks below could not tell a saved design from the factory
    // fallback.
    ASSERT_FALSE(*design == *factory);

    // Nothing saved: the factory item.
    EXPECT_TRUE(*card.getItemForLoadout(2) == *factory);

    card.saveItemToLoadout(2, design);
    // A design row's key is the gun, two dashes and the loadout number.
    const ZPRow saved = row("KaloLoadouts", "AK-47--2");
    ASSERT_TRUE(saved.exists);
    EXPECT_EQ(saved["cardAndLoadout"], "AK-47--2");
    EXPECT_EQ(saved["needsSynced"], "1");
    EXPECT_EQ(saved["syncRetriesRemaining"], "2");
    EXPECT_EQ(saved["loadout"], design->flattenAndCompress(true, nullptr).dump());
    // This holds only while no text inside the design contains a colon followed by a blank.
    EXPECT_EQ(saved["loadout"].find(": "), std::string::npos) << "compact JSON";
    const std::shared_ptr<ZPItem> readBack = card.getItemForLoadout(2);
    EXPECT_TRUE(*readBack == *design);
    // This compares pointers, not contents. readBack stays alive during the second read, so the
    // two addresses cannot coincide by reuse.
    EXPECT_NE(readBack, card.getItemForLoadout(2)) << "every read is a new item";

    // The active loadout is one of them.
    card.activeLoadout = 2;
    // The field is set directly, as this gun has no owned-card row here; the active calls simply
    // use its number as the loadout.
    EXPECT_TRUE(*card.getActiveLoadoutItem() == *design);
    card.saveItemToActiveLoadout(factory);
    EXPECT_TRUE(*card.getItemForLoadout(2) == *factory);

    // Numbers outside the slots read no row; the slot count itself may be saved but reads as
    // out of range; one above is refused.
    for (int n : {-1, 6, 7})
        card.saveItemToLoadout(n, design);
    EXPECT_TRUE(row("KaloLoadouts", "AK-47--6").exists);
    EXPECT_FALSE(row("KaloLoadouts", "AK-47--7").exists);
    // The third dash is the minus sign of -1.
    EXPECT_FALSE(row("KaloLoadouts", "AK-47---1").exists);
    // The custom design was stored under 6 just above, so getting the factory item shows that the
    // read range ends one below the save range.
    EXPECT_TRUE(*card.getItemForLoadout(6) == *factory);
    EXPECT_TRUE(*card.getItemForLoadout(-1) == *factory);
}

TEST_F(KaloCardTest, DamagedDesignRowsGiveTheFactoryItemAndANullOneIsRepaired)
{
    KaloCard card("AK-47");
    const std::shared_ptr<ZPItem> factory = card.getFactoryItem();
    // "null" is valid JSON without a design, while the text for loadout 3 does not parse at all;
    // the card treats the two differently. Both start with needsSynced "0", so a "1" later proves
    // a write.
    put("KaloLoadouts", {{"cardAndLoadout", "AK-47--1"}, {"loadout", "null"}, {"needsSynced", "0"}});
    put("KaloLoadouts", {{"cardAndLoadout", "AK-47--3"}, {"loadout", "{\"v\": 1, broken"}, {"needsSynced", "0"}});

    // This read itself makes the repair, so it has to come before the row is fetched.
    EXPECT_TRUE(*card.getItemForLoadout(1) == *factory);
    const ZPRow repaired = row("KaloLoadouts", "AK-47--1");
    EXPECT_EQ(repaired["loadout"], factory->flattenAndCompress(true, nullptr).dump());
    EXPECT_EQ(repaired["needsSynced"], "1");
    EXPECT_TRUE(*card.getItemForLoadout(1) == *factory) << "the repaired row parses";

    EXPECT_TRUE(*card.getItemForLoadout(3) == *factory);
    EXPECT_EQ(row("KaloLoadouts", "AK-47--3")["loadout"], "{\"v\": 1, broken") << "a broken row is left alone";

    // A save without a design stores nothing.
    card.saveItemToLoadout(4, nullptr);
    EXPECT_FALSE(row("KaloLoadouts", "AK-47--4").exists);
}

}  // namespace kalo_card_test
