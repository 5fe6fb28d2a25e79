#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// A gun part the player steps through a fixed number of looks by tapping it. Each state is
// shown by the layout's stored action <name>ToggleState<n>; the state is kept in the item as an
// AlterState modification while it differs from the layout's.
class NodeMultiState : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeMultiState, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    std::vector<std::shared_ptr<ZPModification>> getZPModifications(bool force) override;
    bool handleZPModification(ZPModification& modification) override;

    // The one way the state changes: shows state n and records whether it is the layout's.
    void setState(int n);

    int getCurrentState() const { return currentState; }
    int getDefaultState() const { return defaultState; }
    int getMaxStates() const { return maxStates; }

private:
    int currentState = 0;
    int defaultState = 0;
    int maxStates = 0;
};
