#pragma once

#include <string>

#include "Guns/NodeFrame.h"

// A bolt-action rifle: the bolt is worked by hand between shots.
class NodeFrameBoltAction : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFrameBoltAction, NodeFrame)
    void onClusterLoaded() override;
    std::string updateDefaultTouch() override;
    bool canReload() override;
    void chamberRound() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;
    void dryFire() override;

    bool getHasFullAutoSequence() const { return hasFullAutoSequence; }

    // Written by the bolt: true while it stands fully open.
    bool boltFullyOpen = false;

private:
    bool hasFullAutoSequence = false;
};
