#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec2.h"

class NodeBase;
class NodeTouch;
class ZPNodeController;

// The touch in progress, handed by reference to the touch nodes and to their parents' vetoes.
class TouchInformation {
public:
    enum TouchState : std::int32_t {
        TouchDown = 0,
        TouchMove = 1,
        TouchUp = 2,
        TouchLongDown = 3,
        TouchLongMove = 4,
        TouchLongUp = 5,
        TouchCancel = 6,
        TouchLongCancel = 7,
    };

    std::int32_t touchState = 0;
    zcore::Vec2 location{0.0f, 0.0f};
    // x = new x - previous x, y = previous y - new y.
    zcore::Vec2 delta{0.0f, 0.0f};
    zcore::Vec2 previousLocation{0.0f, 0.0f};
    zcore::Vec2 startLocation{0.0f, 0.0f};
    // Filled by the touch node from its own data each time it handles the record.
    nlohmann::json touchData;

    // "TouchDown" ... "TouchLongCancel"; empty for a value outside 0..7.
    std::string touchStateToString() const;
    static std::string touchStateToString(std::int32_t state);
};

// Routes one finger's touches to the touch nodes of one node tree. Main thread only.
class ZPTouchController {
public:
    // The scheduler key of the pending long press.
    static inline const std::string SchedulerLongPressKey = "SchedulerLongPress";

    ZPTouchController() = default;
    ~ZPTouchController();
    ZPTouchController(const ZPTouchController&) = delete;
    ZPTouchController& operator=(const ZPTouchController&) = delete;

    void registerTouchableObject(std::shared_ptr<NodeTouch> node);
    void unregisterTouchableObject(std::shared_ptr<NodeTouch> node);
    void removeAllTouchableObjects();
    // Highest renderLayer first; stable for equal layers. A registration only marks the list
    // for sorting: it is sorted once, when it is next read (a touch, getTouchableObjects).
    void prioritizeTouchableObjects();

    // Moves the node's name to the front of defaultTouchObjects; false when it is not listed.
    bool setDefaultTouchObject(std::shared_ptr<NodeTouch> node);
    void removeDefaultTouchObjects();

    void setTouchEnabledForCluster(std::shared_ptr<NodeBase> cluster, bool enabled);
    void reestablishTouchEnabledStatusForCluster(std::shared_ptr<NodeBase> cluster);

    bool touchBegin(float x, float y, long touchID);
    bool touchMove(float x, float y);
    bool touchEnd(float x, float y);
    bool touchCancelled(float x, float y);
    // The long-press callback of the scheduler.
    void handleLongPress();

    // ---- accessors ----
    std::weak_ptr<ZPNodeController> getNodeController() const { return nodeController; }
    void setNodeController(std::weak_ptr<ZPNodeController> controller) { nodeController = std::move(controller); }
    std::vector<std::string>& getDefaultTouchObjects() { return defaultTouchObjects; }
    void setDefaultTouchObjects(std::vector<std::string> names) { defaultTouchObjects = std::move(names); }
    const std::vector<std::shared_ptr<NodeTouch>>& getTouchableObjects() const
    {
        resolvePriorities();
        return touchableObjects;
    }
    const std::vector<std::shared_ptr<NodeTouch>>& getTouchCandidates() const { return touchCandidates; }
    const std::vector<std::pair<std::string, bool>>& getSavedTouchEnabledStates() const { return savedTouchEnabledStates; }
    std::shared_ptr<NodeTouch> getCurrentTouchNode() const { return currentTouchNode; }
    const TouchInformation& getTouchInformation() const { return touchInformation; }
    bool getMovedBeyondSensitivity() const { return movedBeyondSensitivity; }
    float getMoveSensitivity() const { return moveSensitivity; }
    // Whether a long press is pending on the director's scheduler.
    bool isLongPressScheduled() const;

private:
    void resolvePriorities() const
    {
        if (prioritiesPending)
            sortByLayer();
    }
    void sortByLayer() const;
    void scheduleLongPress(float delay);
    void unscheduleLongPress();
    // touchState <- state, then the node handles the record.
    void sendState(NodeTouch& node, std::int32_t state);
    // previousLocation, location and delta for a step to (x, y).
    void recordStep(float x, float y);

    bool movedBeyondSensitivity = false;
    float moveSensitivity = 0.0f;
    std::weak_ptr<ZPNodeController> nodeController;
    TouchInformation touchInformation;
    std::vector<std::string> defaultTouchObjects;
    // Sorted on read, so mutable.
    mutable std::vector<std::shared_ptr<NodeTouch>> touchableObjects;
    mutable bool prioritiesPending = false;
    std::vector<std::shared_ptr<NodeTouch>> touchCandidates;
    std::vector<std::pair<std::string, bool>> savedTouchEnabledStates;
    std::shared_ptr<NodeTouch> currentTouchNode;
};
