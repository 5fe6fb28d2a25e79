/*
 * Holds the turn as a float in [0, number of chambers) and derives the sprite frame and the
 * magazine's current section from it. A touch-down locks the cluster's touch areas, moves turn the
 * cylinder and measure a velocity, and touch-up hands that velocity to the spin. From then on
 * advanceByTime slows the spin, settles it on a whole chamber, reports that chamber through
 * setMagazineChamber and gives the touch areas back. Moves count only after advanceByTime has run,
 * since velocities are divided by its frame time.
 */
#include "GunParts/NodeCylinder.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "GunParts/NodeShell.h"
#include "Guns/NodeFrame.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTouch.h"

namespace node_cylinder_detail {
double fractionOf(double value) { return value - std::trunc(value); }
bool inUpperHalf(double value) { return fractionOf(value) + 0.5 >= 1.0; }
} // namespace node_cylinder_detail

nlohmann::json NodeCylinder::getJSONValueForKey(const std::string& key) const
{
    if (key == "CylinderFrameOffset") return static_cast<double>(cylinderFrameOffset);
    if (key == "DebugShells") return debugShells;
    return NodeMagazine::getJSONValueForKey(key);
}

bool NodeCylinder::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "CylinderFrameOffset") {
        // get<double> throws on a string, so is_number comes first. A refused value leaves the old
        // offset, and true is returned because the key was dealt with here.
        if (!value.is_number() || !std::isfinite(value.get<double>())) {
            report("NodeCylinder setNodeValue: Invalid value for key " + key + ".");
            return true;
        }
        cylinderFrameOffset = value.get<float>();
        return true;
    }
    if (key == "DebugShells") {
        if (!value.is_boolean()) {
            report("NodeCylinder setNodeValue: Invalid value for key " + key + ".");
            return true;
        }
        debugShells = value.get<bool>();
        return true;
    }
    return NodeMagazine::setNodeValue(value, key);
}

// ---- turning ----

void NodeCylinder::rotateBy(float chambers)
{
    // Without chambers there is no range to wrap into; a value that is not finite would never wrap.
    if (!hasChambers() || !std::isfinite(chambers))
        return;
    const double count = static_cast<double>(getNumSections());
    const double old = cylinderRotation;
    // With 6 chambers, 5.75 turned by 0.5 gives 6.25 and wraps to 0.25. Turning 0.25 by -0.5 gives
    // -0.25, which fmod leaves negative, so the count is added for 5.75.
    double turned = std::fmod(old + static_cast<double>(chambers), count);
    if (turned < 0.0)
        turned += count;
    // A double just below the count can round up to the count when narrowed to float. That is the
    // same position as 0, and storing 0 keeps the later cast to a section index in range.
    float stored = static_cast<float>(turned);
    if (!(stored >= 0.0f) || stored >= static_cast<float>(count))
        stored = 0.0f;
    cylinderRotation = stored;
    // More than one chamber forward can end in the half it started from, as 1.2 to 2.3 does, so it
    // ticks without the comparison. A call ticks at most once.
    if (chambers > 1.0f ||
        node_cylinder_detail::inUpperHalf(old) != node_cylinder_detail::inUpperHalf(static_cast<double>(stored)))
        runTick();
    setCurrentFrame(cylinderFrameOffset * cylinderRotation);
}

void NodeCylinder::runTick()
{
    const float speed = dragging ? dragVelocity : spinVelocity;
    // Pitch is 0.95 at rest and 1.0 at 19 chambers per second; the cap of 1.05 is reached at 38,
    // beyond what a released spin can have.
    const float pitch = std::min(std::fabs(speed) / 380.0f + 0.95f, 1.05f);
    nlohmann::json tick = nlohmann::json::object();
    tick[getName() + "TickSound"] = {{"Pitch", static_cast<double>(pitch)}};
    runOwn(tick);
}

float NodeCylinder::chamberTravel() const
{
    std::shared_ptr<NodeTouch> touch = getTouchNode();
    if (!touch)
        return 0.0f;
    // MaxFingerTravel Y counts per sprite frame: 10 with 4 frames per chamber gives 40 per
    // chamber. The sign is kept and decides which way a drag turns.
    const float travel = touch->getMaxFingerTravel().y * cylinderFrameOffset;
    return std::isfinite(travel) ? travel : 0.0f;
}

bool NodeCylinder::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> /*node*/,
                                      const NodeActivityData& data)
{
    // Other activities, MagazineTouch included, are not passed on to NodeMagazine, so its
    // drag-to-reload does not start from here.
    if (activity != "CylinderTouch")
        return false;
    const TouchInformation* touch = data.expectTouch(activity, "NodeCylinder");
    if (!touch)
        return true;
    if (touch->touchState == TouchInformation::TouchDown)
        beginDrag(*touch);
    else if (touch->touchState == TouchInformation::TouchMove)
        continueDrag(*touch);
    else if (touch->touchState == TouchInformation::TouchUp)
        endDrag();
    return true;
}

void NodeCylinder::beginDrag(const TouchInformation& touch)
{
    // A layout without a finger travel per chamber would turn the cylinder by infinite amounts.
    if (chamberTravel() == 0.0f || !hasChambers()) {
        if (!refusedDragReported)
            report("NodeCylinder: " + getName() +
                   " needs chambers, a CylinderFrameOffset and a touch area with a MaxFingerTravel Y to be turned; "
                   "the drag is refused.");
        refusedDragReported = true;
        return;
    }
    // The cluster-wide switch goes first; in the other order it could turn off the very area this
    // drag comes from.
    setTouchesOfClusterEnabled(false);
    if (std::shared_ptr<NodeTouch> own = getTouchNode())
        own->setTouchEnabled(true);
    dragging = true;
    lastTouchY = -touch.location.y;
    dragVelocity = 0.0f;
}

void NodeCylinder::continueDrag(const TouchInformation& touch)
{
    const float travel = chamberTravel();
    // lastFrameTime is a divisor below. A move ignored here leaves lastTouchY alone, so the next
    // accepted move covers the whole distance.
    if (!dragging || travel == 0.0f || !(lastFrameTime > 0.0f))
        return;
    const float y = -touch.location.y;
    const float delta = (y - lastTouchY) / travel;
    if (!std::isfinite(delta))
        return;
    lastTouchY = y;
    rotateBy(delta);
    // Smooths the finger speed: from rest, 0.1 chamber in a 0.02 s frame is 5 chambers per second
    // and gives 4.25.
    const double velocity = static_cast<double>(dragVelocity) * 0.15 +
                            static_cast<double>(delta) * 0.85 / static_cast<double>(lastFrameTime);
    if (std::isfinite(velocity))
        dragVelocity = static_cast<float>(velocity);
}

void NodeCylinder::endDrag()
{
    dragging = false;
    dragVelocity = std::isfinite(dragVelocity) ? std::clamp(dragVelocity, -kMaxSpin, kMaxSpin) : 0.0f;
    spinVelocity = dragVelocity;
    // A touch that did not turn the cylinder leaves it at rest: nothing would give the other
    // touch areas back later.
    if (spinVelocity == 0.0f && node_cylinder_detail::fractionOf(cylinderRotation) == 0.0)
        restoreClusterTouches();
}

void NodeCylinder::setTouchesOfClusterEnabled(bool enabled)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPTouchController> touches = controller ? controller->getTouchController() : nullptr;
    if (!touches)
        return;
    touches->setTouchEnabledForCluster(controller->getRootNode(), enabled);
    touchesHeld = true;
}

void NodeCylinder::restoreClusterTouches()
{
    // touchesHeld lets the restore run once per drag although advanceByTime may ask for it frame
    // after frame. Without a touch controller it stays set, and the next call tries again.
    if (!touchesHeld)
        return;
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPTouchController> touches = controller ? controller->getTouchController() : nullptr;
    if (!touches)
        return;
    touches->reestablishTouchEnabledStatusForCluster(controller->getRootNode());
    touchesHeld = false;
}

void NodeCylinder::advanceByTime(float seconds)
{
    NodeMagazine::advanceByTime(seconds);
    if (!std::isfinite(seconds) || seconds < 0.0f)
        return;
    // Stored before the dragging test because continueDrag needs the frame time during a drag.
    lastFrameTime = seconds;
    if (dragging || !hasChambers())
        return;
    const float v = std::isfinite(spinVelocity) ? spinVelocity : 0.0f;
    const float a = std::fabs(v);
    // Friction grows below 4 chambers per second so that the spin ends soon. In a 0.02 s frame a
    // speed of 10 loses 0.3, while a speed of 2 loses 0.06 times 7, that is 0.42.
    double friction = static_cast<double>(v) * seconds * 1.5;
    if (a < 4.0f)
        friction *= (4.0 - a) * 3.0 + 1.0;
    bool moved = v != 0.0f;
    if (moved) {
        rotateBy(v * seconds);
        float slowed = static_cast<float>(v - friction);
        // A long frame can take off more than the speed: at 1 chamber per second, 0.1 s takes off
        // 1.5. Stopping at 0 keeps the spin from reversing.
        if ((v > 0.0f && slowed < 0.0f) || (v < 0.0f && slowed > 0.0f))
            slowed = 0.0f;
        spinVelocity = slowed;
    }
    // Slow or stopped, the turn also creeps 1.4 chambers per second toward the nearer whole
    // chamber; exactly .5 goes back. A step that would overshoot is cut to the remainder, so the
    // fraction becomes exactly 0, as the tests below need. From .98, a 0.02 s frame would step
    // 0.028 and is cut to 0.02.
    if (a < 2.5f) {
        const double f = node_cylinder_detail::fractionOf(cylinderRotation);
        if (f != 0.0) {
            double s = static_cast<double>(seconds) * 1.4;
            if (f > 0.5) {
                if (f + s > 1.0) {
                    spinVelocity = 0.0f;
                    s = 1.0 - f;
                }
            } else if (f - s < 0.0) {
                spinVelocity = 0.0f;
                s = -f;
            } else {
                s = -s;
            }
            rotateBy(static_cast<float>(s));
            moved = true;
        }
    }
    if (moved && node_cylinder_detail::fractionOf(cylinderRotation) == 0.0)
        setMagazineChamber(static_cast<int>(cylinderRotation));
    if (moved && spinVelocity == 0.0f)
        restoreClusterTouches();
}

// ---- actions and messages ----

void NodeCylinder::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!action || action->getActionName() != getName() + "Rotate")
        return;
    const float frame = getCurrentFrame();
    // A frame between chambers is set back and not counted: with 4 frames per chamber, frame 10
    // becomes 8 and the turn stays. A whole chamber adds one and wraps after the last.
    if (cylinderFrameOffset != 0.0f && std::fmod(frame, cylinderFrameOffset) != 0.0f) {
        setCurrentFrame(cylinderFrameOffset * std::floor(frame / cylinderFrameOffset));
        return;
    }
    cylinderRotation += 1.0f;
    if (cylinderRotation > static_cast<float>(getNumSections() - 1))
        cylinderRotation = 0.0f;
}

void NodeCylinder::notify(const std::string& message, NodeBase& sender)
{
    if (message == getName() + "EmitShells") {
        // Taken before NodeMagazine sees the message, whose own answer would emit casings for the
        // missing rounds only.
        emitAllShells();
    } else if (message == getName() + "EjectShells") {
        ejectShells();
    } else if (message == getName() + "EjectIndividualShell") {
        emitIndividualShell();
    } else if (message == "ReloadCompleted") {
        // The base refills the sections first; then the turn, the frame and the section go back to
        // 0 together, so that they agree.
        NodeMagazine::notify(message, sender);
        setCurrentFrame(0.0f);
        cylinderRotation = 0.0f;
        setMagazineChamber(0);
    } else {
        NodeMagazine::notify(message, sender);
    }
}

void NodeCylinder::reloadWeapon()
{
    setReloadStarted(runWithFrame("ReloadWeapon") != nullptr);
    if (getMagazineType() == MagazineType::IndividualShell && !isUnlimitedAmmo())
        sendCrossMessage("DropAll", "#MagazineReloading");
}

void NodeCylinder::emitAllShells()
{
    const int count = getNumSections();
    int chamber = getCurrentSection();
    // The number in the action name counts from the current chamber, not from chamber 0: with 6
    // chambers of one round and chamber 4 current, shell 0 stands for chamber 4, shell 1 for 5 and
    // shell 2 for 0.
    for (int i = 0; i < getCapacity(); ++i) {
        const char* kind = getRoundsInSection(chamber) < 1 ? "EmitSpentShell" : "EmitNotSpentShell";
        runOwn(getName() + kind + std::to_string(i));
        chamber = chamber < count - 1 ? chamber + 1 : 0;
    }
    std::shared_ptr<NodeFrame> frame = getFrame();
    if (!frame)
        return;
    ejectableShells.clear();
    for (const std::shared_ptr<NodeBase>& node : frame->getAllDescendantsMatching("NodeShell", "", "", "", "", ""))
        if (auto shell = std::dynamic_pointer_cast<NodeShell>(node))
            ejectableShells.push_back(shell);
}

void NodeCylinder::ejectShells()
{
    for (const std::shared_ptr<NodeShell>& shell : ejectableShells)
        shell->setApplyPhysics(true);
    ejectableShells.clear();
    if (!isUnlimitedAmmo())
        sendCrossMessage("DropAll", "#MagazineReloading");
}

void NodeCylinder::emitIndividualShell()
{
    const int chamber = getCurrentSection();
    runOwn(getName() + (getRoundsInSection(chamber) < 1 ? "EmitSpentShell" : "EmitNotSpentShell"));
    advanceSection();
}

void NodeCylinder::onChildLoaded(NodeBase& child)
{
    NodeMagazine::onChildLoaded(child);
    if (!child.amIOfType("NodeShell") || !child.hasTag("FullMagShell"))
        return;
    // A cylinder shows its rounds in the chambers, never as a full-magazine shell.
    std::shared_ptr<NodeShell> shell = getFullMagShell();
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    if (shell && controller && shell->getParent().lock())
        controller->removeNode(shell);
    if (debugShells)
        emitAllShells();
}
