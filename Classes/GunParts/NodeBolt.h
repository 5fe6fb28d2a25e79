#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

class NodeFrameBoltAction;
class NodeTouch;
class TouchInformation;

// The bolt of a bolt-action gun: a horizontal drag moves its drag sequence by hand from 0
// (closed) to 1 (fully open). It has no spring and stays where the finger leaves it. Fully open
// it ejects the chambered shell, once per opening; closed again it chambers the next round. An
// individual-shell magazine with no round left is reported as "MagazineEmpty", and touches are
// then ignored until "MagazineReloaded".
class NodeBolt : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeBolt, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void notify(const std::string& message, NodeBase& sender) override;

    // Applies drag position p (0..1): sounds at the ends, ejecting, chambering, the frame's flags.
    void setDragPercent(float p);
    void handleTouchDown();
    void handleTouchMove(const TouchInformation& info);
    void handleTouchUp();

    bool getChamberPending() const { return chamberPending; }
    bool getBackSoundPlayed() const { return backSoundPlayed; }
    bool getForwardSoundPlayed() const { return forwardSoundPlayed; }
    bool getMagazineEmptySent() const { return magazineEmptySent; }
    bool getStartBack() const { return startBack; }
    float getFingerTravel() const { return fingerTravel; }
    std::shared_ptr<NodeTouch> getTouch() const { return touch; }
    std::shared_ptr<ZPAction> getDragAction() const { return dragAction; }

private:
    // The drag position of travel: 0 without a touch.
    float positionOf(float travel) const;

    bool chamberPending = false;
    bool backSoundPlayed = false;
    bool forwardSoundPlayed = false;
    bool magazineEmptySent = false;
    bool startBack = false;
    // Scaled screen points, kept from touch to touch and not clamped (the position is).
    float fingerTravel = 0.0f;
    std::weak_ptr<NodeFrameBoltAction> frame;
    std::shared_ptr<NodeTouch> touch;
    std::shared_ptr<ZPAction> dragAction;
};
