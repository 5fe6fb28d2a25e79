#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

// One target of a range level ("Target" in layouts). After a start delay it pops up, stays up
// for a show time, goes down for a hide time, and repeats for a number of shows; pop-up and
// drop rotate the node and blend its children's colour. Every spread is drawn from a stateless
// generator seeded by the controller's seed, so every player of a match sees the same
// schedule. The target draws nothing itself; it moves only when the range screen calls
// updateCycle. Main thread only.
class NodeTarget : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeTarget, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;

    // Numbers and schedules the target for a game; returns the first show time.
    float prepareWithIndex(int index);
    // Game time is gameLength - timeLeft: waits during the countdown, freezes once no time is left.
    void updateCycle(float timeLeft, float gameLength);
    // Knocks a shown target down at once without moving its schedule; a second hit is ignored.
    void registerHit();

    float startDelay = 0.0f;
    float startDelayRandom = 0.0f;
    float showCount = 1.0f;
    float showCountRandom = 0.0f;
    float hideTime = 2.0f;
    float hideTimeRandom = 0.0f;
    float extraHitHideTime = 3.0f;
    float extraHitHideTimeRandom = 0.0f;
    float showTime = 3.0f;
    float showTimeRandom = 0.0f;
    // 0 or less makes every change instant.
    float transitionTime = 0.5f;
    float nextChangeTime = 1000.0f;
    float lastElapsed = 0.0f;
    zcore::Vec3 rotationHide{0.0f, 0.0f, 0.0f};
    zcore::Vec3 hitRotationHide{0.0f, 0.0f, 0.0f};
    zcore::Vec4 colorHide{1.0f, 1.0f, 1.0f, 1.0f};
    zcore::Vec4 colorShow{1.0f, 1.0f, 1.0f, 1.0f};
    int points = 10;
    int targetIndex = -1;
    std::uint32_t randomSeed = 1000;
    bool isShown = false;
    // Starts true so that a hit before the first show counts for nothing.
    bool isHit = true;
    float transitionRemaining = 0.0f;
    int showsDone = 0;
    int maxShows = 1;

private:
    void applyTransitionRotation(float fraction);
    void applyTransitionColor(float fraction);
    void setChildrenRendered(bool value);
    // The end state of a change at once, for a transition time of 0 or less.
    void finishInstantChange();
};
