#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPSimpleTimer.h"
#include "Guns/RecoilAxis.h"
#include "SceneGraph/NodeBase.h"

class GunMuzzle;
class NodeMagazine;
class NodeTouch;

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
    // Scales the recoil by the player's settings and sets both springs up at rest.
    void applyRecoilSettings();
    // One shot's kick: both springs, the nodes tagged "FireRecoil" and the vibration.
    void fireRecoil();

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
    const RecoilAxis& getRotationRecoil() const { return rotationRecoil; }
    const RecoilAxis& getVerticalRecoil() const { return verticalRecoil; }
    float getRecoilRotationShotImpulse() const { return recoilRotationShotImpulse; }
    float getRecoilVerticalShotImpulse() const { return recoilVerticalShotImpulse; }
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
    // Whether the gun's package stores an action of that name; false without the controllers.
    bool storedActionExists(const std::string& name) const;
    // Tells the screen that owns the gun about an activity of the frame.
    void tellDelegate(const std::string& activity);
    // Makes the touch the default one of the gun's touch controller and answers name; empty
    // without a controller or a touch controller. An empty touch leaves the default as it was.
    std::string chooseDefaultTouch(const std::shared_ptr<NodeBase>& touch, const std::string& name);
    // The same for the first descendant tagged tag, answering tag.
    std::string chooseDefaultTouchTagged(const std::string& tag);
    void advanceRecoil(float seconds);
    // Chambering from the magazine: a live round in the chamber, or none and ready to dry-fire.
    void takeRoundIntoChamber();
    // Chambering where the round stays in its section (cylinder, open bolt): the chamber counts
    // as spent at once, and ready to dry-fire when the section is then empty.
    void takeRoundFromSection();
    // The member a recoil layout key sets; null for other keys.
    float* recoilMember(const std::string& key);
    void advanceFiringClock();
    void updateDeviceFlash(float seconds);
    void updateMotionControls();
    // The muzzles that play an effect now: the current one, or one per loaded section in volley.
    std::vector<std::shared_ptr<GunMuzzle>> firingMuzzles();
    void startFire();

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
    float recoilRotationMax = 20.0f;
    float recoilRotationGradientDrag = 16.0f;
    float recoilRotationUniversalDrag = 12.0f;
    float recoilRotationCorrectiveForce = 180.0f;
    float recoilRotationShotImpulse = -70.0f;
    float recoilVerticalMax = 50.0f;
    float recoilVerticalGradientDrag = 16.0f;
    float recoilVerticalUniversalDrag = 12.0f;
    float recoilVerticalCorrectiveForce = 180.0f;
    float recoilVerticalShotImpulse = 70.0f;
    RecoilAxis rotationRecoil;
    RecoilAxis verticalRecoil;
};
