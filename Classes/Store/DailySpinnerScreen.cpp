/*
 * Takes the daily wheel from the timing check through the server request to the closing
 * transition. The static request functions store the server's answer in the shared screen object
 * before showing it, because the slices and streak row are built from those fields while the
 * screen loads. Once loaded, the screen waits for the "spin" activity, which sets the target angle
 * and the countdown. After that advanceByTime drives everything through timeRemaining, which first
 * times the wheel, then the pause after the shot, and at zero means waiting for the reward display
 * to finish. The content and shell lists run parallel to the configured rewards, so one index
 * names the same slice in both.
 */
#include "Store/DailySpinnerScreen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Actions/ZPActionController.h"
#include "Product/KaloPopupManager.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Audio/ZPAudioManager.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardManager.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "GunParts/NodeShell.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/SpinAgainScreen.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace daily_spinner_detail {

const char* const kScreenName = "DailySpinnerScreen";
const char* const kBrassSounds[] = {"KaloShell+Default+BrassShell0.wav", "KaloShell+Default+BrassShell1.wav",
                                    "KaloShell+Default+BrassShell2.wav", "KaloShell+Default+BrassShell3.wav",
                                    "KaloShell+Default+BrassShell4.wav"};
// The content kinds of a reward entry, the first one held wins.
const char* const kStickerKinds[] = {"CommonStickers", "UncommonStickers", "RareStickers"};

// Alerts are silent on this host; the log keeps them.
void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Minutes since the last spin on the server's clock.
double minutesSinceLastSpin()
{
    // The server clock counts seconds while lastSpinDate is divided by 1000 to turn milliseconds
    // into seconds; dividing by 1000.0 also keeps the fraction.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    return (now - ZPProductUserManager::sharedManager()->lastSpinDate / 1000.0) / 60.0;
}

// A uniform value in [0, 1); game randomness only.
double unitRandom()
{
    return zhost::HostRandom::unit();
}

// Formats a coordinate for the layout strings, so 50 becomes "50.000000" before "%PH" is appended.
// The buffer easily holds the values passed here, which stay between -50 and 50.
std::string sixDecimals(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The one object the delayed sounds are scheduled on, so each sound has its own key.
char soundTarget;

// A null package yields an empty object, so node creation still receives a JSON object rather than
// failing on a null pointer.
json templateOf(const std::shared_ptr<ZPResourcePackage>& package, const std::string& name)
{
    return package ? package->getNodeTemplateData(name) : json::object();
}

// Gives null both when the name is not found and when the node has another type, so one null test
// at the caller covers both cases.
template <class T>
std::shared_ptr<T> nodeOfType(ZPScreen& screen, const std::string& name)
{
    return std::dynamic_pointer_cast<T>(screen.nodeNamed(name, false, nullptr));
}

}  // namespace daily_spinner_detail

// Hands out a configuration only after every check has passed. Callers rely on that: they divide
// by the number of rewards and index the first seven multipliers without testing again.
std::optional<DailySpinnerConfig> DailySpinnerConfig::read()
{
    using daily_spinner_detail::alert;
    const json section = ZPProductConfigManager::sharedManager()->getConfiguration(DailyRewardConfig);
    const auto spinner = section.is_object() ? section.find("DailySpinnerConfig") : section.end();
    if (!section.is_object() || spinner == section.end() || !spinner->is_object()) {
        alert("DailySpinnerScreen config: no DailySpinnerConfig; the spinner is not available");
        return std::nullopt;
    }
    DailySpinnerConfig config;
    const auto minutes = spinner->find("MinutesBetweenRewards");
    if (minutes == spinner->end() || !minutes->is_number()) {
        alert("DailySpinnerScreen config: MinutesBetweenRewards is no number; the spinner is not available");
        return std::nullopt;
    }
    config.minutesBetweenRewards = minutes->get<double>();
    const auto rewards = spinner->find("Rewards");
    if (rewards == spinner->end() || !rewards->is_array() || rewards->empty()) {
        alert("DailySpinnerScreen config: Rewards is no list of rewards; the spinner is not available");
        return std::nullopt;
    }
    config.rewards = *rewards;
    const auto multipliers = spinner->find("StreakMultiplier");
    if (multipliers != spinner->end() && multipliers->is_array())
        for (const json& value : *multipliers) {
            // Reading stops at the first value that is not an integer instead of skipping it,
            // which keeps the position of a multiplier equal to its day. A list such as 1, 1, 2,
            // 1.5, 2, 2, 3 therefore yields three entries and is refused below.
            if (!value.is_number_integer())
                break;
            config.streakMultipliers.push_back(value.get<int>());
        }
    if (config.streakMultipliers.size() < 7) {
        alert("DailySpinnerScreen config: StreakMultiplier has fewer than seven whole numbers; the spinner is not "
              "available");
        return std::nullopt;
    }
    return config;
}

DailySpinnerScreen::DailySpinnerScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+DailySpinner");
    screenLayer = 47.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

DailySpinnerScreen::~DailySpinnerScreen() = default;

DailySpinnerScreen* DailySpinnerScreen::screen()
{
    return sharedScreen<DailySpinnerScreen>(daily_spinner_detail::kScreenName);
}

void DailySpinnerScreen::install()
{
    // Taken by reference so that the assignments reach the manager's own steps; a copy would be
    // thrown away on return.
    KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
    steps.isSpinAvailable = &DailySpinnerScreen::isSpinAvailable;
    steps.showSpinnerIfDue = &DailySpinnerScreen::showSpinnerIfDue;
}

// ---- availability and the request ----

bool DailySpinnerScreen::isSpinAvailable()
{
    const std::optional<DailySpinnerConfig> config = DailySpinnerConfig::read();
    if (!config)
        return false;
    // With a period of 1440 minutes a spin counts as available after more than 1441 minutes,
    // whereas showSpinnerIfDue already acts after more than 1440. A player without any spin passes
    // on the count alone, whatever the stored date holds.
    return ZPProductUserManager::sharedManager()->spinCount < 1 ||
           daily_spinner_detail::minutesSinceLastSpin() > config->minutesBetweenRewards + 1.0;
}

void DailySpinnerScreen::showSpinnerIfDue()
{
    const std::optional<DailySpinnerConfig> config = DailySpinnerConfig::read();
    if (!config)
        return;
    if (daily_spinner_detail::minutesSinceLastSpin() > config->minutesBetweenRewards ||
        ZPProductUserManager::sharedManager()->spinCount <= 0)
        showSpinnerIfReady();
}

void DailySpinnerScreen::showSpinnerIfReady()
{
    // The wheel is built from the configuration: without a usable one nothing is asked.
    if (!DailySpinnerConfig::read())
        return;
    // Pixels per layout unit, using the same height of 1500 units that the constructor gives the
    // camera: a screen 750 pixels high gives 0.5.
    const float ppm = ZPOpenGLManager::sharedManager()->getScreenSize().height / 1500.0f;
    // The waiting screen goes up before the first asynchronous step, so every outcome below has to
    // take it down again: a valid reply, a failed request and a failed download each do so.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // Undoes both the waiting screen and the reward hold, so it may run only after the hold has
    // been taken. It serves a failed request as well as a malformed reply.
    const auto failed = [](const json&, const std::string&) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        KaloRewardManager::sharedManager()->decrementBlockRewardHandling("SpinFail");
    };
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        kShellPackage, ppm, false, true,
        [failed](const json&) {
            // The hold is taken before the request goes out, so that it is already in place when
            // the reply arrives. On success it stays in place until advanceByTime releases it
            // after the shot.
            KaloRewardManager::sharedManager()->incrementBlockRewardHandling("SpinShow");
            KaloServerCommand::spinSpinner(
                [failed](const json& reply) {
                    // The order of the tests matters: indexing a constant JSON object with a
                    // missing key is undefined, so both keys are confirmed before their types are
                    // looked at. The type tests in turn keep the integer conversions below from
                    // throwing.
                    if (!reply.is_object() || !reply.contains("RewardIndex") || !reply.contains("Multiplier") ||
                        !reply["RewardIndex"].is_number_integer() || !reply["Multiplier"].is_number_integer()) {
                        daily_spinner_detail::alert("Invalid server response!");
                        failed(reply, "Invalid server response!");
                        return;
                    }
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    DailySpinnerScreen* spinner = screen();
                    // These three fields must be set before the screen is shown. createSlices
                    // multiplies the coin labels by spinMultiplier, and setupStreakDays marks the
                    // days from streakDays, both during loading.
                    spinner->rewardIndex = reply["RewardIndex"].get<int>();
                    spinner->spinMultiplier = reply["Multiplier"].get<int>();
                    spinner->streakDays = ZPProductUserManager::sharedManager()->spinStreak;
                    // When the spin-again popup is what led here it is still active, so the wheel
                    // takes its place instead of being laid on top of it.
                    SpinAgainScreen* again = SpinAgainScreen::screen();
                    if (again->isScreenActive())
                        spinner->addByReplacing(again, ZPTransitionType::SlideDownReplace);
                    else
                        spinner->showWithTransition(ZPTransitionType::LayDown);
                },
                failed);
        },
        [](const json&, const std::string& message) {
            // The download failed before the hold was taken, so only the waiting screen is
            // removed; calling the other failure handler here would release a hold that does not
            // exist.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Failed to Download Assets");
        });
}

// ---- loading ----

void DailySpinnerScreen::didLoadAll()
{
    // The same screen object is shown again for later spins, so the state of the previous one is
    // cleared. With timeRemaining at zero and hasSpun false, no branch of advanceByTime applies
    // and the wheel rests until "spin" arrives.
    hasFired = false;
    hasSpun = false;
    isClosing = false;
    timeRemaining = 0.0f;
    contentNodes.clear();
    shellNodes.clear();
    spinnerMount = nodeNamed("SpinnerMount", true, nullptr);
    if (spinnerMount) {
        // Slices come first because the streak setup may append further nodes to contentNodes.
        // ejectShells looks contents up by slice index, so the slice entries have to occupy the
        // front of that list.
        createSlices();
        setupStreakDays();
    }
    ZPScreen::didLoadAll();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->loadEffectWithResourceID(kTickSound);
    audio->loadEffectWithResourceID(kFiringSound);
    for (const char* brass : daily_spinner_detail::kBrassSounds)
        audio->loadEffectWithResourceID(brass);
    if (!spinnerMount) {
        // Without a wheel the spin could never run down and the held reward would never show:
        // fire at once, so the reward comes 1.5 s later and the spinner closes as usual.
        ZPLogMessage("DailySpinnerScreen didLoadAll: no SpinnerMount; the spinner fires at once");
        // Closing depends on hasSpun, so it is set here although no "spin" activity came. It also
        // makes handleNodeActivity ignore a later one.
        hasSpun = true;
        fire();
    }
    // Calling an empty std::function throws, so the offer runs only if one has been filled in.
    if (referralOffer())
        referralOffer()();
}

std::function<void()>& DailySpinnerScreen::referralOffer()
{
    // A single function object shared by all callers; returning it by reference lets other code
    // assign the offer.
    static std::function<void()> offer;
    return offer;
}

std::string DailySpinnerScreen::coinText(long long amount)
{
    // Integer division drops the remainder: 999 stays "999", 1500 becomes "1k" and 25000 becomes
    // "25k".
    return amount < 1000 ? std::to_string(amount) : std::to_string(amount / 1000) + "k";
}

void DailySpinnerScreen::createSlices()
{
    using namespace daily_spinner_detail;
    const std::optional<DailySpinnerConfig> config = DailySpinnerConfig::read();
    if (!config || !nodeController)
        return;
    const json& rewards = config->rewards;
    sliceCount = static_cast<int>(rewards.size());
    const std::shared_ptr<ZPResourcePackage> layout =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceInfo->getBaseResourceID());
    const std::shared_ptr<ZPResourcePackage> shells =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(kShellPackage);
    // The slice and text templates are mutable copies, because the loop rewrites their position,
    // rotation and text before each node is created. The other templates are used unchanged for
    // every slice.
    json slice = templateOf(layout, "SliceTemplate");
    json text = templateOf(layout, "TextTemplate");
    const json sticker = templateOf(layout, "StickerTemplate");
    const json pattern = templateOf(layout, "PatternTemplate");
    const json shell = templateOf(shells, "NotSpentShell");
    // Indexing a JSON string, number or array by key would throw, so a template of the wrong type
    // is replaced with an empty object.
    if (!slice.is_object())
        slice = json::object();
    if (!text.is_object())
        text = json::object();
    const double step = 360.0 / sliceCount;
    constexpr double kRadians = M_PI / 180.0;
    for (int i = 0; i < sliceCount; ++i) {
        const double theta = i * step;
        json& transformation = slice["Transformation"];
        if (!transformation.is_object())
            transformation = json::object();
        // The slice is turned against its position angle and placed on a circle of radius 50. With
        // twelve rewards, slice 0 sits at X 0, Y 50, and slice 3, at 90 degrees, sits at X 50, Y 0
        // with a rotation of -90. Turning the mount by +90 then brings slice 3 to where slice 0
        // started.
        transformation["Rotation"]["Z"] = -theta;
        transformation["Position"]["X"] = sixDecimals(50.0 * std::sin(theta * kRadians)) + "%PH";
        transformation["Position"]["Y"] = sixDecimals(50.0 * std::cos(theta * kRadians)) + "%PH";
        const std::shared_ptr<NodeBase> sliceNode = ZPNodeFactory::createAndLoad<NodeBase>("Slice", spinnerMount, slice);
        const std::shared_ptr<NodeShell> shellNode = ZPNodeFactory::createAndLoad<NodeShell>("Shell", sliceNode, shell);
        if (shellNode)
            shellNode->setRenderEnabled(true);
        // A null shell is stored too, since skipping it would shift every later shell to the wrong
        // slice; ejectShells tests for null instead.
        shellNodes.push_back(shellNode);
        const json& entry = rewards[static_cast<std::size_t>(i)];
        std::shared_ptr<NodeBase> content;
        bool isSticker = false;
        for (const char* kind : kStickerKinds)
            isSticker = isSticker || (entry.is_object() && entry.contains(kind));
        // Coins are tested first, then stickers, then patterns, so an entry holding several kinds
        // is drawn as the first match.
        if (entry.is_object() && entry.contains("GoldCoins")) {
            const json& amount = entry["GoldCoins"];
            // An amount that is not an integer counts as 0, so the slice reads "0" instead of the
            // conversion throwing. The label shows the multiplied prize: 500 coins at a multiplier
            // of 3 give 1500, shown as "1k".
            const long long coins = amount.is_number_integer() ? amount.get<long long>() : 0;
            text["Text"] = coinText(coins * spinMultiplier);
            content = ZPNodeFactory::createAndLoad<NodeTextLabel>("Text", sliceNode, text);
        } else if (isSticker) {
            content = ZPNodeFactory::createAndLoad<NodeBase>("Sticker", sliceNode, sticker);
        } else if (entry.is_object() && entry.contains("Patterns")) {
            content = ZPNodeFactory::createAndLoad<NodeBase>("Pattern", sliceNode, pattern);
        } else {
            // An entry of no known kind still gets a node, so contents and shells stay aligned
            // slice by slice for the shot.
            ZPLogMessage("DailySpinnerScreen createSlices: reward " + std::to_string(i) + " has no known kind");
            content = ZPNodeFactory::createAndLoad<NodeBase>("Empty", sliceNode, json::object());
        }
        contentNodes.push_back(content);
    }
}

// Splits the week at streakDays. With a value of 2, days 1 and 2 get a check mark and a faded
// caption, day 3 gets the highlighted backing, and days 4 to 7 just show their multiplier. From 7
// upwards every day is checked and none is highlighted.
void DailySpinnerScreen::setupStreakDays()
{
    using namespace daily_spinner_detail;
    const std::optional<DailySpinnerConfig> config = DailySpinnerConfig::read();
    if (!config || !nodeController)
        return;
    const std::shared_ptr<ZPResourcePackage> layout =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceInfo->getBaseResourceID());
    const json check = templateOf(layout, "CheckTemplate");
    const json today = templateOf(layout, "TodayTemplate");
    for (int day = 1; day <= 7; ++day) {
        const int i = day - 1;
        const std::string prefix = "Day" + std::to_string(day);
        const std::string mult = std::to_string(config->streakMultipliers[static_cast<std::size_t>(i)]) + "x";
        const auto label = nodeOfType<NodeTextLabel>(*this, prefix + "Multiplier");
        const auto caption = nodeNamed(prefix + "Text", false, nullptr);
        const auto inset = nodeNamed(prefix + "Inset", false, nullptr);
        // A day whose nodes are incomplete in the layout is left as it is, and the remaining days
        // are still set up.
        if (!label || !caption || !inset)
            continue;
        if (i < streakDays) {
            label->setText("");
            ZPNodeFactory::createAndLoad<NodeBase>("Check", inset, check);
            caption->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.1f));
        } else if (i == streakDays) {
            label->setText(mult);
            label->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
            caption->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
            ZPNodeFactory::createAndLoad<NodeNineSprite>("Backing", inset, today);
        } else {
            label->setText(mult);
        }
    }
    if (spinMultiplier == 3)
        highlightTripleMultiplier();
}

void DailySpinnerScreen::highlightTripleMultiplier()
{
    // Adding these nodes to contentNodes is what makes cycleRainbowColors tint them along with the
    // slice contents. They go behind the slice entries, so the slice indices stay valid.
    for (const char* name : {"BuyButton_Text", "Day7Multiplier", "Day7Text"})
        if (std::shared_ptr<NodeBase> node = nodeNamed(name, false, nullptr))
            contentNodes.push_back(node);
    const std::shared_ptr<NodeBase> button = nodeNamed("BuyButton", false, nullptr);
    if (!button || !nodeController)
        return;
    const std::shared_ptr<ZPResourcePackage> layout =
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(baseResourceInfo->getBaseResourceID());
    if (std::shared_ptr<NodeBase> over = ZPNodeFactory::createAndLoad<NodeBase>(
            "OverButton", button, daily_spinner_detail::templateOf(layout, "OverButtonTemplate")))
        contentNodes.push_back(over);
}

void DailySpinnerScreen::unloadAll()
{
    // These lists and the mount hold shared pointers, which would otherwise keep the nodes alive
    // after the base class has unloaded the screen.
    contentNodes.clear();
    shellNodes.clear();
    spinnerMount = nullptr;
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->removeEffectWithResourceID(kTickSound);
    audio->removeEffectWithResourceID(kFiringSound);
    for (const char* brass : daily_spinner_detail::kBrassSounds)
        audio->removeEffectWithResourceID(brass);
    ZPScreen::unloadAll();
}

// ---- the spin ----

bool DailySpinnerScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // A second "spin" is reported as not handled, so repeated presses cannot restart the wheel or
    // change its target.
    if (activity != "spin" || hasSpun)
        return false;
    hasSpun = true;
    // The winning slice's angle plus two full turns. Slice 4 of 12 gives 4 * 30 + 720 = 840
    // degrees.
    targetAngle = static_cast<float>(rewardIndex * (360.0 / sliceCount) + 720.0);
    // The time needed to come to rest over that angle at constant deceleration: for 840 degrees at
    // 420 per second squared, sqrt(2 * 840 / 420) = 2 seconds.
    spinDuration = timeRemaining = static_cast<float>(std::sqrt(2.0 * targetAngle / deceleration));
    return true;
}

// Works as a small state machine in which at most one branch runs per frame: turning, pausing
// after the shot, or waiting to close. The colour cycling and the base class update happen outside
// it.
void DailySpinnerScreen::advanceByTime(float dt)
{
    if (spinMultiplier == 3)
        cycleRainbowColors(dt);
    if (timeRemaining > 0.0f && spinnerMount && !hasFired && !isClosing) {
        timeRemaining -= dt;
        if (timeRemaining <= 0.0f) {
            fire();
        } else {
            const double left = timeRemaining;
            // Computed from the time left rather than by adding up steps, so the frame rate does
            // not affect where the wheel lands. For a target of 840 and a 2 second spin the angle
            // falls from 1680 at the start, through 1050 with 1 second left, to 840 at the end.
            const float angle = static_cast<float>(targetAngle + 0.5 * deceleration * left * left);
            // The angle is not reduced to one turn, so the number changes at every boundary down
            // to the target. With twelve slices, going from 1051 to 1049 changes it from 35 to 34
            // and plays one tick. A frame that crosses several boundaries still plays a single
            // tick.
            const int slice = static_cast<int>(angle / (360.0f / static_cast<float>(sliceCount)));
            if (slice != lastTickSlice) {
                ZPAudioManager::sharedManager()->playEffectWithResourceID(
                    kTickSound, 1.0f + 0.18f * timeRemaining / spinDuration, 1.0f, false);
                lastTickSlice = slice;
            }
            spinnerMount->getTransformation().rotation.z = angle;
        }
    } else if (timeRemaining > 0.0f && hasFired && !isClosing) {
        timeRemaining -= dt;
        if (timeRemaining < 0.0f) {
            // The closing branch compares with exactly zero, so the overshoot is cleared here; a
            // negative remainder would match no branch and the screen would stay open.
            timeRemaining = 0.0f;
            KaloRewardManager::sharedManager()->decrementBlockRewardHandling("SpinTimeUp");
        }
    } else if (timeRemaining == 0.0f && hasSpun && !isClosing) {
        // Reached again every frame until isClosing is set, starting with the frame after the
        // pause ends.
        closeWhenRevealIsOver();
    }
    ZPScreen::advanceByTime(dt);
}

void DailySpinnerScreen::fire()
{
    if (nodeController)
        if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(json("Flash"), nodeNamed("FlashOverlay", true, nullptr), "", 0.0f, false);
    ejectShells();
    hasFired = true;
    ZPAudioManager::sharedManager()->playEffectWithResourceID(kFiringSound, 1.0f, 1.0f, false);
    // The last frame before the shot leaves the wheel slightly short of its rest position, so it
    // is set exactly onto the winning slice.
    if (spinnerMount)
        spinnerMount->getTransformation().rotation.z = targetAngle;
    // The countdown is reused for the pause. Together with hasFired this moves advanceByTime into
    // its second branch from the next frame on.
    timeRemaining = kAfterShotDelay;
    for (const char* brass : daily_spinner_detail::kBrassSounds)
        playSoundAtRandomTime(brass);
}

void DailySpinnerScreen::closeWhenRevealIsOver()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    const bool newUser = environment->getValueForKey<bool>(KaloKeys::IsNewUser, false);
    RewardsReceivedScreen* reveal = RewardsReceivedScreen::screen();
    // Checking isStarting as well covers the moment when the reward display has begun but is not
    // yet active; without it the wheel could close too early.
    if (reveal->isStarting || reveal->isScreenActive())
        return;
    // Set before the transition begins, because advanceByTime may keep running during it and would
    // otherwise start it again.
    isClosing = true;
    // The spin-again popup follows only when the spin count is not above zero and the player is
    // not marked as new; otherwise the wheel just hides.
    if (ZPProductUserManager::sharedManager()->spinCount > 0 || newUser)
        hideWithTransition(ZPTransitionType::PickUp);
    else
        SpinAgainScreen::screen()->addByReplacing(this, ZPTransitionType::SlideUpReplace);
}

void DailySpinnerScreen::ejectShells()
{
    using daily_spinner_detail::unitRandom;
    for (std::size_t i = 0; i < shellNodes.size(); ++i) {
        // The winning slice keeps its shell and its content on the wheel.
        if (static_cast<int>(i) == rewardIndex)
            continue;
        // An empty parent detaches the losing content from its slice. The list still owns the
        // node, so its index remains usable.
        if (i < contentNodes.size() && contentNodes[i])
            contentNodes[i]->setParent(std::weak_ptr<NodeBase>());
        const std::shared_ptr<NodeShell>& shell = shellNodes[i];
        if (!shell)
            continue;
        // r lies between -0.5 and 0.5. Values below 0.35 in size are tripled so that fewer shells
        // turn slowly: 0.1 becomes 0.3 and a rate of 6, while 0.4 stays and gives 8. The rate
        // keeps the sign of r and stays below 21 in size.
        const double r = unitRandom() - 0.5;
        const double spin = std::fabs(r) < 0.35 ? 3.0 * r : r;
        shell->setSpriteFrameRate(static_cast<float>(20.0 * spin));
        shell->moveToRoot(true);
        shell->setShellType(1);
    }
}

void DailySpinnerScreen::playSoundAtRandomTime(std::string resourceID)
{
    using daily_spinner_detail::unitRandom;
    const float delay = static_cast<float>(0.55 + 0.5 * unitRandom());
    const float interval = static_cast<float>(0.55 + 0.5 * unitRandom());
    // The callback runs after this function has returned, so it keeps its own copy of the ID, and
    // it holds no pointer to the screen. The key is built from the ID, which keeps the five brass
    // sounds as separate entries on their shared target.
    zcore::Director::getInstance()->getScheduler()->schedule(
        [resourceID](float) { ZPAudioManager::sharedManager()->playEffectWithResourceID(resourceID, 1.0f, 1.0f, false); },
        &daily_spinner_detail::soundTarget, interval, 0, delay, false, resourceID + "key");
}

void DailySpinnerScreen::cycleRainbowColors(float dt)
{
    // At 120 degrees per second the colours come round every 3 seconds, so one subtraction is
    // enough to wrap the hue for any shorter frame.
    rainbowHue += 120.0f * dt;
    if (rainbowHue > 360.0f)
        rainbowHue -= 360.0f;
    // An empty list would make the spacing below a division by zero.
    if (contentNodes.empty())
        return;
    // Spreads the nodes evenly over the colour circle, rounded down to whole degrees. Twelve
    // slices plus the four highlighted nodes make 16 entries spaced 22 degrees apart, the last one
    // 330 ahead of the first.
    const int spacing = 360 / static_cast<int>(contentNodes.size());
    for (std::size_t i = 0; i < contentNodes.size(); ++i) {
        if (!contentNodes[i])
            continue;
        // The hue and the offset are each at most 360, so their sum needs at most one turn taken
        // off: 300 + 330 = 630 becomes 270.
        float h = rainbowHue + static_cast<float>(static_cast<int>(i) * spacing);
        if (h > 360.0f)
            h -= 360.0f;
        const zcore::Vec3 rgb = ZPOpenGLManager::HSVtoRGB(zcore::Vec3(h, 0.7f, 0.95f));
        contentNodes[i]->setColor(zcore::Vec4(rgb.x, rgb.y, rgb.z, 0.9f));
    }
}
