#pragma once

#include <string>

#include "Guns/NodeFrame.h"

// An open-bolt gun: it fires from an open bolt, so with a charging handle it cannot fire until
// the handle has opened the bolt.
class NodeFrameOpenBolt : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFrameOpenBolt, NodeFrame)
    void onClusterLoaded() override;
    std::string updateDefaultTouch() override;
    void chamberRound() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;

    bool getHasFinalShotSequence() const { return hasFinalShotSequence; }

private:
    bool hasFinalShotSequence = false;
};
