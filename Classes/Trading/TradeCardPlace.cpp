/*
 * Turns a tapped card into the zero-based index of its place by parsing the name of the tapped
 * node's parent; a tap without a valid place ends in -1.
 */
#include "Trading/TradeCardPlace.h"

#include <charconv>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeBase.h"

int TradeCardPlace::groupIndexForTap(const std::shared_ptr<NodeBase>& tapped)
{
    const std::shared_ptr<NodeBase> place = tapped ? tapped->getParent().lock() : nullptr;
    if (!place)
        return -1;
    const std::vector<std::string> parts = ZPString::splitString(place->getName(), std::string("Backing"));
    if (parts.size() != 2) {
        ZPLogMessage("Invalid touch found");
        ZPAlertMessage("Invalid touch found");
        return -1;
    }
    // A part that is not a whole number counts as an index outside the places.
    int number = 0;
    const std::string& text = parts[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops at the first non-digit, so the end check is what refuses "LeftBacking3x",
    // while "LeftBacking3" gives 3 and returns 2.
    if (error != std::errc() || end != text.data() + text.size() || number < 1 || number > 6) {
        ZPLogMessage("Invalid index in node name");
        ZPAlertMessage("Invalid index in node name");
        return -1;
    }
    return number - 1;
}
