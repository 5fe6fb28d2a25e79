#pragma once

// Where a button shows its icon beside its text (a price with its currency), read from the
// nodes as the last frame placed them.

#include <string>

class NodeBase;
class NodeButton;

namespace zptest {

// "" when the icon as drawn (the button's icon node, or the node drawn in its place) lies
// inside the button's face, is at least 40 % of the face's height and ends where the button's
// text begins (touching it by at most two units); otherwise what is wrong, with the boxes in
// world units.
std::string iconBesideTextFault(const NodeButton& button, const NodeBase& drawnIcon);

}  // namespace zptest
