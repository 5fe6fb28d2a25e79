#pragma once

#include <memory>
#include <string>

class NodeBase;

// The card place a tapped card of a trade screen stands in: its parent is named
// "<anything>Backing<n>" for the places 1 to 6 of a side.
namespace TradeCardPlace {
// The group index (place - 1, 0 to 5) of the tapped node's place; -1 for a node without a
// parent, and -1 after reporting "Invalid touch found" (a name that does not split in two at
// "Backing") or "Invalid index in node name" (a part after it that is not 1 to 6).
int groupIndexForTap(const std::shared_ptr<NodeBase>& tapped);
} // namespace TradeCardPlace
