/*
 * Pins down the rules by which a ZPRow answers for its columns, primary key, usability,
 * social-free status and signature. The tests build rows from literal column lists without storing
 * them, then compare the answers with the table configuration. ZPRow keeps process-wide state, an
 * activate-all switch and a product target index read from the configuration hook, so the fixture
 * resets both before each of its tests. Expected signatures are recomputed from the configured
 * signed columns instead of being quoted as digests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeProductHooks.h"
#include "Foundation/MD5.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStoreFixture.h"

namespace {

class ZPRowTest : public ::testing::Test {
protected:
    // Both ZPRow values are static and outlive a test. Without the reset, an index remembered from
    // an earlier test in the same process would be used and this test's hook would not be asked.
    void SetUp() override
    {
        ZPRow::ActivateAllItems = false;
        ZPRow::resetProductTargetIndexForTesting();
        hook.install();
    }
    // Left at true, the switch would also make rows usable in tests outside this fixture, such as
    // ZPRowWithoutHook.
    void TearDown() override { ZPRow::ActivateAllItems = false; }

    zptest::ObjectStoreFixture fixture;
    zptest::FakeConfigManager hook;
};

// The signature a signed row carries: its signed columns, sorted, as "name=value\n", then
// the configured suffix, through MD5.
std::string signatureOf(const ZPRow& row)
{
    std::string text;
    // The row is const, so a missing column adds an empty value and is not inserted: "rarity=2\n"
    // becomes "rarity=\n". The row's type must be a configured one, because the table pointer is
    // used directly.
    for (const std::string& column : ZPZephrinObjectConfig::getTable(row.type)->signedColumns)
        text += column + "=" + row[column] + "\n";
    return MD5(text + ZPZephrinObjectConfig::getSignatureSuffix()).hexdigest();
}

ZPRow signedGun()
{
    ZPRow row("KaloGun", {{"key", "Pistol"},
                          {"name", "Pistol"},
                          {"dateModified", "5"},
                          {"isActive", "1"},
                          {"productTarget", "1"},
                          {"category", "Handgun"},
                          {"rarity", "2"},
                          {"versionAvailable", "3"},
                          {"pixelsPerMillimeter", "12"},
                          {"widthInMM", "200"},
                          {"heightInMM", "120"},
                          {"dependencies", ""}});
    // Set last, over the final values of the other columns. The signature is not itself a signed
    // column, so storing it does not change the text it was computed from.
    row["signature"] = signatureOf(row);
    return row;
}

TEST_F(ZPRowTest, MissingColumnsReadEmptyAndWritesInsert)
{
    ZPRow row("KaloGun", {{"name", "Rifle"}});
    // Reading through a const reference must not create the column, which the has() check below
    // confirms.
    const ZPRow& constRow = row;
    EXPECT_EQ(constRow["absent"], "");
    EXPECT_FALSE(row.has("absent"));
    row["absent"] = "now";
    EXPECT_TRUE(row.has("absent"));
    EXPECT_TRUE(row.exists);
    EXPECT_FALSE(ZPRow().exists);
}

TEST_F(ZPRowTest, PrimaryKeyIsTheConfiguredColumn)
{
    EXPECT_EQ(ZPRow("KaloGun", {{"key", "Pistol"}}).primaryKey(), "Pistol");
    // The file table is keyed by fileKey, so a column named "key" is ignored there even when it is
    // present.
    EXPECT_EQ(ZPRow("ZPFileTable", {{"fileKey", "A+B+c.png"}, {"key", "other"}}).primaryKey(), "A+B+c.png");
    EXPECT_EQ(ZPRow("KaloGun", {{"name", "no key"}}).primaryKey(), "");
    EXPECT_EQ(ZPRow("NoSuchType", {{"key", "x"}}).primaryKey(), "");
}

TEST_F(ZPRowTest, UsableNeedsActiveAndTheProductTargetBit)
{
    struct Case {
        int index;
        std::string isActive;
        std::string productTarget;
        bool usable;
    };
    // A row is usable when isActive is exactly "1" and bit (index mod 32) of productTarget is set.
    // Index 5 needs 32, and 31 has only bits 0 to 4. Index 33 wraps to bit 1, so "2" passes and
    // "1" fails. "-1" is refused even though its two's complement form has every bit set.
    const std::vector<Case> cases = {
        {0, "1", "1", true},
        {0, "1", "2", false},
        {5, "1", "32", true},
        {5, "1", "31", false},
        {31, "1", "2147483648", true},
        {31, "1", "2147483647", false},
        {32, "1", "1", true},   // the index wraps at 32
        {33, "1", "2", true},
        {33, "1", "1", false},
        {1, "1", "3.000000", true},  // numbers written by the server path
        {0, "0", "1", false},
        {0, "", "1", false},
        {0, "true", "1", false},
        {0, "1", "", false},
        {0, "1", "garbage", false},
        {0, "1", "-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.isActive + " " + c.productTarget);
        // The index is remembered after its first use, so without this reset every case would be
        // judged by the first case's index.
        ZPRow::resetProductTargetIndexForTesting();
        hook.productTargetIndex = c.index;
        const ZPRow row("KaloGun", {{"key", "k"}, {"isActive", c.isActive}, {"productTarget", c.productTarget}});
        EXPECT_EQ(row.isUsable(), c.usable);
    }
}

TEST_F(ZPRowTest, ActivateAllItemsMakesEveryRowUsable)
{
    const ZPRow inactive("KaloGun", {{"key", "k"}, {"isActive", "0"}, {"productTarget", "0"}});
    EXPECT_FALSE(inactive.isUsable());
    ZPRow::ActivateAllItems = true;
    EXPECT_TRUE(inactive.isUsable());
    EXPECT_TRUE(ZPRow().isUsable());
}

TEST_F(ZPRowTest, ProductTargetIndexIsReadOncePerProcess)
{
    hook.productTargetIndex = 1;
    const ZPRow row("KaloGun", {{"key", "k"}, {"isActive", "1"}, {"productTarget", "2"}});
    EXPECT_TRUE(row.isUsable());
    // Value 2 has bit 1 set and bit 0 clear, so a second read of the hook would turn the row
    // unusable.
    hook.productTargetIndex = 0;
    EXPECT_TRUE(row.isUsable());
}

// Uses plain TEST so that no hook is installed at the start. The fallback index 0 must not be
// remembered: productTarget 2 fails on bit 0, then passes on bit 1 once a hook supplies index 1.
TEST(ZPRowWithoutHook, UsableWithoutAConfigurationHookUsesIndexZeroAndAsksAgain)
{
    zptest::ObjectStoreFixture fixture;
    ZPRow::resetProductTargetIndexForTesting();
    const ZPRow row("KaloGun", {{"key", "k"}, {"isActive", "1"}, {"productTarget", "2"}});
    EXPECT_FALSE(row.isUsable());  // no crash; bit 0 only
    zptest::FakeConfigManager hook;
    hook.productTargetIndex = 1;
    hook.install();
    EXPECT_TRUE(row.isUsable());
}

TEST_F(ZPRowTest, SocialFreeKeysComeFromTheConfiguration)
{
    struct Case {
        std::string key;
        std::string category;
        bool free;
    };
    // Either a listed key or a listed category is enough, and both comparisons are case-sensitive.
    const std::vector<Case> cases = {
        {"FreeGun", "", true},
        {"12345", "", true},  // written as a number in the YAML
        {"freegun", "", false},
        {"Other", "Discord", true},
        {"Other", "discord", false},
        {"Other", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + "/" + c.category);
        EXPECT_EQ(ZPRow("KaloGun", {{"key", c.key}, {"category", c.category}}).isSocailFree(), c.free);
    }
}

TEST_F(ZPRowTest, ColoredChecksTheSignatureOfSignedTables)
{
    struct Case {
        std::string name;
        // A plain function pointer, so the lambdas in the table cannot capture and work only on
        // the row they are given.
        void (*change)(ZPRow& row);
        bool colored;
    };
    const std::vector<Case> cases = {
        {"as signed", [](ZPRow&) {}, true},
        {"install state changed (not signed)",
         [](ZPRow& row) {
             row["versionInstalled"] = "3";
             row["installedResolutions"] = "7";
         },
         true},
        {"a signed column changed", [](ZPRow& row) { row["rarity"] = "5"; }, false},
        {"no signature", [](ZPRow& row) { row.data.erase("signature"); }, false},
        {"SQL NULL signature", [](ZPRow& row) { row["signature"] = "NULL"; }, false},
        {"a signed column missing", [](ZPRow& row) { row.data.erase("widthInMM"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters its own freshly signed row, so changes do not add up from one case to
        // the next.
        ZPRow row = signedGun();
        c.change(row);
        EXPECT_EQ(row.isColored(), c.colored);
    }
    // Tables that are not signed have nothing to test.
    EXPECT_TRUE(ZPRow("KaloPattern", {{"key", "p"}}).isColored());
    // The store's answer for a missing key carries no table, so no signature either.
    EXPECT_FALSE(ZPRow().isColored());
    EXPECT_FALSE(fixture.store()->getPackageForType("KaloGun", "NoSuchGun").isColored());
}

TEST_F(ZPRowTest, SignedColumnsExcludeTheSignatureAndInstallState)
{
    const ZPObjectTableSchema* gun = ZPZephrinObjectConfig::getTable("KaloGun");
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->hasColumn("signature"));
    // Installing a package changes these columns on the device. If they were signed, every install
    // would invalidate the signature.
    for (const char* column : {"signature", "versionInstalled", "installedResolutions"})
        EXPECT_EQ(std::count(gun->signedColumns.begin(), gun->signedColumns.end(), column), 0) << column;
    // The signed text follows the order of this list, so a different order would give a different
    // digest for the same values.
    EXPECT_TRUE(std::is_sorted(gun->signedColumns.begin(), gun->signedColumns.end()));
}

}  // namespace
