// The merge group packages shipped with the app: the start-up scan records each demo group of
// the game server's content, the installer finds it present, and its layout holds the nodes of
// every merge the group lists (quantity labels per source entry, the two buttons with their
// activities, the badge).

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameConfiguration.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace merge_group_packages_test {

using nlohmann::json;

// Compares two independent sources: the content tables the game server reads, through content(),
// and the group packages the started app has in its bundle. The expected node names are built from
// the server's merge rows, so a group or source entry changed on one side alone makes the test
// fail.
class MergeGroupPackagesTest : public zptest::screens::BundledScreensFixture {
protected:
    static json content()
    {
        return json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/merging.json"));
    }
    // Every node name of a cluster description, children included.
    static void collectNames(const json& nodes, std::vector<std::string>& names, json& byName)
    {
        // Ends the recursion quietly when a Children value is not a list; a leaf passes the empty
        // array default instead.
        if (!nodes.is_array())
            return;
        for (const json& node : nodes) {
            names.push_back(node.value("Name", ""));
            byName[node.value("Name", "")] = node;
            collectNames(node.value("Children", json::array()), names, byName);
        }
    }
};

TEST_F(MergeGroupPackagesTest, EveryDemoGroupShipsAnInstalledLayoutWithTheNodesOfItsMerges)
{
    // The product's target comes with the configuration.
    ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
    const json tables = content()["tables"];
    // Pins the size, since an empty table would let the loop below pass without a single check.
    ASSERT_EQ(tables["KaloMergeGroup"].size(), 2u);
    for (const json& group : tables["KaloMergeGroup"]) {
        const std::string key = group["key"];
        SCOPED_TRACE(key);
        const std::string id = "KaloMergeGroup+" + key;
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloMergeGroup", key);
        ASSERT_TRUE(row.exists);
        EXPECT_TRUE(row.isUsable());
        // Both sides hold the list as JSON text in a string column, so they are parsed first and
        // spacing differences do not count.
        EXPECT_EQ(json::parse(row["merges"]), json::parse(group["merges"].get<std::string>()))
            << "the shipped row lists the server's merges";

        // Starts as "pending" so that the check after the call also proves a callback ran before
        // the installer returned; a failure puts its message here.
        std::string outcome = "pending";
        ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
            id, 1.0f, true, true, [&outcome](const json&) { outcome = "success"; },
            [&outcome](const json&, const std::string& message) { outcome = message; });
        EXPECT_EQ(outcome, "success") << "present in the bundle: nothing to fetch";

        const json data = ZPBaseResourceInfo(id).getRawPackageData();
        std::vector<std::string> names;
        json byName = json::object();
        collectNames(data["Clusters"]["Main"]["Nodes"], names, byName);
        ASSERT_TRUE(byName.contains("BackButton"));
        EXPECT_EQ(byName["BackButton"]["GenerateActivity"], "backButtonTapped");
        for (const json& merge : json::parse(group["merges"].get<std::string>())) {
            const std::string k = merge;
            json source;
            // Linear search by key. Without a match `source` stays null, which the array check
            // after the loop reports together with the merge key.
            for (const json& row : tables["KaloMerge"])
                if (row["key"] == k)
                    source = json::parse(row["source"].get<std::string>());
            ASSERT_TRUE(source.is_array()) << k;
            for (std::size_t i = 0; i < source.size(); ++i)
                EXPECT_TRUE(byName.contains("QuantityLabel_" + k + "_" + std::to_string(i))) << k << " " << i;
            // Labels are numbered from 0, so a merge of two source entries needs _0 and _1 and
            // must not have _2, which would be a label no entry fills.
            EXPECT_FALSE(byName.contains("QuantityLabel_" + k + "_" + std::to_string(source.size()))) << k;
            ASSERT_TRUE(byName.contains("MergeButton_" + k)) << k;
            EXPECT_EQ(byName["MergeButton_" + k]["GenerateActivity"], "Merge_" + k);
            ASSERT_TRUE(byName.contains("MergeBulkButton_" + k)) << k;
            EXPECT_EQ(byName["MergeBulkButton_" + k]["GenerateActivity"], "MergeBulk_" + k);
            EXPECT_TRUE(byName.contains("MergeBadge_" + k)) << k;
            EXPECT_TRUE(byName.contains("MergeBadgeText_" + k)) << k;
        }
    }
}

}  // namespace merge_group_packages_test
