#pragma once

#include <memory>
#include <vector>

class ZPLifecycleManager;
class ZPLifecycleManagerSystem;
class ZPServerCommandObject;

// True on the first start-up pass of the first run: "HasFinishedFirstTutorial" absent or false.
// Then it stores true there (persistent, saved at once) and true under "IsNewUser" (this
// process only); otherwise it stores false under "IsNewUser" and saves nothing.
bool markFirstLaunchIfNeeded();

// What the game puts into the engine's start-up stages: the lifecycle systems, its part of the
// start-up batch, the music pre-launch block and the finish-launch blocks. Each registered
// piece runs again on every start-up pass (at launch and after every reset). Main thread only.
class KaloLifecycleSetup {
public:
    KaloLifecycleSetup() = delete;

    // Replaces the manager's systems list and adds the game's pre-launch block and its eight
    // finish-launch blocks after those already registered (the engine's come first); when a
    // debug hook was asked for (--demo-gun, --demo-input, --demo-range), finishDemoHooks
    // follows as a ninth. Called once, after the command line was read.
    static void registerWith(ZPLifecycleManager& manager);
    static bool demoHooksRequested();
    // The debug hooks' part of the start-up, in the order gun, input form, range.
    static void finishDemoHooks();

    // The systems in the order they are reset, started and informed.
    static std::vector<ZPLifecycleManagerSystem*> systems();

    // The game's commands at the head of the start-up batch: "GetTopEntries" {"chart": 0},
    // "GetGlobalCardCountAndPrice" {} and "GetTrades" {}. Failures go to the alert and do not
    // stop the start-up.
    static std::vector<std::shared_ptr<ZPServerCommandObject>> startupCommands();

    // ---- the pre-launch block ----
    // Loads "Soundtrack.mp3"; plays it unless another app's audio plays, in which case the
    // music stays stopped and the stored volume keeps its value.
    static void startBackgroundMusic(bool otherMusicPlaying);

    // ---- the finish-launch blocks, in their order ----
    // 1: the render thread state, the preview manager, then the push service (below).
    static void finishPushAndPreviews();
    // With a current user: logs the user in at the push service and sends a pending push
    // token, which is cleared once the server accepted it. Always: the split-test and
    // subscription tags.
    static void registerPushUser();
    // 5: the menu background screen, at its own layer.
    static void finishMenuBackground();
    // 6: the reputation warnings.
    static void finishReputationWarnings();
    // 7: the ad attribution token (once ever, from the server's acceptance), the first-launch
    // marker, then the home screen (unless --demo-gun shows a gun instead, KaloDemoGun.h).
    static void finishAdTokenAndHome();
    // 8: the how-to screen for a brand-new player.
    static void finishFirstLaunchHowTo();

    // A new user ("IsNewUser") below kHowToPointLimit points, unless the training section's
    // "HideStartupTraining" is true.
    static bool shouldShowStartupHowTo();

    static constexpr int kHowToPointLimit = 500;
    static constexpr const char* kSoundtrack = "Soundtrack.mp3";
};
