/*
 * Assembles the game's part of the start-up. registerWith installs the area setups, then hands the
 * lifecycle manager the systems, the command batch and the launch blocks as functions, so that
 * each pass can run them anew. The blocks pass results to one another through the shared managers
 * and the environment store, not through arguments. The seventh block writes IsNewUser by way of
 * markFirstLaunchIfNeeded and the eighth reads it in shouldShowStartupHowTo, so these two must
 * keep their order. Work meant for a single run is guarded by persistent environment keys.
 */
#include "App/KaloLifecycleSetup.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Product/BackgroundScreen.h"
#include "App/CollectHowToScreen.h"
#include "App/KaloDemoGun.h"
#include "App/KaloDemoRange.h"
#include "App/KaloDemoInput.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "Audio/ZPAudioManager.h"
#include "Merging/SelectCardsSetup.h"
#include "Cards/CardScreensSetup.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Crates/RewardsReceivedProgressSetup.h"
#include "ClanEmblems/ClanEmblemsSetup.h"
#include "Clans/ClanAreaSetup.h"
#include "Clans/KaloClanManager.h"
#include "Collection/CollectionScreen.h"
#include "Collection/CollectionSetup.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloSortManager.h"
#include "Common/KaloConstants.h"
#include "Contests/ContestsMyEntriesScreen.h"
#include "Contests/ContestsSetup.h"
#include "Customisation/CustomisationSetup.h"
#include "Stickers/StickerStoreBridge.h"
#include "Crates/KaloRewardManager.h"
#include "Foundation/ZPMessages.h"
#include "Home/AppSettingsSetup.h"
#include "Home/GunOptionsScreen.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Home/KaloTestCaseManager.h"
#include "Merging/MergeScreensSetup.h"
#include "Profile/ProfileSetup.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPServerCommandObject.h"
#include "Networking/ZPUserObject.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Season/EventSetup.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Profile/ProfileBoardsSetup.h"
#include "Profile/SocialSetup.h"
#include "Profile/SocialFriendsSetup.h"
#include "Range/TargetRangePrepScreen.h"
#include "Range/TargetRangeScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonPassSetup.h"
#include "Season/SeasonScreensSetup.h"
#include "Skinning/ZPPreviewManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Store/StorePopupsSetup.h"
#include "Store/StoreScreensSetup.h"
#include "Stickers/StickerEditorSetup.h"
#include "Stickers/StickerSheetSetup.h"
#include "Trading/TradeCardScreen.h"
#include "Trading/TradingSetup.h"

using nlohmann::json;

namespace lifecycle_setup_detail {

// Its presence in the environment is what counts, not its value: finishAdTokenAndHome only asks
// whether data exists under it. Storing false here would therefore also stop the token from being
// sent.
const char* const kAdTokenSentKey = "HasiAdTokenBeenSent";
// A key of the product configuration's training section, unlike the one above, which lives in the
// environment store.
const char* const kHideStartupTrainingKey = "HideStartupTraining";

// A stored bool; false when the key is absent or holds anything else.
bool environmentFlag(const std::string& key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<bool>(key, false);
}

// Failures of the start-up commands reach the player; the start-up goes on.
void alertFailure(const json&, const std::string& message)
{
    ZPLogMessage(message);
    ZPAlertMessage(message);
}

}  // namespace lifecycle_setup_detail

// Works as a latch across start-up passes. On the first pass HasFinishedFirstTutorial is absent,
// so both flags become true; on a second pass in the same process the first flag is found true and
// IsNewUser turns false. The how-to screen is therefore offered on the first pass only. Despite
// its name, the persistent flag is set here at start-up and not when a tutorial ends.
bool markFirstLaunchIfNeeded()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (lifecycle_setup_detail::environmentFlag(KaloKeys::HasFinishedFirstTutorial)) {
        environment->setData(false, KaloKeys::IsNewUser, Temporary);
        return false;
    }
    environment->setData(true, KaloKeys::HasFinishedFirstTutorial, Persistent);
    environment->setData(true, KaloKeys::IsNewUser, Temporary);
    environment->saveEnvironment();
    return true;
}

void KaloLifecycleSetup::registerWith(ZPLifecycleManager& manager)
{
    // An assignment, so any systems listed before are dropped, whereas the launch blocks further
    // down are added to those already there.
    manager.systems = systems();
    ClanAreaSetup::install();
    ClanEmblemsSetup::install();
    ContestsSetup::install();
    CollectionSetup::install();
    CardScreensSetup::install();
    SelectCardsSetup::install();
    AppSettingsSetup::install();
    GunOptionsScreen::install();
    KaloTestCaseManager::install();
    RewardsReceivedProgressSetup::install();
    MergeScreensSetup::install();
    StoreScreensSetup::install();
    StorePopupsSetup::install();
    StickerSheetSetup::install();
    KaloSpecialOfferManager::install();
    CustomisationSetup::install();
    StickerEditorSetup::install();
    StickerStoreBridge::install();
    SeasonPassSetup::install();
    SeasonScreensSetup::install();
    EventSetup::install();
    TradingSetup::install();
    ProfileSetup::install();
    TargetRangeScreen::install();
    TargetRangePrepScreen::install();
    // The hub stands above every area installed so far and reads their headers.
    HomeLinksSetup::install();
    ProfileBoardsSetup::install();
    SocialSetup::install();
    SocialFriendsSetup::install();
    // The function is handed over, not its result, so the commands and their callbacks are built
    // when the batch is wanted and not during registration.
    manager.startupCommandsBlock = &startupCommands;
    // The other app's audio is asked about inside the block, so the answer is the one that holds
    // when the block runs, not when it was registered.
    manager.addAppPreLaunchBlock([] { startBackgroundMusic(ZPPlatform::playingOtherMusic()); });
    manager.addAppFinishLaunchBlock(&finishPushAndPreviews);
    // The home, collection and contest screens' preloads (blocks 2 to 4), in that order.
    manager.addAppFinishLaunchBlock([] { HomeScreenV2::screen()->preLoad(); });
    manager.addAppFinishLaunchBlock([] { CollectionScreen::screen()->preLoad(); });
    manager.addAppFinishLaunchBlock([] { ContestsMyEntriesScreen::screen()->preLoad(); });
    manager.addAppFinishLaunchBlock(&finishMenuBackground);
    manager.addAppFinishLaunchBlock(&finishReputationWarnings);
    // Must stay ahead of finishFirstLaunchHowTo: it sets the IsNewUser flag which that block
    // tests, and it puts up the home screen before the how-to screen is shown.
    manager.addAppFinishLaunchBlock(&finishAdTokenAndHome);
    manager.addAppFinishLaunchBlock(&finishFirstLaunchHowTo);
    // Our own debug hooks are none of the game's eight: one block after them runs the hooks,
    // and only in a run that asked for one on the command line.
    if (demoHooksRequested())
        manager.addAppFinishLaunchBlock(&finishDemoHooks);
}

// Reads the requests the hooks still hold, so the answer is meant for registration time.
// KaloDemoRange clears its key when it runs, and asking after that could give false although a
// hook had been requested.
bool KaloLifecycleSetup::demoHooksRequested()
{
    return !KaloDemoGun::requestedKey().empty() || !KaloDemoInput::requestedTitle().empty() ||
           !KaloDemoRange::requestedKey().empty();
}

void KaloLifecycleSetup::finishDemoHooks()
{
    KaloDemoGun::finishLaunch();
    KaloDemoInput::finishLaunch();
    KaloDemoRange::finishLaunch();
}

// The list's order is the order of the lifecycle calls. Its entries are also evaluated from left
// to right, so a manager that is made on first request is made in this order.
std::vector<ZPLifecycleManagerSystem*> KaloLifecycleSetup::systems()
{
    // The season pass manager checks the player, so it starts right after the identity manager.
    return {
        ZPProductConfigManager::sharedManager(), ZPScreenManager::sharedManager(),
        KaloCardManager::sharedManager(),        KaloCollectableCardManager::sharedManager(),
        ZPTutorialManager::sharedManager(),      ZPIdentityManager::sharedManager(),
        KaloSeasonPassManager::sharedManager(),  KaloRewardManager::sharedManager(),
        KaloSortManager::sharedManager(),        KaloClanManager::sharedManager(),
    };
}

std::vector<std::shared_ptr<ZPServerCommandObject>> KaloLifecycleSetup::startupCommands()
{
    using lifecycle_setup_detail::alertFailure;
    // Each command brings its own success handler, while all three share alertFailure, so one
    // failed command is reported without touching the data of the others. GetTrades uses the
    // taking variant, whose handler gets the reply as an rvalue and can move the trades on instead
    // of copying them.
    return {
        ZPServerCommandObject::createServerCommand(
            "GetTopEntries", json{{"chart", 0}},
            [](const json& reply) {
                // The hot chart the home screen's showcase opens with; only start-up asks for it.
                const auto entries = reply.is_object() ? reply.find("entries") : reply.end();
                // The end iterator stands for both a reply that is no object and an object without
                // "entries". Either way hotEntries becomes a null JSON value, so entries from an
                // earlier pass do not linger: {"entries": [1, 2]} stores [1, 2], while {} stores
                // null.
                HomeScreenV2::screen()->hotEntries = entries != reply.end() ? *entries : json();
            },
            &alertFailure),
        ZPServerCommandObject::createServerCommand(
            "GetGlobalCardCountAndPrice", json::object(),
            [](const json& reply) { KaloCollectableCardManager::setGlobalCardCounts(reply); }, &alertFailure),
        ZPServerCommandObject::createTakingServerCommand(
            "GetTrades", json::object(),
            [](json&& reply) { TradeCardScreen::screen()->ingestTrades(std::move(reply)); }, &alertFailure),
    };
}

void KaloLifecycleSetup::startBackgroundMusic(bool otherMusicPlaying)
{
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // Loaded in both cases, before the check, so the track is there even when it is not started
    // now.
    audio->loadBackgroundMusicWithResourceID(kSoundtrack);
    if (otherMusicPlaying) {
        // Silent for now, but the player's own volume setting stays as it was.
        audio->setBackgroundMusicVolume(0, false);
        return;
    }
    audio->playBackgroundMusicWithResourceID(kSoundtrack);
}

void KaloLifecycleSetup::finishPushAndPreviews()
{
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    // Made here, ahead of the first screen that asks for a preview; it starts generating.
    ZPPreviewManager::sharedManager();
    registerPushUser();
}

void KaloLifecycleSetup::registerPushUser()
{
    ZPProductPlatformBase* push = ZPProductPlatformBase::sharedManager();
    ZPProductUserManager* users = ZPProductUserManager::sharedManager();
    // Only the login and the token need a user. The tags after this block are set without one too.
    if (const auto user = ZPIdentityManager::sharedManager()->currentUser) {
        push->loginPushUser(user->UserID);
        if (!users->pendingPushToken.empty()) {
            // The success handler may run after this function has returned, so it captures its own
            // copy of the token that was sent.
            const std::string token = users->pendingPushToken;
            // Kept until the server took it, so a failed send is tried again on the next pass;
            // a newer token that arrived meanwhile stays pending.
            ZPServerCommand::setPushToken(
                token,
                [token](const json&) {
                    ZPProductUserManager* manager = ZPProductUserManager::sharedManager();
                    // If token "A" was sent and "B" became pending before the reply, the two
                    // differ and "B" is kept for the next pass. Clearing without the comparison
                    // would lose "B". The failure handler is empty on purpose of the same rule:
                    // the token simply stays pending, and the player sees no alert.
                    if (manager->pendingPushToken == token)
                        manager->pendingPushToken.clear();
                },
                [](const json&, const std::string&) {});
        }
    }
    push->setPushSplitTestTag(ZPProductUserManager::getSplitTest());
    push->setPushSubscribedTag(users->isSubscribed);
}

void KaloLifecycleSetup::finishMenuBackground()
{
    BackgroundScreen::screen()->show();
}

void KaloLifecycleSetup::finishReputationWarnings()
{
    ZPProductUserManager::sharedManager()->showReputationWarningsIfNeeded();
}

void KaloLifecycleSetup::finishAdTokenAndHome()
{
    using lifecycle_setup_detail::kAdTokenSentKey;
    // The key is written only in the success handler below, so a refused or failed send leaves it
    // absent and the token is fetched and sent again on the next pass.
    if (!ZPEnvironmentManager::sharedManager()->doesDataExistForKey(kAdTokenSentKey)) {
        const std::string token = ZPProductPlatform::sharedManager()->getAdAttributionToken();
        // Without a token nothing is sent or set, so the next start-up pass tries again.
        if (!token.empty()) {
            KaloServerCommand::setiADToken(
                token,
                [](const json&) {
                    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
                    environment->setData(true, kAdTokenSentKey, Persistent);
                    // Setting the value as Persistent is followed by an explicit save here, as in
                    // markFirstLaunchIfNeeded.
                    environment->saveEnvironment();
                },
                &lifecycle_setup_detail::alertFailure);
        }
    }
    // Stands outside the token check because it has to run on every pass: later passes rely on it
    // to turn IsNewUser back to false. The returned bool is not needed, as the next block reads
    // the stored flag.
    markFirstLaunchIfNeeded();
    // Skips only the home screen. The token and the first-launch marker above are handled in a gun
    // demo run as well.
    if (!KaloDemoGun::replacesHomeScreen())
        HomeScreenV2::screen()->showWithTransition(ZPTransitionType::ZoomIn);
}

void KaloLifecycleSetup::finishFirstLaunchHowTo()
{
    if (shouldShowStartupHowTo())
        CollectHowToScreen::screen()->show();
}

// Tests the cheap conditions first and reads the configuration last. The limit itself is excluded:
// a new user with 499 points can see the how-to, one with 500 cannot.
bool KaloLifecycleSetup::shouldShowStartupHowTo()
{
    if (!lifecycle_setup_detail::environmentFlag(KaloKeys::IsNewUser))
        return false;
    if (ZPProductUserManager::sharedManager()->points >= kHowToPointLimit)
        return false;
    const json training = ZPProductConfigManager::sharedManager()->getConfiguration(TrainingConfig);
    // The order of these tests matters. Indexing a const JSON object with a missing key is
    // undefined, and get<bool> throws on a value that is not a boolean, so both are reached only
    // after the checks. A missing section, a missing key or the string "true" all count as not
    // hidden.
    const bool hide = training.is_object() && training.contains(lifecycle_setup_detail::kHideStartupTrainingKey) &&
                      training[lifecycle_setup_detail::kHideStartupTrainingKey].is_boolean() &&
                      training[lifecycle_setup_detail::kHideStartupTrainingKey].get<bool>();
    return !hide;
}
