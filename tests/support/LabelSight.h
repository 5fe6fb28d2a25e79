#pragma once

// What a text label's drawing does to the picture, read back from real GL: the frame is drawn
// with the label and without it, and the pixels that differ are the label as the player sees
// it. A label hidden under a sprite drawn after it, or drawn in the colour of what lies under
// it, changes nothing.

#include <functional>
#include <memory>
#include <vector>

class NodeBase;
class NodeTextLabel;

namespace zptest {

struct LabelSight {
    int changed = 0;  // pixels whose colour the label changes
    int left = 0;     // box of those pixels on the surface, y from the top, inclusive
    int top = 0;
    int right = -1;
    int bottom = -1;
    // The WCAG ratio of the changed pixels as drawn (their mean colour) against the same pixels
    // without the label; 0 when nothing changed. Glyph edges lower it a little.
    double contrast = 0.0;
    int height() const { return changed > 0 ? bottom - top + 1 : 0; }
    int width() const { return changed > 0 ? right - left + 1 : 0; }
};

// Draws with drawFrame (which must not move time on, so that nothing else changes between the
// two pictures) once as the label stands and once with the label switched off, on a surface
// of width x height, and leaves the label on again. A pixel counts when a colour channel moves
// by more than a quarter of its range, so blending at the glyphs' edges does not.
LabelSight labelSight(NodeBase& label, const std::function<void()>& drawFrame, int width, int height);

// The text labels under the node that draw a text, highest on the screen first.
std::vector<std::shared_ptr<NodeTextLabel>> textsUnder(const NodeBase& root);

}  // namespace zptest
