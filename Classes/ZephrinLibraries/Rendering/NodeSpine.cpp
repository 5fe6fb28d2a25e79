/*
 * Plays a Spine skeleton as a scene node. Loading builds the skeleton and its animation state from
 * data shared through the sprite manager, advanceByTime moves the animation and poses the bones,
 * and render turns that pose into world transforms and hands it over for drawing. Events keyed in
 * the animation come back through callback, which looks up an action by event name and starts it
 * on the node's controller. File, start animation and loop flag are read at load, so they must be
 * set before it.
 */
#include "Rendering/NodeSpine.h"

#include "Actions/ZPActionController.h"
#include "External/spine/Skeleton.h"
#include "External/spine/SkeletonData.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"

namespace {
const std::string kKeyLoop = "Loop";
const std::string kKeySpineFile = "SpineFile";
const std::string kKeyStartAnimation = "StartAnimation";
const std::string kKeyEventHandlers = "EventHandlers";

// Skeleton units per unit of the node's scale.
constexpr float kSkeletonUnitsPerNodeUnit = 16.0f;

void reportInvalidValue(const std::string& key)
{
    NodeBase::report("NodeSpine setNodeValue: Invalid value for key " + key + ".");
}

} // namespace

NodeSpine::~NodeSpine()
{
    // A scripted action may still hold the state: it must not call back into a dead node.
    if (animationState)
        animationState->setListener(nullptr);
}

bool NodeSpine::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == kKeyLoop) {
        if (value.is_boolean())
            loop = value.get<bool>();
        else
            reportInvalidValue(key);
        return true;
    }
    if (key == kKeySpineFile || key == kKeyStartAnimation) {
        if (value.is_string())
            (key == kKeySpineFile ? spineFile : startAnimation) = value.get<std::string>();
        else
            reportInvalidValue(key);
        return true;
    }
    if (key == kKeyEventHandlers) {
        // Stored unchecked, whatever its type; callback tests for an object before searching it.
        eventHandlers = value;
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeSpine::overrideDefaults()
{
    eventHandlers = nullptr;
    setSprite("1x1");
}

void NodeSpine::onClusterLoaded()
{
    // Made once: a second load must not restart the animation.
    if (skeleton)
        return;
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    std::shared_ptr<spine::SkeletonData> data = sprites->getSkeletonDataForResource(spriteMapResourceID, spineFile);
    std::shared_ptr<spine::AnimationStateData> mixing
        = data ? sprites->getAnimationStateDataForResource(spriteMapResourceID, spineFile) : nullptr;
    // The skeleton stays null on this path, so a later load tries again, and until then
    // advanceByTime and render do no skeleton work.
    if (!data || !mixing) {
        NodeBase::report("Failed to find needed skeleton data for " + spineFile);
        NodeBase::onClusterLoaded();
        return;
    }
    // The skeleton and the animation state below receive only raw pointers to this data, so the
    // node must hold it for as long as they live.
    skeletonDataHeld = data;
    animationStateDataHeld = mixing;
    skeleton = std::make_shared<spine::Skeleton>(data.get());
    const float factor = transformation.ppmScale;
    // With a ppmScale of 2 and a node scale of 8, the skeleton scale is 2 * 8 / 16 = 1.
    skeleton->setScaleX(factor * transformation.scale.x / kSkeletonUnitsPerNodeUnit);
    skeleton->setScaleY(factor * transformation.scale.y / kSkeletonUnitsPerNodeUnit);
    animationState = std::make_shared<spine::AnimationState>(mixing.get());
    // With no start animation, track 0 stays empty until something else sets one.
    if (!startAnimation.empty())
        animationState->setAnimation(0, startAnimation, loop);
    // The state keeps a plain pointer to this node, which the destructor has to clear.
    animationState->setListener(this);
}

void NodeSpine::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // Without skeleton data there is nothing to pose.
    if (!skeleton || !animationState)
        return;
    // update moves the track times and apply writes the bones' local pose. Spine delivers its
    // events from inside these calls, so an event's action can start before advanceByTime returns.
    animationState->update(seconds);
    animationState->apply(*skeleton);
}

void NodeSpine::render()
{
    const zcore::Vec4 nodeColor = getColor();
    if (!skeleton || doNotRender() || nodeColor.w == 0.0f)
        return;
    ZPOpenGLManager::sharedManager()->setClippingFor(getClippingPlane());
    // Bones hold only local poses after apply; drawing needs the world transforms derived from
    // them. Doing it here spares the work for nodes that are hidden or fully transparent.
    skeleton->updateWorldTransform();
    // Transforming the local origin gives the node's world position. The division by w matters
    // only if the matrix is not affine: (10, 20, 0, 2) would become (5, 10, 0).
    const zcore::Vec4 origin = transformation.worldMatrix * zcore::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const zcore::Vec3 position(origin.x / origin.w, origin.y / origin.w, origin.z / origin.w);
    // Only the node's position reaches the skeleton; its scale was taken at load.
    ZPSpriteManager::sharedManager()->drawSkeleton(skeleton, position, nodeColor);
}

void NodeSpine::callback(spine::AnimationState* state, spine::EventType type, spine::TrackEntry* entry,
                         spine::Event* event)
{
    (void)state;
    (void)entry;
    // Spine also calls this for track changes such as start, end and complete; only events keyed
    // in the animation have handlers.
    if (type != spine::EventType_Event || event == nullptr)
        return;
    if (controller.expired())
        return;
    const std::string& eventName = event->getData().getName().str();
    // Handlers map an event name to an action: with {"step": A}, the event "step" runs A, and any
    // other event is only logged.
    if (eventHandlers.is_object()) {
        auto handler = eventHandlers.find(eventName);
        if (handler != eventHandlers.end()) {
            // A copy: the action may replace this node's handlers while it starts.
            const nlohmann::json action = *handler;
            runEventHandler(action, eventName);
            return;
        }
    }
    ZPLogMessage("No handler found for spline event: " + eventName);
}

void NodeSpine::runEventHandler(const nlohmann::json& action, const std::string& eventName)
{
    (void)eventName;
    // The lock keeps the controller alive until the action has been started.
    const std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    // The action gets a weak reference, so the argument itself does not keep the node alive.
    if (const std::shared_ptr<ZPActionController> actions = live->getActionController())
        actions->runAction(action, weak_from_this(), "", 0.0f, false);
}
