#pragma once

#include <memory>
#include <string>

#include "SceneGraph/NodeBase.h"

class NodeTouch;

// A button on the gun that shows when the gun reports an empty magazine ("MagazineEmpty": its
// stored action "Appear", touch enabled) and asks for a reload when tapped ("Reload" to the
// nodes tagged "Reload", touch disabled again).
class NodeReloadButton : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeReloadButton, NodeBase)
    void onClusterLoaded() override;
    void notify(const std::string& message, NodeBase& sender) override;

    std::shared_ptr<NodeTouch> getTouch() const { return touch; }

private:
    void tap();

    // Covers the whole button; made at cluster load.
    std::shared_ptr<NodeTouch> touch;
};
