#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// A gun part with two positions, down and up, flipped by a tap through the layout's stored
// actions <name>FlipUp and <name>FlipDown. The position is taken when the action completes and
// kept in the item as an AlterState modification while it is up.
class NodeFlippable : public NodeBase {
public:
    enum FlipState : int { Down = 0, Up = 1, Flipping = 2 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeFlippable, NodeBase)
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;
    std::vector<std::shared_ptr<ZPModification>> getZPModifications(bool force) override;
    bool handleZPModification(ZPModification& modification) override;

    // Starts the flip to the other position; ignored while a flip runs.
    void flip();
    void setFlipState(int state);
    int getFlipState() const { return flipState; }

private:
    int flipState = Down;
    int defaultFlipState = Down;
    // The position a running flip started from, taken again when the flip cannot finish.
    int flipFrom = Down;
};
