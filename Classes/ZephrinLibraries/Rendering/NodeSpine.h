#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "External/spine/AnimationState.h"
#include "SceneGraph/NodeBase.h"

namespace spine {
class Skeleton;
class SkeletonData;
} // namespace spine

// Plays a skeletal animation whose images come from the node's sprite sheet and whose
// skeleton file lives in the sheet's package. The animation's own events run the scripted
// actions named in "EventHandlers". The scripted Spine action drives the animation state
// directly (clearing tracks, setting and queueing animations).
//
// Skeleton and animation state exist only once the cluster has loaded with readable skeleton
// data; until then (or without data) the node neither advances nor draws anything.
class NodeSpine : public NodeBase, public spine::AnimationStateListenerObject {
public:
    // The description constructor (description, name, base resource, sprite map ID, cluster ID).
    using NodeBase::NodeBase;
    ~NodeSpine() override;

    ZP_NODE_TYPE(NodeSpine, NodeBase)
    // "Loop", "SpineFile", "StartAnimation" and "EventHandlers"; other keys go to NodeBase.
    // A value of the wrong type is reported and refused. Changes after the cluster loaded do
    // not reach the running animation.
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    void render() override;

    // Only user events of the animation (type 5) are handled.
    void callback(spine::AnimationState* state, spine::EventType type, spine::TrackEntry* entry,
                  spine::Event* event) override;

    const std::shared_ptr<spine::Skeleton>& getSkeleton() const { return skeleton; }
    const std::shared_ptr<spine::AnimationState>& getAnimationState() const { return animationState; }
    const nlohmann::json& getEventHandlers() const { return eventHandlers; }
    const std::string& getSpineFile() const { return spineFile; }
    const std::string& getStartAnimation() const { return startAnimation; }
    bool getLoop() const { return loop; }

protected:
    // Runs one event handler's action on this node through the controller's action controller.
    virtual void runEventHandler(const nlohmann::json& action, const std::string& eventName);

private:
    // Keep the data the skeleton and the state point into alive as long as they are.
    std::shared_ptr<spine::SkeletonData> skeletonDataHeld;
    std::shared_ptr<spine::AnimationStateData> animationStateDataHeld;

    std::shared_ptr<spine::Skeleton> skeleton;
    std::shared_ptr<spine::AnimationState> animationState;
    nlohmann::json eventHandlers;
    std::string spineFile;
    std::string startAnimation;
    bool loop = true;
};
