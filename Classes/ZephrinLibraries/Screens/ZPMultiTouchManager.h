#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Screens/ZPMultiTouchInformation.h"

class ZPTouchController;

// One touch event as the platform delivered it: its kind and each finger's position by id.
struct ZPTouchEvent {
    enum ZPTouchEventTypes : int { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };
    int eventType = Began;
    std::unordered_map<int, zcore::Vec2> touchPoints;
};

// Between the platform's touch callbacks and the frame: the callbacks fill a cache, and once
// per frame, before the screen manager renders, the cache is replayed. One finger goes to the
// screen manager's touch routing, two or more to the registered multi-touch delegates.
// Main thread only.
class ZPMultiTouchManager {
public:
    using Touches = std::unordered_map<int, zcore::Vec2>;

    static ZPMultiTouchManager* sharedManager();

    ZPMultiTouchManager(const ZPMultiTouchManager&) = delete;
    ZPMultiTouchManager& operator=(const ZPMultiTouchManager&) = delete;

    void addTouchEventToCache(int eventType, Touches touches);
    // Replays and empties the cache; whether there was an event.
    bool respondToTouchesInCache();

    void registerMultiTouchObject(std::shared_ptr<MultiTouchDelegate> object);
    void unregisterMultiTouchObject(std::shared_ptr<MultiTouchDelegate> object);
    void removeAllMultiTouchObjects() { multiTouchObjects.clear(); }
    void registerTouchController(std::shared_ptr<ZPTouchController> controller);
    void unregisterTouchController(std::shared_ptr<ZPTouchController> controller);
    void removeAllTouchControllers() { registeredTouchControllers.clear(); }

    void respondToTouchDownWithTouches(Touches touches);
    void respondToTouchMoveWithTouches(Touches touches);
    void respondToTouchUpWithTouches(Touches touches);
    void respondToTouchCancelWithTouches(Touches touches);

    void onTouchesBegan(Touches touches);
    void onTouchesMoved(Touches touches);
    void onTouchesEnded(Touches touches);
    void onTouchesCancelled(Touches touches);

    // The window lost focus: every finger counts as lifted (their up events may never come).
    void focusLost();

    int getActiveTouchCount() const { return activeTouchCount; }
    bool isInMultiTouch() const { return inMultiTouch; }
    bool isGestureBegan() const { return gestureBegan; }
    std::shared_ptr<MultiTouchDelegate> getGestureOwner() const { return gestureOwner; }
    const ZPMultiTouchInformation& getGestureInformation() const { return gestureInformation; }
    std::size_t getCachedEventCount() const { return touchEventCache.size(); }

private:
    ZPMultiTouchManager() = default;
    ~ZPMultiTouchManager() = default;

    // Lifts the event's fingers from the live set; the count follows the set.
    void liftTouches(const Touches& touches);

    bool gestureBegan = false;
    bool inMultiTouch = false;
    int activeTouchCount = 0;
    std::vector<std::shared_ptr<MultiTouchDelegate>> multiTouchObjects;
    std::vector<std::shared_ptr<ZPTouchController>> registeredTouchControllers;
    std::vector<ZPTouchEvent> touchEventCache;
    std::shared_ptr<MultiTouchDelegate> gestureOwner;
    ZPMultiTouchInformation gestureInformation;
    // Fingers are counted by id: a repeated or lost event can never push the count off. Each
    // keeps its latest position, so a gesture that loses one finger still knows where the rest are.
    Touches liveTouches;
};
