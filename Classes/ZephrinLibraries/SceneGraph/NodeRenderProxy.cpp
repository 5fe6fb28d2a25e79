/*
 * Locks a weak reference before drawing, so a proxied node already destroyed is skipped.
 */
#include "SceneGraph/NodeRenderProxy.h"

#include <nlohmann/json.hpp>

void NodeRenderProxy::render() {
    NodeBase::render();
    if (auto proxied = proxiedNode.lock()) {
        proxied->renderProxy(layerField, std::static_pointer_cast<NodeRenderProxy>(shared_from_this()));
    }
}
