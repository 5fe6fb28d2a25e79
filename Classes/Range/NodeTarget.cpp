/*
 * Runs the show and hide cycle of a target from game time. prepareWithIndex must come first: it
 * derives the number of shows and the time of the first one from the shared seed and the index.
 * updateCycle then steps through the changes that are due and animates rotation and colour, while
 * registerHit brings a drop forward. Both use the same seed formula and the same counter,
 * showsDone, so a hit leaves later shows where they were.
 */
#include "Range/NodeTarget.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMath.h"
#include "SceneGraph/ZPNodeController.h"

namespace node_target_detail {
// Shares its name with the C library's rand, so callers name this one with a using declaration or
// its namespace.
float rand(std::uint32_t seed)
{
    return static_cast<float>(ZPMath::randSeededFloat(seed));
}

// A number, a boolean as 1 or 0; anything else leaves the value as it was.
void readNumber(const nlohmann::json& value, float& out)
{
    if (value.is_boolean())
        out = value.get<bool>() ? 1.0f : 0.0f;
    else if (value.is_number())
        out = value.get<float>();
}

struct FloatKey {
    const char* key;
    float NodeTarget::*member;
};

// Keys whose value goes straight into a float member. A new plain number needs only a line here;
// setNodeValue walks the table.
const FloatKey kFloatKeys[] = {
    {"StartDelay", &NodeTarget::startDelay},
    {"StartDelayRandom", &NodeTarget::startDelayRandom},
    {"ShowCount", &NodeTarget::showCount},
    {"ShowCountRandom", &NodeTarget::showCountRandom},
    {"HideTime", &NodeTarget::hideTime},
    {"HideTimeRandom", &NodeTarget::hideTimeRandom},
    {"ExtraHitHideTime", &NodeTarget::extraHitHideTime},
    {"ExtraHitHideTimeRandom", &NodeTarget::extraHitHideTimeRandom},
    {"ShowTime", &NodeTarget::showTime},
    {"ShowTimeRandom", &NodeTarget::showTimeRandom},
    {"TransitionTime", &NodeTarget::transitionTime},
};
} // namespace node_target_detail

// Returns true for each key known here, even if the value has the wrong type and the member keeps
// its old content. Other keys go to the base class.
bool NodeTarget::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    using namespace node_target_detail;
    for (const FloatKey& entry : kFloatKeys) {
        if (key == entry.key) {
            readNumber(value, this->*entry.member);
            return true;
        }
    }
    if (key == "RotationHide") {
        vectorXYZFromJSON(value, rotationHide);
    } else if (key == "HitRotationHide") {
        vectorXYZFromJSON(value, hitRotationHide);
    } else if (key == "ColorHide") {
        vectorRGBAFromJSON(value, colorHide);
    } else if (key == "ColorShow") {
        vectorRGBAFromJSON(value, colorShow);
    } else if (key == "Points") {
        // Starts from the current points, so a value that is no number changes nothing. A fraction
        // is cut off, 12.7 giving 12. Infinity and NaN are refused because their conversion to int
        // is undefined.
        float read = static_cast<float>(points);
        readNumber(value, read);
        if (std::isfinite(read))
            points = static_cast<int>(read);
    } else {
        return NodeBase::setNodeValue(value, key);
    }
    return true;
}

void NodeTarget::onClusterLoaded()
{
    // Without a controller the seed keeps its default of 1000. The seed has to be in place before
    // prepareWithIndex uses it.
    if (std::shared_ptr<ZPNodeController> controller = getController().lock())
        randomSeed = controller->getRandomSeed();
    setChildrenRendered(false);
    NodeBase::onClusterLoaded();
}

float NodeTarget::prepareWithIndex(int index)
{
    using node_target_detail::rand;
    targetIndex = index;
    // Targets lie 100 seeds apart and each draw adds its own offset. With seed 1000 and index 3
    // the base is 1300, the number of shows uses 1313 and the start delay 66300.
    const std::uint32_t base = randomSeed + static_cast<std::uint32_t>(index) * 100u;
    // Double precision: a spread of 1 adds 0 or 1 show, never 2.
    maxShows = static_cast<int>(static_cast<double>(showCount) +
                                static_cast<double>(rand(base + 13u)) * 1.999 * static_cast<double>(showCountRandom));
    isShown = false;
    showsDone = 0;
    lastElapsed = 0.0f;
    nextChangeTime = startDelay + startDelayRandom * rand(base + 65000u);
    return nextChangeTime;
}

void NodeTarget::updateCycle(float timeLeft, float gameLength)
{
    using node_target_detail::rand;
    // Still counting down: no time has passed for the target, and the first step after the start
    // measures from 0.
    if (timeLeft > gameLength) {
        lastElapsed = 0.0f;
        return;
    }
    if (timeLeft <= 0.0f)
        return;
    const float elapsed = gameLength - timeLeft;
    const float previous = lastElapsed;
    lastElapsed = elapsed;
    const std::uint32_t base = static_cast<std::uint32_t>(targetIndex) * 100u + randomSeed;
    bool changed = false;
    // A long frame can hold several changes, so the loop catches up on all of them. Each change
    // time builds on the planned one and not on elapsed, so the frame rate does not shift the
    // schedule.
    while (elapsed > nextChangeTime && showsDone < maxShows) {
        changed = true;
        const std::uint32_t seed = static_cast<std::uint32_t>(showsDone) * 13u + base;
        if (isShown) {
            isShown = false;
            nextChangeTime += hideTime + hideTimeRandom * rand(seed);
            // Shows are counted when they end. The loop therefore cannot stop with the last show
            // still up, as its hide is due before the limit is reached.
            ++showsDone;
        } else {
            isShown = true;
            // Makes the target open to a hit again. The flag stays set through a drop, where it
            // selects the rotation.
            isHit = false;
            nextChangeTime += showTime + showTimeRandom * rand(seed + 1300u);
            setChildrenRendered(true);
        }
        transitionRemaining = transitionTime;
    }
    // A transition time of 0 or less would divide by zero: such a change is instant.
    if (transitionTime <= 0.0f) {
        if (changed)
            finishInstantChange();
        return;
    }
    if (!(transitionRemaining > 0.0f))
        return;
    transitionRemaining -= elapsed - previous;
    if (transitionRemaining <= 0.0f) {
        transitionRemaining = 0.0f;
        // The children stay visible until the drop has finished; hiding them at the change itself
        // would cut the animation.
        if (!isShown)
            setChildrenRendered(false);
    }
    // f runs from 1 to 0 during a change. With 0.2 s left of 0.5 s it is 0.4: a rising target
    // still has 0.4 of its hide rotation, a falling one already 0.6.
    const float f = transitionRemaining / transitionTime;
    applyTransitionRotation(isShown ? f : 1.0f - f);
    applyTransitionColor(isShown ? f : 1.0f - f);
}

void NodeTarget::registerHit()
{
    if (isHit)
        return;
    // Set even when the target is already going down: the rest of that drop then uses
    // hitRotationHide if there is one, while schedule and count stay as they are.
    isHit = true;
    if (!isShown)
        return;
    isShown = false;
    const std::uint32_t seed =
        static_cast<std::uint32_t>(showsDone) * 13u + static_cast<std::uint32_t>(targetIndex) * 100u + randomSeed;
    // nextChangeTime still holds the planned hide, and the seed equals the one updateCycle would
    // use for it. With a hide planned at 5 s and 2 s of hide time, a hit at 4 s still leaves the
    // next show at 7 s.
    nextChangeTime += hideTime + hideTimeRandom * node_target_detail::rand(seed);
    ++showsDone;
    transitionRemaining = transitionTime;
    if (transitionTime <= 0.0f)
        finishInstantChange();
}

void NodeTarget::finishInstantChange()
{
    transitionRemaining = 0.0f;
    if (!isShown)
        setChildrenRendered(false);
    applyTransitionRotation(isShown ? 0.0f : 1.0f);
    applyTransitionColor(isShown ? 0.0f : 1.0f);
}

void NodeTarget::applyTransitionRotation(float fraction)
{
    // A hit rotation of all zeros counts as not set and falls back to rotationHide. Fraction 0 is
    // fully up, 1 fully down.
    const bool zero = hitRotationHide.x == 0.0f && hitRotationHide.y == 0.0f && hitRotationHide.z == 0.0f;
    const zcore::Vec3& hide = (isHit && !zero) ? hitRotationHide : rotationHide;
    // The rotation is overwritten, not added to, so a fully shown target ends at zero rotation.
    zcore::Vec3& rotation = getTransformation().rotation;
    rotation.x = hide.x * fraction;
    rotation.y = hide.y * fraction;
    rotation.z = hide.z * fraction;
}

void NodeTarget::applyTransitionColor(float fraction)
{
    const auto white = [](const zcore::Vec4& c) { return c.x == 1.0f && c.y == 1.0f && c.z == 1.0f && c.w == 1.0f; };
    // White at both ends is the default and means no blending, which leaves the children's own
    // colours alone.
    if (white(colorHide) && white(colorShow))
        return;
    const zcore::Vec4 color{colorHide.x * fraction + colorShow.x * (1.0f - fraction),
                            colorHide.y * fraction + colorShow.y * (1.0f - fraction),
                            colorHide.z * fraction + colorShow.z * (1.0f - fraction),
                            colorHide.w * fraction + colorShow.w * (1.0f - fraction)};
    for (const std::shared_ptr<NodeBase>& child : getChildren())
        child->setColor(color);
}

void NodeTarget::setChildrenRendered(bool value)
{
    for (const std::shared_ptr<NodeBase>& child : getChildren())
        child->setRenderEnabled(value);
}
