#pragma once

#include <memory>
#include <string>

#include "Guns/GunFrameParts.h"
#include "Guns/NodeFrame.h"

class NodeTouch;

// A semi-automatic pistol: racked by its slide, held open by its slide catch when it runs dry,
// optionally with a hammer that must not be down to fire.
class NodeFramePistol : public NodeFrame {
public:
    using NodeFrame::NodeFrame;

    ZP_NODE_TYPE(NodeFramePistol, NodeFrame)
    void onClusterLoaded() override;
    std::string updateDefaultTouch() override;
    bool canReload() override;
    void chamberRound() override;
    bool canFire() override;
    bool shouldDryFire() override;
    void fire() override;
    void dryFire() override;

    std::shared_ptr<GunHammer> getHammer() const { return hammer; }
    std::shared_ptr<GunSlideCatch> getSlideCatch() const { return slideCatch; }
    std::shared_ptr<NodeTouch> getDefaultSlideTouch() const { return defaultSlideTouch; }
    std::shared_ptr<NodeTouch> getSlideCatchTouch() const { return slideCatchTouch; }

private:
    bool hammerDownSingleAction() const;
    bool catchIs(GunSlideCatch::CatchState state) const;

    std::shared_ptr<GunHammer> hammer;
    std::shared_ptr<GunSlideCatch> slideCatch;
    std::shared_ptr<NodeTouch> defaultSlideTouch;
    std::shared_ptr<NodeTouch> slideCatchTouch;
};
