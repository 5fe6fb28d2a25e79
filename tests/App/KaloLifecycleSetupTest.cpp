/*
 * Exercises the game's launch wiring against fake services, a fake command queue and a temporary
 * object store. One test registers the game with the shared lifecycle manager and inspects the
 * resulting systems, blocks and screen links, then steps through the pre-launch queue. The others
 * call single start-up steps directly: the start-up commands, background music, the first-launch
 * marker, the how-to decision, and the ad and push tokens. Much of the state sits in shared
 * managers, so a test first sets or clears the values it depends on. Server replies are simulated
 * by calling a command's callbacks or by telling the fake queue to fail or succeed a command by
 * index.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "App/KaloLifecycleSetup.h"
#include "Product/KaloPopupManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Clans/KaloClanManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloSortManager.h"
#include "Audio/ZPAudioManager.h"
#include "Audio/ZSAudioManager.h"
#include "AudioFixtures.h"
#include "Guns/GunFiringScreen.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Trading/TradeCardScreen.h"
#include "Home/KaloTestCaseManager.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "FakeCommandQueue.h"
#include "FakeProductHooks.h"
#include "FakeServices.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Season/KaloSeasonPassManager.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TrainingConfigKit.h"

using nlohmann::json;

namespace lifecycle_setup_test {

// A lifecycle system that only stands in a stale list.
class StaleSystem : public ZPLifecycleManagerSystem {
public:
    void reset() override {}
    bool startup() override { return true; }
};

// Stores a configuration whose training section holds the given extra keys, and loads it.
void loadConfiguration(const std::string& trainingExtra)
{
    // The extra text is spliced into a JSON object after existing keys, so a non-empty value has
    // to bring its own leading comma, as in `, "HideStartupTraining": true`. An empty string adds
    // nothing.
    zptest::appshell::loadTrainingConfiguration(trainingExtra);
}

// Reads through the shared manager, so it also sees values that live only in this process. Compare
// with savedValue to tell a persisted key from a transient one.
json environmentValue(const std::string& key)
{
    return ZPEnvironmentManager::sharedManager()->getDataForKey(key);
}
// What a later launch reads from the saved settings.
json savedValue(const std::string& key)
{
    // A newly constructed manager has none of the shared one's in-process values and sees only
    // what was saved. A key that was not saved reads as an empty string, which the first-launch
    // test relies on.
    return ZPEnvironmentManager().getDataForKey(key);
}

// Members are built in declaration order and destroyed in reverse, so the object store exists
// before SetUp installs the fake services and is still there when they are torn down.
class KaloLifecycleSetupTest : public ::testing::Test {
protected:
    void SetUp() override { services = zptest::FakeServices::install(); }

    // The store is built from the configuration in the source tree's Resources folder, not from a
    // cut-down test copy, so the tests depend on that file being readable.
    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
};

}  // namespace lifecycle_setup_test

using namespace lifecycle_setup_test;

// The systems list is replaced whole; the game's blocks run after the engine's.
TEST_F(KaloLifecycleSetupTest, RegistrationReplacesTheSystemsAndFollowsTheEngineBlocks)
{
    // The game's music block, run at the end of this test, loads this file from the bundle, so it
    // has to exist before the pre-launch queue is stepped.
    ASSERT_TRUE(zptest::writeToneFile(bundle.bundleDir() + "/Soundtrack.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                      2, 44100, 44100));
    ZPLifecycleManager* manager = ZPLifecycleManager::sharedManager();
    StaleSystem stale;
    // Seeding the list with a foreign system makes the later equality check fail if registration
    // appends to the list instead of replacing it.
    manager->systems = {&stale};
    std::vector<std::string> ran;
    // These stand in for the engine's blocks and are added before registration, so their position
    // relative to the game's blocks can be observed.
    manager->addAppPreLaunchBlock([&] { ran.push_back("engine pre-launch"); });
    manager->addAppFinishLaunchBlock([&] { ran.push_back("engine finish"); });

    KaloLifecycleSetup::registerWith(*manager);

    // Vector equality compares position by position, so this pins the order of the systems as well
    // as their membership. Adding or moving a system in the registration means changing this list
    // too.
    const std::vector<ZPLifecycleManagerSystem*> expected = {
        ZPProductConfigManager::sharedManager(), ZPScreenManager::sharedManager(),
        KaloCardManager::sharedManager(),        KaloCollectableCardManager::sharedManager(),
        ZPTutorialManager::sharedManager(),      ZPIdentityManager::sharedManager(),
        KaloSeasonPassManager::sharedManager(),  KaloRewardManager::sharedManager(),
        KaloSortManager::sharedManager(),        KaloClanManager::sharedManager()};
    EXPECT_EQ(manager->systems, expected);
    // The cast converts the manager to its hook base, so both sides are compared as pointers to
    // the same subobject.
    EXPECT_EQ(KaloRewardHandlerHook::registeredHook().get(),
              static_cast<KaloRewardHandlerHook*>(KaloRewardManager::sharedManager()))
        << "the command queue's rewards reach the reward manager";
    // Fatal on failure, because the next line calls the block.
    ASSERT_TRUE(manager->startupCommandsBlock);
    EXPECT_EQ(manager->startupCommandsBlock().size(), 3u) << "the game's three start-up commands";
    ASSERT_EQ(manager->appPreLaunchBlocks.size(), 2u);
    // A run that requests the demo hooks would register one more finish block, so the count of
    // nine below only holds when this is false.
    ASSERT_FALSE(KaloLifecycleSetup::demoHooksRequested());
    EXPECT_EQ(manager->appFinishLaunchBlocks.size(), 9u)
        << "the engine's, then the game's eight; the debug hooks' block only in a run that asks for one";
    // The link checks from here on test only that a callback is set. None of them is called, so
    // what a link does is not covered here.
    EXPECT_TRUE(KaloTestCaseManager::links().startPracticeForRange) << "the range case reaches the practice range";
    EXPECT_TRUE(HomeScreenV2::links().showCollection) << "the home screen's guns button reaches the collection";
    EXPECT_TRUE(HomeScreenV2::links().showMergeCards && HomeScreenV2::links().countAllMerges)
        << "the home screen's merge button and badge reach the merges";
    EXPECT_TRUE(HomeScreenV2::links().contestWinners && HomeScreenV2::links().carouselItemsForWinners &&
                HomeScreenV2::links().carouselItemsForEntries && HomeScreenV2::links().toggleFavoriteEntry &&
                HomeScreenV2::links().toggleEntryVote)
        << "the home showcase reaches the contest winners, the chart entries and the entry marks";
    EXPECT_TRUE(HomeScreenV2::links().showContests && HomeScreenV2::links().countOpenContestTargets)
        << "the home screen's contest button and target marks reach the contests hub";
    EXPECT_TRUE(KaloPopupManager::sharedManager()->steps.showNewCardSet)
        << "the chooser reaches the new card pack popup";
    EXPECT_TRUE(RewardsReceivedScreen::links().showProgressScreen &&
                RewardsReceivedScreen::links().isProgressScreenActive)
        << "the reward reveal ends on the card-set progress";
    EXPECT_TRUE(KaloTestCaseManager::links().showRewardsReceived) << "the crate case reaches the reward reveal";
    EXPECT_TRUE(KaloPopupManager::sharedManager()->steps.triggerSpecialOffer &&
                KaloSpecialOfferHook::registeredHook() && GunFiringScreen::links().triggerOffer &&
                HomeScreenV2::links().triggerOffer && GunCardScreen::links().triggerOffer &&
                AppSettingsScreen::links().forceShowOffer)
        << "the chooser, the reward screens, the firing screen, the home hub, the gun card and the debug menu reach "
           "the offers";
    EXPECT_TRUE(manager->appLaunchBlocks.empty() && manager->appPreLaunchOnlyOnceBlocks.empty() &&
                manager->appFinishLaunchOnlyOnceBlocks.empty() && manager->startSessionBlocks.empty())
        << "the game adds nothing to the engine's own lists";

    // The pre-launch pass: the engine's block, then the game's music block.
    manager->queuePreLaunchBlocks();
    // Each call runs a single block. After the first, the engine's marker is recorded and the
    // soundtrack is still not loaded, which proves the music block comes second.
    ASSERT_TRUE(manager->runNextPreLaunchBlock());
    EXPECT_EQ(ran, std::vector<std::string>{"engine pre-launch"});
    EXPECT_FALSE(ZPAudioManager::sharedManager()->isEffectLoaded(KaloLifecycleSetup::kSoundtrack));
    ASSERT_TRUE(manager->runNextPreLaunchBlock());
    EXPECT_TRUE(ZPAudioManager::sharedManager()->isEffectLoaded(KaloLifecycleSetup::kSoundtrack));
}

// Calls the callbacks on the command objects directly, without a queue, so the commands are
// identified by their index: 0 for the chart entries, 1 for the card counts, 2 for the trades.
TEST_F(KaloLifecycleSetupTest, StartupCommandsComeInOrderAndAlertTheirFailures)
{
    const auto commands = KaloLifecycleSetup::startupCommands();
    ASSERT_EQ(commands.size(), 3u);
    struct Expected {
        const char* name;
        const char* parameters;
    };
    const Expected expected[] = {
        {"GetTopEntries", R"({"chart":0})"}, {"GetGlobalCardCountAndPrice", "{}"}, {"GetTrades", "{}"}};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(commands[i]->command, expected[i].name);
        // Comparing the dumped text also fixes the value types: a chart sent as "0" instead of 0
        // would fail.
        EXPECT_EQ(commands[i]->parameters.dump(), expected[i].parameters);
        // Both callbacks are called further down, so a missing one has to end the test here.
        ASSERT_TRUE(commands[i]->onSuccess && commands[i]->onFailure);
        // The message contains the command's name, so the check shows that this command's own
        // failure text reaches standard output.
        const std::string printed =
            zptest::capturedStdout([&] { commands[i]->onFailure(nullptr, std::string("no ") + expected[i].name); });
        EXPECT_NE(printed.find(std::string("no ") + expected[i].name), std::string::npos) << printed;
    }
    // The trades go to the trade hub, whose count of trades waiting for the player the home
    // screen's badge reads.
    TradeCardScreen::screen()->tradesNeedingAction = 5;
    // An empty list is a valid reply. The count was preset to 5, so reading 0 afterwards proves
    // the reply recomputed it.
    commands[2]->onSuccess(json::array());
    EXPECT_EQ(TradeCardScreen::screen()->tradesNeedingAction, 0);
    // The three groups are present even when there are no trades.
    EXPECT_EQ(TradeCardScreen::screen()->tradeGroups.size(), 3u);
    // The hot chart's entries wait on the home screen for its showcase; a reply without them
    // leaves none.
    commands[0]->onSuccess(json::parse(R"({"entries": [{"userID": "u1"}, {"userID": "u2"}]})"));
    EXPECT_EQ(HomeScreenV2::screen()->hotEntries.dump(), R"([{"userID":"u1"},{"userID":"u2"}])");
    // A reply with no "entries" key overwrites the two stored entries with null, not with an empty
    // array.
    commands[0]->onSuccess(json::object());
    EXPECT_TRUE(HomeScreenV2::screen()->hotEntries.is_null());
    // The card counts and prices go to the collectable card manager whole.
    commands[1]->onSuccess(json::parse(R"({"CardA": [120, 40, 35]})"));
    // The count is the first number of the card's array, here 120 out of [120, 40, 35].
    EXPECT_EQ(KaloCollectableCardManager::getGlobalCardCount("CardA"), 120);
    // The new reply replaces the old table instead of merging into it: CardA drops out and its
    // count falls from 120 to 0.
    commands[1]->onSuccess(json::object());
    EXPECT_EQ(KaloCollectableCardManager::getGlobalCardCount("CardA"), 0);
}

// With another app's audio playing the soundtrack is loaded but stays stopped, and the player's
// stored music volume keeps its value.
TEST_F(KaloLifecycleSetupTest, MusicStaysStoppedWhileAnotherAppPlays)
{
    ASSERT_TRUE(zptest::writeToneFile(bundle.bundleDir() + "/Soundtrack.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                      2, 44100, 44100));
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->setupAudio();
    // A distinctive volume is stored first, so that a start-up step which muted the music by
    // writing zero to the setting would show up below.
    audio->setBackgroundMusicVolume(0.6f, true);

    // The argument says whether another app is playing audio.
    KaloLifecycleSetup::startBackgroundMusic(true);
    ASSERT_NE(ZSAudioManager::existingManager(), nullptr);
    EXPECT_FALSE(ZSAudioManager::existingManager()->isBackgroundMusicPlaying());
    // Compared as floats with a small tolerance, because the value passes through JSON, which
    // holds it as a double.
    EXPECT_FLOAT_EQ(environmentValue("ZP_Volume_Background_Music").get<float>(), 0.6f);

    // The same call with false does start the music, so the silence above came from the flag and
    // not from a missing or unreadable file.
    KaloLifecycleSetup::startBackgroundMusic(false);
    EXPECT_TRUE(ZSAudioManager::existingManager()->isBackgroundMusicPlaying());
}

// "HasFinishedFirstTutorial" becomes true on the first pass and is saved at once; "IsNewUser" is
// true for that pass only.
TEST_F(KaloLifecycleSetupTest, FirstLaunchMarkerMovesOnlyForward)
{
    // The return value tells whether this pass was the first one.
    EXPECT_TRUE(markFirstLaunchIfNeeded());
    EXPECT_EQ(environmentValue(KaloKeys::IsNewUser), true);
    EXPECT_EQ(savedValue(KaloKeys::HasFinishedFirstTutorial), true);
    EXPECT_EQ(savedValue(KaloKeys::IsNewUser), "") << "the new-user flag lives in this process only";

    EXPECT_FALSE(markFirstLaunchIfNeeded()) << "a reset later in the first run";
    // The second pass sets the flag to false explicitly, so code reading it later in the same run
    // no longer sees a new user.
    EXPECT_EQ(environmentValue(KaloKeys::IsNewUser), false);
    EXPECT_EQ(savedValue(KaloKeys::HasFinishedFirstTutorial), true);

    // A stored false counts as not finished.
    ZPEnvironmentManager::sharedManager()->setData(false, KaloKeys::HasFinishedFirstTutorial, Persistent);
    // The marker goes by the stored value, not by the key's presence, so the player counts as new
    // again.
    EXPECT_TRUE(markFirstLaunchIfNeeded());
    EXPECT_EQ(environmentValue(KaloKeys::IsNewUser), true);
}

// The how-to needs three things at once: the new-user flag from the current pass, fewer than 500
// points, and no hide flag that is a real boolean true. Each case below varies one of them.
TEST_F(KaloLifecycleSetupTest, HowToOnlyForABrandNewPlayerBelow500PointsUnlessHidden)
{
    struct Case {
        const char* name;
        bool firstPass;  // false: a second start-up pass
        int points;
        // Starts with a comma when not empty, because it is appended to the training section's
        // existing keys.
        const char* trainingExtra;
        bool shown;
    };
    for (const Case& c : {
             Case{"fresh install, new account", true, 0, "", true},
             Case{"just below the limit", true, 499, "", true},
             Case{"restored account with 500 points", true, 500, "", false},
             Case{"hidden by the configuration", true, 0, R"(, "HideStartupTraining": true)", false},
             Case{"hide flag false", true, 0, R"(, "HideStartupTraining": false)", true},
             Case{"hide flag not a bool", true, 0, R"(, "HideStartupTraining": "yes")", true},
             Case{"a later pass of the first run", false, 0, "", false},
         }) {
        SCOPED_TRACE(c.name);
        // Both keys outlive an iteration. Without clearing them, the marker would treat later
        // cases as already launched and the new-user flag of the previous case would leak into the
        // check before the marker runs.
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(KaloKeys::HasFinishedFirstTutorial);
        ZPEnvironmentManager::sharedManager()->removeAllDataForKey(KaloKeys::IsNewUser);
        loadConfiguration(c.trainingExtra);
        ZPProductUserManager::sharedManager()->points = c.points;
        // Even with 0 points and no hide flag the answer is no until the marker has run, so the
        // marker has to come before this question in the start-up order.
        EXPECT_FALSE(KaloLifecycleSetup::shouldShowStartupHowTo()) << "no new-user flag yet";
        markFirstLaunchIfNeeded();
        // The second pass turns the new-user flag off. That is why this case hides the how-to with
        // the same 0 points that show it in the first case.
        if (!c.firstPass)
            markFirstLaunchIfNeeded();
        // The limit is exclusive: 499 points still show the how-to, 500 do not.
        EXPECT_EQ(KaloLifecycleSetup::shouldShowStartupHowTo(), c.shown);
        EXPECT_EQ(environmentValue(KaloKeys::HasFinishedFirstTutorial), true) << "set whatever the points";
    }
}

// The token goes once ever, and only the server's acceptance stops it; no token sends nothing.
TEST_F(KaloLifecycleSetupTest, AdTokenIsSentUntilTheServerAcceptedIt)
{
    // Captures the commands sent while it is in place. Completed commands stay in its list, so the
    // indices and sizes below count everything sent during the test.
    zptest::FakeCommandQueue queue;
    // The token is read from the process environment, so a value inherited from the shell has to
    // go before the case without a token.
    unsetenv("KALOVEX_AD_TOKEN");
    zptest::capturedStdout([] { KaloLifecycleSetup::finishAdTokenAndHome(); });
    EXPECT_TRUE(queue.commands.empty());
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("HasiAdTokenBeenSent"));
    EXPECT_EQ(environmentValue(KaloKeys::IsNewUser), true) << "the first-launch marker ran";

    setenv("KALOVEX_AD_TOKEN", "ad-token-1", 1);
    zptest::capturedStdout([] { KaloLifecycleSetup::finishAdTokenAndHome(); });
    ASSERT_EQ(queue.commandNames(), std::vector<std::string>{"SetiADToken"});
    EXPECT_EQ(queue.commands[0]->parameters.dump(), R"({"token":"ad-token-1"})");
    const std::string printed = zptest::capturedStdout([&] { queue.fail(0, nullptr, "Server unreachable"); });
    EXPECT_NE(printed.find("Server unreachable"), std::string::npos);
    // A failed send must leave the marker key absent, since its presence is what stops further
    // sends.
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("HasiAdTokenBeenSent"));

    zptest::capturedStdout([] { KaloLifecycleSetup::finishAdTokenAndHome(); });
    ASSERT_EQ(queue.commands.size(), 2u) << "sent again on the next pass";
    queue.succeed(1, nullptr);
    // Read back through a fresh manager: the marker is persisted, so a later launch does not send
    // the token either.
    EXPECT_EQ(savedValue("HasiAdTokenBeenSent"), true);

    zptest::capturedStdout([] { KaloLifecycleSetup::finishAdTokenAndHome(); });
    EXPECT_EQ(queue.commands.size(), 2u) << "never again";
    // Environment variables are shared by the whole process, so the token is removed again for
    // tests that run after this one.
    unsetenv("KALOVEX_AD_TOKEN");
}

// A push token that arrived before there was a user goes on the first pass with one, and stays
// pending until the server took it.
TEST_F(KaloLifecycleSetupTest, PendingPushTokenIsClearedOnlyOnceTheServerTookIt)
{
    // Records the push calls as strings in the order they are made, which lets the test check both
    // their arguments and their sequence.
    zptest::FakePlatformHook push;
    push.install();
    zptest::FakeCommandQueue queue;
    ZPProductUserManager* users = ZPProductUserManager::sharedManager();
    users->pendingPushToken = "0aff";

    KaloLifecycleSetup::registerPushUser();
    EXPECT_TRUE(queue.commands.empty()) << "no user yet";
    // The tags are set even without a user; only the login and the token command wait for one.
    EXPECT_EQ(push.calls, (std::vector<std::string>{"setPushSplitTestTag:default", "setPushSubscribedTag:false"}));

    ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("user-1", "secret-1"));
    // Drops the first pass's calls, so the next comparison covers the second pass alone, where the
    // login comes before the tags.
    push.calls.clear();
    KaloLifecycleSetup::registerPushUser();
    EXPECT_EQ(push.calls, (std::vector<std::string>{"loginPushUser:user-1", "setPushSplitTestTag:default",
                                                    "setPushSubscribedTag:false"}));
    ASSERT_EQ(queue.commandNames(), std::vector<std::string>{"SetPushToken"});
    EXPECT_EQ(queue.commands[0]->parameters.dump(), R"({"tokenID":"0aff"})");
    queue.fail(0, nullptr, "Server unreachable");
    EXPECT_EQ(users->pendingPushToken, "0aff") << "kept for the next pass";

    // The failed token is sent again as a new command, at index 1.
    KaloLifecycleSetup::registerPushUser();
    ASSERT_EQ(queue.commands.size(), 2u);
    // A newer token arriving while the old one is in flight stays pending.
    users->pendingPushToken = "0bee";
    // This success belongs to "0aff" while "0bee" is now pending. The pending token is cleared
    // only if it is still the one that was sent, otherwise the newer token would be lost.
    queue.succeed(1, nullptr);
    EXPECT_EQ(users->pendingPushToken, "0bee");
    KaloLifecycleSetup::registerPushUser();
    ASSERT_EQ(queue.commands.size(), 3u);
    queue.succeed(2, nullptr);
    EXPECT_EQ(users->pendingPushToken, "");
    // An empty pending token means there is nothing to send, so the count stays at three: the
    // failed try, its repeat and the newer token.
    KaloLifecycleSetup::registerPushUser();
    EXPECT_EQ(queue.commands.size(), 3u);
}
