#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class NodeActivityData;
class NodeBase;
class NodeFrame;
class TouchInformation;
class ZPAction;
class ZPActionController;
class ZPModification;

// What the gun parts with a player-chosen state share: running one of the layout's stored
// actions on the part, telling the game that the gun's shape may have changed, and recording
// the state in the item.
namespace GunPartState {
// The action controller of the node's controller; empty when either is gone.
std::shared_ptr<ZPActionController> actionControllerOf(const NodeBase& node);
// The base resource ID of the node's own package ("" without one).
std::string ownResourceID(const NodeBase& node);
// Runs the stored action (a bare name, the part's own package) on node; empty without a
// controller or an action controller, or when nothing was built.
std::shared_ptr<ZPAction> runStoredAction(NodeBase& node, const std::string& actionName);
// The same for any action JSON (a stored name with overrides, a list, an object).
std::shared_ptr<ZPAction> runActionData(NodeBase& node, const nlohmann::json& data);
// Emits "NodeConfigurationUpdate" when the node counts towards the gun's bounding rectangle.
void announceConfigurationUpdate(const NodeBase& node);
// The part's item modifications: one AlterState modification of its name, package, item path
// and state while it records its state and the player changed it (or when forced); else none.
std::vector<std::shared_ptr<ZPModification>> stateModifications(const NodeBase& node, bool force, int state);
// Whether the modification is an AlterState one; any other type is logged as
// "<type> handleZPModification: Unsupported ZPItemModificationType <n>.".
bool isAlterState(const std::string& type, const ZPModification& modification);
// A dragged part's touch activity: hands the touch to down, move or up by its state (other
// states do nothing). Answers true, also when data carries no touch (then reported as from
// receiver).
bool dispatchDragTouch(const std::string& activity, const std::string& receiver, const NodeActivityData& data,
                       const std::function<void()>& down, const std::function<void(const TouchInformation&)>& move,
                       const std::function<void()>& up);
// The touch's horizontal move in the node's scaled screen points (unscaled without a camera);
// empty without a node controller.
std::optional<float> scaledMoveX(const NodeBase& node, const TouchInformation& info);
// With an individual-shell magazine that has no round left in its current section: reports
// "MagazineEmpty" to the nodes tagged "MagazineEmpty" through part's delegate, with the frame as
// the message's node, and answers true (the part then waits for "MagazineReloaded").
bool reportEmptyShellMagazine(NodeBase& part, NodeFrame& frame);
} // namespace GunPartState
