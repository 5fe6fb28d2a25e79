#pragma once

#include <memory>
#include <string>

class NodeBase;
class ZPAction;
class ZPNodeController;

// What the sort and filter pickers share: their rows' colours and the closing action.
namespace collection_pickers {

// Faint alternating rows, or the highlight; the label shows the text in capitals.
void paintRow(const std::shared_ptr<NodeBase>& cell, int index, bool selected, const std::string& text);
// Runs a layout's stored action on the root node of a loaded screen; null when it cannot.
std::shared_ptr<ZPAction> runRootAction(const std::shared_ptr<ZPNodeController>& controller, const char* action);

} // namespace collection_pickers
