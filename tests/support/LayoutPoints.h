#pragma once

// Touch points of scripted runs taken from the shipped layout packages (their node positions,
// a collection viewer's cell grid), so a script follows the layouts rather than fixed numbers.
// Layout units: 1500 high, the origin in the middle, Y up.

#include <string>
#include <vector>

namespace zptest {

struct LayoutPoint {
    double x = 0;
    double y = 0;
    bool found = false;
};

// The position of the first node of that name in the cluster of the package
// ("KaloMenu+TradeSelectPartnerScreen"): its own position (or its template's) plus that of
// every node it is a child of. Not found when the package or the node is missing.
LayoutPoint layoutNodePoint(const std::string& packageID, const std::string& nodeName,
                            const std::string& cluster = "Main");
// The same in a layout file outside the shipped packages (a package the build draws, such as
// the demo sticker sheets in the built bundle).
LayoutPoint layoutNodePointInFile(const std::string& dataYamlPath, const std::string& nodeName,
                                  const std::string& cluster = "Main");
// The centre of a cell of a collection viewer's first section: the viewer's top, less the
// section's title row when it has one, less whole rows, and the column's middle.
LayoutPoint layoutCellPoint(const std::string& packageID, const std::string& viewerName, const std::string& cellType,
                            int row, int column, bool titled);
// A point within a box node ("ButtonContainer" of the easy popup): fractions of its width from
// its left edge and of its height from its bottom, as the engine places a popup's buttons.
LayoutPoint layoutBoxPoint(const std::string& packageID, const std::string& boxName, double fromLeft,
                           double fromBottom, const std::string& cluster = "Main");

// The surface pixel of a layout point on a run of that size, y from the top.
struct SurfacePixel {
    long x = 0;
    long y = 0;
};
SurfacePixel surfacePixel(const LayoutPoint& point, int width, int height);

// Script lines "down" and "up" for one tap at the point on a run of that size, the first after
// waitFrames, the second two frames later.
std::string tapLines(const LayoutPoint& point, int finger, int width, int height, int waitFrames = 1);

// The script with its tap lines made into "down" and "up" lines at the layouts' places:
// <node PACKAGE NODE FINGER WAIT>, <cell PACKAGE VIEWER CELLTYPE ROW COLUMN TITLED FINGER WAIT>
// and <box PACKAGE BOX FROMLEFT FROMBOTTOM CLUSTER FINGER WAIT>. A tap whose node is not in its
// layout is listed in missing (and made at the origin).
std::string expandLayoutTaps(const std::string& script, int width, int height, std::vector<std::string>* missing);

}  // namespace zptest
