/*
 * Turns touches on a rectangular or elliptical area into actions, activities and delegate calls
 * named in the node's description. Loading fills the fields, then onClusterLoaded derives the
 * handles flags and registers the node with the touch controller; onParentShutdown takes it out
 * again. verifyWithXY decides whether a point hits, and handleWithTouchInfo sends the touch state
 * on, trying the generated activity first, then the touch handler, then the entries for the state.
 * The sound effect player is one object shared by the whole process.
 */
#include "SceneGraph/NodeTouch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPNodeTypes.h"
#include "SceneGraph/ZPTouchController.h"

namespace {
// Layout faults go to the alert channel and the log, so they are visible on every build.
const std::string kTouchKeyWidth = "Width";
const std::string kTouchKeyHeight = "Height";
const std::string kKeyCircular = "Circular";
const std::string kKeyTouchEnabled = "TouchEnabled";
const std::string kKeySoundEnabled = "SoundEnabled";
const std::string kKeySensitivity = "Sensitivity";
const std::string kKeyLongTouchTime = "LongTouchTime";
const std::string kKeyMaxFingerTravel = "MaxFingerTravel";
const std::string kKeyTouchHandler = "TouchHandler";
const std::string kKeyActions = "Actions";
const std::string kKeyTouchEvents = "TouchEvents";
const std::string kKeyGenerateActivity = "GenerateActivity";
// Group names that cover several states at once. handleWithTouchInfo looks up one of them before
// the entry for the exact state.
const std::string kGroupAll = "All";
const std::string kGroupAllLong = "AllLong";
// Appended to the product's menuPackageType to form the full resource ID.
const std::string kButtonSound = "+Default+ButtonTouch.wav";

// The player is built on first use, so installing one works even while other files are still
// initialising their statics.
NodeTouch::EffectPlayer& effectPlayer() {
    static NodeTouch::EffectPlayer player;
    return player;
}

// Null, {} and [] mean that nothing is to be generated. A string counts as an activity whatever it
// holds.
bool isEmptyActivity(const nlohmann::json& value) {
    return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

// A bad value is only reported; the field keeps what it held and the remaining keys are still
// read.
void reportBadValue(const std::string& key) {
    NodeBase::report("NodeTouch setNodeValue: Invalid value for key " + key + ".");
}
} // namespace

NodeTouch::NodeTouch() = default;

void NodeTouch::setEffectPlayer(EffectPlayer player) { effectPlayer() = std::move(player); }

std::shared_ptr<NodeDelegate> NodeTouch::lockDelegate() const { return lookUpDelegate(*this); }

std::shared_ptr<NodeDelegate> NodeTouch::lookUpDelegate(const NodeBase& node) {
    // A node given a receiver of its own (a slider's icon area) reports there first.
    if (std::shared_ptr<NodeDelegate> own = node.getDelegate().lock())
        return own;
    const std::shared_ptr<ZPNodeController> live = node.getController().lock();
    return live ? live->getDelegate() : nullptr;
}

void NodeTouch::playEffect(const std::string& resourceID) {
    if (effectPlayer()) {
        effectPlayer()(resourceID);
    } else {
        ZPLogMessage("NodeTouch: no effect player installed; not playing " + resourceID);
    }
}

// ---- description keys ----

NodeBase::ValueTypes NodeTouch::getValueTypeForKey(const std::string& key) const {
    if (key == kKeyMaxFingerTravel) {
        return ValueTypeVec3;
    }
    return NodeBase::getValueTypeForKey(key);
}

// Answers from the live fields, so values changed after loading are seen here. Keys not listed go
// to the base class.
nlohmann::json NodeTouch::getJSONValueForKey(const std::string& key) const {
    if (key == kTouchKeyWidth) return width;
    if (key == kTouchKeyHeight) return height;
    if (key == kKeyTouchEnabled) return touchEnabled;
    if (key == kKeySoundEnabled) return soundEnabled;
    if (key == kKeySensitivity) return sensitivity;
    if (key == kKeyLongTouchTime) return longTouchTime;
    if (key == kKeyMaxFingerTravel) return vectorXYZToJSON(maxFingerTravel);
    if (key == kKeyActions) return actions;
    if (key == kKeyTouchEvents) return touchEvents;
    if (key == kKeyGenerateActivity) return generateActivity;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeTouch::setFloatValue(const nlohmann::json& value, const std::string& key, float& field) {
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    // NaN marks a result that is not a number, so a single isfinite test refuses it along with
    // infinities.
    const double number = resolved.is_number() ? resolved.get<double>() : std::nan("");
    // Also refuses what a float cannot hold.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
        reportBadValue(key);
        return false;
    }
    field = static_cast<float>(number);
    return true;
}

// Returns true for each key handled here even when its value was refused, so that NodeBase never
// sees a key that belongs to this class. The comma expressions drop the result of setFloatValue
// for that reason.
bool NodeTouch::setNodeValue(const nlohmann::json& value, const std::string& key) {
    if (key == kTouchKeyWidth) return setFloatValue(value, key, width), true;
    if (key == kTouchKeyHeight) return setFloatValue(value, key, height), true;
    if (key == kKeySensitivity) return setFloatValue(value, key, sensitivity), true;
    if (key == kKeyLongTouchTime) return setFloatValue(value, key, longTouchTime), true;

    // The three switches share one path. Only a JSON boolean is taken; the number 1 or the text
    // "true" is reported and the switch stays as it was.
    bool* flag = key == kKeyCircular ? &circular
                 : key == kKeyTouchEnabled ? &touchEnabled
                 : key == kKeySoundEnabled ? &soundEnabled
                                           : nullptr;
    if (flag) {
        if (value.is_boolean()) {
            *flag = value.get<bool>();
        } else {
            reportBadValue(key);
        }
        return true;
    }
    if (key == kKeyMaxFingerTravel) {
        if (value.is_object() || value.is_array()) {
            vectorXYZFromJSON(value, maxFingerTravel);
        } else {
            reportBadValue(key);
        }
        return true;
    }
    if (key == kKeyTouchHandler) {
        if (value.is_string()) {
            touchHandler = value.get<std::string>();
        } else {
            reportBadValue(key);
        }
        return true;
    }
    // Null is accepted and clears the table. The handles flags are not derived here: after a
    // change on a loaded node, determineTouchTypes has to run before they match again.
    if (key == kKeyActions || key == kKeyTouchEvents) {
        if (value.is_object() || value.is_null()) {
            (key == kKeyActions ? actions : touchEvents) = value;
        } else {
            reportBadValue(key);
        }
        return true;
    }
    if (key == kKeyGenerateActivity) {
        if (value.is_object() || value.is_array() || value.is_string() || value.is_null()) {
            generateActivity = value;
        } else {
            reportBadValue(key);
        }
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

// ---- life cycle ----

void NodeTouch::overrideDefaults() {
    // Touch areas are not drawn by default. The half-transparent green shows only once something
    // enables rendering, which makes the area visible for checking a layout.
    setRenderEnabled(false);
    setColor(zcore::Vec4(0.0f, 1.0f, 0.0f, 0.5f));
    setScaleForPPM(false);
    setSprite("1x1");
}

// The fields go back to fixed values before the description is read, so a key it lacks yields 10
// by 10 and zero travel rather than a leftover from an earlier pass. The base class runs last,
// with the size already in place.
void NodeTouch::reassignTransformationData() {
    width = 10.0f;
    height = 10.0f;
    maxFingerTravel = zcore::Vec3(0.0f, 0.0f, 0.0f);
    setNodeValuesFromDescription({kTouchKeyHeight, kTouchKeyWidth, kKeyMaxFingerTravel});
    NodeBase::reassignTransformationData();
}

// The flags are derived before registration, so the touch controller receives a node whose flags
// are ready. shared_from_this needs a shared_ptr that already owns the node, so this cannot be
// called from a constructor.
void NodeTouch::onClusterLoaded() {
    NodeBase::onClusterLoaded();
    determineTouchTypes();
    if (std::shared_ptr<ZPNodeController> live = controller.lock()) {
        if (std::shared_ptr<ZPTouchController> touches = live->getTouchController()) {
            touches->registerTouchableObject(std::static_pointer_cast<NodeTouch>(shared_from_this()));
        }
    }
}

void NodeTouch::onParentShutdown() {
    NodeBase::onParentShutdown();
    if (std::shared_ptr<ZPNodeController> live = controller.lock()) {
        if (std::shared_ptr<ZPTouchController> touches = live->getTouchController()) {
            // A node already being destroyed has no shared self left and nothing to remove.
            auto self = weak_from_this().lock();
            if (self) {
                touches->unregisterTouchableObject(std::static_pointer_cast<NodeTouch>(self));
            }
        }
    }
}

// The copy starts from the default constructor and gets its data next. onClusterLoaded must come
// last, because it derives the flags from the copied tables and registers the copy if it has a
// controller.
std::shared_ptr<NodeBase> NodeTouch::cloneNode() {
    auto copy = std::make_shared<NodeTouch>();
    cloneDataToNode(*copy);
    copy->onClusterLoaded();
    return copy;
}

void NodeTouch::cloneDataToNode(NodeBase& other) {
    NodeBase::cloneDataToNode(other);
    // The target may be another kind of node. It then receives the base class data only; copying
    // onto itself stops here too.
    auto* touch = dynamic_cast<NodeTouch*>(&other);
    if (!touch || touch == this) {
        return;
    }
    touch->handlesTouches = handlesTouches;
    touch->handlesTouchMove = handlesTouchMove;
    touch->handlesLongTouches = handlesLongTouches;
    touch->handlesLongTouchMove = handlesLongTouchMove;
    touch->width = width;
    touch->height = height;
    touch->touchEnabled = touchEnabled;
    touch->sensitivity = sensitivity;
    touch->longTouchTime = longTouchTime;
    touch->maxFingerTravel = maxFingerTravel;
    touch->touchHandler = touchHandler;
    touch->actions = actions;
    touch->touchEvents = touchEvents;
}

std::shared_ptr<NodeBase> NodeTouch::copyBuiltNode() const {
    return copyBuiltNodeAs<NodeTouch>();
}

// Fills in a missing size from the parent. If either side is zero both are overwritten, so a width
// of 50 with a height of 0 loses its 50. Once both are non-zero the first test returns early, and
// later changes to the parent are not followed.
void NodeTouch::advanceByTime(float seconds) {
    NodeBase::advanceByTime(seconds);
    if (width != 0.0f && height != 0.0f) {
        return;
    }
    std::shared_ptr<NodeBase> liveParent = parent.lock();
    if (!liveParent) {
        return;
    }
    // verifyWithXY refuses touches while stopOutOfBoundsRendering is set, so it is cleared for an
    // area whose size is still being found.
    setStopOutOfBoundsRendering(false);
    const zcore::Size size = liveParent->getSpriteSize();
    // The parent's sprite has no size yet; the next call tries again.
    if (size.width == 0.0f && size.height == 0.0f) {
        return;
    }
    // A parent sprite of 100 by 40 with a scale of (2, 0.5) gives an area 200 wide and 20 high.
    const zcore::Vec3& scale = liveParent->getTransformation().scale;
    height = size.height * scale.y;
    width = size.width * scale.x;
}

// ---- geometry ----

zcore::Rect NodeTouch::getRenderBoundingRect() const {
    // Builds the upright box around the four transformed corners. The start values lie far outside
    // ordinary coordinates, so the first corner replaces them. A 10 by 10 area at the origin
    // without scaling gives (-5, -5, 10, 10); turned by 45 degrees its box grows to about 14.1 by
    // 14.1, and the hit test uses that larger box.
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            zcore::Vec3 corner;
            transformation.worldMatrix.transformVector(zcore::Vec3(sx * halfWidth, sy * halfHeight, 0.0f), &corner);
            minX = std::min(minX, corner.x);
            maxX = std::max(maxX, corner.x);
            minY = std::min(minY, corner.y);
            maxY = std::max(maxY, corner.y);
        }
    }
    return zcore::Rect(minX, minY, maxX - minX, maxY - minY);
}

void NodeTouch::render() {
    if (!renderEnabled) {
        return;
    }
    const zcore::Rect box = getRenderBoundingRect();
    zcore::Mat4 model;
    // Moves to the centre of the box, then scales by its size. What is drawn is therefore the
    // upright box that verifyWithXY tests, not the rotated area.
    zcore::Mat4::createTranslation(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f, 0.0f,
                                   &model);
    model.scale(box.size.width, box.size.height, 1.0f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed("1x1", spriteMapResourceID, "", 0, 0.0f, model, color, nullptr,
                                                      zcore::Rect::ZERO);
}

// The cheap refusals come first, then the box, then the ellipse inside it. A node whose controller
// is gone cannot be hit. x and y are local copies, so converting them leaves the caller's point
// alone.
bool NodeTouch::verifyWithXY(float x, float y) {
    if (!touchEnabled || stopOutOfBoundsRendering) {
        return false;
    }
    std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live) {
        return false;
    }
    // The point has to be converted before the comparison, since the box is in world coordinates.
    if (std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform()) {
        camera->transformTouchPoints(x, y);
    }
    const zcore::Rect box = getRenderBoundingRect();
    if (!box.containsPoint(zcore::Vec2(x, y))) {
        return false;
    }
    if (!circular) {
        return true;
    }
    const float halfX = box.size.width * 0.5f;
    const float halfY = box.size.height * 0.5f;
    // A box without extent holds no ellipse, and the divisions below need halves above zero.
    if (halfX <= 0.0f || halfY <= 0.0f) {
        return false;
    }
    // Offsets are measured in half sizes, which turns the ellipse into a unit circle. In a box 20
    // wide and 10 high at the origin, (16, 5) gives 0.6 and 0, a sum of 0.36 and a hit; (18, 9)
    // gives 0.8 and 0.8, a sum of 1.28 and a miss. A point exactly on the edge misses.
    const float dx = (x - (box.origin.x + halfX)) / halfX;
    const float dy = (y - (box.origin.y + halfY)) / halfY;
    return dx * dx + dy * dy < 1.0f;
}

float NodeTouch::getFingerMovedDeltaPercent(float moved, float travel) {
    const float fraction = moved / travel;
    // Written as a negated comparison so that NaN from 0 / 0 also ends as 0. A positive move over
    // zero travel divides to infinity and ends as 1. Moving 30 of 120 gives 0.25.
    if (!(fraction > 0.0f)) {
        return 0.0f; // negative, or no travel at all
    }
    return fraction >= 1.0f ? 1.0f : fraction;
}

// ---- reacting to touches ----

bool NodeTouch::holdsAnyEntry(std::initializer_list<const char*> names) const {
    // Only the presence of the name counts; an entry whose value is null still switches the flag
    // on.
    for (const char* name : names) {
        if ((actions.is_object() && actions.contains(name)) || (touchEvents.is_object() && touchEvents.contains(name))) {
            return true;
        }
    }
    return false;
}

// Caches which kinds of touch the description asks for. A touch handler or a generated activity
// needs the ordinary touches even without any table entry, while the move and long flags depend on
// the two tables alone. Run it again after changing any of these fields, as setGenerateActivity
// does.
void NodeTouch::determineTouchTypes() {
    handlesTouches = !touchHandler.empty() || !isEmptyActivity(generateActivity) ||
                     holdsAnyEntry({"All", "TouchMove", "TouchDown", "TouchUp"});
    handlesTouchMove = holdsAnyEntry({"All", "TouchMove"});
    handlesLongTouches = holdsAnyEntry({"AllLong", "TouchLongMove", "TouchLongDown", "TouchLongUp"});
    handlesLongTouchMove = holdsAnyEntry({"AllLong", "TouchLongMove"});
}

void NodeTouch::setGenerateActivity(const nlohmann::json& value) {
    generateActivity = value;
    determineTouchTypes();
}

// On touch up with a delegate, a generated activity wins over the touch handler, and either one
// ends the handling, so the tables are not consulted. Without a delegate, or in any other state,
// control falls through to the tables. The button sound belongs to the generated activity only.
void NodeTouch::handleWithTouchInfo(TouchInformation& touch) {
    std::shared_ptr<NodeDelegate> delegate = lockDelegate();
    const bool touchUp = touch.touchState == TouchInformation::TouchUp;
    if (touchUp && delegate && !isEmptyActivity(generateActivity)) {
        if (soundEnabled) {
            playEffect(ZPProductManager::sharedManager()->menuPackageType + kButtonSound);
        }
        handleGenerateActivity(generateActivity, delegate);
        return;
    }
    if (touchUp && delegate && !touchHandler.empty()) {
        // The first part names the activity and the rest are its arguments: parts "open", "a", "b"
        // call "open" with "a" and "b".
        std::vector<std::string> call = ZPNodeController::parseDelegateCall(touchHandler);
        const std::string activity = call.empty() ? std::string() : call.front();
        std::vector<std::string> arguments;
        if (call.size() >= 2) {
            arguments.assign(call.begin() + 1, call.end());
        }
        delegate->handleNodeActivity(activity, shared_from_this(), NodeActivityData::ofTexts(arguments));
        return;
    }
    // This relies on the order of the enum: states from TouchLongDown on are long ones.
    // TouchCancel is excluded by name, so it is served by "All".
    const bool longState = touch.touchState >= TouchInformation::TouchLongDown &&
                           touch.touchState != TouchInformation::TouchCancel;
    // Both lookups run, the group first, so a state with an entry of its own and a group entry
    // triggers both.
    handleTouchesForTouchState(longState ? kGroupAllLong : kGroupAll, touch);
    handleTouchesForTouchState(touch.touchStateToString(), touch);
}

// One name may have an entry in both tables: the action then runs first, on this node, and the
// event follows. A single string is addressed to the parent, an array holds pairs of receiver and
// activity.
void NodeTouch::handleTouchesForTouchState(const std::string& stateName, const TouchInformation& touch) {
    if (stateName.empty()) {
        return;
    }
    if (actions.is_object() && actions.contains(stateName)) {
        if (std::shared_ptr<ZPNodeController> live = controller.lock()) {
            if (std::shared_ptr<ZPActionController> runner = live->getActionController()) {
                runner->runAction(actions[stateName], weak_from_this(), "", 0.0f, false);
            }
        }
    }
    if (touchEvents.is_object() && touchEvents.contains(stateName)) {
        const nlohmann::json& entry = touchEvents[stateName];
        if (entry.is_string()) {
            handleTouchEvent(entry.get<std::string>(), touch, parent.lock());
        } else if (entry.is_array()) {
            iterateAndHandleTouchEvents(entry, touch);
        }
    }
}

bool NodeTouch::handleTouchEvent(const std::string& activity, const TouchInformation& touch,
                                 std::shared_ptr<NodeBase> node) {
    // The node is required even if the delegate would consume the activity: with null, nobody is
    // asked.
    if (!node) {
        NodeBase::report("NodeTouch handleTouchEvent: Expected an invalid node to handle a touch event.");
        return false;
    }
    // The screen goes first; the fallback receiver only sees what the screen declined.
    const NodeActivityData data = NodeActivityData::ofTouch(touch);
    if (std::shared_ptr<NodeDelegate> delegate = lockDelegate()) {
        if (delegate->handleNodeActivity(activity, shared_from_this(), data)) {
            return true;
        }
    }
    return node->handleNodeActivity(activity, shared_from_this(), data);
}

void NodeTouch::iterateAndHandleTouchEvents(const nlohmann::json& events, const TouchInformation& touch) {
    std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live || !events.is_array()) {
        return;
    }
    if (events.size() % 2 != 0) {
        NodeBase::report("NodeTouch iterateAndHandleTouchEvents: Touch events need pairs of node specifier and activity.");
    }
    // Comparing index + 1 with the size leaves out an unpaired last element and copes with an
    // empty array. With five elements, pairs 0/1 and 2/3 are handled and element 4 is skipped.
    for (std::size_t index = 0; index + 1 < events.size(); index += 2) {
        const nlohmann::json& specifier = events[index];
        const nlohmann::json& activity = events[index + 1];
        if (!specifier.is_string() || !activity.is_string()) {
            NodeBase::report("NodeTouch iterateAndHandleTouchEvents: Touch events must be pairs of strings.");
            // A malformed pair ends the loop; pairs before it have already been delivered.
            return;
        }
        const auto nodes = live->getNodesFromSpecifiers({specifier.get<std::string>()}, shared_from_this());
        for (const auto& [receiver, text] : nodes) {
            (void)text;
            // One specifier can yield several receivers, and the delegate is offered the activity
            // anew for each of them.
            handleTouchEvent(activity.get<std::string>(), touch, receiver);
        }
    }
}

// An object sends one activity per key, with the value as its data. An array sends one per string
// element and passes over other elements, and a plain string sends just itself; both carry null as
// data.
void NodeTouch::handleGenerateActivity(const nlohmann::json& activities, std::shared_ptr<NodeDelegate> delegate) {
    if (!delegate) {
        NodeBase::report("NodeTouch handleGenerateActivity: Attempted to generate an activity with an empty delegate.");
        return;
    }
    static const nlohmann::json nullValue;
    if (activities.is_object()) {
        for (const auto& [key, value] : activities.items()) {
            delegate->handleNodeActivity(key, shared_from_this(), NodeActivityData::ofJSON(value));
        }
    } else if (activities.is_array()) {
        for (const auto& element : activities) {
            if (element.is_string()) {
                delegate->handleNodeActivity(element.get<std::string>(), shared_from_this(), NodeActivityData::ofJSON(nullValue));
            }
        }
    } else if (activities.is_string()) {
        delegate->handleNodeActivity(activities.get<std::string>(), shared_from_this(), NodeActivityData::ofJSON(nullValue));
    }
}

namespace node_touch_detail {
// Descriptions of type "Touch" make touch areas.
const bool kTouchTypeRegistered = [] {
    // Runs during this file's static initialisation, so the type is registered without an explicit
    // call.
    ZPNodeTypes::registerType("Touch", &ZPNodeTypes::make<NodeTouch>);
    return true;
}();
} // namespace node_touch_detail

// Creates a touch area under a parent, or an orphan when the parent is gone, and finishes its
// loading at once.
template <>
std::shared_ptr<NodeTouch> ZPNodeFactory::createAndLoad<NodeTouch>(std::string name, std::weak_ptr<NodeBase> parent,
                                                                   nlohmann::json data)
{
    std::shared_ptr<NodeTouch> node;
    if (std::shared_ptr<NodeBase> live = parent.lock()) {
        if (name.empty())
            name = live->getName() + "_Touch";
        // Sized like the parent unless the caller's data names a size.
        const zcore::Size size = live->getSpriteSize();
        // The sprite size is used unscaled here. If it is still zero and the data names no size,
        // the area starts at zero and advanceByTime looks for a size later.
        nlohmann::json description =
            ZPNodeTypes::descriptionOverDefaults({{"Height", size.height}, {"Width", size.width}}, std::move(data));
        node = create<NodeTouch>(std::move(description), std::move(name), live->getBaseResourceSpecification(),
                                 live->getSpriteMapResourceID(), live->getClusterID(), parent);
    } else {
        node = createOrphan<NodeTouch>(data, std::move(name), "Null_Touch", parent);
    }
    // Without this call the node would have no derived flags and would not be registered for
    // touches.
    if (node)
        node->onClusterLoaded();
    return node;
}
