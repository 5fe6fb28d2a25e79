// The start-up stages 0 to 5, driven frame by frame through the app delegate's frame entry
// over the real splash, intro, popups and identity, with the command queue answered by hand.

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <sstream>

#include "BundledScreensKit.h"
#include "FakeCommandQueue.h"
#include "FakeProductHooks.h"
#include "FakeServices.h"
#include "Foundation/Core/Director.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPIntroScreen.h"
#include "Screens/ZPLogoSplashScreen.h"
#include "SceneGraph/ZPNodeController.h"
#include "TextCount.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

using nlohmann::json;
using zptest::screens::BundledScreensFixture;

// Adds nothing to its base, so the frame entry these tests drive is ZPAppDelegateBase's own.
class StagesDelegate : public ZPAppDelegateBase {};

// Writes its lifecycle calls into the test's log.
class LoggingSystem : public ZPLifecycleManagerSystem {
public:
    // Keeps a reference, so the log has to outlive this object.
    explicit LoggingSystem(std::vector<std::string>& log) : log_(log) {}
    void reset() override { log_.push_back("system reset"); }
    bool startup() override
    {
        // The entry is written before the result is given, so the log shows that a start was
        // tried, whatever came of it.
        log_.push_back("system startup");
        return startsUp;
    }
    void completeWithoutErrors() override { log_.push_back("system complete"); }
    bool startsUp = true;

private:
    std::vector<std::string>& log_;
};

const char* const kVersions = R"({"RetireMessage": "Come back later", "RetireBelow": "1.0",
    "ForceUpdateMessage": "Please update", "ForceUpdateURL": "https://example.invalid/app", "ForceUpdateBelow": "1.5"})";

// Runs the real lifecycle manager with time and server under the test's control. Frames pass when
// a test calls tick(), and a command waits in the fake queue until the test answers it, either
// through the queue or by calling the command's own callback. A stage that needs a reply can so be
// held open for as long as a case wants.
class LifecycleStagesTest : public BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // look for it and stop by itself.
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        platform.install();
        config.install();
        users.install();
        config.configurations[0] = json::parse(kVersions);
        // The tests that need another version set it again after this; 2.0 is the value the limits
        // in kVersions are chosen for.
        ZPPlatform::setBundleVersionForTesting("2.0", "1");
        delegate = std::make_unique<StagesDelegate>();
        director = zcore::Director::getInstance();
        director->startAnimation();
        lifecycle = ZPLifecycleManager::sharedManager();
        // The order matters: the logging system stands behind the configuration, so a missing
        // "system startup" entry tells that the start-up stopped at a system before it.
        lifecycle->systems = {ZPScreenManager::sharedManager(), &config, ZPIdentityManager::sharedManager(), &system};
        ZPScreen::hideAll();
        // Walks over a copy of the list, so a hide() that takes a screen out of the active list
        // cannot disturb the loop.
        for (ZPScreen* shown : std::vector<ZPScreen*>(screens->getActiveScreens()))
            shown->hide();
        // Comes last in SetUp, so the captured text begins with what the test itself causes.
        testing::internal::CaptureStdout();
    }

    void TearDown() override
    {
        // Ends the capture that SetUp or the latest logText() began, and adds the rest to what was
        // collected before.
        output += testing::internal::GetCapturedStdout();
        // The assertions' own messages went into the capture too.
        if (HasFailure())
            std::cout << output;
        delegate.reset();
        BundledScreensFixture::TearDown();
    }

    // The whole log so far (capturing goes on).
    const std::string& logText()
    {
        // Reading the capture also ends it, and googletest allows one stdout capture at a time, so
        // a new one starts right after. The pieces are joined in output, which lets a count over
        // the returned text cover the whole test. The reference is to the member, so its content
        // grows with the next call.
        output += testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return output;
    }

    // One frame of the app: the director's tick, which calls the delegate's frame entry.
    void tick()
    {
        // Counted before the loop runs, so a block called in this frame logs this frame's number;
        // the first tick is frame 1.
        ++frameNumber;
        // The clock and the director move by the same sixtieth of a second, so waits measured by
        // the clock and animations fed by the frame time stay in step.
        clock->advance(1.0 / 60.0);
        director->mainLoop(1.0f / 60.0f);
    }

    // Ticks until the condition holds or the limit is spent; the default of 600 frames is ten
    // seconds. The condition is asked before the first tick, so one that already holds costs no
    // frame.
    bool tickUntil(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            tick();
        // Asked once more after the loop, so a condition met by the very last tick still counts.
        // The condition must bear being called twice in a row.
        return done();
    }

    // The name is copied into the block, while the frame number is read when the block runs, not
    // when it is registered. A block "pre1" that runs in frame 37 logs "pre1@37".
    ZPLifecycleManager::Block logged(const std::string& name)
    {
        return [this, name] { log.push_back(name + "@" + std::to_string(frameNumber)); };
    }

    // A finish block that notes the intro's progress as it finds it.
    ZPLifecycleManager::Block loggedWithProgress(const std::string& name)
    {
        // The bar is read while the block runs, before the step that follows the block. The stream
        // prints up to six significant digits and drops trailing zeros, so a half becomes "0.5"
        // and two thirds "0.666667", which are the spellings the tests compare with.
        return [this, name] {
            std::ostringstream line;
            line << name << " at " << progress();
            log.push_back(line.str());
        };
    }

    // Without a bar the result is -1, which no real progress from 0 to 1 can equal, so a missing
    // bar fails a comparison instead of passing as an empty one.
    float progress() const
    {
        std::shared_ptr<NodeProgressIndicator> bar = ZPIntroScreen::screen()->progressBar;
        return bar ? bar->getProgressPercent() : -1.0f;
    }

    // The index of the latest single command of that name, or -1.
    int commandIndex(const std::string& name) const
    {
        // Runs from the back, so after several passes the newest command of that name is found.
        // The index is a signed int because it has to go below zero to end the loop; with an empty
        // queue it starts at -1 and the loop is skipped.
        for (int i = static_cast<int>(queue.commands.size()) - 1; i >= 0; --i)
            if (queue.commands[static_cast<std::size_t>(i)]->command == name)
                return i;
        return -1;
    }

    // Looks in the newest batch alone, so after a restart the reply goes to the current pass.
    // Gives null when nothing was sent or the name is not in that batch.
    std::shared_ptr<ZPServerCommandObject> batchCommand(const std::string& name) const
    {
        if (queue.batches.empty())
            return nullptr;
        for (const auto& command : queue.batches.back()->commands)
            if (command->command == name)
                return command;
        return nullptr;
    }

    // Keeps the order of the log, so comparing the result with a list also checks the sequence.
    std::vector<std::string> entriesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Searching backwards from position 0 can match only at the very start of the entry.
        // "once" therefore finds "once1@40" but not "finishOnce at 0.5".
        for (const std::string& entry : log)
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry);
        return found;
    }

    // For entries made by logged() only: "pre1@37" gives 37. An entry without the sign, such as
    // "system reset", would be parsed from its first letter and make stoi throw.
    static int frameOf(const std::string& entry) { return std::stoi(entry.substr(entry.find('@') + 1)); }

    // Registers the blocks most cases use: two pre-launch, one once-only pre-launch, a done
    // check following storeReady, one once-only finish block and three finish blocks.
    void registerBlocks()
    {
        // The once-only block is registered after the two plain ones, and the first test checks
        // that they also run in that order.
        lifecycle->addAppPreLaunchBlock(logged("pre1"));
        lifecycle->addAppPreLaunchBlock(logged("pre2"));
        lifecycle->addAppPreLaunchOnlyOnceBlock(logged("once1"));
        // The counter has two uses: its first step shows that the pre-launch blocks are through,
        // and its growth afterwards shows how often the check is repeated.
        lifecycle->addAppPreLaunchDoneChecks([this] {
            ++doneChecks;
            return storeReady;
        });
        lifecycle->addAppFinishLaunchOnlyOnceBlock(loggedWithProgress("finishOnce"));
        for (const char* name : {"finish1", "finish2", "finish3"})
            lifecycle->addAppFinishLaunchBlock(loggedWithProgress(name));
        // Builds a new command at every call, because each pass through stage 3 needs one of its
        // own. Its callbacks do nothing; the tests look at its place in the batch.
        lifecycle->startupCommandsBlock = [] {
            return ZPLifecycleManager::CommandList{ZPServerCommandObject::createServerCommand(
                "GameStart", json(), [](const json&) {}, [](const json&, const std::string&) {})};
        };
    }

    // From a requested reset to the start-up batch of stage 3 (a new account on the first run).
    void runToStage3()
    {
        // Meant for the first pass of a test: a batch left from an earlier pass would end the wait
        // below at once. The ASSERTs leave only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        lifecycle->requestReset();
        // Two ways to be done: stage 2 holds while a registration waits for its reply, but with a
        // user already there no reply is needed and the batch is the sign to look for. The limit
        // of 900 frames is fifteen seconds, for the splash and the intro's opening.
        ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 2 || !queue.batches.empty(); }, 900))
            << "stuck in stage " << lifecycle->currentStage;
        if (lifecycle->currentStage == 2) {
            const int registration = commandIndex("RegisterUser");
            ASSERT_GE(registration, 0);
            // An empty command list is enough for a successful registration. The success callback
            // leads straight into stage 3, so the checks below need no tick in between.
            queue.succeed(static_cast<std::size_t>(registration), json::parse(R"({"commands":[]})"));
        }
        ASSERT_EQ(lifecycle->currentStage, 3);
        ASSERT_NE(batchCommand("GetUserData"), nullptr);
    }

    // The popup's title as shown and its button count.
    std::pair<std::string, int> popupShown()
    {
        // An empty title with 0 buttons stands for "no popup", which is how the tests check that
        // no prompt came up.
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        if (!shown("ZPEasyPopupScreen") || !popup->currentWindow)
            return {"", 0};
        auto under = [&](const std::string& name) {
            return popup->currentWindow->getFirstDescendantMatching("", "", "", name, "", "");
        };
        auto title = std::dynamic_pointer_cast<NodeTextLabel>(under("TitleLabel"));
        int buttons = 0;
        // Buttons are numbered from 0 without gaps, so the first name not found is also the count:
        // with PopupButton0 and PopupButton1 present, the search for PopupButton2 fails and gives
        // 2.
        while (under("PopupButton" + std::to_string(buttons)))
            ++buttons;
        return {title ? title->getText() : "", buttons};
    }

    void pressPopupButton(int index)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        // A popup does not take input until it reports itself ready, so up to a second of frames
        // is run first. These are full app frames, so the lifecycle moves on too.
        ASSERT_TRUE(tickUntil([&] { return popup->readyForInput; }, 60));
        auto button = popup->currentWindow->getFirstDescendantMatching("", "", "", "PopupButton" + std::to_string(index),
                                                                       "", "");
        ASSERT_NE(button, nullptr);
        // The press is handed to the screen's handler directly, without a touch, so the button's
        // position on the screen plays no part.
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
    }

    zptest::FakeServices services;
    zptest::FakePlatformHook platform;
    zptest::FakeConfigManager config;
    zptest::FakeUserManager users;
    zptest::FakeCommandQueue queue;
    std::vector<std::string> log;
    // Declared after log on purpose: members are built in this order and destroyed in reverse, so
    // the reference inside the system stays valid for its whole life.
    LoggingSystem system{log};
    std::unique_ptr<StagesDelegate> delegate;
    zcore::Director* director = nullptr;
    ZPLifecycleManager* lifecycle = nullptr;
    int frameNumber = 0;
    int doneChecks = 0;
    // True lets stage 1 pass at the first check; a test that wants the splash to wait sets it to
    // false before the reset.
    bool storeReady = true;
    std::string output;
};

TEST_F(LifecycleStagesTest, TheFirstStartGoesFromStageZeroToRunningOneBlockPerFrame)
{
    registerBlocks();
    // Holds stage 1 open, so the repeated checks can be counted later on.
    storeReady = false;
    lifecycle->requestReset();
    // requestReset() only leaves a request; the reset itself happens in the next frame.
    tick();
    EXPECT_EQ(lifecycle->currentStage, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"system reset"}));
    EXPECT_TRUE(shown("ZPLogoSplashScreen")) << "an empty stack shows the splash";

    // Once the splash has faded in: the pre-launch blocks, one per frame, the once-only last.
    ASSERT_TRUE(tickUntil([&] { return doneChecks > 0; }));
    EXPECT_EQ(lifecycle->currentStage, 1);
    const std::vector<std::string> preLaunch = entriesStartingWith("pre");
    const std::vector<std::string> once = entriesStartingWith("once");
    ASSERT_EQ(preLaunch.size(), 2u);
    ASSERT_EQ(once.size(), 1u);
    // Strictly smaller frame numbers, since two blocks in the same frame would log the same
    // number.
    EXPECT_LT(frameOf(preLaunch[0]), frameOf(preLaunch[1]));
    EXPECT_LT(frameOf(preLaunch[1]), frameOf(once[0]));

    // A done check that stays false is asked again every half second; the splash stays up.
    const int firstCheckFrame = frameNumber;
    // 120 frames are two seconds.
    while (frameNumber < firstCheckFrame + 120)
        tick();
    // The first check plus one for each half second of the two seconds makes five; the last may
    // fall just past the final frame, so four is accepted as well.
    EXPECT_GE(doneChecks, 4);
    EXPECT_LE(doneChecks, 5);
    EXPECT_TRUE(shown("ZPLogoSplashScreen"));
    EXPECT_EQ(lifecycle->currentStage, 1);

    // Ready: the splash fades out, the intro plays its opening, and stage 2 makes an account.
    storeReady = true;
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 2; }, 900));
    EXPECT_TRUE(shown("ZPIntroScreen"));
    EXPECT_FLOAT_EQ(progress(), 0.2f);
    const int registration = commandIndex("RegisterUser");
    ASSERT_GE(registration, 0);
    queue.succeed(static_cast<std::size_t>(registration), json::parse(R"({"commands":[]})"));
    ASSERT_NE(ZPIdentityManager::sharedManager()->currentUser, nullptr);

    // Stage 3: one batch, the game's commands first, retried three times by the queue.
    EXPECT_EQ(lifecycle->currentStage, 3);
    ASSERT_EQ(queue.batches.size(), 1u);
    std::vector<std::string> batchNames;
    for (const auto& command : queue.batches[0]->commands)
        batchNames.push_back(command->command);
    EXPECT_EQ(batchNames, (std::vector<std::string>{"GameStart", "GetUserData", "SyncAllTableTimes"}));
    EXPECT_EQ(queue.batches[0]->cacheRetriesLeft, 3);

    // The reply starts the systems; the version is fine; stage 4 runs the finish blocks,
    // the once-only one first, the bar climbing by an eighth after each.
    batchCommand("GetUserData")->onSuccess(json::object());
    EXPECT_EQ(config.startups, 1);
    // Checked without a tick: the reply's callback starts the systems, checks the version and
    // enters stage 4 in one go.
    EXPECT_EQ(lifecycle->currentStage, 4);
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 5; }));
    EXPECT_EQ(entriesStartingWith("finish"), (std::vector<std::string>{"finishOnce at 0.5", "finish1 at 0.625",
                                                                          "finish2 at 0.75", "finish3 at 0.875"}));
    EXPECT_FLOAT_EQ(progress(), 1.0f);
    EXPECT_EQ(entriesStartingWith("system"),
              (std::vector<std::string>{"system reset", "system startup", "system complete"}));
    EXPECT_EQ(config.completions, 1);
    EXPECT_TRUE(lifecycle->resetAllowed);

    // The intro leaves through its exit sequence.
    EXPECT_TRUE(tickUntil([&] { return !shown("ZPIntroScreen"); }, 120));
    const std::string& text = logText();
    for (const char* line : {"STARTING STAGE 0", "STARTING STAGE 1", "STARTING STAGE 2", "STARTING STAGE 3",
                             "STARTING STAGE 4"})
        EXPECT_EQ(zptest::countOf(text, line), 1u) << line;
}

TEST_F(LifecycleStagesTest, AResetDuringTheServerReplyWaitsForItAndRunsTheWholePathAgainWithoutOnceOnlyBlocks)
{
    registerBlocks();
    ASSERT_NO_FATAL_FAILURE(runToStage3());
    int resetBlockRuns = 0;
    lifecycle->resetBlock = [&] { ++resetBlockRuns; };
    lifecycle->requestReset();
    // The reset stays pending through these frames because stage 3 waits for its batch; cutting in
    // here would leave a reply to arrive in the middle of the next pass.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(lifecycle->currentStage, 3) << "the reply is still in flight";

    log.clear();
    batchCommand("GetUserData")->onSuccess(json::object());
    EXPECT_EQ(config.startups, 0) << "no system starts once a reset is pending";
    EXPECT_TRUE(log.empty());
    tick();
    EXPECT_EQ(lifecycle->currentStage, 0);
    EXPECT_EQ(resetBlockRuns, 1);

    // The second pass: the user is kept (0.3), no account is made, no once-only block runs.
    const std::size_t registrations = queue.commands.size();
    // The queue keeps the old batches, so the second pass is recognised by the count reaching 2,
    // not by a batch being there.
    ASSERT_TRUE(tickUntil([&] { return queue.batches.size() == 2; }, 900)) << "stage " << lifecycle->currentStage;
    // An unchanged number of single commands proves that no second RegisterUser was sent.
    EXPECT_EQ(queue.commands.size(), registrations);
    EXPECT_FLOAT_EQ(progress(), 0.3f);
    EXPECT_TRUE(entriesStartingWith("once").empty());
    EXPECT_EQ(entriesStartingWith("pre").size(), 2u);
    batchCommand("GetUserData")->onSuccess(json::object());
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 5; }));
    EXPECT_EQ(entriesStartingWith("finish"), (std::vector<std::string>{"finishOnce at 0.5", "finish1 at 0.625",
                                                                          "finish2 at 0.75", "finish3 at 0.875"}))
        << "the first stage 4 of the process runs the once-only blocks";

    // Running: a reset takes effect in the next frame, and the reset block does not run again.
    log.clear();
    // No reply is outstanding in stage 5, so unlike above a single tick is enough.
    lifecycle->requestReset();
    tick();
    EXPECT_EQ(lifecycle->currentStage, 0);
    EXPECT_EQ(resetBlockRuns, 1);
    ASSERT_TRUE(tickUntil([&] { return queue.batches.size() == 3; }, 900)) << "stage " << lifecycle->currentStage;
    batchCommand("GetUserData")->onSuccess(json::object());
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 5; }));
    // With the once-only block gone, three blocks share the half from 0.5 to 1: each adds 0.5 / 3,
    // which gives 0.5, 0.666667 and 0.833333 as the values found.
    EXPECT_EQ(entriesStartingWith("finish"),
              (std::vector<std::string>{"finish1 at 0.5", "finish2 at 0.666667", "finish3 at 0.833333"}));
}

TEST_F(LifecycleStagesTest, AMissingUserIsRecreatedAndAFailedRecreationRestartsWithAnAlert)
{
    ASSERT_NO_FATAL_FAILURE(runToStage3());
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const std::string firstUser = identity->currentUser->UserID;
    // Spend the process's silent retry, so only the missing-user rule keeps the prompt away.
    lifecycle->first_restart = true;
    batchCommand("GetUserData")->onFailure(json(), "Error: User does not exist");
    EXPECT_EQ(popupShown().second, 0);
    EXPECT_TRUE(lifecycle->recreateUserRequested);

    // The next pass recreates the user in stage 2: the same user registered again.
    const std::size_t before = queue.commands.size();
    // Waits for a new single command instead of a stage, because the registration is what tells a
    // recreation from an ordinary pass with a kept user.
    ASSERT_TRUE(tickUntil([&] { return queue.commands.size() > before; }, 900)) << "stage " << lifecycle->currentStage;
    EXPECT_EQ(lifecycle->currentStage, 2);
    EXPECT_FALSE(lifecycle->recreateUserRequested);
    ASSERT_EQ(queue.commands.back()->command, "RegisterUser");
    // The failure is reported through the host's message box, not the popup screen, so it is
    // looked up in the fake services.
    queue.fail(queue.commands.size() - 1, json(), "Error: Server busy");
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Failed to recreate user");
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""),
              "There was an error while trying to recreate the user. Trying again. Error: Error: Server busy");
    tick();
    EXPECT_EQ(lifecycle->currentStage, 0) << "the whole start-up repeats at once";
    // The failed registration must not cost the player the account: the same user is still there
    // for the next try.
    EXPECT_EQ(identity->currentUser->UserID, firstUser);
}

TEST_F(LifecycleStagesTest, RequiredScreenResourcesAreCheckedBeforeTheFinishBlocksAndAnUnknownOneIsSkipped)
{
    registerBlocks();
    // The first override names an object the bundled data has, the second one that it lacks.
    // Reaching stage 5 shows that the unknown one neither blocks the start-up nor raises a prompt.
    config.screenResourceOverrides = {{"ZPIntroScreen", "KaloMenu+ZPIntroScreen"}, {"Nowhere", "KaloMenu+NoSuchScreen"}};
    ASSERT_EQ(config.getScreenResourceOverrideIDs().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(runToStage3());
    batchCommand("GetUserData")->onSuccess(json::object());
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 5; })) << "stage " << lifecycle->currentStage;
    EXPECT_EQ(entriesStartingWith("finish").size(), 4u);
    EXPECT_EQ(popupShown().second, 0);
}

// A store without the intro's package (its rows lost): the intro would never play its
// sequence. The start-up gives up instead: once silently, then with the prompt and RETRY.
TEST_F(LifecycleStagesTest, AnIntroWhosePackageIsMissingGivesUpWithTheRetryPrompt)
{
    registerBlocks();
    // Has to happen before the reset, so that the first pass already finds the package gone.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloMenu", "ZPIntroScreen"));
    lifecycle->requestReset();
    // 1200 frames are twenty seconds, since two passes go by before the prompt: the first failure
    // restarts silently and the second one asks.
    ASSERT_TRUE(tickUntil([&] { return popupShown().second == 1; }, 1200))
        << "stage " << lifecycle->currentStage << "\n" << logText();
    EXPECT_EQ(lifecycle->currentStage, 1) << "no account is made without the game's screens";
    EXPECT_EQ(zptest::countOf(logText(), "STARTING STAGE 0"), 2u) << "the first failure retries silently";
    EXPECT_NE(popupShown().first.find("STARTUP PROBLEM"), std::string::npos) << popupShown().first;
    EXPECT_NE(logText().find("Kalovex cannot start: Startup Problem: Profile: "), std::string::npos) << logText();
    EXPECT_NE(logText().find("Error: the game's data lacks the start-up screen KaloMenu+ZPIntroScreen"),
              std::string::npos)
        << logText();
    // With the prompt up the restart waits for the player; the request appears only after RETRY is
    // pressed.
    EXPECT_FALSE(lifecycle->resetRequested);
    pressPopupButton(0);
    EXPECT_TRUE(lifecycle->resetRequested);
}

TEST_F(LifecycleStagesTest, WithNothingToWaitForStageOneEndsInTheFrameItStarts)
{
    lifecycle->requestReset();
    // Stops at the first frame that shows stage 1. With no blocks and no done checks registered,
    // the preload must be finished by then, without another tick.
    ASSERT_TRUE(tickUntil([&] { return lifecycle->currentStage == 1; }));
    EXPECT_TRUE(ZPLogoSplashScreen::screen()->preLoadIsFinished);
}

TEST_F(LifecycleStagesTest, FailuresRetrySilentlyOnceThenPromptWithTheRightButtons)
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    // The prompt's title carries the profile ID, so a user has to exist first. It is made through
    // the identity manager directly, without running the stages.
    identity->createNewUserAccountWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
    queue.succeed(static_cast<std::size_t>(commandIndex("RegisterUser")), json::parse(R"({"commands":[]})"));
    ASSERT_NE(identity->currentUser, nullptr);
    const std::string title = "STARTUP PROBLEM: PROFILE: " + identity->profileID();

    // The first failure of the process: no prompt, a reset at once.
    lifecycle->showRetryPromptWithErrorMessage("Error: Timed out");
    EXPECT_TRUE(lifecycle->resetRequested);
    EXPECT_EQ(popupShown().second, 0);

    // A missing user never prompts: it is recreated after the reset.
    lifecycle->resetRequested = false;
    lifecycle->showRetryPromptWithErrorMessage("Error: User does not exist");
    EXPECT_TRUE(lifecycle->resetRequested);
    EXPECT_TRUE(lifecycle->recreateUserRequested);
    EXPECT_EQ(popupShown().second, 0);

    // Later failures: one RETRY, which requests the reset.
    lifecycle->resetRequested = false;
    lifecycle->showRetryPromptWithErrorMessage("Error: Timed out");
    EXPECT_FALSE(lifecycle->resetRequested);
    EXPECT_EQ(popupShown(), std::make_pair(title, 1));
    pressPopupButton(0);
    EXPECT_TRUE(lifecycle->resetRequested);

    // A bad checksum offers RETRY and LOGOUT; LOGOUT drops the user, which asks for the reset.
    tickUntil([&] { return !shown("ZPEasyPopupScreen"); }, 120);
    lifecycle->resetRequested = false;
    lifecycle->showRetryPromptWithErrorMessage("Error: Invalid checksum");
    EXPECT_EQ(popupShown(), std::make_pair(title, 2));
    // RETRY is button 0 and LOGOUT button 1.
    pressPopupButton(1);
    EXPECT_EQ(identity->currentUser, nullptr);
    EXPECT_TRUE(lifecycle->resetRequested);
}

TEST_F(LifecycleStagesTest, ASystemThatFailsToStartStopsTheOnesAfterItAndPromptsOnTheSecondTime)
{
    // Stays false for the whole test, so the silent retry fails as well and leads to the prompt.
    config.startupResult = false;
    ASSERT_NO_FATAL_FAILURE(runToStage3());
    batchCommand("GetUserData")->onSuccess(json::object());
    EXPECT_EQ(config.startups, 1);
    EXPECT_TRUE(entriesStartingWith("system startup").empty()) << "systems after the failing one are not started";
    EXPECT_EQ(lifecycle->currentStage, 3);
    EXPECT_TRUE(lifecycle->resetRequested) << "the first failure retries silently";

    // The silent retry fails the same way: now the prompt names the failure.
    ASSERT_TRUE(tickUntil([&] { return queue.batches.size() == 2; }, 900)) << "stage " << lifecycle->currentStage;
    batchCommand("GetUserData")->onSuccess(json::object());
    EXPECT_FALSE(lifecycle->resetRequested);
    EXPECT_EQ(popupShown().second, 1);
    auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(
        ZPEasyPopupScreen::screen()->currentWindow->getFirstDescendantMatching("", "", "", "ContentText", "", ""));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getText(), "Subsystem failed to start up");
}

TEST_F(LifecycleStagesTest, TheVersionCheckComparesMajorAndMinorAndNeverThrows)
{
    // A two-digit minor such as 1.10 tells a comparison of numbers from one of text or decimals:
    // as numbers 10 is above 9, so app 1.9 is too old for it.
    ZPPlatform::setBundleVersionForTesting("1.9", "7");
    struct Case {
        const char* version;
        bool atLeast;
    };
    // The major number decides first, so 0.99 is met although 99 is above 9. Text that is not two
    // numbers joined by one point ("2", "1.9.0", "a.b") and a number too large to hold give false
    // instead of an exception; an empty major part, as in ".9", is accepted.
    const Case cases[] = {
        {"2.0", false}, {"1.9", true}, {"1.10", false}, {"1.8", true}, {"0.99", true}, {".9", true},
        {"2", false},   {"1.9.0", false}, {"", false}, {"a.b", false}, {"1.x", false}, {"99999999999999999999.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lifecycle->greaterOrEqualToVersion(c.version), c.atLeast) << '"' << c.version << '"';
}

TEST_F(LifecycleStagesTest, TheVersionConfigurationDecidesBetweenRunningUpdatingAndWaiting)
{
    struct Case {
        const char* app;
        const char* forceUpdateBelow;
        const char* retireBelow;
        bool valid;
        const char* title;
    };
    // The fourth row wins by order: app 1.9 is below both limits, yet the title is the download
    // one. In the last row "2" has no minor part, so the comparison gives false even for app 2.0
    // and the download prompt appears.
    const Case cases[] = {
        {"1.9", "2.0", "1.0", false, "NEW VERSION AVAILABLE!"},
        {"2.0", "2.0", "1.0", true, ""},
        {"2.0", "2.0", "2.1", false, "SERVER UPGRADES IN PROGRESS"},
        // The retirement is not looked at when the download prompt was shown.
        {"1.9", "2.0", "3.0", false, "NEW VERSION AVAILABLE!"},
        {"2.0", "2", "1.0", false, "NEW VERSION AVAILABLE!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " " + c.forceUpdateBelow + " " + c.retireBelow);
        ZPPlatform::setBundleVersionForTesting(c.app, "1");
        config.configurations[0]["ForceUpdateBelow"] = c.forceUpdateBelow;
        config.configurations[0]["RetireBelow"] = c.retireBelow;
        // Set to false so the check below can tell that showing a prompt is what allows a reset;
        // the prompt's button could not restart the app otherwise.
        lifecycle->resetAllowed = false;
        EXPECT_EQ(lifecycle->isVersionValid(), c.valid);
        EXPECT_EQ(popupShown().first, c.title);
        EXPECT_EQ(lifecycle->resetAllowed, !c.valid);
        // Each row needs a clear screen, or popupShown() could read the title left by the row
        // before.
        ZPScreen::hideAll();
        tickUntil([&] { return !shown("ZPEasyPopupScreen"); }, 120);
    }

    // DOWNLOAD opens the server's link and asks for a reset.
    class RecordingOpener : public zhost::IUrlOpener {
    public:
        // Notes the link and reports success, so nothing is opened on the machine that runs the
        // test.
        bool openURL(const std::string& url) override
        {
            opened.push_back(url);
            return true;
        }
        bool canOpenURL(const std::string&) override { return true; }
        std::vector<std::string> opened;
    };
    auto opener = std::make_shared<RecordingOpener>();
    zhost::installForTest({.urlOpener = opener});
    ZPPlatform::setBundleVersionForTesting("1.0", "1");
    lifecycle->resetRequested = false;
    lifecycle->isVersionValid();
    pressPopupButton(0);
    // The link is the ForceUpdateURL of kVersions, which the table above left as it was.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example.invalid/app"}));
    EXPECT_TRUE(lifecycle->resetRequested);
    ZPScreen::hideAll();
    tickUntil([&] { return !shown("ZPEasyPopupScreen"); }, 120);

    // OK on the retirement prompt asks for a reset.
    ZPPlatform::setBundleVersionForTesting("2.0", "1");
    config.configurations[0]["RetireBelow"] = "2.1";
    lifecycle->resetRequested = false;
    lifecycle->isVersionValid();
    pressPopupButton(0);
    EXPECT_TRUE(lifecycle->resetRequested);

    // Any one of the five keys missing, or no configuration: the app runs.
    for (const char* key : {"RetireMessage", "RetireBelow", "ForceUpdateMessage", "ForceUpdateURL", "ForceUpdateBelow"}) {
        // Starts again from the full set, so exactly one key is missing in each round.
        config.configurations[0] = json::parse(kVersions);
        // App 2.0 is below 9.0 and would get the download prompt, so a valid result can only come
        // from the missing key.
        config.configurations[0]["ForceUpdateBelow"] = "9.0";
        config.configurations[0].erase(key);
        EXPECT_TRUE(lifecycle->isVersionValid()) << key;
        EXPECT_EQ(popupShown().second, 0) << key;
    }
    // Removes the whole entry, the case of a server that sent no version configuration.
    config.configurations.erase(0);
    EXPECT_TRUE(lifecycle->isVersionValid());
}

}  // namespace
