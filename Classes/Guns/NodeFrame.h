#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/NodeBase.h"

class GunMuzzle;
class NodeMagazine;

// The root part of a gun: its firing modes and rate of fire, the firing clock, the chamber, the
// magazine and muzzles found among its descendants, the torch used as a muzzle flash and the
// motion controls. The other parts reach it as their first "NodeFrame" ancestor and talk to it
// through notify keys, cross-controller messages and stored actions.
class NodeFrame : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeFrame, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void onClusterLoaded() override;
    void onDescendantLoaded(NodeBase& node) override;
    void advanceByTime(float seconds) override;
    void startedAction(const std::shared_ptr<const ZPAction>& action) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void canceledAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;

    // The tag of the touch that answers a tap anywhere; the frame variants choose one.
    virtual std::string updateDefaultTouch();
    virtual bool canReload();
    virtual void chamberRound();
    virtual void reloadWeapon();
    virtual std::shared_ptr<GunMuzzle> getCurrentMuzzle();
    virtual bool canFire();
    virtual bool shouldDryFire();
    virtual void fire();
    virtual void dryFire();

    std::string getCurrentFiringMode() const;
    bool isFullAuto() const;
    int getShotsLeftInBurst() const;
    std::vector<std::shared_ptr<GunMuzzle>> getMuzzlesForNonEmptyMagazineSections() const;
    void selectNextFiringMode();
    void emitShell(bool spent);
    void ejectChamberedShell();
    void endFire();
    void setViewMargin(float value);

    // Sends message M to the nodes tagged M (or to target) through the delegate.
    void sendCrossControllerMessage(const std::string& message, const std::string& target = "");

    const std::vector<std::string>& getFiringModes() const { return firingModes; }
    int getFiringModeIndex() const { return firingModeIndex; }
    int getShotsThisPull() const { return shotsThisPull; }
    float getRateOfFire() const { return rateOfFire; }
    bool isFireStarted() const { return fireStarted; }
    bool isReloading() const { return reloading; }
    float getHeldFlashLevel() const { return heldFlashLevel; }
    float getFlashPulseDuration() const { return flashPulseDuration; }
    std::shared_ptr<NodeMagazine> getMagazine() const { return magazine; }
    const std::vector<std::shared_ptr<GunMuzzle>>& getRootMuzzles() const { return rootMuzzles; }

    // Read and written by the gun parts and the frame variants.
    bool fullAutoOverride = false;
    bool magazineEmptyReported = false;
    bool dryFireReady = false;
    bool boltClosed = true;
    bool firingSequenceRunning = false;
    int chamberState = 0;
    // Slow motion of the firing clock, set by the firing screen.
    float timeMultiplier = 1.0f;

protected:
    std::shared_ptr<ZPAction> runFrameAction(const nlohmann::json& action);
    void advanceFiringClock();
    void updateDeviceFlash(float seconds);
    void updateMotionControls();
    // The muzzles that play an effect now: the current one, or one per loaded section in volley.
    std::vector<std::shared_ptr<GunMuzzle>> firingMuzzles();
    void startFire();
    void recoilSeam();

    bool fireStarted = false;
    bool reloading = false;
    bool preventGunActions = false;
    int firingModeIndex = 0;
    int shotsThisPull = 0;
    float rateOfFire = 600.0f;
    float viewMargin = 0.05f;
    std::vector<std::string> firingModes;
    ZPSimpleTimer fireTimer;
    ZPSimpleTimer pullTimer;
    std::shared_ptr<NodeMagazine> magazine;
    std::vector<std::shared_ptr<GunMuzzle>> rootMuzzles;
    bool flashPulseActive = false;
    bool deviceFlashEnabled = false;
    bool shakeFiring = false;
    bool pointToReloadLatched = false;
    bool orientationFlipped = false;
    float flashPulseDuration = 0.0f;
    float flashPulseElapsed = 0.0f;
    float heldFlashLevel = 0.0f;
    float explosionDeviceFlashLevel = 0.0f;
    bool recoilSeamReported = false;
};
