#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// A cartridge case as a sprite node: at rest where the layout puts it until physics is switched
// on, then it flies off with the launch velocity, gravity and spin drawn when its cluster loaded.
class NodeShell : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeShell, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    std::string toString() const override;

    // Restarts the motion from the current pose with the velocities drawn at cluster load.
    void setApplyPhysics(bool on);
    bool getApplyPhysics() const { return applyPhysics; }
    // The physics switch as a number: non-zero launches the shell from its current pose, 0 holds
    // it where it stands. The "ShellType" node value stays the text the layout gave.
    void setShellType(int value);
    int getShellTypeSwitch() const { return shellTypeSwitch; }

    float getShellPadding() const { return shellPadding; }
    const std::string& getShellType() const { return shellType; }
    float getTimeMultiplier() const { return timeMultiplier; }
    void setTimeMultiplier(float value) { timeMultiplier = value; }
    void setSpriteFrameRate(float value) { spriteFrameRate = value; }
    zcore::Vec3 getVelocity() const { return zcore::Vec3(vx, vy, vz); }
    float getSpinX() const { return rvx; }
    float getSpinZ() const { return rvz; }

    // Seconds of flight after which a launched shell removes itself: by then it has long left the
    // screen, and full auto with unlimited ammunition would otherwise grow the tree without end.
    static constexpr float kFlightLifetime = 4.0f;

    // Shells whose cluster has loaded in this process.
    static int getShellsLoaded();

private:
    bool setShellFloat(const nlohmann::json& value, const std::string& key, float& field);

    bool applyPhysics = false;
    float shellPadding = 8.0f;
    float timeMultiplier = 1.0f;
    std::string shellType;
    int shellTypeSwitch = 0;
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;
    float ax = 0.0f, ay = 0.0f;
    float rx = 0.0f, rz = 0.0f;
    float rvx = 0.0f, rvz = 0.0f;
    float spriteFrameRate = 0.0f;
    float flightTime = 0.0f;
    float xVelocityBase = -200.0f, xVelocityRandom = 600.0f;
    float yVelocityBase = 1800.0f, yVelocityRandom = 500.0f;
    float zVelocityBase = -500.0f, zVelocityRandom = -100.0f;
    float gravity = -9800.0f;
};
