#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/ComplicationRenderer.h"

class CarouselItem;
class NodeTouch;
class TouchInformation;

// One visible place of a carousel: which entry stands there, where, and in what colour.
struct CarouselItemTracker {
    CarouselItemTracker() = default;
    CarouselItemTracker(int index, const zcore::Vec4& entryColour, zcore::Vec3 entryPosition)
        : itemIndex(index), colour(entryColour), position(entryPosition)
    {
    }
    int itemIndex = 0;
    zcore::Vec4 colour{0.0f, 0.0f, 0.0f, 0.0f};
    zcore::Vec3 position{0.0f, 0.0f, 0.0f};
};

// Entries along a straight line: the focus entry at the starting point, the following ones
// stepping towards the ending point, darker with distance. The player spins it with a finger;
// it coasts, snaps to a whole entry and, after a pause, spins by itself. The focus entry's text
// blocks are written by the complication renderer.
class NodeCarousel : public NodeBase {
public:
    NodeCarousel(const nlohmann::json& description, std::string name,
                 const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapResourceID,
                 std::string clusterID);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeCarousel, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void onClusterLoaded() override;
    void onDescendantLoaded(NodeBase& node) override;
    void advanceByTime(float seconds) override;
    void render() override;

    void addCarouselItem(std::shared_ptr<CarouselItem> entry);
    void emptyCarousel();
    void setClipChildren(bool value);
    void setRenderScrollBoundingRect(bool value);
    // Every item entry that has nodes shows a finished preview (ready or failed).
    bool previewsLoaded() const;
    void updateClippingPlane();

    // ---- layout and spin ----
    std::vector<CarouselItemTracker> getActiveItems() const;
    void updateCarousel(float seconds);
    void touchEventWithTouchInfo(const TouchInformation* touch);
    int getCarouselFocusPosition() const;
    // The focus entry; null with no entries (and for a filler, whose item is null).
    std::shared_ptr<CarouselItem> getCarouselFocusItem() const;
    float getCarouselOffset() const;
    void pauseAutoSpinFor(float seconds);
    static float directionBetweenPoint(const zcore::Vec3& a, const zcore::Vec3& b);

    void removeUnneededNodes(const std::vector<CarouselItemTracker>& trackers);
    void addNeededNodes(const std::vector<CarouselItemTracker>& trackers);
    void setupNodeProperties(const std::vector<CarouselItemTracker>& trackers);
    std::vector<std::shared_ptr<NodeBase>> createWebImageCusterForItem(const std::shared_ptr<CarouselItem>& entry);
    static void spreadWebImageCluster(std::vector<std::shared_ptr<NodeBase>>& nodes, float a, float b);
    // Fillers up to four entries; they copy only the first entry's "TopTitle1".
    void addPadEntriesIfNeeded();

    // ---- state, for screens and tests ----
    const std::vector<std::shared_ptr<CarouselItem>>& getEntries() const { return entries; }
    const std::unordered_map<int, std::vector<std::shared_ptr<NodeBase>>>& getEntryNodes() const { return entryNodes; }
    float getSpinOffset() const { return spinOffset; }
    void setSpinOffset(float value) { spinOffset = value; }
    float getSpinVelocity() const { return spinVelocity; }
    void setSpinVelocity(float value) { spinVelocity = value; }
    bool getAutoSpinActive() const { return autoSpinActive; }
    bool getAutoSpinPending() const { return autoSpinPending; }
    bool getTouching() const { return touching; }
    int getNumItemsToShow() const { return numItemsToShow; }
    float getSpinDrag() const { return spinDrag; }
    float getMovementMultiplier() const { return movementMultiplier; }
    float getFingerAcceleration() const { return fingerAcceleration; }
    float getSnapForce() const { return snapForce; }
    float getTimeBeforeAutoSpinOnLoad() const { return timeBeforeAutoSpinOnLoad; }
    bool getClipChildren() const { return clipChildren; }
    zcore::Rect getClipRect() const { return clipRect; }
    zcore::Vec3 getStartPoint() const { return startPoint; }
    zcore::Vec3 getEndPoint() const { return endPoint; }
    zcore::Vec3 getEntryStep() const { return entryStep; }
    const std::shared_ptr<NodeTouch>& getTouchNode() const { return touchNode; }
    ComplicationRenderer& getComplicationRenderer() { return complicationRenderer; }
    // Points on the line; normally resolved from the control-point nodes at cluster load.
    void setLine(const zcore::Vec3& start, const zcore::Vec3& end);

    std::function<void(std::shared_ptr<CarouselItem>)> tapHandler;

private:
    // The stored value of a "resolved" key, or false (reported) when it does not resolve to a number.
    bool resolvedNumber(const nlohmann::json& value, const std::string& key, float& out) const;
    std::shared_ptr<NodeBase> makeControlPoint(const std::string& nodeName, const nlohmann::json& x,
                                               const nlohmann::json& y, const nlohmann::json& z);
    void spinStep(float seconds);
    void renderMaxBoundingRect();

    float complicationFadeOut = 0.0f;
    bool clipChildren = true;
    bool renderScrollBoundingRect = false;
    zcore::Rect maxBoundingRect = zcore::Rect::ZERO;
    zcore::Rect clipRect = zcore::Rect::ZERO;
    bool savedRenderEnabled = false;
    std::shared_ptr<NodeTouch> touchNode;
    std::vector<std::shared_ptr<CarouselItem>> entries;
    std::unordered_map<int, std::vector<std::shared_ptr<NodeBase>>> entryNodes;
    int numItemsToShow = 5;
    bool renderStartEndPoints = false;
    nlohmann::json startingPointX, startingPointY, startingPointZ;
    zcore::Vec3 startPoint{0.0f, 0.0f, 0.0f};
    std::shared_ptr<NodeBase> startControlNode;
    nlohmann::json endingPointX, endingPointY, endingPointZ;
    zcore::Vec3 endPoint{0.0f, 0.0f, 0.0f};
    std::shared_ptr<NodeBase> endControlNode;
    zcore::Vec3 axis{0.0f, 0.0f, 0.0f};
    zcore::Vec4 farColour{0.3f, 0.3f, 0.3f, 1.0f};
    ComplicationRenderer complicationRenderer{-1};

    float spinOffset = 0.0f;
    float spinVelocity = 0.0f;
    bool touching = false;
    zcore::Vec3 lastTouchPoint{0.0f, 0.0f, 0.0f};
    ZPSimpleTimer touchTimer;
    float dragDistance = 0.0f;
    float movementMultiplier = 0.0475f;
    float fingerAcceleration = 0.55f;
    float spinDrag = 0.7f;
    float snapForce = 0.81666f;
    float timeBeforeAutoSpinOnLoad = 4.0f;
    bool autoSpinActive = true;
    bool autoSpinPending = false;
    float autoSpinTimer = 0.0f;
    float autoSpinWait = 0.0f;
    float autoSpinSpeed = 0.2f;
    zcore::Vec3 entryStep{0.0f, 0.0f, 0.0f};
};
