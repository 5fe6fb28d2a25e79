#pragma once

#include <memory>
#include <string>

#include "SceneGraph/NodeBase.h"

// The firing-mode lever on the gun: a tap asks its frame for the next mode, and the frame plays
// "Select" + the new mode on it. Locked with its touch off when the gun is forced to full auto.
class NodeFiringModeSelectorSwitch : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeFiringModeSelectorSwitch, NodeBase)

    void playSelectSequence(const std::string& mode);
    void lockToFullAuto();
};
