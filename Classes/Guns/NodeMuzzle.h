#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Guns/GunMuzzle.h"
#include "SceneGraph/NodeBase.h"

// The point where a shot leaves the barrel. The frame asks it for the flash, the shot sound and
// numbered muzzle actions, all stored actions of the gun's package. A muzzle in an attachment
// fitted on a "Tip" mount below another muzzle becomes that muzzle's tip, and plays its effects.
class NodeMuzzle : public NodeBase, public GunMuzzle {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeMuzzle, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onDescendantLoaded(NodeBase& node) override;

    // Lower "MuzzleNum" first.
    static bool comparePtr(const std::shared_ptr<NodeMuzzle>& lhs, const std::shared_ptr<NodeMuzzle>& rhs);

    int getMuzzleNum() const override { return muzzleNum; }
    bool isTipMuzzle() const override { return tipMuzzleLinked; }
    std::shared_ptr<GunMuzzle> getTipMuzzle() override;
    void emitMuzzleFlash() override;
    void playFiringSound() override;
    void runMuzzleAction(int number) override;

    // The next muzzle of the chain; empty at its end.
    std::shared_ptr<NodeMuzzle> getLinkedTip() const { return tipMuzzle; }

private:
    bool isOnTipMount(const NodeBase& node) const;
    void runMuzzleEffect(const nlohmann::json& action, bool ownResource);

    bool tipMuzzleLinked = false;
    int muzzleNum = 0;
    std::shared_ptr<NodeMuzzle> tipMuzzle;
};
