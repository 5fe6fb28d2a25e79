#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Guns/HammerMoveDelegates.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeTouch;

// The trigger of a gun: a tap plays a whole pull, a drag moves the pull with the finger, and in
// full auto it is held while the finger stays down. When the pull breaks, the package's sequence
// notifies "StartFire" and the trigger starts fire on its frame.
class NodeTrigger : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeTrigger, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;

    void resetPullSequence(bool reset);
    void armThirdStagePull();
    void releaseThirdStagePull();

    bool isReadyToFire() const { return readyToFire; }
    bool isDragging() const { return dragging; }
    bool isThirdStagePullArmed() const { return thirdStagePullArmed; }
    int getTriggerNum() const { return triggerNum; }
    float getFingerTravel() const { return fingerTravel; }
    std::shared_ptr<ZPAction> getTriggerAction() const { return triggerAction; }

    std::weak_ptr<TriggerMoveDelegate> triggerMoveDelegate;

private:
    void handleTouchDown();
    void handleTouchMove(float dx);
    void handleTouchUp();
    void setPullPercent(float percent);
    // Whether the controllers are there and the frame lives; the alert when only the frame is missing.
    std::shared_ptr<NodeFrame> frameForTouch(const char* handler, bool alert);
    std::string chooseSequence() const;
    void playSequence(const std::string& suffix, float percent);
    void takeManualControl(const std::string& suffix);
    float pct(float travel) const;
    float maxTravel() const;
    bool isAction(const std::shared_ptr<const ZPAction>& action, const std::string& suffix) const;
    bool isPull(const std::shared_ptr<const ZPAction>& action) const;
    bool hammerDown() const;

    bool readyToFire = true;
    bool dragging = false;
    bool hasPullSequence2 = false;
    bool thirdStagePullArmed = false;
    int triggerNum = 0;
    float fingerTravel = 0.0f;
    float fireAgainPercent = 0.2f;
    std::weak_ptr<NodeFrame> frame;
    std::shared_ptr<NodeTouch> touch;
    std::shared_ptr<ZPAction> triggerAction;
};
