// The nodes in the cells of the bundled layouts' lists keep the place and size their layout gives
// them. A list adds a cell's cluster through AddCluster, which places every new node again from
// its "Transformation" alone: a web image whose "Scale" or "Position" sits beside it loses them
// and shows as a speck of its aspect ratio at the cell's centre, and a caption or an icon so
// placed is drawn at the centre too, over the picture and the cell's other texts.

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

// Whether the cell's placing from "Transformation" alone changes what the key set: not when
// "Transformation" sets the key itself, nor when the value is the one the placing starts from
// (a position, rotation or offset of 0, a scale of 1).
bool lostByTheCell(const json& node, const std::string& key)
{
    if (node.contains("Transformation") && node["Transformation"].is_object() && node["Transformation"].contains(key))
        return false;
    const double start = key == "Scale" ? 1.0 : 0.0;
    const json& value = node[key];
    if (key == "Anchor" || !value.is_object())
        return true;
    for (const auto& [axis, number] : value.items())
        if (!number.is_number() || number.get<double>() != start)
            return true;
    return false;
}

// "<package> <cluster>/<node>: <key>" for every node of the entries (with the "Node" description
// it names under it) that has a placement key outside its "Transformation".
void collectLooseNodes(const json& entries, const json& descriptions, const std::string& at,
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
        for (const char* key : kPlacementKeys)
            if (node.contains(key) && lostByTheCell(node, key))
                found.push_back(name + ": " + key);
        if (entry.contains("Children"))
            collectLooseNodes(entry["Children"], descriptions, name, found);
    }
}

std::vector<std::string> looseNodesInCells(const std::string& packagesDir, int& cellClusters)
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
            collectLooseNodes(entries.is_object() ? entries.value("Nodes", json::array()) : entries, descriptions,
                                 package + " " + cluster, found);
        }
    }
    return found;
}

}  // namespace bundled_cell_layouts_test

using namespace bundled_cell_layouts_test;

TEST(BundledCellLayoutsTest, EveryNodeInAListCellHasItsPlacementInsideTransformation)
{
    int cellClusters = 0;
    const std::vector<std::string> loose = looseNodesInCells(zptest::builtBundleDir() + "/Packages", cellClusters);
    // The scan reads what it should: the many lists of the bundled screens.
    EXPECT_GT(cellClusters, 20);
    EXPECT_EQ(loose, std::vector<std::string>{});
}

TEST(BundledCellLayoutsTest, ANodeWithALooseScaleInACellOrItsDescriptionIsCaught)
{
    const std::string packages = zptest::freshFolder("cell-layouts");
    zptest::writeFile(packages + "/KaloMenu+Probe+Data.yaml",
                      "Nodes:\n  Pic: {Type: WebImage, ImageSize: {Width: 2, Height: 1}, Scale: {X: 9, Y: 9, Z: 1}}\n"
                      "  Caption: {Type: TextLabel, FontSize: 30}\n"
                      "Clusters:\n"
                      "  Main:\n    - Name: List\n      Type: CollectionViewer\n"
                      "      CellTypes: {Row: {CellCluster: Cell, TitleCluster: Title}}\n"
                      "      Children: [{Name: Outside, Type: WebImage, Scale: {X: 9, Y: 9, Z: 1}}]\n"
                      "  Cell:\n    Nodes:\n"
                      "      - {Name: Kept, Type: WebImage, Transformation: {Scale: {X: 9, Y: 9, Z: 1}}}\n"
                      "      - {Name: Named, Node: Pic}\n"
                      "      - {Name: Box, Type: Base, Children: [{Name: Deep, Type: WebImage, Position: {X: 1, Y: 0, Z: 0}}]}\n"
                      "      - {Name: Flagged, Node: Caption, Position: {X: -60, Y: 150, Z: 3}}\n"
                      "      - {Name: Placed, Node: Caption, Transformation: {Position: {X: 60, Y: 150, Z: 3}}}\n"
                      "      - {Name: Centred, Node: Caption, Position: {X: 0, Y: 0, Z: 0}, Scale: {X: 1, Y: 1, Z: 1}}\n"
                      "      - {Name: Twice, Node: Pic, Transformation: {Scale: {X: 9, Y: 9, Z: 1}}}\n"
                      "  Title:\n    - {Name: Flag, Type: WebImage, Rotation: {X: 0, Y: 0, Z: 9}}\n");
    int cellClusters = 0;
    EXPECT_EQ(looseNodesInCells(packages, cellClusters),
              (std::vector<std::string>{"KaloMenu+Probe Cell/Named: Scale", "KaloMenu+Probe Cell/Box/Deep: Position",
                                        "KaloMenu+Probe Cell/Flagged: Position", "KaloMenu+Probe Title/Flag: Rotation"}));
    EXPECT_EQ(cellClusters, 2);
}
