#include "SceneGraph/ZPNodeController.h"

#include <algorithm>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"

std::shared_ptr<ZPNodeController> ZPNodeController::createNodeController() {
    std::shared_ptr<ZPNodeController> controller(new ZPNodeController());
    controller->resetRoot();
    return controller;
}

ZPNodeController::~ZPNodeController() = default;

// ---- tree ----

std::shared_ptr<NodeRoot> ZPNodeController::getRootNode() const { return rootNode; }

void ZPNodeController::resetRoot() {
    rootNode = std::make_shared<NodeRoot>();
    rootNode->setController(weak_from_this());
}

void ZPNodeController::removeAllNodes() {
    resetRoot();
    renderOrderedNodes.clear();
}

void ZPNodeController::updateNodePositions() {
    if (!rootNode) {
        return;
    }
    rootNode->runBlockOnTree([](NodeBase& node) { node.updatePosition(); });
}

// ---- order and position flag ----

void ZPNodeController::invalidateOrderAndPosition() { orderAndPositionValid = false; }
bool ZPNodeController::isOrderAndPositionValid() const { return orderAndPositionValid; }
void ZPNodeController::setOrderAndPositionValid(bool valid) { orderAndPositionValid = valid; }

// ---- indices ----

void ZPNodeController::addToIndex(NodeIndex& index, NodeBase& node, const std::string& key) {
    index[key].push_back(node.weak_from_this());
}

void ZPNodeController::removeFromIndex(NodeIndex& index, NodeBase& node, const std::string& key) {
    auto found = index.find(key);
    if (found == index.end()) {
        return;
    }
    // Erasing only the first empty-or-matching entry would leave the node itself listed
    // whenever a dead entry came first, so a renamed node would still answer to its old
    // name. Take out every entry of this node and every dead one instead.
    NodeList& list = found->second;
    std::erase_if(list, [&node](const std::weak_ptr<NodeBase>& entry) {
        auto alive = entry.lock();
        return !alive || alive.get() == &node;
    });
}

ZPNodeController::NodeList ZPNodeController::listInIndex(const NodeIndex& index, const std::string& key) {
    auto found = index.find(key);
    return found == index.end() ? NodeList{} : found->second;
}

void ZPNodeController::addNodeIDToNode(NodeBase& node, const std::string& nodeID) { addToIndex(nodesByNodeID, node, nodeID); }
void ZPNodeController::removeNodeIDFromNode(NodeBase& node, const std::string& nodeID) { removeFromIndex(nodesByNodeID, node, nodeID); }
void ZPNodeController::addNameToNode(NodeBase& node, const std::string& name) { addToIndex(nodesByName, node, name); }
void ZPNodeController::removeNameFromNode(NodeBase& node, const std::string& name) { removeFromIndex(nodesByName, node, name); }
void ZPNodeController::addTagToNode(NodeBase& node, const std::string& tag) { addToIndex(nodesByTag, node, tag); }
void ZPNodeController::removeTagFromNode(NodeBase& node, const std::string& tag) { removeFromIndex(nodesByTag, node, tag); }

ZPNodeController::NodeList ZPNodeController::getNodesWithNodeID(const std::string& nodeID) const { return listInIndex(nodesByNodeID, nodeID); }
ZPNodeController::NodeList ZPNodeController::getNodesWithName(const std::string& name) const { return listInIndex(nodesByName, name); }
ZPNodeController::NodeList ZPNodeController::getNodesWithTag(const std::string& tag) const { return listInIndex(nodesByTag, tag); }

// ---- camera, screen and switches ----

std::shared_ptr<ZPOpenGLTransformation> ZPNodeController::getTransform() const { return transform; }
void ZPNodeController::setTransform(std::shared_ptr<ZPOpenGLTransformation> newTransform) { transform = std::move(newTransform); }
std::weak_ptr<ZPScreen> ZPNodeController::getScreen() const { return screen; }
void ZPNodeController::setScreen(std::weak_ptr<ZPScreen> newScreen) { screen = std::move(newScreen); }
bool ZPNodeController::getUsedForPreviews() const { return usedForPreviews; }
void ZPNodeController::setUsedForPreviews(bool used) { usedForPreviews = used; }
std::function<bool(NodeBase&)> ZPNodeController::getPreNodeDrawBlock() const { return preNodeDrawBlock; }
void ZPNodeController::setPreNodeDrawBlock(std::function<bool(NodeBase&)> block) { preNodeDrawBlock = std::move(block); }
std::function<void(NodeBase&)> ZPNodeController::getPostNodeDrawBlock() const { return postNodeDrawBlock; }
void ZPNodeController::setPostNodeDrawBlock(std::function<void(NodeBase&)> block) { postNodeDrawBlock = std::move(block); }
bool ZPNodeController::getBoundingRectRenderEnabled() const { return boundingRectRenderEnabled; }
void ZPNodeController::setBoundingRectRenderEnabled(bool enabled) { boundingRectRenderEnabled = enabled; }
bool ZPNodeController::getSoloRenderModeEnabled() const { return soloRenderModeEnabled; }
void ZPNodeController::setSoloRenderModeEnabled(bool enabled) { soloRenderModeEnabled = enabled; }
bool ZPNodeController::getRenderingForHitTest() const { return renderingForHitTest; }
void ZPNodeController::setRenderingForHitTest(bool rendering) { renderingForHitTest = rendering; }

// ---- services of later subsystems ----

std::shared_ptr<ZPActionController> ZPNodeController::getActionController() const { return nullptr; }
std::shared_ptr<ZPTouchController> ZPNodeController::getTouchController() const { return nullptr; }

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadOrGetResourcePackageInCacheForBaseResourceID(
    const std::string& baseResourceID) {
    return loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceID, 1.0f);
}

std::shared_ptr<ZPResourcePackage> ZPNodeController::loadOrGetResourcePackageInCacheForBaseResourceID(
    const std::string& /*baseResourceID*/, float /*scale*/) {
    return nullptr;
}
