#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPRegisteredHook.h"

class ZPServerCommandObject;

// What the lifecycle manager's start-up stages need from the layers above it: the screens
// (splash, intro, popups, the next-frame queue), the GL state, the identity, the object store
// and the server. The screens layer registers the one implementation when the engine library
// loads. Every call comes on the main thread, and every callback is delivered there.
class ZPLifecycleStageServices : public ZPRegisteredHook<ZPLifecycleStageServices> {
public:
    using Block = std::function<void()>;
    using Failure = std::function<void(const std::string& error)>;
    using ButtonHandler = std::function<void(int buttonIndex)>;
    using CommandList = std::vector<std::shared_ptr<ZPServerCommandObject>>;

    virtual ~ZPLifecycleStageServices() = default;

    // ---- frame ----
    // Runs the block during a later frame's rendering.
    virtual void addNextFrameBlock(Block block) = 0;
    // The GL state every piece of drawing code may assume.
    virtual void setStartThreadState() = 0;
    // The screen's height in hardware pixels.
    virtual float hardwareHeight() = 0;

    // ---- crash records kept by an earlier run are sent ----
    virtual void sendCrashReports() = 0;

    // ---- the logo splash and the intro screen ----
    // Replaces the splash's fade-in and fade-out blocks.
    virtual void setSplashBlocks(Block fadeInFinished, Block fadeOutFinished) = 0;
    // Lets the splash fade out.
    virtual void splashPreLoadFinished() = 0;
    // Hides every screen and shows the intro; introFinished runs when its intro sequence has
    // played (the progress bar already at 0.2); its exit sequence hides it. When the store
    // lacks the intro's package (it would never play), missing runs instead, with the reason.
    virtual void showIntro(Block introFinished, Failure missing) = 0;
    virtual void setIntroProgress(float percent) = 0;
    // Plays the intro's exit sequence.
    virtual void introLoadFinished() = 0;

    // ---- the player's account ----
    virtual bool hasCurrentUser() = 0;
    virtual void createNewUserAccount(Block onSuccess, Failure onFailure) = 0;
    virtual void recreateCurrentUserAccount(Block onSuccess, Failure onFailure) = 0;
    virtual std::string profileID() = 0;
    // Drops the current user; a reset follows.
    virtual void logoutCurrentUser() = 0;

    // ---- object store and packages ----
    virtual void runRebootDeleteTablesIfNeeded() = 0;
    virtual void removeUserSpecificPackages() = 0;
    // Installs (or verifies) the packages of the resources at the screen density; an ID the
    // store does not know is an alert and is skipped. With nothing to install, onInstalled
    // runs before the call returns.
    virtual void installRequiredResources(const std::vector<std::string>& resourceIDs, float density,
                                          Block onInstalled, Failure onFailure) = 0;

    // ---- server ----
    // Hands the start-up batch to the game's command queue: the game's commands, then
    // "GetUserData" (its answer to onUserData / onUserDataFailure), then "SyncAllTableTimes"
    // (its answer ignored).
    virtual void sendStartupBatch(CommandList gameCommands, Block onUserData, Failure onUserDataFailure) = 0;

    // ---- prompts ----
    // A popup with the buttons; onButton gets the index of the one pressed. The start-up
    // stops at it: a headless run, with nobody to press, ends with a failure and the message.
    virtual void showPopup(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                           ButtonHandler onButton) = 0;

protected:
    ZPLifecycleStageServices() = default;
};
