/*
 * Declares a frame whose touch choice, round handling and firing checks follow the state of a
 * hammer. onClusterLoaded fills the cached parts and the full-auto flag that the other overrides
 * read, so it has to run before they give meaningful answers.
 */
#pragma once

#include <memory>
#include <string>

#include "Guns/GunFrameParts.h"
#include "Guns/NodeFrame.h"

class NodeTrigger;

// A revolver: the cylinder is its magazine, and the hammer decides when it may fire.
class NodeFrameRevolver : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFrameRevolver, NodeFrame)
    void onClusterLoaded() override;
    std::string updateDefaultTouch() override;
    void chamberRound() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;
    void dryFire() override;

    bool getHasFullAutoSequence() const { return hasFullAutoSequence; }
    std::shared_ptr<NodeTrigger> getTrigger() const { return trigger; }
    std::shared_ptr<GunHammer> getHammer() const { return hammer; }

private:
    void recedeSection();

    bool hasFullAutoSequence = false;
    // Null when the tree holds no such node, so test it before use.
    std::shared_ptr<NodeTrigger> trigger;
    std::shared_ptr<GunHammer> hammer;
};
