#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Guns/HammerMoveDelegates.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeTouch;
class TouchInformation;

// The charging handle of a rifle, or the fore-end of a pump gun: a horizontal drag moves its
// drag sequence by hand (0 forward at rest, 1 fully back). At full travel on a closed-bolt frame
// it ejects the chambered shell; back at rest it has the frame chamber a round, and it tells the
// frame whether the action is closed. A Standard handle springs forward when released, unless it
// is held open on an empty magazine; a Pump handle stays where the finger leaves it.
class NodeChargingHandle : public NodeBase {
public:
    enum ChargingHandleType : int { Standard = 0, Pump = 1 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeChargingHandle, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;

    // "" or "Standard", "Pump" (exact); any other text is reported and keeps the type.
    void setChargingHandleType(const std::string& text);
    // From the hammer when its manual rotation completes: back on the first drag sequence.
    void resetDragSequence(bool hammerCocked);
    // Applies drag position p (0..1): sounds at the ends, ejecting, chambering, the bolt state.
    void setDragPercent(float p);
    void handleTouchDown();
    void handleTouchMove(const TouchInformation& info);
    void handleTouchUp();

    ChargingHandleType getChargingHandleType() const { return chargingHandleType; }
    bool getChamberPending() const { return chamberPending; }
    bool getBackSoundPlayed() const { return backSoundPlayed; }
    bool getForwardSoundPlayed() const { return forwardSoundPlayed; }
    bool getHasUnlock() const { return hasUnlock; }
    bool getHasDragSequence2() const { return hasDragSequence2; }
    bool getPulledBack() const { return pulledBack; }
    float getFingerTravel() const { return fingerTravel; }
    std::shared_ptr<NodeTouch> getTouch() const { return touch; }
    std::shared_ptr<ZPAction> getDragAction() const { return dragAction; }

    std::weak_ptr<ChargingHandleMoveDelegate> chargingHandleMoveDelegate;

private:
    void takeDragSequence(const std::string& suffix);
    // The drag position of travel: 0 without a touch.
    float positionOf(float travel) const;
    void runOwn(const std::string& suffix);

    // A round is to be chambered when the handle comes to rest.
    bool chamberPending = false;
    bool backSoundPlayed = false;
    bool forwardSoundPlayed = false;
    bool hasUnlock = false;
    bool hasDragSequence2 = false;
    // Reached full travel and has not completed its return.
    bool pulledBack = false;
    // Scaled screen points; not clamped (the position is).
    float fingerTravel = 0.0f;
    ChargingHandleType chargingHandleType = Standard;
    std::weak_ptr<NodeFrame> frame;
    std::shared_ptr<NodeTouch> touch;
    std::shared_ptr<ZPAction> dragAction;
};
