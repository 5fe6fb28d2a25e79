/*
 * Turns names in layout files into places on a surface. A layout is parsed anew for each lookup,
 * nodeIn picks the cluster and findNode adds up positions down to the named node; the cell and box
 * lookups then shift that centre by the node's dimensions. surfacePixel converts the result to
 * pixels and tapLines writes it as script lines. expandLayoutTaps drives all of this for a whole
 * script, and a failed lookup travels as found == false, not as an exception.
 */
#include "LayoutPoints.h"

#include <cmath>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Foundation/ZPYAML.h"
#include "TestPaths.h"

namespace zptest {

namespace layout_points_detail {

using nlohmann::json;

// A file that cannot be read or parsed becomes a null value, which nodeIn turns away as not an
// object, so the caller sees a point that is not found.
json readLayoutFile(const std::string& path)
{
    try {
        return ZPYAML::readYAMLFileAtPath(path);
    } catch (const std::exception&) {
        return json();
    }
}

json readLayout(const std::string& packageID)
{
    return readLayoutFile(sourceDir() + "/Resources/Packages/" + packageID + "+Data.yaml");
}

// Anything that is not a number, a null or a text for instance, counts as 0, so an odd value
// shifts nothing and throws nothing.
double number(const json& value)
{
    return value.is_number() ? value.get<double>() : 0.0;
}

// A description's position: its own, under "Transformation", or its template's.
const json* positionOf(const json& node, const json& layout)
{
    // The node's own "Position" wins over the one under "Transformation"; a holder whose
    // "Position" is not an object is passed over.
    for (const json* holder : {&node, node.contains("Transformation") ? &node["Transformation"] : nullptr})
        if (holder && holder->is_object() && holder->contains("Position") && (*holder)["Position"].is_object())
            return &(*holder)["Position"];
    // Without a position of its own the node takes that of the template it names in "Nodes", which
    // may in turn name another template.
    if (node.contains("Node") && node["Node"].is_string() && layout.contains("Nodes") &&
        layout["Nodes"].contains(node["Node"].get<std::string>()))
        return positionOf(layout["Nodes"][node["Node"].get<std::string>()], layout);
    return nullptr;
}

// Depth first through "Children", adding the positions on the way.
const json* findNode(const json& nodes, const json& layout, const std::string& name, double& x, double& y)
{
    if (!nodes.is_array())
        return nullptr;
    for (const json& node : nodes) {
        const json* position = positionOf(node, layout);
        const double nx = position ? number(position->value("X", json(0))) : 0.0;
        const double ny = position ? number(position->value("Y", json(0))) : 0.0;
        // The name is tested before the children, so a parent wins over a descendant of the same
        // name. x and y change on a match alone.
        if (node.value("Name", std::string()) == name) {
            x += nx;
            y += ny;
            return &node;
        }
        if (node.contains("Children")) {
            // Each branch works on copies, so a search that fails leaves no offset behind for the
            // next sibling. A parent at (100, 50) with the wanted child at (10, -20) gives (110,
            // 30).
            double cx = x + nx, cy = y + ny;
            if (const json* found = findNode(node["Children"], layout, name, cx, cy)) {
                x = cx;
                y = cy;
                return found;
            }
        }
    }
    return nullptr;
}

// The sums are added to what the point already holds, so callers pass a fresh one at (0, 0). A
// missing cluster leaves it untouched.
const json* nodeIn(const json& layout, const std::string& cluster, const std::string& name, LayoutPoint& point)
{
    if (!layout.is_object() || !layout.contains("Clusters") || !layout["Clusters"].contains(cluster))
        return nullptr;
    const json& nodes = layout["Clusters"][cluster];
    // A reference into the layout: the node found is read after the call.
    const json* found = nodes.contains("Nodes") ? findNode(nodes["Nodes"], layout, name, point.x, point.y) : nullptr;
    point.found = found != nullptr;
    return found;
}

}  // namespace layout_points_detail

using namespace layout_points_detail;

LayoutPoint layoutNodePoint(const std::string& packageID, const std::string& nodeName, const std::string& cluster)
{
    LayoutPoint point;
    // The layout may be a temporary here because the returned pointer into it is dropped at once.
    nodeIn(readLayout(packageID), cluster, nodeName, point);
    return point;
}

LayoutPoint layoutNodePointInFile(const std::string& dataYamlPath, const std::string& nodeName,
                                  const std::string& cluster)
{
    LayoutPoint point;
    nodeIn(readLayoutFile(dataYamlPath), cluster, nodeName, point);
    return point;
}

LayoutPoint layoutCellPoint(const std::string& packageID, const std::string& viewerName, const std::string& cellType,
                            int row, int column, bool titled)
{
    LayoutPoint point;
    // Held in a local because viewer points into it for the rest of the method.
    const json layout = readLayout(packageID);
    const json* viewer = nodeIn(layout, "Main", viewerName, point);
    if (!viewer || !viewer->contains("Dimensions") || !viewer->contains("CellTypes") ||
        !(*viewer)["CellTypes"].contains(cellType)) {
        // nodeIn has already set found when the viewer exists but lacks its dimensions or the cell
        // type, so it is taken back.
        point.found = false;
        return point;
    }
    const double width = number((*viewer)["Dimensions"].value("Width", json(0)));
    const double height = number((*viewer)["Dimensions"].value("Height", json(0)));
    const json& type = (*viewer)["CellTypes"][cellType];
    // Both the cell's height and its width are percentages of the viewer's width: at width 1000,
    // 25 and 50 give a cell 250 high and 500 wide.
    const double cellHeight = width * number(type.value("YPercentUsingWidth", json(0))) / 100.0;
    const double cellWidth = width * number(type.value("XPercent", json(100))) / 100.0;
    const double titleHeight = titled ? width * number(type.value("TitleYPercentUsingWidth", json(0))) / 100.0 : 0.0;
    // The viewer's position is its centre, so half the height leads to the top edge and the extra
    // 0.5 to the cell's middle. With height 600, cells of 500 x 250 in a viewer 1000 wide and no
    // title, row 0 and column 1 lie at +175 in y and +250 in x.
    point.y += height / 2.0 - titleHeight - cellHeight * (row + 0.5);
    point.x += -width / 2.0 + cellWidth * (column + 0.5);
    return point;
}

LayoutPoint layoutBoxPoint(const std::string& packageID, const std::string& boxName, double fromLeft,
                           double fromBottom, const std::string& cluster)
{
    LayoutPoint point;
    const json layout = readLayout(packageID);
    const json* box = nodeIn(layout, cluster, boxName, point);
    if (!box || !box->contains("Dimensions")) {
        point.found = false;
        return point;
    }
    const double width = number((*box)["Dimensions"].value("Width", json(0)));
    const double height = number((*box)["Dimensions"].value("Height", json(0)));
    // Fractions are taken from the lower left corner while the position is the centre: at width
    // 400, 0.25 gives -200 + 100 = -100, and 0.5 stays in the middle.
    point.x += -width / 2.0 + width * fromLeft;
    point.y += -height / 2.0 + height * fromBottom;
    return point;
}

SurfacePixel surfacePixel(const LayoutPoint& point, int width, int height)
{
    // Height alone sets the scale for both axes; width just moves the centre. At 1334 x 750 the
    // scale is 0.5, so (100, 200) becomes pixel (717, 275), y being turned over.
    const double scale = height / 1500.0;
    return {std::lround(width / 2.0 + point.x * scale), std::lround(height / 2.0 - point.y * scale)};
}

std::string tapLines(const LayoutPoint& point, int finger, int width, int height, int waitFrames)
{
    const SurfacePixel pixel = surfacePixel(point, width, height);
    const std::string at = std::to_string(finger) + " " + std::to_string(pixel.x) + " " + std::to_string(pixel.y);
    // Finger 0 at pixel (717, 275) with a wait of 1 gives "+1 down 0 717 275" and then "+2 up 0
    // 717 275".
    return "+" + std::to_string(waitFrames) + " down " + at + "\n+2 up " + at + "\n";
}

std::string expandLayoutTaps(const std::string& script, int width, int height, std::vector<std::string>* missing)
{
    std::istringstream lines(script);
    std::string out;
    std::string line;
    while (std::getline(lines, line)) {
        // Lines that do not start with "<" pass through unchanged, empty ones too.
        if (line.empty() || line[0] != '<') {
            out += line + "\n";
            continue;
        }
        // Cuts off the first and the last character, so the closing bracket has to end the line,
        // with no blank after it.
        std::istringstream words(line.substr(1, line.size() - 2));
        std::string kind;
        std::string package;
        words >> kind >> package;
        LayoutPoint point;
        if (kind == "node") {
            std::string node;
            words >> node;
            point = layoutNodePoint(package, node);
        } else if (kind == "box") {
            std::string box;
            std::string cluster;
            double fromLeft = 0;
            double fromBottom = 0;
            words >> box >> fromLeft >> fromBottom >> cluster;
            // The cluster is a required word in this form, so the default "Main" does not step in.
            point = layoutBoxPoint(package, box, fromLeft, fromBottom, cluster);
        } else {
            // Any kind other than "node" and "box" is read as a cell, and just the word "yes"
            // makes it titled.
            std::string viewer;
            std::string cellType;
            std::string titled;
            int row = 0;
            int column = 0;
            words >> viewer >> cellType >> row >> column >> titled;
            point = layoutCellPoint(package, viewer, cellType, row, column, titled == "yes");
        }
        int finger = 0;
        int wait = 1;
        // Finger and wait close each of the three forms, so they are read here from where the
        // branch left the stream.
        words >> finger >> wait;
        if (!point.found && missing)
            missing->push_back(line);
        out += tapLines(point, finger, width, height, wait);
    }
    return out;
}

}  // namespace zptest
