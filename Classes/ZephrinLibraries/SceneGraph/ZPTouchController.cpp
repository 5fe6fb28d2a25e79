/*
 * Routes one touch at a time from raw coordinates to the touch node that should react to it.
 * touchBegin gathers the candidates under the finger, or the default touch objects when nothing
 * was hit, and makes the first willing one the current node. touchMove, touchEnd and the scheduled
 * long press then work on that node, and touchMove may hand the touch to another candidate. The
 * shared touchInformation carries positions and the last state sent, and that state decides which
 * step may follow. A touch therefore has to start with touchBegin and finish with touchEnd or
 * touchCancelled, which clear the candidates and the current node.
 */
#include "SceneGraph/ZPTouchController.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/NodeTouch.h"

namespace {
// Layout faults go to the alert channel and the log, so they are visible on every build.
void reportFault(const std::string& text) {
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

// touchStateToString indexes this table with the state value, so the order must match the
// TouchInformation constants, with TouchLongCancel last.
const char* const kStateNames[] = {"TouchDown",   "TouchMove",   "TouchUp",     "TouchLongDown",
                                   "TouchLongMove", "TouchLongUp", "TouchCancel", "TouchLongCancel"};

// Moves start being reported only after the finger leaves a square this big at most.
constexpr float kMaximumMoveSensitivity = 100.0f;

// Gives null when there is no director; the long press helpers then do nothing or report that
// nothing is scheduled.
zcore::Scheduler* directorScheduler() {
    zcore::Director* director = zcore::Director::getInstance();
    return director ? director->getScheduler() : nullptr;
}

// True only while a long press is in progress; the ended states TouchLongUp and TouchLongCancel do
// not count.
bool isLongState(std::int32_t state) {
    return state == TouchInformation::TouchLongDown || state == TouchInformation::TouchLongMove;
}

// Removes every entry equal to the node and keeps the others in order; a node that is not in the
// list changes nothing.
void removeAll(std::vector<std::shared_ptr<NodeTouch>>& list, const std::shared_ptr<NodeTouch>& node) {
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}
} // namespace

// ---- TouchInformation ----

std::string TouchInformation::touchStateToString(std::int32_t state) {
    if (state < 0 || state > TouchLongCancel) {
        return std::string();
    }
    return kStateNames[state];
}

std::string TouchInformation::touchStateToString() const { return touchStateToString(touchState); }

// ---- registration ----

ZPTouchController::~ZPTouchController() {
    // The scheduler holds a callback that refers to this object.
    unscheduleLongPress();
}

void ZPTouchController::registerTouchableObject(std::shared_ptr<NodeTouch> node) {
    if (!node) {
        return;
    }
    // Registering a node again moves it to the end instead of duplicating it. As the sort is
    // stable, it then ranks behind nodes of the same render layer: with layers 5 and 3 registered,
    // a new node of layer 5 ends up between them.
    removeAll(touchableObjects, node);
    touchableObjects.push_back(std::move(node));
    prioritiesPending = true;
}

void ZPTouchController::unregisterTouchableObject(std::shared_ptr<NodeTouch> node) { removeAll(touchableObjects, node); }

void ZPTouchController::removeAllTouchableObjects() { touchableObjects.clear(); }

void ZPTouchController::prioritizeTouchableObjects() { sortByLayer(); }

void ZPTouchController::sortByLayer() const {
    prioritiesPending = false;
    // Highest render layer first, so touchBegin offers the touch to the topmost node before those
    // beneath it. The comparison dereferences both entries, which relies on
    // registerTouchableObject turning null nodes away.
    std::stable_sort(touchableObjects.begin(), touchableObjects.end(),
                     [](const std::shared_ptr<NodeTouch>& a, const std::shared_ptr<NodeTouch>& b) {
                         return a->getRenderLayer() > b->getRenderLayer();
                     });
}

// Moves a name that is already among the defaults to the front; it does not add new ones. With
// defaults A, B, C, passing a node named B gives B, A, C, while a node named D changes nothing and
// returns false.
bool ZPTouchController::setDefaultTouchObject(std::shared_ptr<NodeTouch> node) {
    if (!node) {
        return false;
    }
    const std::string name = node->getName();
    auto found = std::find(defaultTouchObjects.begin(), defaultTouchObjects.end(), name);
    if (found == defaultTouchObjects.end()) {
        return false;
    }
    defaultTouchObjects.erase(found);
    defaultTouchObjects.insert(defaultTouchObjects.begin(), name);
    return true;
}

void ZPTouchController::removeDefaultTouchObjects() { defaultTouchObjects.clear(); }

// ---- enabling per cluster ----

void ZPTouchController::setTouchEnabledForCluster(std::shared_ptr<NodeBase> cluster, bool enabled) {
    if (!cluster) {
        return;
    }
    for (const auto& found : cluster->getAllDescendantsMatching(NodeTouchConstants::TypeNodeTouch, "", "", "", "", "")) {
        auto touch = std::dynamic_pointer_cast<NodeTouch>(found);
        if (!touch) {
            continue;
        }
        // Only a real change is recorded, so disabling the same cluster twice keeps the original
        // enabled state rather than saving false over it.
        if (touch->touchEnabled != enabled) {
            savedTouchEnabledStates.emplace_back(touch->getNodeID(), touch->touchEnabled);
        }
        touch->touchEnabled = enabled;
    }
}

void ZPTouchController::reestablishTouchEnabledStatusForCluster(std::shared_ptr<NodeBase> cluster) {
    if (cluster) {
        // States are found again by node ID, so a node that has since left the cluster is skipped.
        // The whole saved list is dropped afterwards, including entries that belong to other
        // clusters.
        for (const auto& [nodeID, wasEnabled] : savedTouchEnabledStates) {
            auto touch = std::dynamic_pointer_cast<NodeTouch>(cluster->getFirstDescendantMatching("", "", "", "", "", nodeID));
            if (touch) {
                touch->touchEnabled = wasEnabled;
            }
        }
    }
    savedTouchEnabledStates.clear();
}

// ---- the touch stream ----

void ZPTouchController::sendState(NodeTouch& node, std::int32_t state) {
    // The state stays in touchInformation after the call, and later steps branch on it. Code that
    // sends a state only to inform one node has to put the earlier value back.
    touchInformation.touchState = state;
    node.handleWithTouchInfo(touchInformation);
}

void ZPTouchController::recordStep(float x, float y) {
    touchInformation.previousLocation = touchInformation.location;
    touchInformation.location = zcore::Vec2(x, y);
    // The vertical delta is reversed relative to the horizontal one: going from (10, 100) to (13,
    // 90) gives (3, 10).
    touchInformation.delta = zcore::Vec2(x - touchInformation.previousLocation.x, touchInformation.previousLocation.y - y);
}

void ZPTouchController::scheduleLongPress(float delay) {
    zcore::Scheduler* scheduler = directorScheduler();
    if (!scheduler) {
        return;
    }
    // The key and this object together identify the callback; unscheduleLongPress and
    // isLongPressScheduled must use the same pair to find it.
    scheduler->schedule([this](float) { handleLongPress(); }, this, 0.0f, 0, delay, false, SchedulerLongPressKey);
}

void ZPTouchController::unscheduleLongPress() {
    if (zcore::Scheduler* scheduler = directorScheduler()) {
        scheduler->unschedule(SchedulerLongPressKey, this);
    }
}

bool ZPTouchController::isLongPressScheduled() const {
    zcore::Scheduler* scheduler = directorScheduler();
    return scheduler && scheduler->isScheduled(SchedulerLongPressKey, this);
}

bool ZPTouchController::touchBegin(float x, float y, long /*touchID*/) {
    movedBeyondSensitivity = false;
    touchInformation.startLocation = zcore::Vec2(x, y);
    moveSensitivity = kMaximumMoveSensitivity;
    // A new touch starts clean: nothing of an earlier touch (its state, candidates or a long
    // press still pending) may leak into it.
    unscheduleLongPress();
    // Set here as well as through sendState, because a node that handles only long touches is not
    // sent TouchDown, yet touchMove and touchEnd still read the state.
    touchInformation.touchState = TouchInformation::TouchDown;
    touchCandidates.clear();
    currentTouchNode.reset();

    // Registration may change while nodes react; work on a copy.
    resolvePriorities();
    const auto registered = touchableObjects;
    for (const auto& node : registered) {
        if (!node || node->getParent().expired()) {
            continue;
        }
        if (node->verifyWithXY(x, y) && node->isAttachedToController()) {
            touchCandidates.push_back(node);
            // The most sensitive candidate decides for all: sensitivities of 30 and 12 give a
            // limit of 12. Default touch objects do not lower it, so for them it stays at
            // kMaximumMoveSensitivity.
            moveSensitivity = std::min(moveSensitivity, node->getSensitivity());
        }
    }

    std::shared_ptr<ZPNodeController> controller = nodeController.lock();
    if (touchCandidates.empty() && controller) {
        std::shared_ptr<NodeRoot> root = controller->getRootNode();
        const auto names = defaultTouchObjects;
        for (const auto& name : names) {
            std::shared_ptr<NodeBase> found = root ? root->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
            if (!found) {
                reportFault("ZPTouchController touchBegin: Default touch node is null.");
                continue;
            }
            auto touch = found->amIOfType(NodeTouchConstants::TypeNodeTouch) ? std::dynamic_pointer_cast<NodeTouch>(found)
                                                                              : nullptr;
            if (!touch) {
                reportFault("ZPTouchController touchBegin: Default touch node" + found->getName() +
                               " is not a touch node.");
                continue;
            }
            touchCandidates.push_back(touch);
        }
    }

    const auto candidates = touchCandidates;
    for (const auto& node : candidates) {
        // The first candidate that is enabled, accepted by its parent and handles some kind of
        // touch wins. The others stay in touchCandidates, so touchMove can still pass the touch on
        // to them.
        if (!node || !node->touchEnabled) {
            continue;
        }
        std::shared_ptr<NodeBase> parent = node->getParent().lock();
        if (!parent || !parent->verifyTouchBegin(touchInformation)) {
            continue;
        }
        const bool shortTouches = node->getHandlesTouches();
        const bool longTouches = node->getHandlesLongTouches();
        if (!shortTouches && !longTouches) {
            continue;
        }
        // Both locations start at the touch point, so the first recordStep measures from there and
        // not from an earlier touch.
        touchInformation.location = touchInformation.previousLocation = zcore::Vec2(x, y);
        touchInformation.delta = zcore::Vec2(0.0f, 0.0f);
        currentTouchNode = node;
        // A node for long touches only hears nothing until its long press fires.
        if (shortTouches) {
            sendState(*node, TouchInformation::TouchDown);
        }
        if (longTouches) {
            scheduleLongPress(node->getLongTouchTime());
        }
        return true;
    }
    return false;
}

void ZPTouchController::handleLongPress() {
    std::shared_ptr<NodeTouch> node = currentTouchNode;
    // The node can be gone by now: touchMove may have given it up without cancelling the pending
    // long press.
    if (!node) {
        return;
    }
    // The short touch is closed before the long one opens. The order also leaves TouchLongDown as
    // the stored state, which touchMove and touchEnd need to treat the touch as long.
    sendState(*node, TouchInformation::TouchCancel);
    sendState(*node, TouchInformation::TouchLongDown);
}

bool ZPTouchController::touchMove(float x, float y) {
    std::vector<std::shared_ptr<NodeTouch>> working = touchCandidates;
    // The current node is asked first, so it keeps the touch for as long as it can handle the
    // movement.
    if (currentTouchNode) {
        removeAll(working, currentTouchNode);
        working.insert(working.begin(), currentTouchNode);
    }

    recordStep(x, y);
    if (!movedBeyondSensitivity) {
        touchInformation.delta = zcore::Vec2(0.0f, 0.0f);
        // Leaving the square on one axis is enough, and the limit itself is still inside: with a
        // limit of 12, a move of 12 is ignored and 13 counts. The step that crosses it carries a
        // zero delta, so nodes see no jump.
        if (std::fabs(x - touchInformation.startLocation.x) > moveSensitivity ||
            std::fabs(y - touchInformation.startLocation.y) > moveSensitivity) {
            movedBeyondSensitivity = true;
        } else {
            return false;
        }
    }

    for (const auto& node : working) {
        if (!node) {
            continue;
        }
        std::shared_ptr<NodeBase> parent = node->getParent().lock();
        if (parent && !parent->verifyTouchMove(touchInformation)) {
            // The cancel is meant for this node alone; restoring the state lets the remaining
            // candidates be judged by the phase the touch is really in.
            const std::int32_t state = touchInformation.touchState;
            sendState(*node, isLongState(state) ? TouchInformation::TouchLongCancel : TouchInformation::TouchCancel);
            touchInformation.touchState = state;
            currentTouchNode.reset();
            continue;
        }
        const std::int32_t state = touchInformation.touchState;
        if (node->getHandlesLongTouchMove() && isLongState(state)) {
            // A node taking over in the middle of a touch first gets the opening states it missed,
            // so it sees a complete sequence.
            if (node != currentTouchNode) {
                sendState(*node, TouchInformation::TouchDown);
                sendState(*node, TouchInformation::TouchLongDown);
                currentTouchNode = node;
            }
            sendState(*node, TouchInformation::TouchLongMove);
            return true;
        }
        if (node->getHandlesTouchMove() && (state == TouchInformation::TouchDown || state == TouchInformation::TouchMove)) {
            // Once movement is reported as a short touch, it must not turn into a long press.
            unscheduleLongPress();
            if (node != currentTouchNode) {
                sendState(*node, TouchInformation::TouchDown);
                currentTouchNode = node;
            }
            sendState(*node, TouchInformation::TouchMove);
            return true;
        }
        // A current node that cannot follow the movement is cancelled and dropped, and the state
        // is restored so a later candidate can take over. For example, when a button lies above a
        // draggable area, the button gets TouchCancel, then the area gets TouchDown and TouchMove.
        if (node == currentTouchNode) {
            if (!node->getHandlesLongTouchMove() && state == TouchInformation::TouchLongDown) {
                currentTouchNode.reset();
                sendState(*node, TouchInformation::TouchLongCancel);
                touchInformation.touchState = TouchInformation::TouchLongDown;
                removeAll(touchCandidates, node);
            } else if (!node->getHandlesTouchMove() && state == TouchInformation::TouchDown) {
                currentTouchNode.reset();
                sendState(*node, TouchInformation::TouchCancel);
                touchInformation.touchState = TouchInformation::TouchDown;
                removeAll(touchCandidates, node);
            }
        }
    }
    return false;
}

bool ZPTouchController::touchEnd(float x, float y) {
    // Holds the node controller until the method returns, so handlers called below cannot destroy
    // it midway.
    std::shared_ptr<ZPNodeController> keepAlive = nodeController.lock();
    // A pending long press belongs to this touch only.
    unscheduleLongPress();

    std::shared_ptr<NodeTouch> node = currentTouchNode;
    if (!node) {
        touchCandidates.clear();
        return false;
    }
    std::shared_ptr<NodeBase> parent = node->getParent().lock();
    // When the parent is gone or refuses, the touch ends without TouchUp, but still counts as
    // handled.
    if (!parent || !parent->verifyTouchEnd(touchInformation)) {
        touchCandidates.clear();
        currentTouchNode.reset();
        return true;
    }

    recordStep(x, y);
    // The last state decides whether the node hears a short or a long release.
    switch (touchInformation.touchState) {
    case TouchInformation::TouchDown:
    case TouchInformation::TouchMove:
    case TouchInformation::TouchCancel:
        sendState(*node, TouchInformation::TouchUp);
        break;
    case TouchInformation::TouchLongDown:
    case TouchInformation::TouchLongMove:
    case TouchInformation::TouchLongCancel:
        sendState(*node, TouchInformation::TouchLongUp);
        break;
    default:
        break;
    }
    touchCandidates.clear();
    currentTouchNode.reset();
    return true;
}

bool ZPTouchController::touchCancelled(float /*x*/, float /*y*/) {
    // A cancelled touch must not turn into a long press later.
    unscheduleLongPress();
    touchInformation.touchState = TouchInformation::TouchCancel;
    std::shared_ptr<NodeTouch> node = currentTouchNode;
    if (node) {
        node->handleWithTouchInfo(touchInformation);
    }
    touchCandidates.clear();
    currentTouchNode.reset();
    // Tells whether a node was holding the touch; the local reference is still valid although the
    // member was just reset.
    return node != nullptr;
}
