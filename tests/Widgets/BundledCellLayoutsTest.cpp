// The pictures in the cells of the bundled layouts' lists keep the size their layout gives them.
// A list adds a cell's cluster through AddCluster, which places every new node again from its
// "Transformation" alone: a web image whose "Scale" or "Position" sits beside it loses them and
// shows as a speck of its aspect ratio at the cell's centre.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LayoutData.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace bundled_cell_layouts_test {

using json = nlohmann::json;

const char* const kPlacementKeys[] = {"Position", "Scale", "Rotation", "Anchor", "Offset"};

// The cluster names that the data's lists make cells and titles of, wherever the lists sit.
void collectCellClusters(const json& value, std::set<std::string>& clusters)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if ((key == "CellCluster" || key == "TitleCluster") && member.is_string())
                clusters.insert(member.get<std::string>());
            collectCellClusters(member, clusters);
        }
    } else if (value.is_array()) {
        for (const json& member : value)
            collectCellClusters(member, clusters);
    }
}

// "<package> <cluster>/<node>: <key>" for every web image of the entries (with the "Node"
// description it names under it) that has a placement key outside its "Transformation".
void collectLoosePictures(const json& entries, const json& descriptions, const std::string& at,
                          std::vector<std::string>& found)
{
    if (!entries.is_array())
        return;
    for (const json& entry : entries) {
        if (!entry.is_object())
            continue;
        json node = json::object();
        if (entry.contains("Node") && entry["Node"].is_string() && descriptions.is_object() &&
            descriptions.contains(entry["Node"].get<std::string>()))
            node = descriptions[entry["Node"].get<std::string>()];
        for (const auto& [key, member] : entry.items())
            node[key] = member;
        const std::string name = at + "/" + node.value("Name", std::string("?"));
        if (node.value("Type", std::string()) == "WebImage")
            for (const char* key : kPlacementKeys)
                if (node.contains(key))
                    found.push_back(name + ": " + key);
        if (entry.contains("Children"))
            collectLoosePictures(entry["Children"], descriptions, name, found);
    }
}

std::vector<std::string> loosePicturesInCells(const std::string& packagesDir, int& cellClusters)
{
    std::vector<std::string> found;
    cellClusters = 0;
    for (const auto& [package, data] : zptest::layoutDataIn(packagesDir)) {
        if (!data.is_object() || !data.contains("Clusters") || !data["Clusters"].is_object())
            continue;
        std::set<std::string> clusters;
        collectCellClusters(data["Clusters"], clusters);
        const json descriptions = data.value("Nodes", json::object());
        for (const std::string& cluster : clusters) {
            if (!data["Clusters"].contains(cluster))
                continue;
            ++cellClusters;
            const json& entries = data["Clusters"][cluster];
            collectLoosePictures(entries.is_object() ? entries.value("Nodes", json::array()) : entries, descriptions,
                                 package + " " + cluster, found);
        }
    }
    return found;
}

}  // namespace bundled_cell_layouts_test

using namespace bundled_cell_layouts_test;

TEST(BundledCellLayoutsTest, EveryPictureInAListCellHasItsPlacementInsideTransformation)
{
    int cellClusters = 0;
    const std::vector<std::string> loose = loosePicturesInCells(zptest::builtBundleDir() + "/Packages", cellClusters);
    // The scan reads what it should: the many lists of the bundled screens.
    EXPECT_GT(cellClusters, 20);
    EXPECT_EQ(loose, std::vector<std::string>{});
}

TEST(BundledCellLayoutsTest, APictureWithALooseScaleInACellOrItsDescriptionIsCaught)
{
    const std::string packages = zptest::freshFolder("cell-layouts");
    zptest::writeFile(packages + "/KaloMenu+Probe+Data.yaml",
                      "Nodes:\n  Pic: {Type: WebImage, ImageSize: {Width: 2, Height: 1}, Scale: {X: 9, Y: 9, Z: 1}}\n"
                      "Clusters:\n"
                      "  Main:\n    - Name: List\n      Type: CollectionViewer\n"
                      "      CellTypes: {Row: {CellCluster: Cell, TitleCluster: Title}}\n"
                      "      Children: [{Name: Outside, Type: WebImage, Scale: {X: 9, Y: 9, Z: 1}}]\n"
                      "  Cell:\n    Nodes:\n"
                      "      - {Name: Kept, Type: WebImage, Transformation: {Scale: {X: 9, Y: 9, Z: 1}}}\n"
                      "      - {Name: Named, Node: Pic}\n"
                      "      - {Name: Box, Type: Base, Children: [{Name: Deep, Type: WebImage, Position: {X: 1, Y: 0, Z: 0}}]}\n"
                      "  Title:\n    - {Name: Flag, Type: WebImage, Rotation: {X: 0, Y: 0, Z: 9}}\n");
    int cellClusters = 0;
    EXPECT_EQ(loosePicturesInCells(packages, cellClusters),
              (std::vector<std::string>{"KaloMenu+Probe Cell/Named: Scale", "KaloMenu+Probe Cell/Box/Deep: Position",
                                        "KaloMenu+Probe Title/Flag: Rotation"}));
    EXPECT_EQ(cellClusters, 2);
}
