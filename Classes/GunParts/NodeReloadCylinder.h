#pragma once

#include <memory>
#include <string>

#include "SceneGraph/NodeBase.h"

// The hands-on reload of a revolver: the player taps the open cylinder's chambers ("RCChamber")
// or the loose cartridges ("RCShell") one by one; each tap plays one insertion, and once as many
// insertions have finished as there are cartridges the layout's "ReloadFinish" runs.
class NodeReloadCylinder : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeReloadCylinder, NodeBase)
    void onClusterLoaded() override;
    void notify(const std::string& message, NodeBase& sender) override;

    int getShellCount() const { return rcShellCount; }
    int getNotifyCount() const { return rcNotifyCount; }

private:
    void insertFromTap(const std::shared_ptr<NodeBase>& touchNode);

    int rcShellCount = 0;
    int rcNotifyCount = 0;
};
