#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Guns/GunFrameParts.h"
#include "Guns/HammerMoveDelegates.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeTouch;

// The hammer of a pistol or revolver, moved by its own stored action, name + "Rotate": played
// forward it cocks the hammer, reversed it falls. The trigger, slide and charging handle read
// whether it is cocked through their records (the delegate bases) and, while it is down, play
// their "2" sequences, which cock it as a side effect. A cocking by hand (or by a part) also
// plays the hammer's sound and readies the frame to dry-fire; a cocking by the frame's own
// firing sequence does not.
class NodeHammer : public NodeBase,
                   public TriggerMoveDelegate,
                   public SlideMoveDelegate,
                   public ChargingHandleMoveDelegate,
                   public GunHammer {
public:
    using NodeBase::NodeBase;

    // Answers "NodeHammer" to the type filter; getType stays the base's.
    bool amIOfType(const std::string& type) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void startedAction(const std::shared_ptr<const ZPAction>& action) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    // A Rotate that is cancelled puts the hammer back where it stood before it started.
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;

    // "", "DoubleActionOnly", "SingleAction" or "DoubleAction" (exact); any other text is
    // reported and keeps the type.
    void setHammerType(const std::string& text);

    HammerType getHammerType() const override { return hammerType; }
    HammerState getHammerState() const override { return hammerState; }
    // The value the three records share.
    bool isHammerCocked() const { return TriggerMoveDelegate::hammerCocked; }
    std::shared_ptr<NodeTouch> getTouch() const { return touch; }

private:
    bool isRotate(const std::shared_ptr<const ZPAction>& action) const;
    void setCockedFlags(bool cocked);

    HammerType hammerType = HammerType::DoubleActionOnly;
    HammerState hammerState = HammerState::Down;
    // Where the hammer stood when the running Rotate started.
    HammerState stateBeforeMove = HammerState::Down;
    std::weak_ptr<NodeFrame> frame;
    std::shared_ptr<NodeTouch> touch;
};
