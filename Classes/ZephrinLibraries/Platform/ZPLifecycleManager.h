#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPNotificationManager.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/ZPLifecycleManagerSystem.h"

class ZPServerCommandObject;

// Takes the app through start-up and play sessions. Long-lived services join as systems;
// one-off work joins as blocks in ten lists, each run at its own moment. This class holds
// the systems, the lists and the session rules; the start-up stages drive the lists through
// the queue and run operations below.
//
// The stages reach the screens, the identity, the object store and the server through
// ZPLifecycleStageServices, which the screens layer installs; without it a stage logs one
// line and goes no further.
//
// Main thread only.
class ZPLifecycleManager : public ZPNotificationConsumer {
public:
    using Block = std::function<void()>;
    using DoneCheck = std::function<bool()>;
    using CommandList = std::vector<std::shared_ptr<ZPServerCommandObject>>;
    // The block lists only ever grow, and a deque never moves its elements when one is
    // appended: the stage queues point into these lists, so a block registered while a
    // queue is being worked off leaves every queued pointer valid.
    template <class T>
    using BlockList = std::deque<T>;

    // An absence longer than this (in seconds) starts a new session.
    static constexpr double kNewSessionAfterSeconds = 3600.0;
    // The stage the game runs in once start-up has finished.
    static constexpr int kRunningStage = 5;

    // The one instance, made on first use and never destroyed.
    static ZPLifecycleManager* sharedManager();

    ZPLifecycleManager(const ZPLifecycleManager&) = delete;
    ZPLifecycleManager& operator=(const ZPLifecycleManager&) = delete;

    // Registration: appends the block to its list (an empty block is refused with a log
    // line). Meant for the launch phase, before the first start-up.
    void addAppPreLaunchBlock(Block&& block);
    void addAppPreLaunchOnlyOnceBlock(Block&& block);
    void addAppPreLaunchDoneChecks(DoneCheck&& check);
    void addAppLaunchBlock(Block&& block);
    void addAppFinishLaunchBlock(Block&& block);
    void addAppFinishLaunchOnlyOnceBlock(Block&& block);
    void addStartSessionBlock(Block&& block);
    void addPauseSessionBlock(Block&& block);
    void addResumeSessionBlock(Block&& block);
    void addBackgroundTaskBlock(Block&& block);

    // The end of the game delegate's launch step: the launch blocks, then the first session.
    // A second call does nothing (the launch blocks run once per process).
    void applicationDidFinishLaunching();
    // Runs the pause-session blocks, tells the systems and restarts the session timer.
    void applicationDidEnterBackground();
    // Starts a new session (after more than an hour away, or when one is pending) or
    // resumes the previous one.
    void applicationWillEnterForeground();

    // "ApplicationDidFinishLaunch", "ApplicationDidEnterBackground" and
    // "ApplicationWillEnterBackground" (the foreground operation); anything else is ignored.
    void receiveNotification(std::string name, void* data) override;

    // A reset is wanted; the start-up stages act on it at their next safe point.
    void requestReset();
    // Once per frame, before anything else of the frame: with a reset both requested and
    // allowed, clears both and starts stage 0.
    void checkResetRequests();

    // ---- the start-up stages; each is entered only from the one before it (or a reset) ----
    // 0: resets the systems, runs resetBlock once and prepares the splash hand-over.
    void stage0_StartReset();
    // 1: the pre-launch blocks, one per frame, then the done checks.
    void stage1_StartPreLoad();
    void stage1_ExecuteNextBlock();
    // Re-checked every 0.5 s ("RetryStart") until every done check passes.
    void stage1_EndPreLoadIfReady();
    // 2: creates, recreates or keeps the player's account.
    void stage2_DetermineUser();
    void createNewUser();
    void recreateCurrentUser();
    // 3: the start-up batch ("GetUserData", "SyncAllTableTimes"), the systems, the version check.
    void stage3_SyncDataFromServer();
    // 4: the required screen packages, then the finish blocks, one per frame; then running (5).
    void stage4_FinalizeInitialization();
    void stage4_RunAppFinishLaunchingBlocks();
    void stage4_ExecuteNextBlock();

    // The server's version configuration against the app's version; false after showing
    // the download or retirement prompt.
    bool isVersionValid();
    // The app's major.minor is at least the "a.b" text. Anything other than two parts is an
    // alert and false; a part that is not a number never throws.
    bool greaterOrEqualToVersion(std::string version);

    // The failure prompts; every one ends in a requested reset.
    void showRetryPromptWithErrorMessage(std::string error);
    void showRetryWithRetireMessage(std::string message);
    void showRetryDownloadMessage(std::string message, std::string url);
    // Does nothing.
    void promptAndExecuteClear();

    // What the start-up stages run, in the orders the lists and systems are kept in.
    // reset() on every system.
    void resetSystems();
    // startup() on every system, stopping at the first that returns false; true when all started.
    bool startupSystems();
    // completeWithoutErrors() on every system.
    void completeSystemsWithoutErrors();
    // Refills preLaunchQueue: the pre-launch blocks, then, in the first pre-load of the
    // process only, the once-only ones.
    void queuePreLaunchBlocks();
    // Runs and removes the first block of preLaunchQueue; false when the queue was empty.
    bool runNextPreLaunchBlock();
    // The done checks in order; the first false ends the pass and the result is false.
    bool runPreLaunchDoneChecks();
    // Refills finishLaunchQueue: in the first finish of the process the once-only blocks,
    // then the finish blocks; sets finishLaunchQueueTotal.
    void queueFinishLaunchBlocks();
    // Runs and removes the first block of finishLaunchQueue; false when the queue was empty.
    bool runNextFinishLaunchBlock();

    // The lifecycle systems, in the order they are reset, started and informed. Assigned
    // once by the game; never owned.
    std::vector<ZPLifecycleManagerSystem*> systems;
    // The start-up stage in progress, 0 to 5 (5: running).
    int currentStage = 0;
    bool resetRequested = false;
    bool resetAllowed = true;
    // No pre-load has run yet in this process.
    bool firstPreLoad = true;
    // Stage 2 must recreate the current user.
    bool recreateUserRequested = false;
    // Time since the last background or foreground transition.
    ZPSimpleTimer sessionTimer;
    // 1 when the next foreground transition starts a new session.
    int newSessionPending = 0;
    // The game's own commands for the start-up batch of stage 3 (empty: none).
    std::function<CommandList()> startupCommandsBlock;
    // Set by the game before it requests a reset: run once at the start of the next stage 0.
    Block resetBlock;

    BlockList<Block> appPreLaunchBlocks;
    BlockList<Block> appPreLaunchOnlyOnceBlocks;
    BlockList<DoneCheck> appPreLaunchDoneChecks;
    BlockList<Block> appLaunchBlocks;
    BlockList<Block> appFinishLaunchBlocks;
    BlockList<Block> appFinishLaunchOnlyOnceBlocks;
    BlockList<Block> startSessionBlocks;
    BlockList<Block> pauseSessionBlocks;
    BlockList<Block> resumeSessionBlocks;
    // Kept for the game's registrations; nothing in the lifecycle runs this list.
    BlockList<Block> backgroundTaskBlocks;

    // Blocks still to run, pointing into the lists above.
    std::vector<Block*> preLaunchQueue;
    std::vector<Block*> finishLaunchQueue;
    int finishLaunchQueueTotal = 0;

    // The once-only finish blocks have been queued in this process.
    bool has_run = false;
    // A start-up failure has been handled in this process (the first one retries silently).
    bool first_restart = false;

private:
    ZPLifecycleManager();
    ~ZPLifecycleManager() = default;

    bool launched_ = false;
};
