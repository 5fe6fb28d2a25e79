/*
 * Shows a popup whose content comes from its layout, and decides when the gun picker may lay it
 * down as a tutorial. showGunRarityTutorialIfDue gathers picker time in process-wide statics, and
 * a persistent setting keeps the tutorial from returning in later runs.
 */
#include "Cards/RarityStatsPopupScreen.h"

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"

RarityStatsPopupScreen::RarityStatsPopupScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 50.1f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>();
}

RarityStatsPopupScreen::~RarityStatsPopupScreen() = default;

RarityStatsPopupScreen* RarityStatsPopupScreen::screen()
{
    return sharedScreen<RarityStatsPopupScreen>("RarityStatsPopupScreen");
}

bool RarityStatsPopupScreen::showGunRarityTutorialIfDue(float seconds)
{
    // Process-wide: the look happens once per run, however often the picker shows.
    static bool checked = false;
    static float timeOnPicker = 0.0f;
    if (checked)
        return false;
    timeOnPicker += seconds;
    // The sum must exceed the delay: two steps of 1.5 seconds reach 3.0 and still wait, and the
    // next step goes on.
    if (timeOnPicker <= kTutorialDelay)
        return false;
    // Set before the settings are read, so later steps return at once whatever the lookup finds.
    checked = true;
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    // The key's presence decides, not its value.
    if (settings->doesDataExistForKey(kTutorialShownKey))
        return false;
    settings->setData(true, kTutorialShownKey, Persistent);
    settings->saveEnvironment();
    screen()->showWithTransition(ZPTransitionType::LayDown);
    return true;
}

bool RarityStatsPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
