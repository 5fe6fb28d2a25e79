#pragma once

#include <memory>
#include <string>
#include <vector>

class NodeBase;
class ZPAction;
class ZPModification;

// What the gun parts with a player-chosen state share: running one of the layout's stored
// actions on the part, telling the game that the gun's shape may have changed, and recording
// the state in the item.
namespace GunPartState {
// Runs the stored action (a bare name, the part's own package) on node; empty without a
// controller or an action controller, or when nothing was built.
std::shared_ptr<ZPAction> runStoredAction(NodeBase& node, const std::string& actionName);
// Emits "NodeConfigurationUpdate" when the node counts towards the gun's bounding rectangle.
void announceConfigurationUpdate(const NodeBase& node);
// The part's item modifications: one AlterState modification of its name, package, item path
// and state while it records its state and the player changed it (or when forced); else none.
std::vector<std::shared_ptr<ZPModification>> stateModifications(const NodeBase& node, bool force, int state);
// Whether the modification is an AlterState one; any other type is logged as
// "<type> handleZPModification: Unsupported ZPItemModificationType <n>.".
bool isAlterState(const std::string& type, const ZPModification& modification);
} // namespace GunPartState
