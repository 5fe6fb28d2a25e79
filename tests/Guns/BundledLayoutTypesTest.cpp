// Every node type that a bundled layout names is built as its own class by the game's product
// node factory, with nothing installed or registered by the test: a type that only a test
// fixture knew would reach the player as a plain NodeBase.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "LayoutData.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace bundled_layout_types_test {

using json = nlohmann::json;

void collectEntries(const json& entries, std::set<std::string>& types);

// A node entry of a cluster (or a "Nodes" description) and its children.
void collectEntry(const json& entry, std::set<std::string>& types)
{
    if (!entry.is_object())
        return;
    if (entry.contains("Type") && entry["Type"].is_string())
        types.insert(entry["Type"].get<std::string>());
    if (entry.contains("Children"))
        collectEntries(entry["Children"], types);
}

// A cluster: a list of entries, or a map whose "Nodes" is that list.
void collectEntries(const json& cluster, std::set<std::string>& types)
{
    const json* entries = &cluster;
    if (cluster.is_object() && cluster.contains("Nodes"))
        entries = &cluster["Nodes"];
    if (entries->is_array())
        for (const json& entry : *entries)
            collectEntry(entry, types);
}

// The node types a package's data names, where the package builds nodes from: the "Nodes"
// descriptions, the clusters and the attachment clusters (name -> orientation -> cluster).
std::set<std::string> nodeTypesOf(const json& data)
{
    std::set<std::string> types;
    if (!data.is_object())
        return types;
    if (data.contains("Nodes") && data["Nodes"].is_object())
        for (const auto& [name, description] : data["Nodes"].items())
            collectEntry(description, types);
    if (data.contains("Clusters") && data["Clusters"].is_object())
        for (const auto& [name, cluster] : data["Clusters"].items())
            collectEntries(cluster, types);
    if (data.contains("AttachmentClusters") && data["AttachmentClusters"].is_object())
        for (const auto& [name, orientations] : data["AttachmentClusters"].items())
            if (orientations.is_object())
                for (const auto& [orientation, cluster] : orientations.items())
                    collectEntries(cluster, types);
    return types;
}

// Package ID -> the node types its Data.yaml names, for every package in the folder.
std::map<std::string, std::set<std::string>> layoutTypes(const std::string& packagesDir)
{
    std::map<std::string, std::set<std::string>> found;
    for (const auto& [package, data] : zptest::layoutDataIn(packagesDir))
        found[package] = nodeTypesOf(data);
    return found;
}

// "<package>: <type> gives <class>" for every named type that the product factory does not
// build as class "Node<type>".
std::vector<std::string> typesNotBuiltAsTheirOwnClass(const std::map<std::string, std::set<std::string>>& layouts)
{
    std::vector<std::string> wrong;
    ZPProductNodeFactory* factory = ZPProductNodeFactory::sharedManager();
    for (const auto& [package, types] : layouts) {
        const auto info = std::make_shared<ZPBaseResourceInfo>(package);
        for (const std::string& type : types) {
            const std::shared_ptr<NodeBase> node =
                factory->createNode(type, json::object(), "Probe", info, "", package + "+Main", {});
            const std::string built = node ? node->getType() : std::string("nothing");
            if (built != "Node" + type)
                wrong.push_back(package + ": " + type + " gives " + built);
        }
    }
    return wrong;
}

TEST(BundledLayoutTypesTest, EveryTypeABundledLayoutNamesIsBuiltAsItsOwnClassByTheProductFactory)
{
    const auto layouts = layoutTypes(zptest::builtBundleDir() + "/Packages");
    // The scan reads what it should: the layouts with the collection viewer and the gun.
    ASSERT_TRUE(layouts.count("KaloMenu+TestScreen") && layouts.count("KaloMenu+ZPMultiSelectScreen") &&
                layouts.count("KaloGun+DemoPistol"));
    EXPECT_TRUE(layouts.at("KaloMenu+TestScreen").count("CollectionViewer"));
    EXPECT_TRUE(layouts.at("KaloGun+DemoPistol").count("FramePistol"));

    EXPECT_EQ(typesNotBuiltAsTheirOwnClass(layouts), std::vector<std::string>{});
}

TEST(BundledLayoutTypesTest, ALayoutWithATypeNobodyBuildsIsCaught)
{
    // Types in every place a package builds nodes from; only "Gizmo" has no class.
    const std::string packages = zptest::freshFolder("layout-types");
    zptest::writeFile(packages + "/KaloMenu+Probe+Data.yaml",
                      "Nodes:\n  Badge: {Type: TextLabel}\n"
                      "Clusters:\n  Main:\n    - Name: List\n      Type: CollectionViewer\n"
                      "      Children:\n        - {Name: Deep, Type: Gizmo}\n"
                      "  Cell:\n    Nodes: [{Name: Round, Type: Shell}]\n"
                      "AttachmentClusters:\n  Scope:\n    Left: {Nodes: [{Name: Lens, Type: Button}]}\n"
                      "Actions:\n  Go: {Type: NotANode}\n");
    const auto layouts = layoutTypes(packages);
    EXPECT_EQ(layouts.at("KaloMenu+Probe"),
              (std::set<std::string>{"Button", "CollectionViewer", "Gizmo", "Shell", "TextLabel"}));
    EXPECT_EQ(typesNotBuiltAsTheirOwnClass(layouts), std::vector<std::string>{"KaloMenu+Probe: Gizmo gives NodeBase"});
}

// "<package>: <path>" for every "Text" member of the data that reads as other than text: a
// label given a number keeps its placeholder and logs that the value is invalid. (A viewer's
// "CellTypes" are named by their keys, and "Text" may be one of them.)
void collectNonTextTexts(const json& value, const std::string& at, std::vector<std::string>& found)
{
    if (value.is_object()) {
        const bool cellTypes = at.size() >= 10 && at.compare(at.size() - 10, 10, "/CellTypes") == 0;
        for (const auto& [key, member] : value.items()) {
            if (key == "Text" && !member.is_string() && !cellTypes)
                found.push_back(at + "/Text = " + member.dump());
            collectNonTextTexts(member, at + "/" + key, found);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            collectNonTextTexts(value[i], at + "/" + std::to_string(i), found);
    }
}

std::vector<std::string> nonTextTextsIn(const std::string& packagesDir)
{
    std::vector<std::string> found;
    for (const auto& [package, data] : zptest::layoutDataIn(packagesDir))
        collectNonTextTexts(data, package, found);
    return found;
}

TEST(BundledLayoutTypesTest, EveryTextABundledLayoutGivesReadsAsText)
{
    EXPECT_EQ(nonTextTextsIn(zptest::builtBundleDir() + "/Packages"), std::vector<std::string>{});

    // A bare number reads as one; the layout's string form keeps it text.
    const std::string packages = zptest::freshFolder("layout-texts");
    zptest::writeFile(packages + "/KaloMenu+Probe+Data.yaml",
                      "Nodes:\n  Badge: {Type: TextLabel, Text: \"0\"}\n"
                      "Clusters:\n  Main:\n    - {Name: Count, Node: Badge, Text: \"5%S\"}\n"
                      "    - {Name: Dash, Type: TextLabel, Text: \"---\"}\n");
    EXPECT_EQ(nonTextTextsIn(packages), std::vector<std::string>{"KaloMenu+Probe/Nodes/Badge/Text = 0.0"});
}

}  // namespace bundled_layout_types_test
