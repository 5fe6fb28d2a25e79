#pragma once

#include <memory>
#include <string>

#include "Widgets/NodeCollectionViewerDelegate.h"

// Small steps the clan list screens share when they fill a cell's nodes (the viewer's node
// vector, root first) and when they report a fault. A node that is missing or of another kind
// is skipped.
namespace ClanListCells {

template <typename T>
std::shared_ptr<T> at(const NodeVector& nodes, size_t i)
{
    return i < nodes.size() ? std::dynamic_pointer_cast<T>(nodes[i]) : nullptr;
}

void setLabel(const NodeVector& nodes, size_t i, const std::string& text);
// A button's or touch area's activity.
void setActivity(const NodeVector& nodes, size_t i, const std::string& activity);
// Logged and alerted: the alert alone says nothing on this host.
void reportFault(const std::string& text);
std::string upperCased(std::string text);

}  // namespace ClanListCells
