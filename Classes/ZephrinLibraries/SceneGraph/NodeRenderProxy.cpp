#include "SceneGraph/NodeRenderProxy.h"

#include <nlohmann/json.hpp>

namespace {
const std::string kTypeNodeRenderProxy = "NodeRenderProxy";
}

std::string NodeRenderProxy::getType() const { return kTypeNodeRenderProxy; }

bool NodeRenderProxy::amIOfType(const std::string& type) const {
    return type == kTypeNodeRenderProxy || NodeBase::amIOfType(type);
}

void NodeRenderProxy::render() {
    NodeBase::render();
    if (auto proxied = proxiedNode.lock()) {
        proxied->renderProxy(layerField, std::static_pointer_cast<NodeRenderProxy>(shared_from_this()));
    }
}
