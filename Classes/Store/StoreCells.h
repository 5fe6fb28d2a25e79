#pragma once

#include <memory>
#include <string>

#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeTextLabel;

// Small steps the two store screens share over a cell's nodes (the viewer's node vector, root
// first) and their bar. A node that is missing or of another kind is skipped.
namespace StoreCells {

std::shared_ptr<NodeBase> nodeAt(const NodeVector& nodes, std::size_t i);

template <class T>
std::shared_ptr<T> typedAt(const NodeVector& nodes, std::size_t i)
{
    return std::dynamic_pointer_cast<T>(nodeAt(nodes, i));
}

void setLabel(const NodeVector& nodes, std::size_t i, const std::string& text);
// The player's coins and rubies, comma-separated.
void showCurrencies(const std::shared_ptr<NodeTextLabel>& coins, const std::shared_ptr<NodeTextLabel>& rubies);

}  // namespace StoreCells
