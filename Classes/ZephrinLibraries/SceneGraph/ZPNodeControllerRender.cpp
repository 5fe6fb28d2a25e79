#include "SceneGraph/ZPNodeController.h"

#include <algorithm>

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPTouchController.h"

void ZPNodeController::updateRenderOrder() {
    renderOrderedNodes.clear();
    ++renderListGeneration;
    if (!rootNode || rootNode->getChildren().empty()) {
        return;
    }
    // Pre-order, so a parent's values are final before its children's. Only layer values are
    // written on the way, so plain pointers into the tree are enough.
    orderWalkStack.clear();
    orderWalkStack.push_back(rootNode.get());
    while (!orderWalkStack.empty()) {
        NodeBase* parent = orderWalkStack.back();
        orderWalkStack.pop_back();
        const float depth = parent->getRenderDepth() + 1.0f;
        const float layer = parent->getRenderLayer();
        const auto& children = parent->getChildren();
        for (const auto& child : children) {
            if (!child) {
                continue;
            }
            child->setRenderDepth(depth);
            // The layers add in single precision; the step per level is added in double.
            const float sum = layer + child->getLayerField();
            child->setRenderLayer(static_cast<float>(static_cast<double>(sum) + 0.001));
            renderOrderedNodes.push_back(child);
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (*child) {
                orderWalkStack.push_back(child->get());
            }
        }
    }
    // Stable, so that equal layers keep list order: a parent before a child that ties with it.
    orderKeys.clear();
    orderKeys.reserve(renderOrderedNodes.size());
    for (std::size_t i = 0; i < renderOrderedNodes.size(); ++i)
        orderKeys.push_back({renderOrderedNodes[i]->getRenderLayer(), static_cast<std::uint32_t>(i)});
    std::stable_sort(orderKeys.begin(), orderKeys.end(),
                     [](const OrderKey& a, const OrderKey& b) { return a.layer < b.layer; });
    orderWalkList.swap(renderOrderedNodes);
    renderOrderedNodes.clear();
    renderOrderedNodes.reserve(orderWalkList.size());
    for (const OrderKey& key : orderKeys)
        renderOrderedNodes.push_back(std::move(orderWalkList[key.index]));
    orderWalkList.clear();
}

void ZPNodeController::advanceByTime(float seconds) {
    float scaled = seconds;
    if (actionController) {
        actionController->advanceByTime(seconds);
        scaled = actionController->getTimeMultiplier() * seconds;
    }
    if (!rootNode) {
        return;
    }
    // Hold the root: a node's advance may reset the tree.
    const std::shared_ptr<NodeRoot> root = rootNode;
    walkTree(*root, [scaled](NodeBase& node) { node.advanceByTime(scaled); });
    updateNodePositions();
}

void ZPNodeController::render() {
    if (!orderAndPositionValid) {
        updateRenderOrder();
        if (touchController) {
            touchController->prioritizeTouchableObjects();
        }
        orderAndPositionValid = true;
    }
    if (boundingRectRenderEnabled) {
        renderMaxBoundingRect();
    }

    // The walk runs over the list as it stood when it began, and holds every node of it even
    // when a node's drawing or a block empties or rebuilds the list meanwhile. Taking the list
    // aside costs nothing; it goes back unless a rebuild replaced it.
    struct Restore {
        ZPNodeController& owner;
        std::vector<std::shared_ptr<NodeBase>> walking;
        unsigned generation;
        ~Restore() {
            if (owner.renderListGeneration == generation) {
                owner.renderOrderedNodes = std::move(walking);
            }
        }
    } restore{*this, std::move(renderOrderedNodes), renderListGeneration};
    renderOrderedNodes.clear();

    // Copies, so a block may replace itself while it runs.
    const std::function<bool(NodeBase&)> pre = preNodeDrawBlock;
    const std::function<void(NodeBase&)> post = postNodeDrawBlock;
    for (const auto& node : restore.walking) {
        if (!node) {
            ZPAlertMessage("Null node detected in RenderOrderedNodes");
            continue;
        }
        if (!pre || pre(*node)) {
            node->render();
        }
        if (post) {
            post(*node);
        }
    }
}

void ZPNodeController::renderMaxBoundingRect() {
    const zcore::Rect r = getBoundingRectForRootTree();
    zcore::Mat4 model = zcore::Mat4::IDENTITY;
    model.translate(r.origin.x + r.size.width * 0.5f, r.origin.y + r.size.height * 0.5f, 0.0f);
    model.scale(r.size.width, r.size.height, 1.0f);
    const zcore::Vec4 colour(1.0f, 0.3882353f, 0.2784314f, 1.0f);
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    if (!sprites) {
        return;
    }
    sprites->drawSpriteNamed("1x1", "", "", 0, 0.0f, model, colour, &zcore::Mat4::IDENTITY, zcore::Rect::ZERO);
}
