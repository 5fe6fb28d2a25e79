#include "SceneGraph/ZPNodeController.h"

#include <algorithm>
#include <bit>

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeControllerWalk.h"
#include "SceneGraph/ZPTouchController.h"

void ZPNodeController::updateRenderOrder() {
    // Cleared first: the walk below reads layers through the getters that resolve it.
    setRenderOrderPending(false);
    if (!rootNode || rootNode->getChildren().empty()) {
        renderOrderedNodes.clear();
        orderKeys.clear();
        ++renderListGeneration;
        return;
    }
    // Pre-order, so a parent's values are final before its children's. Only layer values are
    // written on the way, so plain pointers into the tree are enough. Each child's layer is
    // checked against the walk the list was last built from: a tree whose nodes, walk order and
    // layers all came out the same sorts into the same list, so that list is kept. Checking the
    // walk rather than trusting change notices also covers layers written through a value
    // pointer (animations) and children lists edited in place.
    const std::size_t previousCount = orderKeys.size();
    std::size_t count = 0;
    bool unchanged = true;
    orderChildRefs.clear();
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
            const float childLayer = static_cast<float>(static_cast<double>(sum) + 0.001);
            child->setRenderLayer(childLayer);
            const OrderKey key{child.get(), std::bit_cast<std::uint32_t>(childLayer)};
            if (count < previousCount) {
                OrderKey& previous = orderKeys[count];
                if (previous.node != key.node || previous.layerBits != key.layerBits) {
                    unchanged = false;
                    previous = key;
                }
            } else {
                unchanged = false;
                orderKeys.push_back(key);
            }
            orderChildRefs.push_back(&child);
            ++count;
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (*child) {
                orderWalkStack.push_back(child->get());
            }
        }
    }
    // The list is only ever filled here, so a list of the walk's length is the one these keys
    // were sorted into; an emptied list (removeAllNodes, or lent out to a render walk) is not.
    if (unchanged && count == previousCount && renderOrderedNodes.size() == count) {
        return;
    }
    orderKeys.resize(count);

    // Stable, so that equal layers keep walk order: a parent before a child that ties with it.
    // Plain keys sort far faster than shared references compared through their nodes.
    orderSorted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        orderSorted[i] = {std::bit_cast<float>(orderKeys[i].layerBits), static_cast<std::uint32_t>(i)};
    }
    std::stable_sort(orderSorted.begin(), orderSorted.end(),
                     [](const SortedKey& a, const SortedKey& b) { return a.layer < b.layer; });
    // Written over the old list in place: an entry already holding its node costs no count.
    // Entries that drop out may free nodes removed from the tree; none of those is in the tree
    // the references point into.
    renderOrderedNodes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        renderOrderedNodes[i] = *orderChildRefs[orderSorted[i].index];
    }
    ++renderListGeneration;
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
    } else {
        resolveRenderOrder();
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
