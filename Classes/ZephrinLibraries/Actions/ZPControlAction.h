#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Actions/ZPAction.h"

class ZPActionController;

// An action that runs other actions, its children, instead of changing nodes itself. Children
// point back through their weak parent link, which assignParentToChildren sets once the
// control action is owned by a shared pointer. Without children a plain control action simply
// lasts its "Duration".
class ZPControlAction : public ZPAction {
public:
    ZPControlAction(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                    std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                    float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    std::unordered_set<std::shared_ptr<NodeBase>> getTargetNodes() const override;
    void willEnd() override;
    void manualEnd() override;
    // Tells every node of targetNodes that this action completed.
    void end() override;
    // A child tells its parent that it has finished (or, when forked, was cancelled).
    virtual void childFinished(std::shared_ptr<ZPAction> child);

    std::vector<std::shared_ptr<ZPAction>>& getChildren() { return children; }
    std::vector<std::shared_ptr<ZPAction>> getChildren() const { return children; }
    void setChildren(std::vector<std::shared_ptr<ZPAction>> list) { children = std::move(list); }
    void setTargetNodes(std::unordered_set<std::shared_ptr<NodeBase>> nodes) { targetNodes = std::move(nodes); }
    bool getManualAutomating() const { return manualAutomating; }
    void setManualAutomating(bool value) { manualAutomating = value; }

    // Puts newChild in every place of oldChild (taking over its parent), or removes the first
    // oldChild when newChild is empty; clears oldChild's parent. False, with an alert, when
    // oldChild is not a child.
    bool replaceChildAction(std::shared_ptr<ZPAction> oldChild, std::shared_ptr<ZPAction> newChild);
    void assignParentToChildren();

protected:
    // Builds the children of the list under the composite's key (an array, an object's values in
    // key order, one other value, or nothing for null) through the factory, each with overrides
    // {"ResolveOnRun": true} when this action resolves on run; failures leave no entry. Calls
    // added(child) for each built one. The children start from this action's prioritized list;
    // package IDs that one element adds (a stored name's) reach the elements after it.
    void buildChildren(const nlohmann::json& list, const std::weak_ptr<NodeBase>& callingNode,
                       const std::string& baseResourceID, float initialPercent,
                       const std::function<void(const std::shared_ptr<ZPAction>&)>& added);
    // The action that runs instead of this one when resolution on run builds another (a spawn
    // for several nodes); empty when this one runs.
    std::shared_ptr<ZPAction> replacementOnRun();
    // The clock of a composite: stepped (backwards when reversed) within 0..duration, and the
    // action ended through the controller once its list is empty, never on time alone.
    void advanceCompositeClock(float seconds);
    // After the children of a cancelled composite: a forked one counts as finished to its
    // parent, any other cancels its parent, so no parent waits for it.
    void cancelUpwards(ZPActionController& controller);
    // Adds the child's target nodes to targetNodes.
    void addTargetNodesOf(const ZPAction& child);
    // The removal of one child with no report (finished children leave the list).
    void removeChild(const std::shared_ptr<ZPAction>& child);
    // The end of an action handed back from manual control once its last child finished: one
    // willEnd, through the controller when a started child brought this action into its active
    // table (so no stale entry holds the group), else directly.
    void finishAutomating();

    std::vector<std::shared_ptr<ZPAction>> children;
    std::unordered_set<std::shared_ptr<NodeBase>> targetNodes;
    // Set while an action handed back from manual control runs by itself until it finishes.
    bool manualAutomating = false;
};
