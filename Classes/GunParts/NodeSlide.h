#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Guns/HammerMoveDelegates.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeSlideCatch;
class NodeTouch;
class TouchInformation;

// The pistol slide: a horizontal drag moves the slide's drag sequence by hand (0 at rest, 1
// fully back). At full travel it chambers a round through the frame, once per pull; with no
// round it locks back on the slide catch, which alone releases it. It plays its own back and
// forward sounds once per transition and may rotate a slide shell into the chamber as it
// returns.
class NodeSlide : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeSlide, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;

    // From the hammer when its manual rotation completes: back on the first drag sequence.
    void resetDragSequence(bool hammerCocked);
    // Applies drag position p (0..1): sounds at the ends, chambering, the shell, the lock.
    void setDragPercent(float p);
    void handleTouchDown();
    void handleTouchMove(const TouchInformation& info);
    void handleTouchUp();

    // The slide catch holds the slide back.
    bool isLocked() const;

    bool getUsesSlideShell() const { return usesSlideShell; }
    bool getCycledThisPull() const { return cycledThisPull; }
    bool getSlideShellActive() const { return slideShellActive; }
    bool getBackSoundPlayed() const { return backSoundPlayed; }
    bool getForwardSoundPlayed() const { return forwardSoundPlayed; }
    bool getHasDragSequence2() const { return hasDragSequence2; }
    float getShellChamberStart() const { return shellChamberStart; }
    float getShellChamberEnd() const { return shellChamberEnd; }
    float getFingerTravel() const { return fingerTravel; }
    std::shared_ptr<NodeTouch> getTouch() const { return touch; }
    std::shared_ptr<ZPAction> getDragAction() const { return dragAction; }
    std::shared_ptr<ZPAction> getShellRotateAction() const { return shellRotateAction; }

    std::weak_ptr<SlideMoveDelegate> slideMoveDelegate;

private:
    void takeDragSequence(const std::string& suffix);
    // The drag position of travel: 0 without a touch.
    float positionOf(float travel) const;
    // The shell rotation's position for drag position p; below the end counts as done (1)
    // only once the rotation is under way.
    float shellPercentFor(float p, bool started) const;
    void applyShellPercent(float q);
    void runOwn(const std::string& suffix);
    void lockBack();

    bool usesSlideShell = true;
    bool cycledThisPull = false;
    bool slideShellActive = false;
    bool backSoundPlayed = false;
    bool forwardSoundPlayed = false;
    bool hasDragSequence2 = false;
    float shellChamberStart = -1.0f;
    float shellChamberEnd = -1.0f;
    // Scaled screen points since touch down; not clamped (the position is).
    float fingerTravel = 0.0f;
    std::weak_ptr<NodeFrame> frame;
    std::weak_ptr<NodeSlideCatch> slideCatch;
    std::weak_ptr<NodeTouch> slideCatchTouch;
    std::shared_ptr<NodeTouch> touch;
    std::shared_ptr<ZPAction> dragAction;
    std::shared_ptr<ZPAction> shellRotateAction;
};
