#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// Lets another node draw at the proxy's place in the render order: after drawing itself the
// proxy asks the proxied node's renderProxy to draw, passing its own layer field and itself.
class NodeRenderProxy : public NodeBase {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeRenderProxy, NodeBase)
    void render() override;

    // Set directly by the node that creates the proxy; there is no description key for it.
    std::weak_ptr<NodeBase> getProxiedNode() const { return proxiedNode; }
    void setProxiedNode(std::weak_ptr<NodeBase> node) { proxiedNode = std::move(node); }

private:
    std::weak_ptr<NodeBase> proxiedNode;
};
