// The start-up stages 0 to 5 of the lifecycle manager and their failure prompts.

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPStorageTrouble.h"
#include "Foundation/ZPString.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPLifecycleStageServices.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductConfigManagerBase.h"

namespace lifecycle_stages_detail {

const char* const kRetryStartKey = "RetryStart";
constexpr float kRetryStartDelay = 0.5f;
// Compared with the whole error text in showRetryPromptWithErrorMessage; any difference in wording
// leads to the ordinary retry path.
const char* const kUserDoesNotExist = "Error: User does not exist";
const char* const kInvalidChecksum = "Error: Invalid checksum";

// The installed services, or null after one log line naming the step that needed them.
std::shared_ptr<ZPLifecycleStageServices> servicesFor(const char* step)
{
    // Looked up afresh by each step, including most callbacks, so a long-running stage uses
    // whatever is installed at that moment.
    std::shared_ptr<ZPLifecycleStageServices> services = ZPLifecycleStageServices::registeredHook();
    if (!services)
        ZPLogMessage(std::string("ZPLifecycleManager: no start-up services are installed; ") + step + " stops here");
    return services;
}

// A version part as a whole decimal number: empty counts as 0; anything else that is not
// a number, or too large for an int, is reported through ok.
int versionPart(const std::string& text, bool& ok)
{
    // Examples: "" gives 0, "07" gives 7, and "1a" gives 0 with ok set to false. ok is never set
    // to true here, so the caller must start it as true.
    if (text.empty())
        return 0;
    // strtol alone would accept a leading blank or sign and stop quietly at a letter, so " 7",
    // "-1" and "1a" are turned away first.
    for (char c : text) {
        if (c < '0' || c > '9') {
            ok = false;
            return 0;
        }
    }
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // misread.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long has 64 bits, 3000000000 raises no ERANGE yet does not fit a 32-bit int; the limit
    // catches it before the cast.
    if (errno == ERANGE || value > 1000000000L) {
        ok = false;
        return 0;
    }
    return static_cast<int>(value);
}

}  // namespace lifecycle_stages_detail

using namespace lifecycle_stages_detail;

void ZPLifecycleManager::checkResetRequests()
{
    // A request made while resets are held back is not lost: it waits until a stage sets
    // resetAllowed.
    if (!resetRequested || !resetAllowed)
        return;
    // Both flags change before stage 0 starts, so a request made by a system's reset() or by
    // resetBlock counts as a new one.
    resetRequested = false;
    resetAllowed = false;
    stage0_StartReset();
}

void ZPLifecycleManager::stage0_StartReset()
{
    ZPLogMessage("STARTING STAGE 0");
    currentStage = 0;
    auto services = servicesFor("stage 0");
    if (!services)
        return;
    services->sendCrashReports();
    // The systems are reset before resetBlock runs, so the block works on their reset state.
    resetSystems();
    if (resetBlock) {
        // Cleared before it runs: a block that requests another reset sets its own.
        Block block = std::move(resetBlock);
        resetBlock = nullptr;
        block();
    }
    // Stage 1 does not call stage 2 itself. The first block starts the pre-load; the second shows
    // the intro, whose success callback enters stage 2 and whose failure callback allows a reset
    // and goes to the retry path.
    services->setSplashBlocks([this] { stage1_StartPreLoad(); },
                              [this] {
                                  if (auto intro = servicesFor("the intro hand-over"))
                                      intro->showIntro([this] { stage2_DetermineUser(); },
                                                       [this](const std::string& error) {
                                                           resetAllowed = true;
                                                           showRetryPromptWithErrorMessage(error);
                                                       });
                              });
}

void ZPLifecycleManager::stage1_StartPreLoad()
{
    ZPLogMessage("STARTING STAGE 1");
    currentStage = 1;
    // Holds back resets while the blocks run; stage1_EndPreLoadIfReady opens the way again if one
    // was requested meanwhile.
    resetAllowed = false;
    queuePreLaunchBlocks();
    stage1_ExecuteNextBlock();
}

void ZPLifecycleManager::stage1_ExecuteNextBlock()
{
    // The done checks take a turn of their own: with two blocks, the first two calls run them and
    // the third finds the queue empty.
    if (preLaunchQueue.empty()) {
        stage1_EndPreLoadIfReady();
        return;
    }
    runNextPreLaunchBlock();
    if (auto services = servicesFor("stage 1"))
        services->addNextFrameBlock([this] { stage1_ExecuteNextBlock(); });
}

void ZPLifecycleManager::stage1_EndPreLoadIfReady()
{
    if (!runPreLaunchDoneChecks()) {
        // Schedules a single call after 0.5 s; each further failure schedules the next one.
        zcore::Director::getInstance()->getScheduler()->schedule([this](float) { stage1_EndPreLoadIfReady(); }, this,
                                                                 0.0f, 0, kRetryStartDelay, false, kRetryStartKey);
        return;
    }
    // A reset requested during the pre-load wins here. The splash is not told that loading
    // finished, so the old pass stops and checkResetRequests begins a new one.
    if (resetRequested) {
        resetAllowed = true;
        return;
    }
    if (auto services = servicesFor("stage 1"))
        services->splashPreLoadFinished();
}

void ZPLifecycleManager::stage2_DetermineUser()
{
    ZPLogMessage("STARTING STAGE 2");
    currentStage = 2;
    auto services = servicesFor("stage 2");
    if (!services)
        return;
    if (!services->hasCurrentUser()) {
        createNewUser();
    } else if (recreateUserRequested) {
        // Cleared before the recreation because its success callback enters this stage again; with
        // the flag still set it would recreate the account over and over.
        recreateUserRequested = false;
        recreateCurrentUser();
    } else {
        services->setIntroProgress(0.3f);
        stage3_SyncDataFromServer();
    }
}

void ZPLifecycleManager::createNewUser()
{
    auto services = servicesFor("the account creation");
    if (!services)
        return;
    services->createNewUserAccount(
        [this] {
            // A reset requested while the account was being created takes the place of stage 3,
            // and allowing it is enough to start it.
            if (resetRequested)
                resetAllowed = true;
            else
                stage3_SyncDataFromServer();
        },
        [this](const std::string& error) {
            resetAllowed = true;
            showRetryPromptWithErrorMessage(error);
        });
}

void ZPLifecycleManager::recreateCurrentUser()
{
    auto services = servicesFor("the account recreation");
    if (!services)
        return;
    services->recreateCurrentUserAccount(
        [this] {
            if (auto onSuccess = servicesFor("the account recreation"))
                onSuccess->removeUserSpecificPackages();
            // Goes back to stage 2 rather than straight to stage 3, so the presence of a user is
            // checked again after the recreation.
            stage2_DetermineUser();
        },
        [this](const std::string& error) {
            ZPShowMessage("There was an error while trying to recreate the user. Trying again. Error: " + error,
                          "Failed to recreate user");
            // Requests the reset directly, without the retry prompt. recreateUserRequested is
            // already false, so if a user is still present the next pass goes on with it, and
            // another "User does not exist" error sets the flag again.
            resetRequested = true;
            resetAllowed = true;
        });
}

void ZPLifecycleManager::stage3_SyncDataFromServer()
{
    ZPLogMessage("STARTING STAGE 3");
    auto services = servicesFor("stage 3");
    if (!services)
        return;
    services->runRebootDeleteTablesIfNeeded();
    currentStage = 3;
    // Resets wait while the batch is under way. Paths that leave this stage for a prompt or a new
    // reset must set the flag to true again, or that reset never starts.
    resetAllowed = false;

    CommandList gameCommands;
    // Calling an empty std::function throws, so an unset block leaves the game's command list
    // empty.
    if (startupCommandsBlock)
        gameCommands = startupCommandsBlock();
    services->sendStartupBatch(
        std::move(gameCommands),
        [this] {
            auto onReply = servicesFor("stage 3");
            if (!onReply)
                return;
            // Done before the reset check, so it happens for every successful reply, even one
            // whose pass is about to be dropped.
            onReply->setStartThreadState();
            if (resetRequested) {
                resetAllowed = true;
                return;
            }
            onReply->setIntroProgress(0.5f);
            // Systems that started before the failing one are not undone here; the reset that
            // follows calls reset() on all of them in stage 0.
            if (!startupSystems()) {
                resetAllowed = true;
                showRetryPromptWithErrorMessage("Subsystem failed to start up");
                return;
            }
            // On false, isVersionValid has already allowed resets and shown its prompt, so nothing
            // more is done here.
            if (isVersionValid())
                stage4_FinalizeInitialization();
        },
        [this](const std::string& error) {
            resetAllowed = true;
            showRetryPromptWithErrorMessage(error);
        });
}

bool ZPLifecycleManager::isVersionValid()
{
    ZPProductConfigManagerBase* config = ZPProductConfigManagerBase::sharedManagerOrReport();
    // A missing manager gives a null JSON value, which is not an object and so takes the same path
    // as a missing key.
    const nlohmann::json versions = config != nullptr ? config->getConfiguration(0) : nlohmann::json();
    static const char* const keys[] = {"RetireMessage", "RetireBelow", "ForceUpdateMessage", "ForceUpdateURL",
                                       "ForceUpdateBelow"};
    bool complete = versions.is_object();
    for (const char* key : keys) {
        if (!complete)
            break;
        auto found = versions.find(key);
        // Requiring strings here keeps the get<std::string>() calls below from throwing on another
        // JSON type.
        complete = found != versions.end() && found->is_string();
    }
    // An incomplete configuration raises an alert but lets the start-up continue, so bad server
    // data does not lock players out.
    if (!complete) {
        ZPAlertMessage("MISSING VERSION INFO. FIX THIS!!");
        return true;
    }

    // The update check comes first, so an app below both limits gets the download prompt. The
    // limit itself passes: app 2.3 is accepted for "2.3" and refused for "2.4".
    if (!greaterOrEqualToVersion(versions["ForceUpdateBelow"].get<std::string>())) {
        resetAllowed = true;
        showRetryDownloadMessage(versions["ForceUpdateMessage"].get<std::string>(),
                                 versions["ForceUpdateURL"].get<std::string>());
        return false;
    }
    if (!greaterOrEqualToVersion(versions["RetireBelow"].get<std::string>())) {
        resetAllowed = true;
        showRetryWithRetireMessage(versions["RetireMessage"].get<std::string>());
        return false;
    }
    return true;
}

bool ZPLifecycleManager::greaterOrEqualToVersion(std::string version)
{
    const std::vector<std::string> parts = ZPString::splitString(version, std::string("."));
    if (parts.size() != 2) {
        ZPAlertMessage("Illegal Version Format");
        return false;
    }
    // Shared by both parts: versionPart only ever lowers it, so a bad major number is not hidden
    // by a good minor one.
    bool ok = true;
    const int major = versionPart(parts[0], ok);
    const int minor = versionPart(parts[1], ok);
    if (!ok) {
        // Read as a version the app is below: the server asked for something it cannot check.
        ZPAlertMessage("Illegal Version Format");
        return false;
    }
    const int appMajor = ZPPlatform::getMajorVersion();
    const int appMinor = ZPPlatform::getMinorVersion();
    // Parts compare as numbers, not as text: app 2.10 meets "2.9" because 10 >= 9, and app 3.0
    // meets it on the major number alone.
    return appMajor > major || (appMajor == major && appMinor >= minor);
}

void ZPLifecycleManager::stage4_FinalizeInitialization()
{
    ZPLogMessage("STARTING STAGE 4");
    currentStage = 4;
    // Removes pointers left from a finish phase that did not run to its end.
    finishLaunchQueue.clear();
    if (resetRequested) {
        resetAllowed = true;
        return;
    }
    auto services = servicesFor("stage 4");
    if (!services)
        return;
    ZPProductConfigManagerBase* config = ZPProductConfigManagerBase::sharedManagerOrReport();
    const std::vector<std::string> ids =
        config != nullptr ? config->getScreenResourceOverrideIDs() : std::vector<std::string>();
    // The float divisor keeps the fraction: a height of 2250 gives 1.5.
    const float density = services->hardwareHeight() / 1500.0f;
    // The finish blocks are queued only from the success callback, so none of them runs before the
    // required packages are in place.
    services->installRequiredResources(ids, density, [this] { stage4_RunAppFinishLaunchingBlocks(); },
                                       [this](const std::string& error) {
                                           resetAllowed = true;
                                           showRetryPromptWithErrorMessage(error);
                                       });
}

void ZPLifecycleManager::stage4_RunAppFinishLaunchingBlocks()
{
    queueFinishLaunchBlocks();
    stage4_ExecuteNextBlock();
}

void ZPLifecycleManager::stage4_ExecuteNextBlock()
{
    auto services = servicesFor("stage 4");
    if (!services)
        return;
    // Reached one frame after the last block, or at once when there were no blocks. A reset
    // requested by then replaces the whole completion below.
    if (finishLaunchQueue.empty()) {
        if (resetRequested) {
            resetAllowed = true;
            return;
        }
        services->introLoadFinished();
        // Allowed before the systems are informed, so a reset one of them requests can start at
        // the next check. currentStage changes last, so completeWithoutErrors() still sees stage
        // 4.
        resetAllowed = true;
        completeSystemsWithoutErrors();
        ZPPlatform::OSNotifyAppReady();
        currentStage = kRunningStage;
        return;
    }
    runNextFinishLaunchBlock();
    services->addNextFrameBlock([this] { stage4_ExecuteNextBlock(); });
    const float remaining = static_cast<float>(finishLaunchQueue.size());
    // Keeps the division valid should the total be 0.
    const float total = static_cast<float>(finishLaunchQueueTotal > 0 ? finishLaunchQueueTotal : 1);
    // Fills the second half of the bar, from the 0.5 set in stage 3. With four blocks, three
    // remain after the first: 0.5 + 0.5 * (1 - 3/4) = 0.625, and the last one gives 1.0.
    services->setIntroProgress(0.5f + 0.5f * (1.0f - remaining / total));
}

void ZPLifecycleManager::showRetryPromptWithErrorMessage(std::string error)
{
    // Handled silently and before the first_restart test, so it does not use up the one silent
    // retry. This method never touches resetAllowed: its callers set that first, or the reset
    // requested here would keep waiting.
    if (error == kUserDoesNotExist) {
        recreateUserRequested = true;
        resetRequested = true;
        return;
    }
    // The first failure restarts without a prompt. The flag is not cleared afterwards, so every
    // later failure that reaches this point goes on to the prompt.
    if (!first_restart) {
        first_restart = true;
        resetRequested = true;
        return;
    }
    auto services = servicesFor("the retry prompt");
    if (!services) {
        // Without a prompt to press, retrying at once is the only way on.
        resetRequested = true;
        return;
    }
    // A device that keeps nothing fails the start-up in many ways; the player is told the
    // cause, once, and RETRY tries again once there is room.
    if (ZPStorageTrouble::current() != ZPStorageTrouble::Cause::None) {
        ZPStorageTrouble::takeUntold();
        // Logs the original error before the next line replaces it. The checksum comparison below
        // then sees the new text, so the choice of buttons follows that.
        ZPLogMessage("ZPLifecycleManager: the start-up failed with \"" + error + "\" while the device keeps nothing");
        error = ZPStorageTrouble::message(ZPStorageTrouble::current());
    }
    const std::string title = "Startup Problem: Profile: " + services->profileID();
    if (error == kInvalidChecksum) {
        services->showPopup(title, error, {"RETRY", "LOGOUT"}, [this](int index) {
            // The index follows the order of the labels: 0 is RETRY, 1 is LOGOUT. With services
            // installed, the logout branch requests no reset of its own.
            if (index == 1) {
                if (auto onLogout = servicesFor("the logout"))
                    onLogout->logoutCurrentUser();
                else
                    resetRequested = true;
            } else {
                resetRequested = true;
            }
        });
        return;
    }
    services->showPopup(title, error, {"RETRY"}, [this](int) { resetRequested = true; });
}

void ZPLifecycleManager::showRetryWithRetireMessage(std::string message)
{
    auto services = servicesFor("the retirement prompt");
    if (!services) {
        resetRequested = true;
        return;
    }
    // The reset is requested only when the button is pressed. The next pass meets the same version
    // check, so the prompt returns for as long as the app stays below the limit.
    services->showPopup("Server Upgrades In Progress", message, {"OK"}, [this](int) { resetRequested = true; });
}

void ZPLifecycleManager::showRetryDownloadMessage(std::string message, std::string url)
{
    auto services = servicesFor("the download prompt");
    if (!services) {
        resetRequested = true;
        return;
    }
    // url is captured by value because the handler can run after this method has returned and its
    // parameter is gone.
    services->showPopup("New Version Available!", message, {"DOWNLOAD"}, [this, url](int) {
        ZPPlatform::openURL(url);
        resetRequested = true;
    });
}

void ZPLifecycleManager::promptAndExecuteClear() {}
