/*
 * Turns horizontal drags on a bolt into positions from 0 to 1 and applies them to the gun's frame.
 * Touch moves add up in fingerTravel, positionOf turns the sum into a position, and setDragPercent
 * does the rest: sounds, ejecting, chambering, frame flags and the drag sequence. The frame is
 * held weakly and locked again at each use, so the code has to cope with its absence. Ejecting and
 * chambering are paired through chamberPending, which full travel sets and the closed end
 * consumes.
 */
#include "GunParts/NodeBolt.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionFactory.h"
#include "GunParts/GunPartState.h"
#include "Guns/NodeFrameBoltAction.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"

namespace node_bolt_detail {
const std::string kStartBack = "StartBack";
} // namespace node_bolt_detail

nlohmann::json NodeBolt::getJSONValueForKey(const std::string& key) const
{
    if (key == node_bolt_detail::kStartBack)
        return startBack;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeBolt::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key != node_bolt_detail::kStartBack)
        return NodeBase::setNodeValue(value, key);
    // A value of the wrong type is reported and leaves startBack as it was; the result is still
    // true because the key belongs to this class.
    if (value.is_boolean())
        startBack = value.get<bool>();
    else
        report("NodeBolt setNodeValue: Invalid value for key " + key + ".");
    return true;
}

void NodeBolt::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    frame = std::dynamic_pointer_cast<NodeFrameBoltAction>(
        getFirstAncestorMatching("NodeFrameBoltAction", "", "", "", "", ""));
    touch = std::dynamic_pointer_cast<NodeTouch>(getFirstDescendantMatching("NodeTouch", "", "", "", "", ""));
    if (!startBack)
        return;
    // Marked as played so that placing the bolt at full travel during loading makes no slide-back
    // sound.
    forwardSoundPlayed = backSoundPlayed = true;
    chamberPending = false;
    // Without a touch there is no travel to start from, but the bolt still starts open.
    fingerTravel = touch ? touch->getMaxFingerTravel().x : 0.0f;
    setDragPercent(touch ? positionOf(fingerTravel) : 1.0f);
}

void NodeBolt::notify(const std::string& message, NodeBase& /*sender*/)
{
    if (message == "MagazineReloaded")
        magazineEmptySent = false;
}

// ---- touches ----

bool NodeBolt::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                  const NodeActivityData& data)
{
    if (activity != "BoltTouch")
        return false;
    // Swallows the touch, including the remaining moves and the release of the drag that found the
    // magazine empty, so the bolt stays where it is until notify clears the flag.
    if (magazineEmptySent)
        return true;
    return GunPartState::dispatchDragTouch(
        activity, "NodeBolt", data, [this] { handleTouchDown(); },
        [this](const TouchInformation& info) { handleTouchMove(info); }, [this] { handleTouchUp(); });
}

void NodeBolt::handleTouchDown()
{
    // The drag sequence and the travel carry over from touch to touch.
    if (dragAction)
        return;
    fingerTravel = 0.0f;
    // Counts as played, so a first move that leaves the bolt at 0 makes no sound; a position
    // between the ends clears it again.
    forwardSoundPlayed = true;
    chamberPending = false;
    dragAction = ZPActionFactory::sharedManager()->createManualControlActionWithData(
        nlohmann::json(getName() + "DragSequence"), weak_from_this(), GunPartState::ownResourceID(*this));
}

void NodeBolt::handleTouchMove(const TouchInformation& info)
{
    const std::optional<float> moved = GunPartState::scaledMoveX(*this, info);
    if (!moved)
        return;
    // The sum is not cut at the ends: with a maximum of 100, a travel of 130 gives position 1, and
    // the finger has to come back by more than 30 before the bolt starts to close.
    fingerTravel += *moved;
    setDragPercent(positionOf(fingerTravel));
}

void NodeBolt::handleTouchUp()
{
    if (std::shared_ptr<NodeFrameBoltAction> live = frame.lock())
        live->updateDefaultTouch();
}

float NodeBolt::positionOf(float travel) const
{
    return touch ? NodeTouch::getFingerMovedDeltaPercent(travel, touch->getMaxFingerTravel().x) : 0.0f;
}

// ---- the drag ----

void NodeBolt::setDragPercent(float p)
{
    std::shared_ptr<NodeFrameBoltAction> live = frame.lock();
    // Both ends are matched exactly, so 0.99 still counts as mid-travel: nothing is ejected there
    // and no sound plays.
    if (p == 0.0f) {
        backSoundPlayed = false;
        if (!forwardSoundPlayed && GunPartState::actionControllerOf(*this)) {
            GunPartState::runStoredAction(*this, getName() + "SlideForwardSound");
            forwardSoundPlayed = true;
        }
        if (live) {
            // The flags are set before chamberRound, and chamberState is read after it, so the
            // test sees the state that chambering left.
            live->boltClosed = true;
            live->boltFullyOpen = false;
            if (chamberPending)
                live->chamberRound();
            if (live->chamberState == 1)
                live->updateDefaultTouch();
        }
        chamberPending = false;
    } else if (p == 1.0f) {
        // chamberPending stays set between the ends, so a bolt moved to 1, 0.6 and 1 again ejects
        // once, though the slide-back sound plays twice.
        if (!chamberPending) {
            if (live)
                live->ejectChamberedShell();
            chamberPending = true;
            // Cleared here as well as in mid-travel, so a fast drag that jumps from 1 straight to
            // 0 still plays the forward sound.
            forwardSoundPlayed = false;
        }
        if (!backSoundPlayed && GunPartState::actionControllerOf(*this)) {
            GunPartState::runStoredAction(*this, getName() + "SlideBackSound");
            backSoundPlayed = true;
        }
        if (live) {
            live->boltClosed = false;
            live->boltFullyOpen = true;
            live->updateDefaultTouch();
            // Every call at full travel reports again; the reload button shows on each.
            if (GunPartState::reportEmptyShellMagazine(*this, *live))
                magazineEmptySent = true;
        }
    } else {
        backSoundPlayed = forwardSoundPlayed = false;
        if (live) {
            live->boltClosed = false;
            live->boltFullyOpen = false;
            live->updateDefaultTouch();
        }
    }
    if (dragAction)
        dragAction->manuallySetToPercent(p);
}
