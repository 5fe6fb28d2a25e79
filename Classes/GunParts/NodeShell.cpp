/*
 * Flies a sprite node along a ballistic path and removes it from the scene when its time is up.
 * Layout values arrive through setNodeValue, onClusterLoaded draws velocity and spin from them,
 * and setApplyPhysics starts the flight. In flight the node integrates its own copy of the pose
 * and writes it over the transformation at each step, so a position set from outside lasts only
 * until the next step. A launch reads the pose afresh, so the shell has to be placed before it is
 * launched.
 */
#include "GunParts/NodeShell.h"
#include "Foundation/HostRandom.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "SceneGraph/ZPNodeController.h"

namespace node_shell_detail {
int shellsLoaded = 0;

// A value in [0, 1) from the host's source (seeded in a headless run).
float unitRandom()
{
    return static_cast<float>(zhost::HostRandom::unit());
}

std::string fixedSix(float value)
{
    return std::to_string(value);
}
} // namespace node_shell_detail

int NodeShell::getShellsLoaded()
{
    return node_shell_detail::shellsLoaded;
}

nlohmann::json NodeShell::getJSONValueForKey(const std::string& key) const
{
    if (key == "Padding") return shellPadding;
    if (key == "TimeMultiplier") return timeMultiplier;
    if (key == "XVelocityBase") return xVelocityBase;
    if (key == "XVelocityRandom") return xVelocityRandom;
    if (key == "YVelocityBase") return yVelocityBase;
    if (key == "YVelocityRandom") return yVelocityRandom;
    if (key == "ZVelocityBase") return zVelocityBase;
    if (key == "ZVelocityRandom") return zVelocityRandom;
    if (key == "Gravity") return gravity;
    if (key == "ApplyPhysics") return applyPhysics;
    return NodeBase::getJSONValueForKey(key);
}

// A bad value is reported and leaves the field as it was, yet the result is still true, because
// the key belongs to this class and must not go on to the base.
bool NodeShell::setShellFloat(const nlohmann::json& value, const std::string& key, float& field)
{
    const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
    // A non-number becomes NaN, so the one test below rejects wrong types, NaN and infinity alike.
    // The range is tested before the cast, since converting a double such as 1e39 to float is
    // undefined behaviour.
    const double number = resolved.is_number() ? resolved.get<double>() : std::nan("");
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
        report("NodeShell setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    field = static_cast<float>(number);
    return true;
}

bool NodeShell::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "Padding") return setShellFloat(value, key, shellPadding);
    if (key == "TimeMultiplier") return setShellFloat(value, key, timeMultiplier);
    if (key == "XVelocityBase") return setShellFloat(value, key, xVelocityBase);
    if (key == "XVelocityRandom") return setShellFloat(value, key, xVelocityRandom);
    if (key == "YVelocityBase") return setShellFloat(value, key, yVelocityBase);
    if (key == "YVelocityRandom") return setShellFloat(value, key, yVelocityRandom);
    if (key == "ZVelocityBase") return setShellFloat(value, key, zVelocityBase);
    if (key == "ZVelocityRandom") return setShellFloat(value, key, zVelocityRandom);
    if (key == "Gravity") return setShellFloat(value, key, gravity);
    if (key == "ShellType") {
        if (value.is_string())
            shellType = value.get<std::string>();
        else
            report("NodeShell setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    if (key == "ApplyPhysics") {
        if (value.is_boolean())
            setShellType(value.get<bool>() ? 1 : 0);
        else
            report("NodeShell setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeShell::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent)
{
    // The base runs first, so the first animation sprite replaces whatever sprite it set.
    NodeBase::setupWithParent(description, parent);
    const std::vector<std::string> sprites = getAnimationSprites();
    // A layout without animation sprites keeps whatever sprite it named.
    if (!sprites.empty())
        setSprite(sprites.front());
}

void NodeShell::overrideDefaults()
{
    setRenderEnabled(false);
    setIncludeInMaxBoundingRect(false);
    setLayerField(-10000.0f);
}

// Velocity and spin stay as they stand; only the flight clock and the copied pose start anew.
void NodeShell::setApplyPhysics(bool on)
{
    applyPhysics = on;
    flightTime = 0.0f;
    const ZPTransformation& t = getTransformation();
    px = t.position.x;
    py = t.position.y;
    pz = t.position.z;
    rx = t.rotation.x;
    rz = t.rotation.z;
}

void NodeShell::setShellType(int value)
{
    shellTypeSwitch = value;
    setApplyPhysics(value != 0);
}

void NodeShell::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // The count also varies the x spin below: shell 20 gets 2 + 9 * 0.4 - 3 * 0.6 = 3.8 degrees
    // per second.
    const int n = ++node_shell_detail::shellsLoaded;
    // Overwrites a TimeMultiplier set before the cluster loaded.
    timeMultiplier = 1.0f;
    const ZPTransformation& t = getTransformation();
    px = t.position.x;
    py = t.position.y;
    pz = t.position.z;
    // With the default fields x starts between -200 and 400, y between 1800 and 2300, and z
    // between -600 and -500, as its spread is negative. In a seeded run the order of the draws
    // matters: moving one changes what the later ones get.
    vx = xVelocityBase + node_shell_detail::unitRandom() * xVelocityRandom;
    vy = yVelocityBase + node_shell_detail::unitRandom() * yVelocityRandom;
    vz = zVelocityBase + node_shell_detail::unitRandom() * zVelocityRandom;
    ax = 0.0f;
    ay = gravity;
    rx = t.rotation.x;
    rz = t.rotation.z;
    // Differs from shell to shell without randomness.
    rvx = static_cast<float>(static_cast<double>(n % 3) + static_cast<double>(n % 11) * 0.4 +
                             static_cast<double>(n % 17) * -0.6);
    rvz = static_cast<float>((zhost::HostRandom::unit() - 0.5) * 500.0);
}

void NodeShell::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    if (!applyPhysics)
        return;
    // The multiplier scales the motion only; sprite frames and the lifetime run on plain seconds.
    const float t = timeMultiplier * seconds;
    // Position uses the velocity from before this step: with vy 1800, gravity -9800 and t 0.1, py
    // rises by 180 and vy then drops to 820. Swapping the two would change the arc.
    px += vx * t;
    py += vy * t;
    pz += vz * t;
    vx += ax * t;
    vy += ay * t;
    rx += rvx * t;
    rz += rvz * t;
    if (spriteFrameRate != 0.0f) {
        float frame = getCurrentFrame() + spriteFrameRate * seconds;
        if (frame > 39.0f)
            frame -= 39.0f;
        if (frame < 0.0f)
            frame += 39.0f;
        setCurrentFrame(frame);
    }
    rx = std::fmod(rx, 360.0f);
    rz = std::fmod(rz, 360.0f);
    ZPTransformation& transformation = getTransformation();
    transformation.position = zcore::Vec3(px, py, pz);
    transformation.rotation = zcore::Vec3(rx, transformation.rotation.y, rz);
    flightTime += seconds;
    if (flightTime >= kFlightLifetime) {
        // Cleared first, so a later step does not ask for the removal again.
        applyPhysics = false;
        if (std::shared_ptr<ZPNodeController> controller = getController().lock())
            controller->removeNode(shared_from_this());
    }
}

std::string NodeShell::toString() const
{
    using node_shell_detail::fixedSix;
    const ZPTransformation& t = getTransformation();
    return "{ ShellType = " + shellType + ", TimeMultiplier = " + fixedSix(timeMultiplier) + " },\n{ px = " +
           fixedSix(px) + ", py = " + fixedSix(py) + ", pz = " + fixedSix(pz) + " },\n{ sx = " + fixedSix(t.scale.x) +
           ", sy = " + fixedSix(t.scale.y) + ", sz = " + fixedSix(t.scale.z) + " },\n{ rx = " + fixedSix(rx) +
           ", ry = " + fixedSix(t.rotation.y) + ", rz = " + fixedSix(rz) + " },\n{ vx = " + fixedSix(vx) +
           ", vy = " + fixedSix(vy) + ", vz = " + fixedSix(vz) + " },\n{ rvx = " + fixedSix(rvx) +
           ", rvy = 0.0, rvz = " + fixedSix(rvz) + " },\n{ ax = " + fixedSix(ax) + ", ay = " + fixedSix(ay) +
           ", az = 0.0 }";
}
