#pragma once

#include <memory>
#include <string>

#include "Guns/GunFrameParts.h"
#include "Guns/NodeFrame.h"

// A gun worked by a fire activator instead of a slide or bolt, with one trigger or one per
// magazine section.
class NodeFrameSimple : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFrameSimple, NodeFrame)
    void onClusterLoaded() override;
    void onDescendantLoaded(NodeBase& node) override;
    void notify(const std::string& message, NodeBase& sender) override;
    std::string updateDefaultTouch() override;
    void chamberRound() override;
    std::shared_ptr<GunMuzzle> getCurrentMuzzle() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;

    int getTriggerCount() const { return triggerCount; }
    std::shared_ptr<GunFireActivator> getFireActivator() const { return fireActivator; }

private:
    bool activatorNotOn() const;

    int triggerCount = 0;
    std::shared_ptr<GunFireActivator> fireActivator;
};
