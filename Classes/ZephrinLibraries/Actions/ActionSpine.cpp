/*
 * Applies a prepared set of changes to a skeleton node's animation state at the moment the action
 * ends. The constructor only reads the settings; willEnd and manualEnd, for the clock and for
 * manual control, both lead to end(), which checks node, state and animation names before it
 * touches track 0.
 */
#include "Actions/ActionSpine.h"

#include "Actions/ZPActionData.h"
#include "External/spine/Animation.h"
#include "External/spine/AnimationState.h"
#include "External/spine/SkeletonData.h"
#include "Rendering/NodeSpine.h"

using nlohmann::json;

namespace action_spine_detail {
const std::string kWho = "ActionSpine ActionSpine";

// Whether the skeleton behind state has an animation of that name. The names come from
// downloaded layouts and the runtime's by-name calls must only ever see known ones.
bool knowsAnimation(const spine::AnimationState& state, const std::string& name)
{
    // A state without data or skeleton counts as knowing no animation, so the caller reports the
    // name instead of using it.
    const spine::AnimationStateData* data = state.getData();
    const spine::SkeletonData* skeleton = data ? data->getSkeletonData() : nullptr;
    return skeleton && skeleton->findAnimation(spine::String(name)) != nullptr;
}

void reportUnknown(const NodeBase& node, const std::string& name)
{
    ZPActionData::report("ActionSpine end: the node " + node.getName() + " has no animation named " + name +
                         "; nothing queued or set");
}
} // namespace action_spine_detail

ActionSpine::ActionSpine(const json& data, std::weak_ptr<NodeBase> callingNode,
                         std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                         float initialPercent)
    : ZPAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
               initialPercent)
{
    using action_spine_detail::kWho;
    stopAnimation = ZPActionData::readBool(data, "StopAnimation", false, kWho);
    // The loop flag applies to both the queued and the set animation, the delay only to the queued
    // one. With a delay of 0 or less, the spine runtime times the start from the end of the
    // previous entry.
    loopAnimation = ZPActionData::readBool(data, "LoopAnimation", false, kWho);
    delayAnimation = ZPActionData::readFloat(data, "DelayAnimation", 0.0f, kWho);
    addAnimationName = ZPActionData::readString(data, "AddAnimationName", "", kWho);
    setAnimationName = ZPActionData::readString(data, "SetAnimationName", "", kWho);
}

std::string ActionSpine::getType() const { return "ActionSpine"; }

bool ActionSpine::amIOfType(const std::string& type) const
{
    return type == "ActionSpine" || ZPAction::amIOfType(type);
}

void ActionSpine::willEnd()
{
    // The change comes before the base call, which tells the node and the parent, so both already
    // find the new animation state.
    end();
    ZPAction::willEnd();
}

void ActionSpine::manualEnd()
{
    // Same order as in willEnd: the node hears of the completion after the change.
    end();
    ZPAction::manualEnd();
}

void ActionSpine::end()
{
    const std::shared_ptr<NodeBase> node = getTargetNode().lock();
    if (!node)
        return;
    const std::shared_ptr<NodeSpine> spineNode = std::dynamic_pointer_cast<NodeSpine>(node);
    // The type name must match exactly and the cast must succeed; a subclass that reports another
    // type name is turned away.
    if (node->getType() != "NodeSpine" || !spineNode) {
        ZPActionData::report("Used a spine action on a non-spine node");
        return;
    }
    const std::shared_ptr<spine::AnimationState> state = spineNode->getAnimationState();
    if (!state) {
        ZPActionData::report("Missing animations in node");
        return;
    }
    if (stopAnimation)
        state->clearTracks();
    // Each name is checked on its own, so an unknown one is reported without holding back the
    // other. An empty name means no change of that kind.
    if (!addAnimationName.empty()) {
        if (action_spine_detail::knowsAnimation(*state, addAnimationName))
            state->addAnimation(0, spine::String(addAnimationName), loopAnimation, delayAnimation);
        else
            action_spine_detail::reportUnknown(*node, addAnimationName);
    }
    if (!setAnimationName.empty()) {
        if (action_spine_detail::knowsAnimation(*state, setAnimationName))
            state->setAnimation(0, spine::String(setAnimationName), loopAnimation);
        else
            action_spine_detail::reportUnknown(*node, setAnimationName);
    }
}
