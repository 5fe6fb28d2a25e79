/*
 * Declares the frame whose shots need a closed bolt and a live round in the chamber, with a choice
 * of firing sequence for each shot.
 */
#pragma once

#include <string>

#include "Guns/NodeFrame.h"

// A closed-bolt or pump gun, worked by a charging handle or a pump.
class NodeFrameClosedBolt : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFrameClosedBolt, NodeFrame)
    void onClusterLoaded() override;
    std::string updateDefaultTouch() override;
    void chamberRound() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;
    void dryFire() override;

    bool getHasFinalShotSequence() const { return hasFinalShotSequence; }
    bool getHasPumpActionFinalShotSequence() const { return hasPumpActionFinalShotSequence; }
    bool getHasFiringSequence() const { return hasFiringSequence; }

private:
    // Needs a magazine; returns the name of the action that fire runs.
    std::string firingSequence();

    // These three flags stay false until onClusterLoaded looks up the stored actions.
    bool hasFinalShotSequence = false;
    bool hasPumpActionFinalShotSequence = false;
    bool hasFiringSequence = false;
};
