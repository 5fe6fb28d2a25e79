/*
 * Queues touch events and replays them in arrival order, sending a lone finger to the screen
 * manager and several to one gesture owner. liveTouches holds the fingers that are down, and its
 * size picks the route. A second finger cancels the single touch and sets inMultiTouch, which
 * lasts until the last finger lifts, so a remaining finger never turns back into a single touch.
 * The owner is the first registered delegate that claims the gesture, and it follows the fingers
 * through gestureInformation.
 */
#include "Screens/ZPMultiTouchManager.h"

#include <algorithm>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPScreenManager.h"

ZPMultiTouchManager* ZPMultiTouchManager::sharedManager()
{
    // Created on first use and never deleted, so it outlives static destruction at exit.
    static ZPMultiTouchManager* const instance = new ZPMultiTouchManager();
    return instance;
}

void ZPMultiTouchManager::addTouchEventToCache(int eventType, Touches touches)
{
    // What a touch does shows at once, in the frame that replays it.
    zcore::ScreenChange::mark();
    ZPTouchEvent event;
    event.eventType = eventType;
    event.touchPoints = std::move(touches);
    touchEventCache.push_back(std::move(event));
}

bool ZPMultiTouchManager::respondToTouchesInCache()
{
    if (touchEventCache.empty())
        return false;
    std::vector<ZPTouchEvent> events;
    // Events added while the replay runs land in the emptied cache and wait for the next call, so
    // the list being walked doesn't change.
    events.swap(touchEventCache);
    for (ZPTouchEvent& event : events) {
        // An event without a finger has no position to route.
        if (event.touchPoints.empty())
            continue;
        switch (event.eventType) {
        case ZPTouchEvent::Began: respondToTouchDownWithTouches(event.touchPoints); break;
        case ZPTouchEvent::Moved: respondToTouchMoveWithTouches(event.touchPoints); break;
        case ZPTouchEvent::Ended: respondToTouchUpWithTouches(event.touchPoints); break;
        case ZPTouchEvent::Cancelled: respondToTouchCancelWithTouches(event.touchPoints); break;
        default:
            ZPAlertMessage("ZPMultiTouchManager respondToTouchesInCache: Tried to respond to an unknown touch event type.");
            break;
        }
    }
    return true;
}

// The list shares ownership until the object is unregistered, and its order is the order in which
// delegates are offered a gesture. Duplicates aren't filtered: an object added twice needs two
// unregister calls.
void ZPMultiTouchManager::registerMultiTouchObject(std::shared_ptr<MultiTouchDelegate> object)
{
    multiTouchObjects.push_back(std::move(object));
}

void ZPMultiTouchManager::unregisterMultiTouchObject(std::shared_ptr<MultiTouchDelegate> object)
{
    auto found = std::find(multiTouchObjects.begin(), multiTouchObjects.end(), object);
    if (found != multiTouchObjects.end())
        multiTouchObjects.erase(found);
}

void ZPMultiTouchManager::registerTouchController(std::shared_ptr<ZPTouchController> controller)
{
    registeredTouchControllers.push_back(std::move(controller));
}

void ZPMultiTouchManager::unregisterTouchController(std::shared_ptr<ZPTouchController> controller)
{
    auto found = std::find(registeredTouchControllers.begin(), registeredTouchControllers.end(), controller);
    if (found != registeredTouchControllers.end())
        registeredTouchControllers.erase(found);
}

void ZPMultiTouchManager::respondToTouchDownWithTouches(Touches touches)
{
    // A repeated down event for the same id only overwrites its position, so the count stays
    // right.
    for (const auto& [id, position] : touches)
        liveTouches[id] = position;
    activeTouchCount = static_cast<int>(liveTouches.size());
    const zcore::Vec2 first = touches.begin()->second;
    if (activeTouchCount == 1) {
        if (!inMultiTouch)
            ZPScreenManager::sharedManager()->touchBeginX(first.x, first.y, 1);
    } else if (activeTouchCount >= 2) {
        if (!inMultiTouch) {
            // The single touch ends where the new finger came down.
            ZPScreenManager::sharedManager()->touchCancelledX(first.x, first.y);
            inMultiTouch = true;
        }
        // Runs for each further down event as well; a third finger gets here without another
        // cancel to the screen manager.
        onTouchesBegan(touches);
    }
}

void ZPMultiTouchManager::respondToTouchMoveWithTouches(Touches touches)
{
    // Only fingers known to be down are updated; a move for a lifted or unknown id must not bring
    // it back into the live set.
    for (const auto& [id, position] : touches)
        if (auto live = liveTouches.find(id); live != liveTouches.end())
            live->second = position;
    const zcore::Vec2 first = touches.begin()->second;
    // The flag matters when one of two fingers has lifted: the count is 1, but the moves still
    // belong to the gesture.
    if (activeTouchCount > 1 || inMultiTouch)
        onTouchesMoved(touches);
    else if (activeTouchCount == 1)
        ZPScreenManager::sharedManager()->touchMoveX(first.x, first.y);
}

void ZPMultiTouchManager::liftTouches(const Touches& touches)
{
    for (const auto& entry : touches)
        liveTouches.erase(entry.first);
    activeTouchCount = static_cast<int>(liveTouches.size());
    // Going from two fingers to one keeps multi-touch mode; only an empty set ends it.
    if (activeTouchCount == 0)
        inMultiTouch = false;
}

void ZPMultiTouchManager::respondToTouchUpWithTouches(Touches touches)
{
    const zcore::Vec2 first = touches.begin()->second;
    // Routing uses the count from before the lift. If the finger were removed first, a lone one
    // would leave a count of 0 and touchEndX would never be called.
    if (activeTouchCount == 1 && !inMultiTouch)
        ZPScreenManager::sharedManager()->touchEndX(first.x, first.y);
    else if (activeTouchCount > 1 || inMultiTouch)
        onTouchesEnded(touches);
    liftTouches(touches);
}

void ZPMultiTouchManager::respondToTouchCancelWithTouches(Touches touches)
{
    const zcore::Vec2 first = touches.begin()->second;
    if (activeTouchCount > 1 || inMultiTouch)
        onTouchesCancelled(touches);
    else if (activeTouchCount == 1)
        ZPScreenManager::sharedManager()->touchCancelledX(first.x, first.y);
    liftTouches(touches);
}

void ZPMultiTouchManager::onTouchesBegan(Touches touches)
{
    gestureBegan = true;
    const zcore::Vec2 first = touches.begin()->second;
    // Walks a copy, so a controller may unregister itself during the call without upsetting the
    // loop.
    for (const std::shared_ptr<ZPTouchController>& controller : std::vector(registeredTouchControllers))
        if (controller)
            controller->touchCancelled(first.x, first.y);
    // Also a copy, as multiTouchBegan may change the registrations. The first delegate to return
    // true becomes the owner and the later ones aren't asked.
    for (const std::shared_ptr<MultiTouchDelegate>& object : std::vector(multiTouchObjects)) {
        if (object && object->multiTouchBegan(touches)) {
            gestureOwner = object;
            break;
        }
    }
    gestureInformation.setPoints(touches);
    if (gestureOwner)
        gestureOwner->multiTouchUpdated(gestureInformation);
}

void ZPMultiTouchManager::onTouchesMoved(Touches touches)
{
    // A cancel clears gestureBegan, so a move by fingers still down starts the gesture again.
    // setPoints then runs twice with the same positions, which makes this first movement zero.
    if (!gestureBegan)
        onTouchesBegan(touches);
    gestureInformation.setPoints(touches);
    gestureInformation.calculateScaleAndRotation();
    if (gestureOwner)
        gestureOwner->multiTouchUpdated(gestureInformation);
}

void ZPMultiTouchManager::onTouchesEnded(Touches touches)
{
    if (!gestureBegan)
        onTouchesBegan(touches);
    // liveTouches still contains the lifting fingers, because liftTouches runs after this method.
    // With fingers 1 and 2 live and 2 lifting, stillDown is {1}, and the gesture goes on.
    Touches stillDown = liveTouches;
    for (const auto& entry : touches)
        stillDown.erase(entry.first);
    if (!stillDown.empty()) {
        // Only the lifted fingers leave: a two-finger control (aim and fire) keeps the other one,
        // and the owner keeps the gesture.
        gestureInformation.keepPoints(std::move(stillDown));
        if (gestureOwner)
            gestureOwner->multiTouchUpdated(gestureInformation);
        return;
    }
    // No finger remains. If a single one lifted last, the owner's final update carries empty
    // information with a point count of 0; if several lifted together, it carries their last
    // positions.
    if (touches.size() == 1)
        gestureInformation = ZPMultiTouchInformation();
    else
        gestureInformation.setPoints(touches);
    if (gestureOwner) {
        // The member is emptied before the final call, so during it getGestureOwner already
        // returns null, while the local pointer keeps the owner alive.
        std::shared_ptr<MultiTouchDelegate> owner = std::move(gestureOwner);
        gestureOwner = nullptr;
        owner->multiTouchUpdated(gestureInformation);
    }
    // Cleared only after the final update, since the owner reads this same object by reference.
    gestureInformation.clearTouchInfo();
    gestureBegan = false;
}

void ZPMultiTouchManager::onTouchesCancelled(Touches) { gestureBegan = false; }

// An up event that does arrive later finds a count of 0 and no multi-touch, so it is routed
// nowhere. Registrations and cached events are kept, and the owner is dropped without a final
// update.
void ZPMultiTouchManager::focusLost()
{
    liveTouches.clear();
    activeTouchCount = 0;
    inMultiTouch = false;
    gestureBegan = false;
    gestureOwner = nullptr;
    gestureInformation.clearTouchInfo();
}
