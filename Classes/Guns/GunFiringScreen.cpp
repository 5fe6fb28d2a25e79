/*
 * Runs the screen on which a gun is fired, with two node controllers: the inherited one for the
 * layout and gunController for the gun, sharing one touch controller. Loading picks an item,
 * installs its packages and, in a callback, generates the gun's tree, which is then framed and
 * given its hint. loadGeneration ties each callback to the load that started it. Every frame
 * advances and draws both controllers, and messages from either are relayed to both. Leaving the
 * screen writes the changed part states back to the player's design.
 */
#include "Guns/GunFiringScreen.h"

#include <cmath>

#include "Actions/ZPActionController.h"
#include "Audio/ZPAudioManager.h"
#include "Foundation/ZPMessages.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/CrossNodeControllerMessage.h"
#include "Guns/GunCardLookup.h"
#include "Guns/GunFrameParts.h"
#include "Guns/NodeFrame.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPStoreReviewHelper.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeTouch.h"

using nlohmann::json;

namespace gun_firing_screen_detail {
const char* const kScreenName = "GunFiringScreen";
const char* const kConfigurationUpdate = "NodeConfigurationUpdate";
const char* const kMusicVolume = "ZP_Volume_Background_Music";
const char* const kHideGunUI = "ZP_Device_Hide_Gun_UI";
const char* const kHelpOnGunLoad = "GunHelpOnGunLoad";
const char* const kSlowMotion = "GunSlowMotion";
const char* const kFlashWarningShown = "HasShownDeviceFlashWarning";
const char* const kDeviceFlash = "ZP_Device_Flash";
const char* const kShowMountSegments = "Show_Mount_Segments";
const char* const kDownloadFailed = "Failed to download needed resources.";
constexpr float kHintDelay = 5.0f;

ZPEnvironmentManager* settings() { return ZPEnvironmentManager::sharedManager(); }

bool hasSetting(const char* key) { return settings()->doesDataExistForKey(key); }

// A present setting that is the JSON boolean true.
bool settingIsTrue(const char* key)
{
    return settings()->getValueForKey<bool>(key, false);
}

// A present numeric setting, else fallback.
float numberSetting(const char* key, float fallback)
{
    return settings()->getValueForKey<float>(key, fallback);
}

std::shared_ptr<NodeFrame> frameOf(const std::shared_ptr<ZPNodeController>& controller)
{
    std::shared_ptr<NodeRoot> root = controller ? controller->getRootNode() : nullptr;
    if (!root)
        return nullptr;
    // Null when the tree has no frame or is not built yet; callers have to check for both cases
    // with one test.
    return std::dynamic_pointer_cast<NodeFrame>(root->getFirstDescendantMatching("NodeFrame", "", "", "", "", ""));
}

std::shared_ptr<ZPActionController> actionsOf(const std::shared_ptr<ZPNodeController>& controller)
{
    return controller ? controller->getActionController() : nullptr;
}

// The game's setup fills the link; a process that installs none says so once per call.
void linkMissing(const std::string& what)
{
    ZPLogMessage("GunFiringScreen: no link is installed for " + what + "; nothing happens.");
}

// Every NodeMount of the tree under root, in tree order.
std::vector<std::shared_ptr<NodeMount>> mountsUnder(const std::shared_ptr<NodeBase>& root)
{
    std::vector<std::shared_ptr<NodeMount>> mounts;
    for (const auto& node : root->getAllDescendantsMatching("NodeMount", "", "", "", "", ""))
        if (auto mount = std::dynamic_pointer_cast<NodeMount>(node))
            mounts.push_back(mount);
    return mounts;
}

// Whether a screen that keeps every touch (the flash notice, any popup) stands above this one:
// the player cannot act on a hint then, and would not see it under the popup.
bool coveredByAModalScreen(const ZPScreen* self)
{
    for (const ZPScreen* screen : ZPScreenManager::sharedManager()->getActiveScreens()) {
        // Has to come before the flag test: this screen does not pass touches through either and
        // would count as its own cover. Screens listed after it are not looked at.
        if (screen == self)
            return false;
        if (screen && !screen->passesTouchesThrough)
            return true;
    }
    return false;
}

std::shared_ptr<NodeMount> mountNamed(const std::shared_ptr<NodeBase>& root, const std::string& name)
{
    return std::dynamic_pointer_cast<NodeMount>(root->getFirstDescendantMatching("NodeMount", "", "", name, "", ""));
}
} // namespace gun_firing_screen_detail

namespace detail = gun_firing_screen_detail;

GunFiringScreen::GunFiringScreen()
    : gunTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 400), 0.0f, 0.0f, false, false))
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+GunFiringScreen");
    screenLayer = 20.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    advancePerFixedStep = false;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

GunFiringScreen::~GunFiringScreen()
{
    // stop() unsubscribes as well; this covers a screen destroyed without being stopped, whose raw
    // pointer would otherwise stay with the notification manager.
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
}

GunFiringScreen* GunFiringScreen::screen()
{
    return sharedScreen<GunFiringScreen>(detail::kScreenName);
}

void GunFiringScreen::showScreenForItem(const std::string& key)
{
    GunFiringScreen* shown = screen();
    // Set before the screen is shown, because loading reads gunKey to find the card and the gun's
    // files.
    shown->gunKey = key;
    shown->showWithTransition(ZPTransitionType::Fade);
}

GunFiringLinks& GunFiringScreen::links()
{
    // One set of links for the whole process, created on the first call. It is returned by
    // reference so that setup code can fill the slots.
    static GunFiringLinks slots;
    return slots;
}

std::string GunFiringScreen::hintText(StaleUserMessage message)
{
    // The order is tied to the numbers updateStaleUserMessage() assigns: 3 is the pump text, 6
    // cocking the hammer. Moving an entry changes the hint of another gun type.
    static const char* const texts[] = {
        "Chamber a round before firing.",
        "Drag right to pull the charging handle and chamber a round.",
        "Drag right, then left to pull the bolt and chamber a round.",
        "Drag right, then left to pump the gun and chamber a round.",
        "Drag right to pull the slide and chamber a round.",
        "Drag right to pull the charging handle and prepare to fire.",
        "Tap to cock the hammer and prepare to fire.",
        "Tap to fire.",
        "Tap to ready the fire activator.",
        "Tap to fire.",
    };
    // The upper bound is the last index of the ten texts and has to grow with them. The empty
    // string tells displayStaleUserMessage() that there is nothing to show.
    if (message < 0 || message > 9)
        return std::string();
    return texts[message];
}

// ---- activities and notifications ----

bool GunFiringScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                         const NodeActivityData& data)
{
    if (activity == "TestRateOfFire")
        return true;
    if (activity == "helpButtonTapped") {
        glowTouchableNodes();
        return true;
    }
    if (activity == "backButtonTapped") {
        backButtonTapped();
        return true;
    }
    if (activity == "optionsButtonTapped") {
        optionsButtonTapped();
        return true;
    }
    if (activity == "debugCustomizeTapped") {
        debugCustomizeTapped();
        return true;
    }
    if (activity == GunConstants::CrossNodeControllerNotify) {
        // Fields of the wrong type are left empty and targets that are not strings are skipped:
        // Nodes of ["#a", 5] is relayed as ["#a"].
        if (const json* value = data.expectJSON(activity, "GunFiringScreen")) {
            CrossNodeControllerMessage record;
            if (value->is_object() && value->contains("Message") && (*value)["Message"].is_string())
                record.message = (*value)["Message"].get<std::string>();
            if (value->is_object() && value->contains("Nodes") && (*value)["Nodes"].is_array())
                for (const json& target : (*value)["Nodes"])
                    if (target.is_string())
                        record.nodes.push_back(target.get<std::string>());
            relayCrossNodeControllerNotify(record, node);
        }
        return true;
    }
    if (activity == "GunRoundChambered") {
        // The player has done what the hint would explain, so it stays off until the next unload.
        hintDone = true;
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void GunFiringScreen::receiveNotification(std::string name, void* /*payload*/)
{
    // The gun's outline may have changed, so the view glides to the new bounds in half a second
    // instead of jumping as it does on load.
    if (name == detail::kConfigurationUpdate)
        frameGun(0.5f);
}

// ---- life cycle ----

void GunFiringScreen::start()
{
    ZPStatTrackingManager::sharedManager()->markGunShootingComplete();
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
    // Lowers the music to 15 % of the player's own volume: a setting of 0.8 gives 0.12.
    // backButtonTapped() fades it back in.
    ZPAudioManager::sharedManager()->fadeOutBackgroundMusicToVolume(0.15f * detail::numberSetting(detail::kMusicVolume, 1.0f));
    ZPNotificationManager::sharedManager()->subscribeToNotification(detail::kConfigurationUpdate, this);
    ZPScreen::start();
}

void GunFiringScreen::stop()
{
    ZPScreen::stop();
    ZPStoreReviewHelper::showReviewIfNeeded();
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this);
}

void GunFiringScreen::loadAll()
{
    // Read once per load, so a change of the setting shows after the next loadAll().
    hideGunUI = detail::settingIsTrue(detail::kHideGunUI);
    ZPScreen::loadAll();
}

void GunFiringScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    gunController = ZPNodeController::createNodeController();
    gunController->setTransform(gunTransform);
    gunController->setScreen(weak_from_this());
    // One touch controller serves the layout and the gun.
    gunController->setTouchController(touchController);
    loadGun();
    // keepOnlyAttachmentUnderTest() raises the flag after taking attachments out of the test item.
    // Clearing it before the reload keeps one request from causing a second reload; the new pass
    // starts from the reduced item.
    if (reloadRequested) {
        reloadRequested = false;
        unloadAll();
        loadAll();
    }
}

void GunFiringScreen::unloadAll()
{
    ZPScreen::unloadAll();
    if (gunController) {
        // The touch controller is shared with the layout, so dropping gunController alone would
        // leave the gun's touch objects registered in it.
        if (std::shared_ptr<ZPTouchController> touches = gunController->getTouchController())
            touches->removeAllTouchableObjects();
        gunController.reset();
    }
    hintDone = false;
    hintTimer = 0.0f;
    // Makes pending install callbacks stale: one started at generation 3 finds 4 here and
    // gunLoaded() ignores it.
    ++loadGeneration;
}

// ---- loading the gun ----

void GunFiringScreen::installDependenciesOf(const std::shared_ptr<ZPItem>& item, std::function<void()> onInstalled)
{
    const float ppm = item->getPPMWithViewportSize(ZPOpenGLManager::sharedManager()->getScreenSize());
    std::vector<ZPPackageDependency> dependencies = item->getDependenciesAtPPM(ppm);
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true, [onInstalled = std::move(onInstalled)](const json&) { onInstalled(); },
        [](const json&, const std::string& error) { ZPShowMessage(detail::kDownloadFailed, error); });
}

void GunFiringScreen::loadGun()
{
    std::shared_ptr<GunCardLookup> cards = GunCardLookup::forOwnedCard(gunKey);
    // Without an owned card nothing is loaded, not even a test item, and the screen stays without
    // a gun.
    if (!cards)
        return;
    // A test item takes the place of the player's saved design, and the data file of the
    // attachment under test is watched for edits along with the gun's.
    if (testItem) {
        gunItem = testItem;
        liveEditFile(ZPFileManager::getPathForFile("Data.yaml", "KaloAttachment", testAttachmentKey));
    } else {
        gunItem = cards->getActiveLoadoutItem(gunKey);
    }
    if (gunItem) {
        if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerIfInstalled())
            product->logCrashlytics("Firing Gun" + gunItem->getDebugDescription());
        // Copied into the callback, because by the time the packages are ready loadGeneration may
        // already belong to a later load.
        const uint64_t generation = loadGeneration;
        installDependenciesOf(gunItem, [this, generation] { gunLoaded(generation); });
    }
    std::shared_ptr<NodeRoot> root = gunController ? gunController->getRootNode() : nullptr;
    if (!testMountName.empty() && root) {
        testMount = detail::mountNamed(root, testMountName);
        // The segments are computed once here; render() updates them on every frame for as long as
        // the weak pointer still finds the mount.
        if (std::shared_ptr<NodeMount> mount = testMount.lock())
            mount->calculateAttachmentSegments();
    }
    segmentMounts.clear();
    // Showing the segments of all mounts is a test aid: the setting has no effect on a gun loaded
    // from the player's loadout.
    if (detail::settingIsTrue(detail::kShowMountSegments) && testItem && root) {
        for (const std::shared_ptr<NodeMount>& mount : detail::mountsUnder(root)) {
            segmentMounts.push_back(mount);
            mount->calculateAttachmentSegments();
        }
    }
    liveEditFile(ZPFileManager::getPathForFile("Data.yaml", "KaloGun", gunKey));
}

void GunFiringScreen::gunLoaded(uint64_t generation)
{
    // The screen unloaded (or loaded again) since this install began: the tree it was for is gone.
    if (generation != loadGeneration || !gunController) {
        ZPLogMessage("GunFiringScreen gunLoaded: the screen unloaded before the gun's packages were ready; ignored.");
        return;
    }
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    if (gunItem)
        gunItem->generateInNodeController(gunController, nullptr, true, "");
    // Pruning goes before gunDidLoad(), so that the framing measures the tree without the
    // attachments that were taken out.
    keepOnlyAttachmentUnderTest();
    gunDidLoad();
}

// Leaves a point mount with nothing but the attachment being tested. Does nothing without a test
// mount name, when the mount or the attachment is not in the tree, or when the mount is a rail,
// which may carry several attachments.
void GunFiringScreen::keepOnlyAttachmentUnderTest()
{
    std::shared_ptr<NodeRoot> root = gunController->getRootNode();
    if (testMountName.empty() || !root)
        return;
    std::shared_ptr<NodeMount> mount = detail::mountNamed(root, testMountName);
    if (!mount)
        return;
    std::shared_ptr<NodeBase> underTest = mount->getFirstDescendantMatching(
        "NodeAttach", "KaloAttachment+" + testAttachmentKey, "", "", "", "");
    if (!underTest)
        return;
    std::shared_ptr<ZPResourcePackage> package =
        gunController->loadOrGetResourcePackageInCacheForBaseResourceID("KaloGun+" + gunKey);
    if (!package || package->isRailMountForMountNamed(mount->getName()))
        return;
    // A point mount holds one attachment: only the one under test stays.
    for (const std::shared_ptr<NodeBase>& node : mount->getAllDescendantsMatching("NodeAttach", "", "", "", "", "")) {
        if (!testItem)
            break;
        auto attach = std::dynamic_pointer_cast<NodeAttach>(node);
        // The search also returns attachments sitting on other attachments. The parent test keeps
        // those, so parts mounted on the one under test are not stripped from it.
        if (!attach || attach == underTest || attach->getParent().lock() != mount)
            continue;
        // Taken out of the item as well as the tree; otherwise the requested reload would generate
        // it again.
        testItem->removeNodeAttach(*attach);
        mount->detachChild(*attach);
        reloadRequested = true;
    }
}

void GunFiringScreen::gunDidLoad()
{
    frameGun(0.0f);
    if (detail::hasSetting(detail::kSlowMotion))
        setSlowMotion(detail::numberSetting(detail::kSlowMotion, 0.0f));
    // On the first run the missing setting is stored as true, so the check further down already
    // lets the touchable parts glow on that load. A stored false is left alone.
    if (!detail::hasSetting(detail::kHelpOnGunLoad)) {
        detail::settings()->setData<bool>(true, detail::kHelpOnGunLoad, ZPEnvironmentManagerDataLevel::Persistent);
        detail::settings()->saveEnvironment();
    }
    updateStaleUserMessage();
    if (detail::settingIsTrue(detail::kHelpOnGunLoad))
        glowTouchableNodes();
    // Test guns get no hint.
    if (testItem)
        hintDone = true;
    if (ZPPlatform::canFlash()) {
        ZPPlatform::initializeFlash();
        showDeviceFlashWarning();
    }
}

void GunFiringScreen::frameGun(float duration)
{
    if (!gunController || !gunTransform || !gunController->getRootNode())
        return;
    std::shared_ptr<NodeFrame> frame = detail::frameOf(gunController);
    // Used when there is no frame or its "ViewMargin" is not a number.
    float margin = 0.05f;
    if (frame) {
        const json value = frame->getJSONValueForKey("ViewMargin");
        if (value.is_number())
            margin = value.get<float>();
    }
    gunTransform->transitionToRect(gunController->getBoundingRectForRootTree(), margin, duration);
}

void GunFiringScreen::setSlowMotion(float amount)
{
    // Maps 0..1 to a speed between full and a quarter: 0 gives 1, 0.5 gives 0.625 and 1 gives
    // 0.25, so time does not stop even at full slow motion.
    const float multiplier = static_cast<float>(std::fma(0.75, 1.0 - static_cast<double>(amount), 0.25));
    if (std::shared_ptr<ZPActionController> actions = detail::actionsOf(nodeController))
        actions->setTimeMultiplier(multiplier);
    if (!gunController)
        return;
    if (std::shared_ptr<ZPActionController> actions = detail::actionsOf(gunController))
        actions->setTimeMultiplier(multiplier);
    // The frame keeps a multiplier of its own, apart from the action controller's, so both have to
    // be set to the same value or the gun's parts would run at different speeds.
    if (std::shared_ptr<NodeFrame> frame = detail::frameOf(gunController))
        frame->timeMultiplier = multiplier;
}

// ---- hints ----

void GunFiringScreen::updateStaleUserMessage()
{
    std::shared_ptr<NodeFrame> frame = detail::frameOf(gunController);
    // Index 0 is the general text; it remains when there is no frame or none of the types below
    // matches.
    staleUserMessage = 0;
    if (!frame)
        return;
    const std::vector<std::string>& modes = frame->getFiringModes();
    // Tested before the frame types, so a pump-action gun gets the pump hint whatever its frame
    // class is. The first match wins throughout this chain.
    if (!modes.empty() && frame->getCurrentFiringMode() == "PumpAction") {
        staleUserMessage = 3;
    } else if (frame->amIOfType("NodeFrameClosedBolt")) {
        staleUserMessage = 1;
    } else if (frame->amIOfType("NodeFrameBoltAction")) {
        staleUserMessage = 2;
    } else if (frame->amIOfType("NodeFramePistol")) {
        staleUserMessage = 4;
    } else if (frame->amIOfType("NodeFrameOpenBolt")) {
        staleUserMessage = 5;
    } else if (frame->amIOfType("NodeFrameRevolver")) {
        auto hammer = std::dynamic_pointer_cast<GunHammer>(
            frame->getFirstDescendantMatching("NodeHammer", "", "", "", "", ""));
        // Only a single-action hammer has to be cocked by hand; any other hammer, or none at all,
        // gives the plain "Tap to fire."
        staleUserMessage = hammer && hammer->getHammerType() == GunHammer::HammerType::SingleAction ? 6 : 7;
    } else if (frame->amIOfType("NodeFrameSimple")) {
        staleUserMessage =
            frame->getFirstDescendantMatching("NodeFireActivator", "", "", "", "", "") ? 8 : 9;
    }
}

void GunFiringScreen::displayStaleUserMessage()
{
    const std::string text = hintText(staleUserMessage);
    if (text.empty()) {
        ZPLogMessage("GunFiringScreen displayStaleUserMessage: Unrecognized StaleUserMessage.");
        return;
    }
    ZPFadingTextPopup::showText(text, nodeController);
}

void GunFiringScreen::glowTouchableNodes()
{
    std::shared_ptr<NodeRoot> root = gunController ? gunController->getRootNode() : nullptr;
    std::shared_ptr<ZPActionController> actions = detail::actionsOf(gunController);
    if (!root || !actions)
        return;
    // Collects the parents of the enabled touch areas, since the part that holds the area is what
    // should glow. A touch node without a parent is skipped.
    json ids = json::array();
    root->runBlockOnTree([&ids](NodeBase& node) {
        auto* touch = dynamic_cast<NodeTouch*>(&node);
        std::shared_ptr<NodeBase> parent = node.getParent().lock();
        if (touch && touch->getTouchEnabled() && parent)
            ids.push_back(parent->getNodeID());
    });
    json glow = json::parse(R"({"ActionType": "AnimateProperty", "Duration": 0.5, "Property": "GlowPercent",
                                "Start": 0, "End": 1, "Interpolator": "IN_SFUp"})");
    json highlight = json::parse(R"({"ActionType": "AnimateProperty", "Duration": 0.5, "Property": "ColorHighlight",
                                     "Start": {"R": 1}, "End": {"R": 0.75}, "Interpolator": "IN_SFUp"})");
    glow["Nodes"] = ids;
    highlight["Nodes"] = ids;
    // Copied after "Nodes" is filled in, so the reversed steps address the same nodes as the
    // forward ones.
    json glowBack = glow;
    json highlightBack = highlight;
    glowBack["Reverse"] = true;
    highlightBack["Reverse"] = true;
    const json up = {{"Spawn", json::array({glow, highlight})}};
    const json down = {{"Spawn", json::array({glowBack, highlightBack})}};
    json sequence = json::object();
    // Three pulses, each up and then back down, so the parts finish at the values they started
    // from. Six half-second steps make 3 seconds at normal speed.
    sequence["Series"] = json::array({up, down, up, down, up, down});
    sequence["Group"] = "GlowSequence";
    actions->runAction(sequence, root, "KaloGun+" + gunKey, 0.0f, false);
}

void GunFiringScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // The local copy keeps the controller alive for the whole call, even if something that runs
    // inside it unloads the screen and resets gunController.
    if (std::shared_ptr<ZPNodeController> gun = gunController)
        gun->advanceByTime(seconds);
    if (gunTransform)
        gunTransform->advanceTime(seconds);
    // The hint's time counts only while the screen is the one the player works.
    if (!hintDone && detail::settingIsTrue(detail::kHelpOnGunLoad) && !detail::coveredByAModalScreen(this)) {
        // Time adds up across interruptions: 3 seconds, then a popup, then 2 more seconds bring up
        // the hint.
        hintTimer += seconds;
        if (hintTimer >= detail::kHintDelay) {
            displayStaleUserMessage();
            // Set even when there was no text to show, so an unrecognized message is logged once
            // and not on every frame.
            hintDone = true;
        }
    }
}

void GunFiringScreen::render()
{
    // Nothing is drawn until the screen has loaded.
    if (!loadLazily())
        return;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->setUniformFloat("light2Intensity", 0.0f);
    setPreDrawState();
    if (gunTransform)
        gunTransform->applyOpenGLTransformation();
    if (gunController)
        gunController->render();
    std::vector<std::shared_ptr<NodeMount>> shownMounts;
    if (std::shared_ptr<NodeMount> mount = testMount.lock(); mount && !testMountName.empty())
        shownMounts.push_back(mount);
    // Mounts of a tree that has since been unloaded no longer lock and drop out here.
    for (const std::weak_ptr<NodeMount>& weak : segmentMounts)
        if (std::shared_ptr<NodeMount> mount = weak.lock())
            shownMounts.push_back(mount);
    for (const std::shared_ptr<NodeMount>& mount : shownMounts) {
        mount->updateAttachmentSegments();
        mount->renderCollisionSegments();
    }
    // Hiding the UI leaves out the layout but not the gun. The gun was drawn under gunTransform,
    // so the layout's projection is loaded again before the layout is drawn.
    if (!hideGunUI) {
        loadProjection();
        drawScreen();
    }
    setPostDrawState();
}

// ---- the device flash ----

void GunFiringScreen::showDeviceFlashWarning()
{
    if (detail::settingIsTrue(detail::kFlashWarningShown))
        return;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "DEVICE FLASH NOTICE",
        "Kalovex can use your flash. A small number of people may experience seizures when exposed to flashing lights.",
        {"USE FLASH", "TURN OFF"}, [](int button) {
            // The index follows the order of the labels: button 0, "USE FLASH", stores true and
            // button 1 stores false.
            detail::settings()->setData<bool>(button == 0, detail::kDeviceFlash, ZPEnvironmentManagerDataLevel::Persistent);
            ZPPlatform::initializeFlash();
            detail::settings()->saveEnvironment();
        });
    // Recorded before any answer: the notice is shown once even if the player never answers.
    detail::settings()->setData<bool>(true, detail::kFlashWarningShown, ZPEnvironmentManagerDataLevel::Persistent);
    detail::settings()->saveEnvironment();
}

// ---- messages between the controllers ----

void GunFiringScreen::relayCrossNodeControllerNotify(const CrossNodeControllerMessage& record,
                                                     const std::shared_ptr<NodeBase>& node)
{
    json notify = json::object();
    notify["ActionType"] = "Notify";
    notify["Message"] = record.message;
    notify["Nodes"] = record.nodes;
    notify["ResolveOnRun"] = true;
    notify["Fork"] = true;
    // The targets may live under either controller, so each runs the same action. A controller
    // that is not there is skipped, which is the case for the gun's before it has loaded.
    for (const std::shared_ptr<ZPNodeController>& controller : {nodeController, gunController})
        if (std::shared_ptr<ZPActionController> actions = detail::actionsOf(controller))
            actions->runAction(notify, node, std::string(), 0.0f, true);
}

// ---- buttons ----

void GunFiringScreen::optionsButtonTapped()
{
    // Opening the options shows that the player is busy elsewhere, so the hint is dropped for this
    // load.
    hintDone = true;
    if (links().showGunOptions)
        links().showGunOptions(gunKey);
    else
        detail::linkMissing("the gun options screen");
}

void GunFiringScreen::backButtonTapped()
{
    std::shared_ptr<NodeRoot> root = gunController ? gunController->getRootNode() : nullptr;
    if (gunController && gunItem && root) {
        // The part states the player set on the live tree replace those of the design.
        const ZPItem live(gunController, root);
        // A flattened copy taken before the removal below, as the reference for telling whether
        // the design changed.
        const ZPItem before(gunItem->flatten(true), nullptr);
        gunItem->removeModsOfType(ZPItemModificationType::AlterState);
        // True when the design held part states that were just removed. With none in the design
        // and none on the live tree it stays false, and nothing is saved or redrawn.
        bool changed = *gunItem != before;
        for (const std::shared_ptr<ZPModification>& mod : live.getAllModifications()) {
            if (!mod || mod->modType != ZPItemModificationType::AlterState)
                continue;
            // The path stored in the modification leads to the item it belongs to; when the design
            // has no item there, the modification is left out.
            if (std::shared_ptr<ZPItem> owner = gunItem->itemAtItemPath(mod->itemPath))
                owner->addMod(mod);
            changed = true;
        }
        std::shared_ptr<GunCardLookup> cards = changed ? GunCardLookup::forOwnedCard(gunKey) : nullptr;
        if (cards) {
            cards->saveItemToActiveLoadout(gunKey, gunItem);
            // The stored previews show the old part states. They go before the notice is sent, so
            // that listeners do not pick up an outdated picture.
            ZPPreviewManager::sharedManager()->deletePreviewsForItem(gunItem, cards->getActiveLoadoutKey(gunKey));
            ZPDynamicTextureDrawer::sharedManager()->flushAll();
            json none;
            sendScreenNotification("PreviewChanged", none);
        }
    }
    ZPAudioManager::sharedManager()->fadeInBackgroundMusicToVolume(detail::numberSetting(detail::kMusicVolume, 0.0f));
    ZPPlatform::shutdownFlash();
    runBlockAfterFade([this] {
        hide();
        if (links().triggerOffer)
            links().triggerOffer("GunFired");
        else
            detail::linkMissing("the special-offer trigger");
        // Clearing the test data matters because this screen object is shared: a leftover testItem
        // would replace the player's design the next time a gun is shown.
        testCaseData = nullptr;
        screenData = nullptr;
        testItem.reset();
        clearColor = zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        ZPTutorialManager::sharedManager()->reachedTrigger("FinishedShootingGun");
    });
}

void GunFiringScreen::debugCustomizeTapped()
{
    if (!testItem) {
        const std::string text = "GunFiringScreen debugCustomizeTapped: There is not a debug ZPItem to customize.";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return;
    }
    if (!GunCardLookup::forOwnedCard(gunKey))
        return;
    // The hub opens only after the item's packages are installed and the fade is over; a failed
    // install leaves this screen as it is.
    installDependenciesOf(testItem, [this] {
        runBlockAfterFade([this] {
            if (!links().startCustomize) {
                detail::linkMissing("the customisation hub");
                return;
            }
            // Save and cancel both hand the item back to the test-case runner.
            auto finish = [this](const std::shared_ptr<ZPItem>& item) {
                hide();
                if (links().hideCustomize)
                    links().hideCustomize();
                else
                    detail::linkMissing("hiding the customisation hub");
                json result = testCaseData;
                // Works on a copy of testCaseData, replacing its item with the edited one. A null
                // item keeps the entry that was there.
                if (item)
                    result["ZPItem"] = item->flatten(true);
                if (links().runTestCase)
                    links().runTestCase(result);
                else
                    detail::linkMissing("the test-case runner");
            };
            links().startCustomize(testItem, "SAVE", json::parse(R"({"TestGun": true})"),
                                   [finish](std::shared_ptr<ZPItem> saved) { finish(saved); },
                                   [this, finish] { finish(testItem); });
        });
    });
}
