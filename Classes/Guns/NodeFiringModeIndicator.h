#pragma once

#include <memory>
#include <string>

#include "SceneGraph/NodeBase.h"

class NodeTouch;

// A firing-mode display outside the gun's tree, in another node controller of the screen: it
// plays the stored action named after the current mode and a tap on it asks the frame for the
// next mode. It reaches the frame only through cross-controller messages.
class NodeFiringModeIndicator : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeFiringModeIndicator, NodeBase)
    void onClusterLoaded() override;
    void notify(const std::string& message, NodeBase& sender) override;

    void playModeSequence(const std::string& name);

    std::shared_ptr<NodeTouch> getTouch() const { return touch; }

private:
    // Covers the whole indicator; made at cluster load.
    std::shared_ptr<NodeTouch> touch;
};
