/*
 * Runs a gun's firing cycle: pulls, bursts, dry fire, reloads, shell ejection, recoil and the
 * device flash. StartFire opens a pull, advanceByTime drives the clock that calls fire or dryFire,
 * and the running sequences call back through notify with keys such as FireMuzzleFX, FireRecoilFX
 * and EmitShell. While a watched sequence runs, firingSequenceRunning holds back the next shot.
 * chamberState links the steps: 0 is an empty chamber, 1 a live round and 2 a spent shell.
 * Magazine sections and rootMuzzles are matched by index, so their order matters.
 */
#include "Guns/NodeFrame.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "Foundation/ZPString.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/GunMuzzle.h"
#include "Guns/NodeFiringModeSelectorSwitch.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"

namespace node_frame_detail {
// Sequences that block canFire and shouldDryFire while they run. A firing sequence under a name
// not listed here would not hold back the next shot.
const std::vector<std::string> watchedSequences = {
    "FiringSequence",         "DryFireSequence",        "FiringSequenceFinalShot",
    "FiringSequencePumpAction", "FiringSequenceFullAuto", "FiringSequenceUnlimitedAmmo"};

bool isWatched(const std::shared_ptr<const ZPAction>& action)
{
    return action && std::find(watchedSequences.begin(), watchedSequences.end(), action->getActionName()) !=
                         watchedSequences.end();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A setting that exists and is the JSON boolean true.
bool settingIsTrue(const std::string& key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<bool>(key, false);
}

// The whole text as a decimal integer; 0 when it is not one.
int wholeInteger(const std::string& text)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must reach the end of the text: "12" gives 12, while "12x" and an empty text
    // give 0.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return 0;
    return value;
}

// The whole text as a finite float, clamped to [0, 1]; false when it is not a number.
bool flashLevel(const std::string& text, float& out)
{
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", so the finite check is needed besides the
    // whole-text check. Out of range but finite values pass and are clamped: "2.5" becomes 1.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = std::clamp(value, 0.0f, 1.0f);
    return true;
}

// A recoil strength setting: 0.5 (the layout's own strength) when it is absent, not a number
// or not finite.
float recoilSetting(const std::string& key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<float>(key, 0.5f);
}

const std::string kForceFullAuto = KaloKeys::ForceFullAuto;

std::shared_ptr<NodeFiringModeSelectorSwitch> firstSelector(const NodeFrame& frame)
{
    return std::dynamic_pointer_cast<NodeFiringModeSelectorSwitch>(
        frame.getFirstDescendantMatching("NodeFiringModeSelectorSwitch", "", "", "", "", ""));
}
} // namespace node_frame_detail

nlohmann::json NodeFrame::getJSONValueForKey(const std::string& key) const
{
    if (key == "ViewMargin") return viewMargin;
    if (key == "PreventGunActions") return preventGunActions;
    if (key == "ExplosionDeviceFlashLevel") return explosionDeviceFlashLevel;
    return NodeBase::getJSONValueForKey(key);
}

bool NodeFrame::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    // A refused value still returns true: the key belongs to this class, so it is reported, the
    // old value stays and the base class is not asked.
    const auto refuse = [&key]() {
        report("NodeFrame setNodeValue: Invalid value for key " + key + ".");
        return true;
    };
    if (key == "FiringModes") {
        // An empty array passes this test; getCurrentFiringMode and isFullAuto then report the
        // missing modes.
        if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_string(); }))
            return refuse();
        firingModes = value.get<std::vector<std::string>>();
        return true;
    }
    if (key == "RateOfFire") {
        // advanceFiringClock divides by the rate, so zero and negative values must not get in.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0.0)
            return refuse();
        rateOfFire = value.get<float>();
        return true;
    }
    if (key == "ViewMargin") {
        const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
        if (!resolved.is_number())
            return refuse();
        setViewMargin(resolved.get<float>());
        return true;
    }
    if (key == "PreventGunActions") {
        if (!value.is_boolean())
            return refuse();
        preventGunActions = value.get<bool>();
        return true;
    }
    if (key == "ExplosionDeviceFlashLevel") {
        if (!value.is_number())
            return refuse();
        explosionDeviceFlashLevel = value.get<float>();
        deviceFlashEnabled = explosionDeviceFlashLevel > 0.0f;
        // With the level at zero and no pulse running, advanceByTime no longer calls
        // updateDeviceFlash, so the lamp has to be put out here or it would stay lit. A running
        // pulse is left to finish by itself.
        if (!deviceFlashEnabled && !flashPulseActive)
            ZPPlatform::setFlash(false, 0.0f);
        return true;
    }
    if (float* recoil = recoilMember(key)) {
        const nlohmann::json resolved = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
        if (!resolved.is_number() || !std::isfinite(resolved.get<double>()))
            return refuse();
        *recoil = resolved.get<float>();
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeFrame::setViewMargin(float value)
{
    viewMargin = value;
    ZPNotificationManager::sharedManager()->emitNotification("NodeConfigurationUpdate", nullptr);
}

// Maps a layout key to the member it sets, so that setNodeValue can check and store the recoil
// numbers in one place. nullptr means the key is not a recoil key.
float* NodeFrame::recoilMember(const std::string& key)
{
    if (key == "RecoilRotationMax") return &recoilRotationMax;
    if (key == "RecoilRotationGradientDrag") return &recoilRotationGradientDrag;
    if (key == "RecoilRotationUniversalDrag") return &recoilRotationUniversalDrag;
    if (key == "RecoilRotationCorrectiveForce") return &recoilRotationCorrectiveForce;
    if (key == "RecoilRotationShotImpulse") return &recoilRotationShotImpulse;
    if (key == "RecoilVerticalMax") return &recoilVerticalMax;
    if (key == "RecoilVerticalGradientDrag") return &recoilVerticalGradientDrag;
    if (key == "RecoilVerticalUniversalDrag") return &recoilVerticalUniversalDrag;
    if (key == "RecoilVerticalCorrectiveForce") return &recoilVerticalCorrectiveForce;
    if (key == "RecoilVerticalShotImpulse") return &recoilVerticalShotImpulse;
    return nullptr;
}

void NodeFrame::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent)
{
    NodeBase::setupWithParent(description, parent);
    // Runs after the base setup because it scales the recoil members in place and builds both axes
    // from them.
    applyRecoilSettings();
}

// Scales the layout's recoil by the player's two settings, where 0.5 is neutral: an impulse of 3
// stays 3 at 0.5, becomes 6 at 1 and 0 at 0. The impulses are overwritten with the scaled value,
// so a second call would scale them again. The drags and corrective forces are passed on unscaled.
void NodeFrame::applyRecoilSettings()
{
    const float r = node_frame_detail::recoilSetting("GunRotationalRecoil");
    const float h = node_frame_detail::recoilSetting("GunHorizontalRecoil");
    recoilRotationShotImpulse = r * (recoilRotationShotImpulse * 2.0f);
    recoilVerticalShotImpulse = h * (recoilVerticalShotImpulse * 2.0f);
    rotationRecoil = RecoilAxis(recoilRotationMax * 2.0f * r, recoilRotationGradientDrag, recoilRotationUniversalDrag,
                                recoilRotationCorrectiveForce);
    verticalRecoil = RecoilAxis(recoilVerticalMax * 2.0f * h, recoilVerticalGradientDrag, recoilVerticalUniversalDrag,
                                recoilVerticalCorrectiveForce);
}

void NodeFrame::advanceRecoil(float seconds)
{
    rotationRecoil.advanceByTime(seconds);
    verticalRecoil.advanceByTime(seconds);
    // A spring that went wild (huge layout numbers) must not carry the gun off to infinity.
    const auto finiteOrRest = [](RecoilAxis& axis) {
        if (!std::isfinite(axis.offset) || !std::isfinite(axis.velocity)) {
            axis.offset = 0.0f;
            axis.velocity = 0.0f;
        }
        return axis.offset;
    };
    ZPTransformation& transformation = getTransformation();
    transformation.rotation.z = finiteOrRest(rotationRecoil);
    // The axis called vertical moves the gun along offset.x, and its strength comes from the
    // GunHorizontalRecoil setting.
    transformation.offset.x = finiteOrRest(verticalRecoil);
}

void NodeFrame::fireRecoil()
{
    rotationRecoil.addShotImpulse(recoilRotationShotImpulse);
    verticalRecoil.addShotImpulse(recoilVerticalShotImpulse);
    runFrameAction(nlohmann::json{{"ActionType", "Poke"}, {"Nodes", {"#FireRecoil"}}});
    if (node_frame_detail::settingIsTrue("ZP_Device_Vibrate"))
        ZPPlatform::vibrate(500);
}

void NodeFrame::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    // The override goes on before the message is sent, so a receiver that asks the frame for its
    // mode already gets FullAuto. Without the setting, FiringModeChange gives indicators the
    // starting mode.
    if (node_frame_detail::settingIsTrue(node_frame_detail::kForceFullAuto)) {
        fullAutoOverride = true;
        sendCrossControllerMessage("FiringModeFullAuto");
        if (std::shared_ptr<NodeFiringModeSelectorSwitch> selector = node_frame_detail::firstSelector(*this))
            selector->lockToFullAuto();
    } else {
        sendCrossControllerMessage("FiringModeChange");
    }
    // The muzzle flash pulse lasts as long as this gun's stored FadeLight action. Without a
    // numeric Duration it stays 0, and FireMuzzleFX then starts no pulse.
    flashPulseDuration = 0.0f;
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    if (actions && info) {
        if (const nlohmann::json* found = actions->findStoredAction(info->getBaseResourceID(), "FadeLight")) {
            const nlohmann::json& fade = *found;
            if (fade.is_object() && fade.contains("Duration") && fade["Duration"].is_number())
                flashPulseDuration = fade["Duration"].get<float>();
        }
    }
}

void NodeFrame::onDescendantLoaded(NodeBase& node)
{
    NodeBase::onDescendantLoaded(node);
    std::shared_ptr<NodeBase> shared = node.shared_from_this();
    if (auto muzzle = std::dynamic_pointer_cast<GunMuzzle>(shared)) {
        // An attachment's muzzle is announced again each time the attachment settles on its
        // mount; listing it twice would fire it twice and upset the section order.
        if (!muzzle->isTipMuzzle() && std::find(rootMuzzles.begin(), rootMuzzles.end(), muzzle) == rootMuzzles.end()) {
            rootMuzzles.push_back(muzzle);
            // The position in this list is used as the magazine section number, so it must follow
            // getMuzzleNum and not the order of loading.
            std::stable_sort(rootMuzzles.begin(), rootMuzzles.end(),
                             [](const auto& a, const auto& b) { return a->getMuzzleNum() < b->getMuzzleNum(); });
        }
    } else if (node.amIOfType("NodeMagazine")) {
        if (auto found = std::dynamic_pointer_cast<NodeMagazine>(shared))
            magazine = found;
    }
}

void NodeFrame::sendCrossControllerMessage(const std::string& message, const std::string& target)
{
    CrossNodeControllerMessage::send(*this, message, target);
}

std::shared_ptr<ZPAction> NodeFrame::runFrameAction(const nlohmann::json& action)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (!actions)
        return nullptr;
    return actions->runAction(action, weak_from_this(), std::string(), 0.0f, false);
}

bool NodeFrame::storedActionExists(const std::string& name) const
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    std::shared_ptr<ZPBaseResourceInfo> info = getBaseResourceSpecification();
    return actions && info && actions->doesStoredActionExistWithName(name, info->getBaseResourceID());
}

void NodeFrame::tellDelegate(const std::string& activity)
{
    if (std::shared_ptr<NodeDelegate> delegate = CrossNodeControllerMessage::delegateOf(*this))
        delegate->handleNodeActivity(activity, shared_from_this(), NodeActivityData());
}

// Makes the node the default touch and returns the name of the choice. The name comes back even
// when the node is missing or is no NodeTouch, in which case the default stays as it was; an empty
// result means there was no touch controller.
std::string NodeFrame::chooseDefaultTouch(const std::shared_ptr<NodeBase>& touch, const std::string& name)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPTouchController> touches = controller ? controller->getTouchController() : nullptr;
    if (!touches)
        return std::string();
    if (auto node = std::dynamic_pointer_cast<NodeTouch>(touch))
        touches->setDefaultTouchObject(node);
    return name;
}

std::string NodeFrame::chooseDefaultTouchTagged(const std::string& tag)
{
    return chooseDefaultTouch(getFirstDescendantMatching("", "", "", "", tag, ""), tag);
}

void NodeFrame::takeRoundIntoChamber()
{
    // Loads without firing: a round taken from the magazine becomes the live round (1). With no
    // magazine or no round left the chamber is empty and the next pull may dry fire.
    const bool taken = magazine && magazine->useRound();
    chamberState = taken ? 1 : 0;
    dryFireReady = !taken;
}

void NodeFrame::takeRoundFromSection()
{
    if (!magazine)
        return;
    // Here the round is taken and spent in one step, so the chamber goes straight to 2 and a later
    // EmitShell throws out a spent shell. dryFireReady is set as soon as the section has no
    // further round, even if this call still got one.
    if (magazine->useRound()) {
        chamberState = 2;
        dryFireReady = false;
    }
    if (!magazine->hasRoundInCurrentSection())
        dryFireReady = true;
}

// ---- firing modes ----

std::string NodeFrame::getCurrentFiringMode() const
{
    // Checked before the override, so a gun without modes gives an empty string even when full
    // auto is forced.
    if (firingModes.empty()) {
        report("NodeFrame getCurrentFiringMode: FiringModes has not been set up.");
        return std::string();
    }
    if (fullAutoOverride)
        return "FullAuto";
    // The index can be out of range when FiringModes is replaced by a shorter list; the first mode
    // then counts.
    if (firingModeIndex < 0 || firingModeIndex >= static_cast<int>(firingModes.size()))
        return firingModes.front();
    return firingModes[static_cast<size_t>(firingModeIndex)];
}

bool NodeFrame::isFullAuto() const
{
    if (firingModes.empty()) {
        report("NodeFrame isFullAuto: FiringModes has not been set up.");
        return false;
    }
    return fullAutoOverride || getCurrentFiringMode() == "FullAuto";
}

void NodeFrame::selectNextFiringMode()
{
    // Steps through the modes and wraps: with three modes, index 2 goes to 3 and back to 0. Under
    // forced full auto the index still moves, but getCurrentFiringMode keeps answering FullAuto.
    ++firingModeIndex;
    if (firingModeIndex >= static_cast<int>(firingModes.size()))
        firingModeIndex = 0;
    if (std::shared_ptr<NodeFiringModeSelectorSwitch> selector = node_frame_detail::firstSelector(*this))
        selector->playSelectSequence(getCurrentFiringMode());
    sendCrossControllerMessage("FiringModeChange");
}

// Takes the shots already fired in this pull from the mode's limit: a ThreeShotBurst after two
// shots has one left. An unknown mode has a limit of 0 and so cannot fire. Whatever the limit, the
// result is 0 when there is neither a live round in the chamber nor one in the current section.
int NodeFrame::getShotsLeftInBurst() const
{
    int limit = 0;
    if (isFullAuto()) {
        limit = 999999;
    } else {
        const std::string mode = firingModes.empty() ? std::string() : getCurrentFiringMode();
        if (mode == "SingleShot" || mode == "PumpAction")
            limit = 1;
        else if (mode == "TwoShotBurst")
            limit = 2;
        else if (mode == "ThreeShotBurst")
            limit = 3;
        else if (mode == "VolleyFire")
            limit = magazine ? magazine->getLoadedSectionCount() : 0;
    }
    const int left = limit - shotsThisPull;
    // A volley can go below zero: its limit is the number of sections loaded now, which may have
    // dropped since fire added the earlier count to shotsThisPull.
    if (left < 0)
        return 0;
    if (chamberState != 1 && (!magazine || !magazine->hasRoundInCurrentSection()))
        return 0;
    return left;
}

// ---- the base behaviour of the variants' slots ----

std::string NodeFrame::updateDefaultTouch()
{
    return std::string();
}

bool NodeFrame::canReload()
{
    if (preventGunActions || !magazine || magazine->isUnlimitedAmmo())
        return false;
    // Only a magazine filled shell by shell is refused when full; the other types may be reloaded
    // at any fill.
    return !(magazine->getMagazineType() == NodeMagazine::MagazineType::IndividualShell && magazine->isFull());
}

void NodeFrame::chamberRound()
{
    std::shared_ptr<NodeDelegate> delegate = CrossNodeControllerMessage::delegateOf(*this);
    if (!delegate)
        return;
    // MagazineEmpty goes out once per load; reloadWeapon and ReloadCompleted clear the flag. The
    // delegate is told about the chambering in either case.
    if (!magazineEmptyReported && magazine && magazine->isEmpty()) {
        sendCrossControllerMessage("MagazineEmpty");
        magazineEmptyReported = true;
    }
    delegate->handleNodeActivity("GunRoundChambered", shared_from_this(), NodeActivityData());
}

void NodeFrame::reloadWeapon()
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    std::shared_ptr<ZPTouchController> touches = controller ? controller->getTouchController() : nullptr;
    // Touches go off for the whole gun before the magazine starts, so no tap can interfere with
    // the reload; ReloadCompleted normally turns them back on.
    if (touches)
        touches->setTouchEnabledForCluster(controller->getRootNode(), false);
    reloading = true;
    if (magazine)
        magazine->reloadWeapon();
    magazineEmptyReported = false;
    // Without a running reload sequence no "ReloadCompleted" would ever give the touches back.
    if (!magazine || !magazine->didReloadStart()) {
        ZPLogMessage("NodeFrame reloadWeapon: The reload sequence did not start; the gun's touches are restored.");
        if (touches)
            touches->reestablishTouchEnabledStatusForCluster(controller->getRootNode());
        reloading = false;
    }
}

std::shared_ptr<GunMuzzle> NodeFrame::getCurrentMuzzle()
{
    if (!magazine)
        return nullptr;
    // The cast turns a negative section into a huge index, so it fails the bound below and falls
    // back to the first muzzle.
    const auto index = static_cast<unsigned int>(magazine->getLastUsedSection());
    if (index < rootMuzzles.size())
        return rootMuzzles[index];
    return rootMuzzles.empty() ? nullptr : rootMuzzles.front();
}

bool NodeFrame::canFire()
{
    return !preventGunActions && getShotsLeftInBurst() > 0 && !firingSequenceRunning;
}

bool NodeFrame::shouldDryFire()
{
    return !preventGunActions && !firingSequenceRunning && chamberState != 1;
}

void NodeFrame::fire()
{
    int shots = 1;
    if (magazine && !firingModes.empty() && getCurrentFiringMode() == "VolleyFire")
        shots = magazine->getLoadedSectionCount();
    // Base bookkeeping only: it counts the shots and sends SpentShell, but takes no round and runs
    // no firing sequence. A volley counts one shot for each loaded section.
    shotsThisPull += shots;
    sendCrossControllerMessage("SpentShell");
}

void NodeFrame::dryFire()
{
    runFrameAction("DryFireSequence");
}

// ---- the firing cycle ----

void NodeFrame::startFire()
{
    // A repeated StartFire within a pull is ignored; otherwise it would reset the count and let a
    // burst run past its limit.
    if (fireStarted)
        return;
    shotsThisPull = 0;
    pullTimer.Reset();
    fireStarted = true;
}

void NodeFrame::endFire()
{
    // Letting go stops only full auto. Bursts and single shots are ended by advanceFiringClock, so
    // an early release does not cut a burst short.
    if (!isFullAuto())
        return;
    fireStarted = false;
    const float seconds = pullTimer.GetElapsedTime() * timeMultiplier;
    std::shared_ptr<NodeDelegate> delegate = CrossNodeControllerMessage::delegateOf(*this);
    // A full-auto pull of at least 60 scaled seconds is reported with its shot count, from which
    // the real rate of fire can be worked out.
    if (seconds >= 60.0f && delegate) {
        const nlohmann::json report = {{"Shots", static_cast<int64_t>(shotsThisPull)}, {"Seconds", seconds}};
        delegate->handleNodeActivity("TestRateOfFire", shared_from_this(), NodeActivityData::ofJSON(report));
    }
}

void NodeFrame::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    advanceRecoil(seconds);
    advanceFiringClock();
    if (flashPulseActive || deviceFlashEnabled)
        updateDeviceFlash(seconds);
    updateMotionControls();
}

void NodeFrame::advanceFiringClock()
{
    if (!fireStarted)
        return;
    // Seconds between shots: a rate of 600 gives 0.1. With a timeMultiplier of 0.5 the timer must
    // reach 0.2 before the next shot. At most one shot is fired per call, however long the frame
    // took.
    const float interval = 60.0f / rateOfFire;
    if (fireTimer.PeekElapsedTime() * timeMultiplier < interval)
        return;
    // Called for its effect on the timer, not for its value. startFire does not touch fireTimer,
    // so quick repeated pulls cannot beat the rate of fire.
    fireTimer.GetElapsedTime();
    if (canFire()) {
        fire();
    } else if (shouldDryFire()) {
        dryFire();
        // A dry fire ends the pull, so holding the trigger on an empty gun clicks once.
        fireStarted = false;
    } else if (shotsThisPull <= 0) {
        // Nothing was fired and nothing can be, for instance because an earlier sequence is still
        // running: the pull is dropped, not queued. Once a shot has been fired, the pull stays
        // open and tries again after the next interval.
        fireStarted = false;
    }
    if (!isFullAuto() && getShotsLeftInBurst() <= 0)
        fireStarted = false;
}

std::vector<std::shared_ptr<GunMuzzle>> NodeFrame::getMuzzlesForNonEmptyMagazineSections() const
{
    std::vector<std::shared_ptr<GunMuzzle>> muzzles;
    if (!magazine)
        return muzzles;
    // Index i stands for both a muzzle and a section, so the counts must match; otherwise only the
    // first muzzle fires. With three sections of which section 1 is empty, muzzles 0 and 2 are
    // returned.
    if (magazine->getNumSections() != static_cast<int>(rootMuzzles.size())) {
        report("NodeFrame getMuzzlesForNonEmptyMagazineSections: Make sure that the number of root muzzles is "
                       "equal to the number of magazine sections!");
        if (!rootMuzzles.empty())
            muzzles.push_back(rootMuzzles.front());
        return muzzles;
    }
    for (size_t i = 0; i < rootMuzzles.size(); ++i) {
        if (!magazine->isSectionEmpty(static_cast<int>(i)))
            muzzles.push_back(rootMuzzles[i]);
    }
    return muzzles;
}

std::vector<std::shared_ptr<GunMuzzle>> NodeFrame::firingMuzzles()
{
    if (!firingModes.empty() && getCurrentFiringMode() == "VolleyFire")
        return getMuzzlesForNonEmptyMagazineSections();
    // This entry may be null when there is no magazine or no root muzzle, which is why the loops
    // in notify test each one.
    return {getCurrentMuzzle()};
}

void NodeFrame::emitShell(bool spent)
{
    std::shared_ptr<ZPNodeController> controller = getController().lock();
    if (controller && controller->getActionController())
        runFrameAction(spent ? "EmitSpentShell" : "EmitNotSpentShell");
    sendCrossControllerMessage("DropShell");
}

void NodeFrame::ejectChamberedShell()
{
    // Only a filled chamber throws a shell: a live round (1) as not spent, a fired one (2) as
    // spent. Emptying it afterwards keeps a repeated EmitShell from throwing a second.
    if (chamberState != 1 && chamberState != 2)
        return;
    emitShell(chamberState == 2);
    chamberState = 0;
}

void NodeFrame::updateDeviceFlash(float seconds)
{
    flashPulseElapsed += seconds;
    const float level = heldFlashLevel + explosionDeviceFlashLevel;
    if (flashPulseActive) {
        const float r = flashPulseDuration > 0.0f ? flashPulseElapsed / flashPulseDuration : 1.0f;
        if (r < 1.0f) {
            // Fades from full brightness to the steady level. With a level of 0.2, a quarter of
            // the way through gives 1 - 0.8 * 0.25 = 0.8. Once the pulse is over, the code below
            // sets the steady level itself.
            ZPPlatform::setFlash(true, 1.0f - (1.0f - level) * r);
            return;
        }
        flashPulseElapsed = 0.0f;
        flashPulseActive = false;
    }
    if (level > 0.0f)
        ZPPlatform::setFlash(true, level);
    else
        ZPPlatform::setFlash(false, 0.0f);
}

void NodeFrame::updateMotionControls()
{
    const zcore::Vec3 g = ZPPlatform::getAccelerometerGravity();
    const zcore::Vec3 a = ZPPlatform::getAccelerometerAcceleration();
    // An all-zero vector has no direction, so the last orientation is kept.
    if (g.x != 0.0f || g.y != 0.0f || g.z != 0.0f) {
        // Degrees in the screen plane: gravity along -x gives -90 (not flipped) and along +x gives
        // 90 (flipped). Between the two bands the previous orientation holds, so the gun does not
        // flicker from one to the other.
        const double angle = std::atan2(g.x, g.y) * 57.29577951308232;
        if (angle >= -115.0 && angle <= -65.0)
            orientationFlipped = false;
        else if (angle >= 65.0 && angle <= 115.0)
            orientationFlipped = true;
        if (node_frame_detail::settingIsTrue(KaloKeys::PointToReload)) {
            const bool pointing = orientationFlipped ? (angle >= -15.0 && angle <= 15.0)
                                                     : (angle >= 165.0 || angle <= -165.0);
            if (!pointing) {
                pointToReloadLatched = false;
            } else if (!pointToReloadLatched && !reloading && !fireStarted && canReload()) {
                // One reload per pointing gesture: the latch opens again only when the device
                // leaves the 30-degree band around the pointing direction.
                pointToReloadLatched = true;
                reloadWeapon();
            }
        }
    }
    if (node_frame_detail::settingIsTrue(KaloKeys::ShakeToShoot) && (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f)) {
        const float sensitivity =
            ZPEnvironmentManager::sharedManager()->getValueForKey<float>(KaloKeys::AccelerometerSensitivity, 0.0f);
        // Sensitivity 1 needs an x of -1 or less, 0.5 needs -2.5 and 0 needs -4. The sign of x is
        // turned when the device is flipped, so the same gesture works both ways.
        const float threshold = -1.0f - 3.0f * (1.0f - sensitivity);
        const float x = orientationFlipped ? -a.x : a.x;
        if (x <= threshold) {
            if (!shakeFiring && !reloading && !fireStarted) {
                shakeFiring = true;
                startFire();
            }
        } else if (shakeFiring) {
            // Falling back above the threshold acts as letting go of the trigger; until then
            // shakeFiring keeps one long shake from starting further pulls.
            endFire();
            shakeFiring = false;
        }
    }
}

// ---- actions and notify keys ----

void NodeFrame::startedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (node_frame_detail::isWatched(action))
        firingSequenceRunning = true;
}

void NodeFrame::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    if (!node_frame_detail::isWatched(action))
        return;
    // Cleared before updateDefaultTouch, so an override that asks canFire no longer sees the
    // finished sequence as running.
    firingSequenceRunning = false;
    updateDefaultTouch();
}

void NodeFrame::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    if (node_frame_detail::isWatched(action))
        firingSequenceRunning = false;
}

void NodeFrame::notify(const std::string& message, NodeBase& /*sender*/)
{
    using node_frame_detail::startsWith;
    if (message == "EndFire") {
        endFire();
    } else if (message == "StartFire") {
        startFire();
    } else if (message == "FireMuzzleFX") {
        for (const auto& muzzle : firingMuzzles()) {
            if (std::shared_ptr<GunMuzzle> tip = muzzle ? muzzle->getTipMuzzle() : nullptr)
                tip->emitMuzzleFlash();
        }
        if (flashPulseDuration > 0.0f) {
            flashPulseActive = true;
            flashPulseElapsed = 0.0f;
            // A step of zero seconds lights the lamp at full at once instead of waiting for the
            // next frame.
            updateDeviceFlash(0.0f);
        }
    } else if (message == "ReloadCompleted") {
        std::shared_ptr<ZPNodeController> controller = getController().lock();
        std::shared_ptr<ZPTouchController> touches = controller ? controller->getTouchController() : nullptr;
        if (touches)
            touches->reestablishTouchEnabledStatusForCluster(controller->getRootNode());
        reloading = false;
        magazineEmptyReported = false;
        updateDefaultTouch();
    } else if (startsWith(message, "FireMuzzleAction")) {
        const std::vector<std::string> parts = ZPString::splitString(message, std::string("FireMuzzleAction"));
        // The number follows the key directly: FireMuzzleAction2 runs action 2. A missing or
        // malformed number runs action 0.
        const int number = parts.size() == 2 ? node_frame_detail::wholeInteger(parts[1]) : 0;
        for (const auto& muzzle : firingMuzzles()) {
            if (std::shared_ptr<GunMuzzle> tip = muzzle ? muzzle->getTipMuzzle() : nullptr)
                tip->runMuzzleAction(number);
        }
    } else if (message == "FireSoundFX") {
        for (const auto& muzzle : firingMuzzles()) {
            if (std::shared_ptr<GunMuzzle> tip = muzzle ? muzzle->getTipMuzzle() : nullptr)
                tip->playFiringSound();
        }
    } else if (startsWith(message, "EnableDeviceFlash")) {
        float level = 0.0f;
        if (!node_frame_detail::flashLevel(ZPString::splitString(message, std::string("EnableDeviceFlash")).back(),
                                           level))
            return;
        // Held levels add up, so overlapping effects can share the lamp: 0.4 and 0.3 give 0.7, and
        // disabling the 0.4 leaves 0.3. During a pulse only the sum changes, and updateDeviceFlash
        // picks it up.
        heldFlashLevel += level;
        if (!flashPulseActive)
            ZPPlatform::setFlash(true, heldFlashLevel);
    } else if (startsWith(message, "DisableDeviceFlash")) {
        float level = 0.0f;
        if (!node_frame_detail::flashLevel(ZPString::splitString(message, std::string("DisableDeviceFlash")).back(),
                                           level))
            return;
        heldFlashLevel -= level;
        if (!flashPulseActive) {
            if (heldFlashLevel <= 0.0f) {
                heldFlashLevel = 0.0f;
                ZPPlatform::setFlash(false, 0.0f);
            } else {
                ZPPlatform::setFlash(true, heldFlashLevel);
            }
        }
    } else if (message == "FireRecoilFX") {
        fireRecoil();
    } else if (message == "ChamberRound") {
        chamberRound();
    } else if (message == "NextFiringMode") {
        selectNextFiringMode();
    } else if (message == "Reload" || message == "DebugPointToReload") {
        // Both keys skip the orientation test and the latch of updateMotionControls, but still
        // obey canReload.
        if (canReload())
            reloadWeapon();
    } else if (message == "EmitShell") {
        ejectChamberedShell();
    }
}
