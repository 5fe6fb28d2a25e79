#pragma once

#include <memory>
#include <string>

#include "Guns/GunFrameParts.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;

// The on/off control of a gun on the simple frame: a tap runs <name>TurnOn or <name>TurnOff and
// the switch counts once that action has completed. Switched on, the gun may fire and the screen
// hears "GunRoundChambered". Taps while a switch runs are ignored.
class NodeFireActivator : public NodeBase, public GunFireActivator {
public:
    using FireActivatorState = GunFireActivator::ActivatorState;

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeFireActivator, NodeBase)
    void onClusterLoaded() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;

    void toggle();

    ActivatorState getActivatorState() const override { return activatorState; }
    std::weak_ptr<NodeFrame> getFrameNode() const { return frameNode; }

    const std::string offActionSuffix = "TurnOff";
    const std::string onActionSuffix = "TurnOn";

private:
    // The switch that did not happen: back to the state before it.
    void switchFailed(FireActivatorState before);

    FireActivatorState activatorState = FireActivatorState::Off;
    std::weak_ptr<NodeFrame> frameNode;
};
