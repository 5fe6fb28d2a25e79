/*
 * Checks the helpers that turn a rarity number into a name, sprite or colour, read a rarity from
 * text, and answer questions about stickers and packs from stored rows. The tests write their rows
 * first, since the helpers look them up in the object store when called. Bad rows and unknown keys
 * give a harmless result, and many also print a message, which is why those calls run under
 * captured output.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "FixedAdvanceFont.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"

// Real store rows of the app's own schema: stickers with their rarity, sticker packs with their
// dependencies and the player's collectable cards.
class RarityHelpersTest : public ::testing::Test {
protected:
    // The rarity is passed as text so that a test can store one that is no number. A failed
    // ASSERT_TRUE leaves only this helper, and the calling test goes on.
    static void sticker(const std::string& key, const std::string& rarity)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow("KaloSticker", {{"key", key}, {"rarity", rarity}})));
    }
    // The dependencies are the text of a JSON array whose entries read "table+key".
    static void pack(const std::string& key, const std::string& dependencies)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow(KaloTables::KaloStickerSheet, {{"key", key}, {"dependencies", dependencies}})));
    }
    // The card's key is the sticker's key behind a fixed prefix; a row stored without it would not
    // be that sticker's card.
    static void owned(const std::string& sticker, const std::string& count)
    {
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(ZPRow(
            KaloTables::KaloOwnedCollectableCards, {{"key", KaloRarity::StickerCardPrefix + sticker}, {"count", count}})));
    }

    // As a member it is constructed before the test body runs, so the store is in place when the
    // first row is written.
    zptest::ObjectStoreFixture bundle = zptest::makeFixedFontBundle();
};

// The scale runs from 0 to 5. Off the scale the name is "None", while the sprite and the colour
// fall back to those of Common.
TEST_F(RarityHelpersTest, NamesSpritesColoursAndTexts)
{
    EXPECT_EQ(getRarityName(5), "Mythical");
    EXPECT_EQ(getRarityName(0), "Common");
    EXPECT_EQ(getRarityName(6), "None");
    EXPECT_EQ(getRarityName(-1), "None");
    EXPECT_EQ(getRarityBubbleSprite(0), "CommonBubble");
    EXPECT_EQ(getRarityBubbleSprite(1), "UncommonBubble");
    EXPECT_EQ(getRarityBubbleSprite(5), "MythicalBubble");
    EXPECT_EQ(getRarityBubbleSprite(-2), "CommonBubble");
    EXPECT_EQ(getRarityColor(0).x, KaloRarity::RarityColors[0].x);
    // An index of 9 must read entry 0 and not run past the colour table.
    EXPECT_EQ(getRarityColor(9).y, KaloRarity::RarityColors[0].y);
    EXPECT_EQ(getRarityColor(3).z, KaloRarity::RarityColors[3].z);
    // Too high a value goes to 0 and not to the nearest end: 6 becomes 0, not 5.
    EXPECT_EQ(clampRarity(6), 0);
    EXPECT_EQ(clampRarity(-1), 0);
    EXPECT_EQ(clampRarity(5), 5);

    struct Case {
        const char* text;
        int rarity;
    };
    // Accepted are one digit on the scale or an exact name. Case, a leading space and a second
    // digit all make the text unreadable, which gives -1.
    for (const Case c : {Case{"3", 3}, Case{"0", 0}, Case{"6", -1}, Case{"epic", -1}, Case{"Epic", 3},
                         Case{"Mythical", 5}, Case{"", -1}, Case{"33", -1}, Case{" 3", -1}}) {
        EXPECT_EQ(getRarityFromString(c.text), c.rarity) << '"' << c.text << '"';
    }
    // The cut is at the first dash, so "Gun-Red-2" gives "Gun" and not "Gun-Red".
    EXPECT_EQ(getKeyBeforeDash("Gun-Red-2"), "Gun");
    EXPECT_EQ(getKeyBeforeDash("Gun"), "Gun");
    EXPECT_EQ(getKeyBeforeDash("-Gun"), "");
    EXPECT_EQ(getKeyBeforeDash(""), "");
}

TEST_F(RarityHelpersTest, HighestStickerRarityTakesOneSignAndStaysOnTheScale)
{
    sticker("A", "2");
    sticker("B", "4");
    sticker("C", "1");
    sticker("Seven", "7");
    using Counts = std::unordered_map<std::string, int>;
    // The flag picks the sign of the counts that matter: false looks at A with 2 and finds rarity
    // 2, true looks at B with -1 and finds rarity 4.
    EXPECT_EQ(getHighestStickerRarity(Counts{{"A", 2}, {"B", -1}}, false), 2);
    EXPECT_EQ(getHighestStickerRarity(Counts{{"A", 2}, {"B", -1}}, true), 4);
    // A count of 0 belongs to neither sign, so A's rarity 2 is passed over and C's 1 wins.
    EXPECT_EQ(getHighestStickerRarity(Counts{{"A", 0}, {"C", 3}}, false), 1);
    EXPECT_EQ(getHighestStickerRarity(Counts{}, false), 0);
    // The maximum is taken first and checked afterwards: 7 beats B's 4 and then falls to 0, so the
    // valid 4 is lost as well.
    EXPECT_EQ(getHighestStickerRarity(Counts{{"B", 1}, {"Seven", 1}}, false), 0)
        << "a maximum off the scale gives Common";
    // A sticker without a row is reported and skipped, and C still counts.
    std::string printed = zptest::capturedStdout(
        [] { EXPECT_EQ(getHighestStickerRarity(Counts{{"Nope", 1}, {"C", 1}}, false), 1); });
    EXPECT_NE(printed.find("Invalid Sticker Nope"), std::string::npos);
}

// One corrupt row must not spoil the answer for the others: A's 3 is still found beside it.
TEST_F(RarityHelpersTest, CorruptStoredNumbersAreReportedAndSkipped)
{
    sticker("A", "3");
    sticker("Bad", "rare");
    sticker("Empty", "");
    const std::string printed = zptest::capturedStdout([] {
        EXPECT_EQ(getHighestStickerRarity({{"A", 1}, {"Bad", 1}, {"Empty", 1}}, false), 3);
    });
    EXPECT_NE(printed.find("rarity of KaloSticker row Bad is not an integer"), std::string::npos) << printed;
    EXPECT_NE(printed.find("rarity of KaloSticker row Empty is not an integer"), std::string::npos) << printed;

    pack("P", R"(["KaloSticker+A"])");
    owned("A", "lots");
    EXPECT_FALSE(doesUserOwnStickerFromPack("P")) << "an unreadable count owns nothing";
}

TEST_F(RarityHelpersTest, PackStickersComeFromItsStickerDependencies)
{
    // Only A and C qualify. The others name another table, have a third part, are not text, or
    // have no key after the table name.
    pack("P", R"(["KaloSticker+A", "KaloMenu+Frame", "KaloSticker+B+Extra", "KaloSticker+C", 7, "KaloSticker"])");
    std::vector<std::string> stickers;
    const std::string printed = zptest::capturedStdout([&] { stickers = getSticekrsInPack("P"); });
    EXPECT_EQ(stickers, (std::vector<std::string>{"A", "C"}));
    EXPECT_NE(printed.find("is not a text"), std::string::npos) << "a dependency that is no text is reported";

    pack("Broken", "not json");
    pack("Blank", "");
    // Downloaded text: an array nested past the outside limit is refused as unreadable.
    pack("Deep", "[\"KaloSticker+A\"," + std::string(257, '[') + std::string(257, ']') + "]");
    struct Case {
        const char* pack;
        const char* alert;
    };
    // An unreadable list and an unknown pack print different alerts but both give no stickers. In
    // "Deep" the first entry is well formed, yet the whole list is refused with it.
    for (const Case c : {Case{"Broken", "Invalid dependency JSON in getSticekrsInPack"},
                         Case{"Blank", "Invalid dependency JSON in getSticekrsInPack"},
                         Case{"Deep", "Invalid dependency JSON in getSticekrsInPack"},
                         Case{"Missing", "Invalid sticker pack passed to getSticekrsInPack"}}) {
        const std::string out = zptest::capturedStdout([&] {
            EXPECT_TRUE(getSticekrsInPack(c.pack).empty());
            EXPECT_FALSE(doesUserOwnStickerFromPack(c.pack));
        });
        EXPECT_NE(out.find(c.alert), std::string::npos) << c.pack;
    }
}

TEST_F(RarityHelpersTest, OwningAnyStickerOfAPack)
{
    pack("P", R"(["KaloSticker+A", "KaloSticker+B"])");
    EXPECT_FALSE(doesUserOwnStickerFromPack("P"));
    owned("A", "0");
    EXPECT_FALSE(doesUserOwnStickerFromPack("P")) << "a count of 0 is not owned";
    // A's count is still 0 here, so a single owned sticker is enough for the pack.
    owned("B", "2");
    EXPECT_TRUE(doesUserOwnStickerFromPack("P"));
}
