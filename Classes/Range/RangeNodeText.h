#pragma once

#include <memory>
#include <string>

class NodeBase;

// Text into the range screens' layout nodes, which a layout may leave out or give another type.
namespace RangeNodeText {
// The node's text when it is a text label; a node of another type, or none, is left alone.
void setText(const std::shared_ptr<NodeBase>& node, const std::string& text);
}  // namespace RangeNodeText
