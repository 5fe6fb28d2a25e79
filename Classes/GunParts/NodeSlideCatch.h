#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Guns/GunFrameParts.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeSlide;
class NodeTouch;

// The slide stop of a pistol: the slide swings it up (its "<name>Rotate") when a pull finds no
// round, and while it is engaged the slide ignores its own touches. A tap on the engaged catch
// chambers a round and sends catch and slide forward. With an individual-shell magazine it
// reports "MagazineEmpty" once engaged and ignores taps until "MagazineReloaded".
class NodeSlideCatch : public NodeBase, public GunSlideCatch {
public:
    enum SlideCatchState : int32_t { Released = 0, Engaging = 1, Engaged = 2, Releasing = 3 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeSlideCatch, NodeBase)
    void onClusterLoaded() override;
    void startedAction(const std::shared_ptr<const ZPAction>& action) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;

    SlideCatchState getSlideCatchState() const { return catchState; }
    // The frame's face: the same state in the frame parts' terms.
    CatchState getCatchState() const override { return static_cast<CatchState>(catchState); }
    bool getMagazineEmptySent() const override { return magazineEmptySent; }
    std::shared_ptr<NodeTouch> getTouch() const { return touch; }

private:
    void tap();
    bool isRotate(const std::shared_ptr<const ZPAction>& action) const;

    SlideCatchState catchState = Released;
    bool magazineEmptySent = false;
    std::weak_ptr<NodeFrame> frame;
    std::shared_ptr<NodeTouch> touch;
    std::weak_ptr<NodeSlide> slide;
};
