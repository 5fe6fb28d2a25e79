/*
 * Pins shared constants to literal values, so a changed word, order or count fails here. Each test
 * reads the constants directly and needs no fixture or set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPString.h"
#include "Platform/ZPProduct.h"

TEST(GameConstantsTest, CharacterSetsHoldExactlyTheirControlCharacters)
{
    EXPECT_EQ(ZPString::WHITESPACE.size(), 6u);
    EXPECT_EQ(ZPString::NEWLINES.size(), 4u);
    // String equality also fixes the order of the six characters, not just which ones are present.
    EXPECT_EQ(ZPString::WHITESPACE, std::string(" \t\n\v\f\r"));
}

TEST(GameConstantsTest, StoreProductsKeepTheirOddOrder)
{
    // Fatal, because front() and back() below need a non-empty list.
    ASSERT_EQ(ZPProduct::iAPItems.size(), 30u);
    const auto& items = ZPProduct::iAPItems;
    // A missing name gives the list's size, 30, rather than an error. The adjacency checks still
    // catch it: 30 could only follow index 29, which the last check reserves for "rubies14000".
    const auto at = [&](const char* name) { return std::find(items.begin(), items.end(), name) - items.begin(); };
    EXPECT_EQ(at("salebundle100"), at("salebundle50") + 1);
    EXPECT_EQ(at("salebundle30"), at("salebundle100") + 1);
    EXPECT_EQ(items.front(), "subscription7");
    EXPECT_EQ(items.back(), "rubies14000");
}

TEST(GameConstantsTest, TablesAndKeysHoldTheirOwnNames)
{
    const std::set<std::string> tables = {
        KaloTables::ZPFileTable, KaloTables::KaloUsers, KaloTables::KaloMenu, KaloTables::KaloGun,
        KaloTables::KaloAttachment, KaloTables::KaloPattern, KaloTables::KaloSticker, KaloTables::ZPRowDelete,
        KaloTables::KaloClanEmblemLayerStore};
    for (const auto& name : {"ZPFileTable", "KaloUsers", "KaloGun", "ZPRowDelete", "KaloClanEmblemLayerStore"})
        EXPECT_EQ(tables.count(name), 1u) << name;
    // The package types appear again as table names, with the same words.
    EXPECT_EQ(KaloTables::KaloMenu, ZPProduct::MenuPackageType);
    EXPECT_EQ(KaloTables::KaloGun, ZPProduct::MainItemPackageType);
    EXPECT_EQ(KaloTables::KaloSticker, ZPProduct::StickerPackageType);
    EXPECT_EQ(KaloKeys::UnlimitedAmmo, "UnlimitedAmmo");
    EXPECT_EQ(KaloKeys::screenHeight, "screenHeight");
    EXPECT_EQ(KaloFiles::PackageDataFile, "Data.yaml");
    // The pieces join only if Begin supplies "Delegate('" and the separator supplies ":', ", so
    // the caller adds the closing bracket.
    EXPECT_EQ(KaloDelegateCall::Begin + "Go" + KaloDelegateCall::ArgumentSeparator + "3)", "Delegate('Go:', 3)");
}

TEST(GameConstantsTest, RarityTablesAndColours)
{
    // These sizes are fatal checks because the lookups below index up to 5.
    ASSERT_EQ(KaloRarity::RarityColors.size(), 6u);
    ASSERT_EQ(KaloRarity::RarityNames.size(), 6u);
    ASSERT_EQ(KaloRarity::RarityCardSprites.size(), 6u);
    EXPECT_EQ(KaloRarity::RarityNames[0], "Common");
    EXPECT_EQ(KaloRarity::RarityCardSprites[5], "mythical_card");
    // 142/255 is about 0.5569; one 8-bit step is about 0.0039, so a neighbouring value such as 143
    // fails the tolerance.
    EXPECT_NEAR(KaloRarity::RarityColors[4].y, 142.0f / 255.0f, 1e-4f);
    EXPECT_FLOAT_EQ(KaloStyleHelper::ButtonDisabledColor.w, 0.65f);
    EXPECT_EQ(KaloStyleHelper::DarkGrayJSON.size(), 4u);
    EXPECT_DOUBLE_EQ(KaloStyleHelper::MidGrayJSON[0].get<double>(), 0.5);
}
