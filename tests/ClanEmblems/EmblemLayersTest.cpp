/*
 * Checks how emblem component keys are split into base and rarity, how variants and layer
 * replacements are worked out from stored rows, and how a row's layer and offset become a depth.
 * The fixture sets up an object store from the project's own config, and tests that depend on rows
 * insert them through addRow before calling the function under test. The two key-parsing tests add
 * no rows, since their results come from the text alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanEmblems/EmblemLayers.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;
using Keys = std::vector<std::string>;

namespace emblem_layers_test {

class EmblemLayersTest : public ::testing::Test {
protected:
    // The bundle member is constructed before SetUp runs, so the store is requested only once its
    // fixture exists.
    void SetUp() override { store = zptest::ObjectStoreFixture::store(); }

    // A component row; inactive rows are not usable.
    void addRow(const std::string& key, const std::string& layer, bool active = true, const std::string& offset = "0")
    {
        const json row = {{"key", key},       {"name", key},        {"dateModified", 1},
                          {"isActive", active ? "1" : "0"}, {"productTarget", "255"}, {"layer", layer},
                          {"layerOffset", offset}, {"rarity", "0"}};
        // A failed ASSERT here returns from addRow only; the calling test carries on without the
        // row.
        ASSERT_TRUE(store->setRowValue(row, "KaloEmblemLayer")) << row.dump();
    }

    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    ZPZephrinObjectManager* store = nullptr;
};

TEST_F(EmblemLayersTest, BaseKeysDropOnlyADigitSuffixAfterTheLastUnderscore)
{
    // An empty suffix is dropped too, so "Eagle_" gives "Eagle", while one non-digit keeps the
    // whole key, as in "Eagle_3b".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Eagle_3", "Eagle"}, {"Eagle", "Eagle"},           {"Eagle_3b", "Eagle_3b"}, {"Big_Eagle_12", "Big_Eagle"},
        {"Eagle_", "Eagle"},  {"Big_Eagle", "Big_Eagle"}, {"_4", ""},               {"", ""},
    };
    for (const auto& [key, base] : cases)
        EXPECT_EQ(getEmblemBaseKey(key), base) << key;
}

TEST_F(EmblemLayersTest, RaritiesAreTheDigitsBelowSixAndZeroOtherwise)
{
    // The suffix must be a single digit: "Eagle_12" gives 0, not 1 or 2, and the twenty nines, too
    // large for 64 bits, also give 0.
    const std::vector<std::pair<std::string, int>> cases = {
        {"Eagle_3", 3}, {"Eagle_0", 0}, {"Eagle_5", 5},  {"Big_Eagle_4", 4}, {"Eagle_6", 0},
        {"Eagle", 0},   {"Eagle_x", 0}, {"Eagle_", 0},   {"Eagle_12", 0},    {"Eagle_99999999999999999999", 0},
    };
    for (const auto& [key, rarity] : cases)
        EXPECT_EQ(getEmblemRarity(key), rarity) << key;
}

TEST_F(EmblemLayersTest, VariantsAreTheFirstUnbrokenRunOfUsableRows)
{
    // With no Eagle_0 the run starts at 1, so a leading gap does not end the search.
    addRow("Eagle_1", "Icon");
    addRow("Eagle_2", "Icon");
    addRow("Eagle_4", "Icon");
    EXPECT_EQ(getEmblemVariants("Eagle"), (Keys{"Eagle_1", "Eagle_2"})) << "the missing Eagle_3 ends the run";

    addRow("Hawk_0", "Icon", false);
    addRow("Hawk_1", "Icon");
    addRow("Hawk_2", "Icon", false);
    addRow("Hawk_3", "Icon");
    EXPECT_EQ(getEmblemVariants("Hawk"), (Keys{"Hawk_1"})) << "an unusable row is a gap";

    addRow("Dove_0", "Icon", false);
    EXPECT_EQ(getEmblemVariants("Dove"), Keys{});
    EXPECT_EQ(getEmblemVariants("Nothing"), Keys{});
}

TEST_F(EmblemLayersTest, ReplacingALayerPutsTheKeyFirstAndDropsItsLayerAndRowlessKeys)
{
    addRow("A_0", "Icon");
    addRow("B_2", "Border");
    addRow("C_1", "Icon");
    addRow("D_0", "Backing");
    // C_1 is an Icon, so it displaces A_0; Z_1 goes because it has no row, and B_2 stays as the
    // Border.
    EXPECT_EQ(replaceEmblemLayer({"A_0", "B_2", "Z_1"}, "C_1"), (Keys{"C_1", "B_2"}));
    EXPECT_EQ(replaceEmblemLayer({"D_0", "A_0", "B_2"}, "C_1"), (Keys{"C_1", "D_0", "B_2"})) << "order kept";
    EXPECT_EQ(replaceEmblemLayer({"A_0", "B_2"}, "Z_1"), Keys{}) << "a key without a row";
    EXPECT_EQ(replaceEmblemLayer({}, "C_1"), (Keys{"C_1"}));
}

// The draw order: Backing at the back, then Border, Badge, Icon and Effect on top, each moved by
// layerOffset / 100; an offset that does not read counts 0 and is reported.
TEST_F(EmblemLayersTest, LayerFieldsOrderTheLayersAndReadTheOffset)
{
    struct Case {
        const char* layer;
        const char* offset;
        float field;
        bool reported;
    };
    // Backing with "-2.5" gives -0.04 - 0.025 = -0.065. An unknown layer such as Sticker gets 0
    // without a report. Trailing text, "nan" and the overflowing "1e999" all count as unreadable.
    const std::vector<Case> cases = {
        {"Icon", "0", -0.01f, false},     {"Effect", "0", 0.0f, false},     {"Badge", "0", -0.02f, false},
        {"Border", "0", -0.03f, false},   {"Backing", "0", -0.04f, false},  {"Sticker", "0", 0.0f, false},
        {"Icon", "1", 0.0f, false},       {"Backing", "-2.5", -0.065f, false}, {"Icon", "", -0.01f, true},
        {"Icon", "abc", -0.01f, true},    {"Icon", "1x", -0.01f, true},     {"Border", "nan", -0.03f, true},
        {"Border", "1e999", -0.03f, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh key per case keeps each row separate from the earlier ones.
        const std::string key = "Part" + std::to_string(n++) + "_0";
        addRow(key, c.layer, true, c.offset);
        const ZPRow row = store->getPackageForType("KaloEmblemLayer", key);
        ASSERT_TRUE(row.exists);
        // Capture starts after the row is stored and fetched, so only output from
        // getEmblemLayerField is searched.
        testing::internal::CaptureStdout();
        const float field = getEmblemLayerField(row);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NEAR(field, c.field, 1e-6f) << c.layer << " " << c.offset;
        EXPECT_EQ(log.find("has no readable layerOffset") != std::string::npos, c.reported) << c.offset << ": " << log;
    }
}

}  // namespace emblem_layers_test
