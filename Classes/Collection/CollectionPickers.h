#pragma once

#include <memory>
#include <string>

class NodeBase;
class ZPNodeController;

// What the sort and filter pickers share: their rows' colours, and the calls
// that hand a choice to the collection screen.
namespace collection_pickers {

// Faint alternating rows, or the highlight; the label shows the text in capitals.
void paintRow(const std::shared_ptr<NodeBase>& cell, int index, bool selected, const std::string& text);
// Runs a layout's stored action on the root node of a loaded screen.
void runRootAction(const std::shared_ptr<ZPNodeController>& controller, const char* action);

// The collection screen's controls.
void setCollectionSortField(const std::string& field);
void setCollectionFilter(const std::string& group, const std::string& value);
// Hides the collection screen at once.
void hideCollection();

} // namespace collection_pickers
