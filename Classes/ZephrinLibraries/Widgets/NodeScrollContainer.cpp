/*
 * Scrolls content inside a window by moving one internal panel that the loaded children are placed
 * under. Drags, coasting, timed transitions and jumps all end in scrollPanelBy, which moves the
 * panel, refreshes the nodes below it and notifies the owner. All but the jumps are first limited
 * by calculateAllowableScrollDeltaX, which compares the view with the outermost content nodes,
 * tracked as descendants load and shut down. advanceByTime drives coasting and transitions, and a
 * running transition shuts out touches and coasting. Cluster loading has to come first, because it
 * sets the view and clip rectangles.
 */
#include "Widgets/NodeScrollContainer.h"

#include <cmath>

#include "Actions/ZPInterpolate.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_scroll_container_detail {
const std::string kContainerClass = "NodeScrollContainer";
} // namespace node_scroll_container_detail

using namespace node_scroll_container_detail;

NodeScrollContainer::NodeScrollContainer(const json& description, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                         std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

NodeScrollContainer::NodeScrollContainer() = default;

bool NodeScrollContainer::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "BoxPadding") {
        if (value.is_object()) {
            // Parsed into a copy, so a padding with an infinite or NaN side is reported and the
            // old one stays. Such a value would otherwise spread through viewRect into every
            // scroll limit.
            zcore::Size padding = boxPadding;
            sizeFromJSON(value, padding);
            if (std::isfinite(padding.width) && std::isfinite(padding.height))
                boxPadding = padding;
            else
                reportInvalid(kContainerClass, key);
        } else {
            reportInvalid(kContainerClass, key);
        }
        return true;
    }
    if (key == "Sensitivity")
        return readNumber(kContainerClass, value, key, sensitivity), true;
    if (key == "VerticalScroll")
        return readBool(kContainerClass, value, key, verticalScroll), true;
    if (key == "HorizontalScroll")
        return readBool(kContainerClass, value, key, horizontalScroll), true;
    if (key == "ClippingDisabled")
        return readBool(kContainerClass, value, key, clippingDisabled), true;
    return NodeBase::setNodeValue(value, key);
}

void NodeScrollContainer::reassignTransformationData()
{
    boxPadding = zcore::Size(0.0f, 0.0f);
    setNodeValuesFromDescription({"BoxPadding"});
    NodeBase::reassignTransformationData();
}

void NodeScrollContainer::setName(std::string newName)
{
    NodeBase::setName(std::move(newName));
    // The touch child is recognised by a name built from the container's, so it has to follow a
    // rename.
    if (touchNode)
        touchNode->setName(touchName());
}

void NodeScrollContainer::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    if (description.is_object() && description.contains("Sprite")) {
        NodeBase::setupWithParent(description, parentNode);
    } else {
        json withSprite = description.is_object() ? description : json::object();
        withSprite["Sprite"] = "1x1";
        NodeBase::setupWithParent(withSprite, parentNode);
    }
    setupScrollPanelNode();
}

void NodeScrollContainer::setupScrollPanelNode()
{
    scrollPanel = ZPNodeFactory::createAndLoad<NodeBase>(panelName(), weak_from_this(),
                                                         {{"Sprite", "1x1"}, {"RenderEnabled", false}});
}

void NodeScrollContainer::computeViewRect()
{
    const zcore::Rect r = getRenderBoundingRect();
    // The origin stays and only the size shrinks, so the padding comes off the right and top
    // sides. A 300 by 400 box at 0,0 with padding 20 by 30 gives a view of 280 by 370.
    viewRect = zcore::Rect(r.origin.x, r.origin.y, r.size.width - boxPadding.width, r.size.height - boxPadding.height);
}

void NodeScrollContainer::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // The clip rectangle and lastWorldPosition are taken together and must stay a pair:
    // advanceByTime shifts the rectangle by the distance from that position.
    clipRect = ZPScrollMotion::worldToHardwarePixels(*this, getRenderBoundingRect());
    computeViewRect();
    lastWorldPosition = transformation.getRawPosition();
    addTouchNode();
}

void NodeScrollContainer::addTouchNode()
{
    touchNode = ZPScrollMotion::addTouchChild(*this, touchName(), sensitivity);
}

void NodeScrollContainer::onChildLoaded(NodeBase& child)
{
    NodeBase::onChildLoaded(child);
    const std::string childName = child.getName();
    // The container's own touch child and panel stay directly below it; other children move under
    // the panel so that they scroll. Before the panel exists nothing can be moved.
    if (childName == touchName() || childName == panelName() || !scrollPanel)
        return;
    child.setParent(scrollPanel);
}

void NodeScrollContainer::onDescendantLoaded(NodeBase& node)
{
    NodeBase::onDescendantLoaded(node);
    // The touch child and the panel are not content, so they must not widen the scroll limits
    // here. The clipping plane below is still set on them.
    if (&node != touchNode.get() && &node != scrollPanel.get()) {
        node.handleOutOfBoundsRenderingWithBoundingBox(getRenderBoundingRect());
        calculateBoundsWithDescendantNode(&node);
    }
    if (!clippingDisabled)
        node.setClippingPlane(clipRect);
}

void NodeScrollContainer::onDescendantShutdown(NodeBase& node)
{
    // Only the loss of an outermost node can change the limits, so other shutdowns skip the walk
    // over the tree. The node must already report that it is shutting down, or the rebuild could
    // choose it again. The extremes are owning pointers and would keep it alive.
    const bool extreme = &node == topmostNode.get() || &node == bottommostNode.get() ||
                         &node == rightmostNode.get() || &node == leftmostNode.get();
    if (extreme)
        rebuildExtremes(true);
    NodeBase::onDescendantShutdown(node);
}

void NodeScrollContainer::clearExtremes()
{
    topmostNode.reset();
    bottommostNode.reset();
    rightmostNode.reset();
    leftmostNode.reset();
}

void NodeScrollContainer::rebuildExtremes(bool skipShuttingDown)
{
    clearExtremes();
    // The walk includes the container itself, whose box is the window and not content, so it is
    // left out along with the touch child.
    runBlockOnTree([&](NodeBase& node) {
        if (&node == this || &node == touchNode.get())
            return;
        if (skipShuttingDown && node.getIsShuttingDown())
            return;
        calculateBoundsWithDescendantNode(&node);
    });
}

// Offers one node as a new outermost node on each side. Sides are judged separately by the node's
// edges: with boxes spanning 0 to 100 and 20 to 40, the first is both leftmost and rightmost.
// Comparisons are strict, so the earlier node wins a tie.
void NodeScrollContainer::calculateBoundsWithDescendantNode(NodeBase* node)
{
    if (!node || node->getIgnoredForScrollBounds())
        return;
    // The extremes share ownership, so a node that no shared pointer holds cannot be tracked.
    const std::shared_ptr<NodeBase> shared = node->weak_from_this().lock();
    if (!shared)
        return;
    const zcore::Rect r = node->getRenderBoundingRect();
    if (!leftmostNode || r.origin.x < leftmostNode->getRenderBoundingRect().origin.x)
        leftmostNode = shared;
    if (!rightmostNode) {
        rightmostNode = shared;
    } else {
        const zcore::Rect e = rightmostNode->getRenderBoundingRect();
        if (r.origin.x + r.size.width > e.origin.x + e.size.width)
            rightmostNode = shared;
    }
    if (!bottommostNode || r.origin.y < bottommostNode->getRenderBoundingRect().origin.y)
        bottommostNode = shared;
    if (!topmostNode) {
        topmostNode = shared;
    } else {
        const zcore::Rect e = topmostNode->getRenderBoundingRect();
        if (r.origin.y + r.size.height > e.origin.y + e.size.height)
            topmostNode = shared;
    }
}

std::pair<float, float> NodeScrollContainer::calculateAllowableScrollDeltaX(float dx, float dy)
{
    // The limits are computed from these nodes' boxes, so their positions are brought up to date
    // first.
    for (const std::shared_ptr<NodeBase>& node : {leftmostNode, rightmostNode, bottommostNode, topmostNode})
        if (node)
            node->updatePosition();
    float allowedX = 0.0f;
    if (horizontalScroll && leftmostNode && rightmostNode) {
        const zcore::Rect left = leftmostNode->getRenderBoundingRect();
        const zcore::Rect right = rightmostNode->getRenderBoundingRect();
        const float l = left.origin.x;
        const float r = right.origin.x + right.size.width;
        const float vl = viewRect.origin.x;
        const float vr = viewRect.origin.x + viewRect.size.width;
        // Both edges would lie inside the view, which means the content is narrower than the view,
        // so it does not move.
        if (l + dx > vl && r + dx < vr)
            allowedX = 0.0f;
        else if (dx > 0.0f && l + dx > vl)
            allowedX = l > vl ? 0.0f : vl - l;
        else if (dx < 0.0f && r + dx < vr)
            allowedX = r < vr ? 0.0f : vr - r;
        else
            allowedX = dx;
    }
    float allowedY = 0.0f;
    if (verticalScroll && bottommostNode && topmostNode) {
        const zcore::Rect top = topmostNode->getRenderBoundingRect();
        const zcore::Rect bottom = bottommostNode->getRenderBoundingRect();
        const float t = top.origin.y + top.size.height;
        const float b = bottom.origin.y;
        const float vb = viewRect.origin.y;
        const float vt = viewRect.origin.y + viewRect.size.height;
        // The same rules with y growing upwards: moving down stops when the content's top meets
        // the view's top. With the view's top at 400, the content's at 430 and dy -50, the step
        // becomes -30.
        if (t + dy < vt && b + dy > vb)
            allowedY = 0.0f;
        else if (dy < 0.0f && t + dy < vt)
            allowedY = t < vt ? 0.0f : vt - t;
        else if (dy > 0.0f && b + dy > vb)
            allowedY = b > vb ? 0.0f : vb - b;
        else
            allowedY = dy;
    }
    return {allowedX, allowedY};
}

// Applies a step without limiting it; callers clamp first where they need to. The subtree is
// repositioned before the out-of-bounds check, which would otherwise judge the old places, and the
// callback runs last. A step of 0,0 moves nothing but still refreshes the nodes and calls
// panelMoved.
void NodeScrollContainer::scrollPanelBy(float dx, float dy)
{
    scrollOffset.x += dx;
    scrollOffset.y += dy;
    const zcore::Rect r = getRenderBoundingRect();
    if (!scrollPanel)
        return;
    scrollPanel->getTransformation().position.x += dx;
    scrollPanel->getTransformation().position.y += dy;
    scrollPanel->updatePositionForSubTree();
    scrollPanel->runBlockOnTree([&r](NodeBase& node) { node.handleOutOfBoundsRenderingWithBoundingBox(r); });
    if (panelMoved)
        panelMoved(*this);
}

bool NodeScrollContainer::handleNodeActivity(std::string, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    // Tests the type and not the identity, so activity from any touch node that reaches this
    // container scrolls it. The result is false even after a touch was handled.
    if (!node || !node->amIOfType(NodeTouchConstants::TypeNodeTouch))
        return false;
    if (const TouchInformation* touch = data.getTouch())
        touchEventWithTouchInfo(*touch);
    return false;
}

void NodeScrollContainer::touchEventWithTouchInfo(const TouchInformation& received)
{
    // A running transition ignores touches and also clears isTouching, so a held finger does not
    // block coasting afterwards.
    if (transitionTimeRemaining != 0.0f) {
        isTouching = false;
        return;
    }
    switch (received.touchState) {
    case TouchInformation::TouchUp:
        isTouching = false;
        break;
    case TouchInformation::TouchMove: {
        const float scale = ZPScrollMotion::screenScaleFactor(*this);
        // Keeps the full scaled movement, not the clamped one. It is what coasting starts from
        // after release, and advanceByTime clamps it then.
        velocity = zcore::Vec2(received.delta.x * scale, received.delta.y * scale);
        const auto [ax, ay] = calculateAllowableScrollDeltaX(velocity.x, velocity.y);
        if (ax != 0.0f || ay != 0.0f) {
            scrollPanelBy(ax, ay);
            didScroll = true;
        }
        break;
    }
    case TouchInformation::TouchDown:
        isTouching = true;
        velocity = zcore::Vec2(0.0f, 0.0f);
        // Content may have moved or changed size since it loaded, so the outermost nodes are
        // chosen afresh for each drag.
        rebuildExtremes(false);
        break;
    default:
        break;
    }
}

bool NodeScrollContainer::verifyTouchMove(const TouchInformation& touch) const
{
    // With both axes enabled the horizontal test alone decides. A delta of 3,-8 is refused by a
    // horizontal container and accepted by a vertical one; equal amounts pass.
    if (horizontalScroll)
        return std::fabs(touch.delta.x) >= std::fabs(touch.delta.y);
    if (verticalScroll)
        return std::fabs(touch.delta.y) >= std::fabs(touch.delta.x);
    return false;
}

void NodeScrollContainer::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // Returning here leaves lastWorldPosition alone, so a move of the container during a
    // transition is caught up on the first frame after it.
    if (transitionTimeRemaining != 0.0f) {
        handleTransitionWithTimePassed(seconds);
        return;
    }
    const zcore::Vec3 now = transformation.getRawPosition();
    if (now.x != lastWorldPosition.x || now.y != lastWorldPosition.y || now.z != lastWorldPosition.z) {
        const zcore::Rect moved = ZPScrollMotion::worldToHardwarePixels(
            *this, zcore::Rect(now.x - lastWorldPosition.x, now.y - lastWorldPosition.y, 0.0f, 0.0f));
        // The conversion may add an offset of its own, so the converted zero is subtracted to
        // leave a pure distance. If x became 2x + 100, a move of 5 would give 110 - 100 = 10.
        const zcore::Rect origin = ZPScrollMotion::worldToHardwarePixels(*this, zcore::Rect::ZERO);
        clipRect.origin.x += moved.origin.x - origin.origin.x;
        clipRect.origin.y += moved.origin.y - origin.origin.y;
        if (!clippingDisabled) {
            const zcore::Rect plane = clipRect;
            runBlockOnTree([this, &plane](NodeBase& node) {
                if (&node != this)
                    node.setClippingPlane(plane);
            });
        }
        lastWorldPosition = now;
        computeViewRect();
    }
    velocity.x = ZPScrollMotion::decayStep(velocity.x, seconds);
    velocity.y = ZPScrollMotion::decayStep(velocity.y, seconds);
    // Velocity is the step for one call and is not multiplied by seconds. It decays even while a
    // finger is down, but moves the panel only after release.
    if (!isTouching && (velocity.x != 0.0f || velocity.y != 0.0f)) {
        const auto [ax, ay] = calculateAllowableScrollDeltaX(velocity.x, velocity.y);
        if (ax != 0.0f || ay != 0.0f) {
            scrollPanelBy(ax, ay);
            didScroll = true;
        } else if (didScroll) {
            // The first blocked step after scrolling sends one zero move, so the owner is notified
            // once more when the panel comes to rest.
            scrollPanelBy(0.0f, 0.0f);
            didScroll = false;
        }
        // Continues from the clamped step: a velocity of 8 with 3 left to the edge becomes 3, and
        // an axis that is blocked drops to 0.
        velocity = zcore::Vec2(ax, ay);
    }
}

void NodeScrollContainer::transitionToDeltaClamped(float dx, float dy, float duration)
{
    velocity = zcore::Vec2(0.0f, 0.0f);
    // The remaining time doubles as the running flag, so a duration of 0 starts no transition.
    transitionTimeRemaining = transitionDuration = duration;
    // Clamped once, at the start; the steps that follow are not checked again.
    const auto [tx, ty] = calculateAllowableScrollDeltaX(dx, dy);
    transitionTarget = zcore::Vec2(tx, ty);
    transitionApplied = zcore::Vec2(0.0f, 0.0f);
}

void NodeScrollContainer::handleTransitionWithTimePassed(float seconds)
{
    if (transitionTimeRemaining == 0.0f)
        return;
    transitionTimeRemaining -= seconds;
    if (transitionTimeRemaining <= 0.0f) {
        transitionTimeRemaining = 0.0f;
        // The last step is whatever remains of the target, so the panel lands on it exactly,
        // whatever the frame times were.
        scrollPanelBy(transitionTarget.x - transitionApplied.x, transitionTarget.y - transitionApplied.y);
        return;
    }
    // The curve gives the share of the whole move reached by now, and only the difference from the
    // last share is applied. With a target of 100, shares of 0.1 and then 0.3 move the panel by 10
    // and then 20.
    const float p = ZPInterpolate::GetInterpolatedValue(1.0f - transitionTimeRemaining / transitionDuration, IN_SSUp);
    const zcore::Vec2 now(p * transitionTarget.x, p * transitionTarget.y);
    scrollPanelBy(now.x - transitionApplied.x, now.y - transitionApplied.y);
    transitionApplied = now;
}

void NodeScrollContainer::jumpToPositionX(float x, float y)
{
    velocity = zcore::Vec2(0.0f, 0.0f);
    // The vertical move is 450 - y from wherever the panel is: screens rely on it as it is.
    if (verticalScroll) {
        scrollPanelBy(0.0f, 450.0f - y);
        didScroll = true;
    }
    if (horizontalScroll) {
        // Unlike the vertical move this one is absolute: with an offset of -30, an x of -100 moves
        // the panel by -70.
        scrollPanelBy(x - scrollOffset.x, 0.0f);
        didScroll = true;
    }
}

void NodeScrollContainer::startWithScroll(float, float)
{
    jumpToPositionX(0.0f, 200.0f);
    // Has to follow the jump, which clears the velocity. The panel then coasts downwards from the
    // next frame, within the limits.
    velocity = zcore::Vec2(0.0f, -2.0f);
}

void NodeScrollContainer::resetScrollPosition()
{
    if (scrollPanel)
        scrollPanel->getTransformation().position = zcore::Vec3(0.0f, 0.0f, 0.0f);
}

void NodeScrollContainer::removeAllChildren()
{
    if (!scrollPanel)
        return;
    // Walks a copy of the list, because taking a child's parent away changes the panel's own list.
    const std::vector<std::shared_ptr<NodeBase>> children = scrollPanel->getChildren();
    for (const std::shared_ptr<NodeBase>& child : children)
        if (child)
            child->setParent(std::weak_ptr<NodeBase>());
    scrollOffset = zcore::Vec2(0.0f, 0.0f);
    // The extremes would otherwise keep removed nodes alive and go on limiting the scroll by them.
    clearExtremes();
}

std::shared_ptr<NodeBase> NodeScrollContainer::cloneNode()
{
    auto copy = std::make_shared<NodeScrollContainer>();
    cloneDataToNode(*copy);
    // Runs after the data is copied, so the copy's touch child is made with the copied sensitivity
    // and its view uses the copied padding.
    copy->onClusterLoaded();
    return copy;
}

void NodeScrollContainer::cloneDataToNode(NodeBase& other)
{
    NodeBase::cloneDataToNode(other);
    // The target may be another node type, which then gets only the base data. The panel, touch
    // child, extremes, callback and transition state are not copied here.
    auto* copy = dynamic_cast<NodeScrollContainer*>(&other);
    if (!copy || copy == this)
        return;
    copy->horizontalScroll = horizontalScroll;
    copy->verticalScroll = verticalScroll;
    copy->boxPadding = boxPadding;
    copy->clippingDisabled = clippingDisabled;
    copy->sensitivity = sensitivity;
    copy->clipRect = clipRect;
    copy->scrollOffset = scrollOffset;
    copy->viewRect = viewRect;
    copy->isTouching = isTouching;
    copy->didScroll = didScroll;
    copy->velocity = velocity;
    copy->lastWorldPosition = lastWorldPosition;
}

std::shared_ptr<NodeBase> NodeScrollContainer::copyBuiltNode() const
{
    // Loaded (its touch made), or bounding a node outside its own tree: not redone in a copy.
    if (touchNode)
        return nullptr;
    for (const std::shared_ptr<NodeBase>& extreme : {topmostNode, bottommostNode, rightmostNode, leftmostNode})
        if (extreme && !extreme->isDescendantOf(*this))
            return nullptr;
    std::shared_ptr<NodeScrollContainer> copy = copyBuiltNodeAs<NodeScrollContainer>();
    if (copy) {
        // Its panel and bounding nodes are found among the copied children; the owner's
        // callback stays with the owner.
        copy->scrollPanel.reset();
        copy->clearExtremes();
        copy->panelMoved = nullptr;
    }
    return copy;
}

void NodeScrollContainer::linkCopiedChildren(const NodeBase& original)
{
    const auto& container = static_cast<const NodeScrollContainer&>(original);
    // The copy must point at its own nodes, so each pointer is replaced by the counterpart of the
    // original's node. The touch child needs none, since a container that has one is refused by
    // copyBuiltNode.
    scrollPanel = copiedNodeFor(original, container.scrollPanel.get());
    topmostNode = copiedNodeFor(original, container.topmostNode.get());
    bottommostNode = copiedNodeFor(original, container.bottommostNode.get());
    rightmostNode = copiedNodeFor(original, container.rightmostNode.get());
    leftmostNode = copiedNodeFor(original, container.leftmostNode.get());
}

std::shared_ptr<NodeBase> NodeScrollContainer::cloneTreeWithNewParent(std::weak_ptr<NodeBase> newParent)
{
    std::shared_ptr<NodeBase> copy = NodeBase::cloneTreeWithNewParent(std::move(newParent));
    auto container = std::dynamic_pointer_cast<NodeScrollContainer>(copy);
    if (!container)
        return copy;
    // The copy made a touch child of its own when it loaded; the copied one of this container
    // goes again (this container keeps its own), and the copied panel becomes the copy's panel.
    const std::vector<std::shared_ptr<NodeBase>> children = container->getChildren();
    for (const std::shared_ptr<NodeBase>& child : children) {
        if (!child)
            continue;
        // Both touch children carry the same name, so comparing pointers is what protects the one
        // the copy made for itself.
        if (child != container->touchNode && child->amIOfType(NodeTouchConstants::TypeNodeTouch) &&
            child->getName() == container->touchName()) {
            if (const std::shared_ptr<ZPNodeController> live = container->getController().lock())
                live->removeNode(child);
            else
                child->setParent(std::weak_ptr<NodeBase>());
        } else if (!container->scrollPanel && child->getName() == container->panelName()) {
            container->scrollPanel = child;
        }
    }
    return copy;
}
