#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec2.h"
#include "SceneGraph/NodeBase.h"

class NodeTouch;
class TouchInformation;

// A clipped window onto content that may be larger than itself: the layout's children move
// under an internal panel, which the player drags (vertically by default) and which coasts
// after release, never past the content's own edges.
class NodeScrollContainer : public NodeBase {
public:
    NodeScrollContainer(const nlohmann::json& description, std::string name,
                        const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                        std::string clusterID);
    NodeScrollContainer();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    void setName(std::string newName) override;
    ZP_NODE_TYPE(NodeScrollContainer, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void reassignTransformationData() override;
    void onClusterLoaded() override;
    void onChildLoaded(NodeBase& child) override;
    void onDescendantLoaded(NodeBase& node) override;
    void onDescendantShutdown(NodeBase& node) override;
    std::shared_ptr<NodeBase> cloneTreeWithNewParent(std::weak_ptr<NodeBase> parent) override;
    std::shared_ptr<NodeBase> cloneNode() override;
    void cloneDataToNode(NodeBase& other) override;
    std::shared_ptr<NodeBase> copyBuiltNode() const override;
    void advanceByTime(float seconds) override;
    bool verifyTouchMove(const TouchInformation& touch) const override;

    void transitionToDeltaClamped(float dx, float dy, float duration);
    // Moves the panel at once, unclamped; the vertical move is 450 - y from wherever the panel is.
    void jumpToPositionX(float x, float y);
    void resetScrollPosition();
    void removeAllChildren();
    void stop() { velocity = zcore::Vec2(0.0f, 0.0f); }
    void startWithScroll(float, float);

    void touchEventWithTouchInfo(const TouchInformation& touch);
    void calculateBoundsWithDescendantNode(NodeBase* node);
    // Clamps both axes, whatever the name says.
    std::pair<float, float> calculateAllowableScrollDeltaX(float dx, float dy);
    void scrollPanelBy(float dx, float dy);
    void handleTransitionWithTimePassed(float seconds);

    // ---- state (public: the tiled background and screens read it) ----
    float transitionTimeRemaining = 0.0f;
    float transitionDuration = 0.0f;
    zcore::Vec2 transitionApplied{0.0f, 0.0f};
    zcore::Vec2 transitionTarget{0.0f, 0.0f};
    bool horizontalScroll = false;
    bool verticalScroll = true;
    zcore::Size boxPadding{0.0f, 0.0f};
    bool clippingDisabled = false;
    float sensitivity = 40.0f;
    zcore::Rect clipRect = zcore::Rect::ZERO;
    zcore::Vec2 scrollOffset{0.0f, 0.0f};
    std::shared_ptr<NodeBase> scrollPanel;
    std::shared_ptr<NodeTouch> touchNode;
    zcore::Rect viewRect = zcore::Rect::ZERO;
    std::shared_ptr<NodeBase> topmostNode;
    std::shared_ptr<NodeBase> bottommostNode;
    std::shared_ptr<NodeBase> rightmostNode;
    std::shared_ptr<NodeBase> leftmostNode;
    bool isTouching = false;
    bool didScroll = false;
    zcore::Vec2 velocity{0.0f, 0.0f};
    zcore::Vec3 lastWorldPosition{0.0f, 0.0f, 0.0f};
    // Called after every move of the panel (drag, coast, transition, jump), once the panel's
    // nodes are placed and clipped again, so an owner can add the content that came near the
    // view. The owner's, never copied with the container.
    std::function<void(NodeScrollContainer&)> panelMoved;

protected:
    void linkCopiedChildren(const NodeBase& original) override;

private:
    void setupScrollPanelNode();
    void addTouchNode();
    void clearExtremes();
    // Clears the extremes and offers every node of the tree but this one and the touch child.
    void rebuildExtremes(bool skipShuttingDown);
    void computeViewRect();
    std::string touchName() const { return name + "_Touch"; }
    std::string panelName() const { return name + "_ScrollPanel"; }
};
