// The start-up stages' services over the real screens, GL state, identity, object store and
// server command queue. Registered when the engine library loads.

#include <memory>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPCrashReportHelper.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPLifecycleStageServices.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Platform/ZPProductConfigManagerBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPIntroScreen.h"
#include "Screens/ZPLogoSplashScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPStartupProblem.h"
#include "Widgets/NodeProgressIndicator.h"

namespace startup_stage_detail {

// The start-up batch's retry count, read by the game's command queue.
constexpr std::int32_t kStartupBatchRetries = 3;

// Adapts the start-up stages to the shared managers and screens, and keeps no state of its own.
// Synchronous work is forwarded directly, while slower work takes continuation blocks that are
// moved into a screen's fields or a request's callbacks, so the stages resume when those fire.
// Before showing the intro or the popup, it checks that the screen's package exists, because
// otherwise the continuation would hang on a screen that cannot be drawn.
class StartupStageServices : public ZPLifecycleStageServices {
public:
    void addNextFrameBlock(Block block) override { ZPScreenManager::sharedManager()->addNextFrameBlock(std::move(block)); }

    void setStartThreadState() override { ZPOpenGLManager::sharedManager()->setStartThreadState(); }

    float hardwareHeight() override { return ZPOpenGLManager::sharedManager()->GetHardwareHeight(); }

    void sendCrashReports() override { ZPCrashReportHelper::sendCrashReportDataFromFile(); }

    // Both blocks are stored on the shared splash screen, so a second call replaces the first
    // pair. They must be in place before the fades they report have finished.
    void setSplashBlocks(Block fadeInFinished, Block fadeOutFinished) override
    {
        ZPLogoSplashScreen* splash = ZPLogoSplashScreen::screen();
        splash->fadeInFinishedBlock = std::move(fadeInFinished);
        splash->fadeOutFinishedBlock = std::move(fadeOutFinished);
    }

    void splashPreLoadFinished() override { ZPLogoSplashScreen::screen()->preLoadFinished(); }

    // Either reports through missing and leaves the screens as they are, or hooks up the intro and
    // shows it; introFinished runs later, from the intro's own block.
    void showIntro(Block introFinished, Failure missing) override
    {
        ZPIntroScreen* intro = ZPIntroScreen::screen();
        // Without its package the intro never plays its sequence, and the start-up would
        // wait for it for ever on a black screen.
        const std::string introID = screenResourceID("ZPIntroScreen", intro->baseResourceInfo);
        // An empty ID means there is no package name to check, so the intro is shown without this
        // test.
        if (!introID.empty() && !ZPBaseResourceInfo(introID).doesExist()) {
            missing("Error: the game's data lacks the start-up screen " + introID);
            return;
        }
        // The block captures this, so the service has to outlive the intro. The bar moves to 0.2
        // before introFinished runs, so progress set by the continuation comes after it and is not
        // overwritten.
        intro->introFinishedBlock = [this, introFinished = std::move(introFinished)] {
            setIntroProgress(0.2f);
            introFinished();
        };
        intro->exitFinishedBlock = [] { ZPIntroScreen::screen()->hide(); };
        // Hiding everything has to come before the show, or the intro would be hidden along with
        // the other screens.
        ZPScreen::hideAll();
        intro->show();
    }

    void setIntroProgress(float percent) override
    {
        // The bar pointer can be null, in which case the progress value is dropped and not kept
        // for later.
        if (std::shared_ptr<NodeProgressIndicator> bar = ZPIntroScreen::screen()->progressBar)
            bar->setProgressPercent(percent);
    }

    void introLoadFinished() override { ZPIntroScreen::screen()->loadFinished(); }

    bool hasCurrentUser() override { return ZPIdentityManager::sharedManager()->currentUser != nullptr; }

    // The stages need only the outcome: the JSON reply is discarded on both paths, and a failure
    // passes on just its error text.
    void createNewUserAccount(Block onSuccess, Failure onFailure) override
    {
        ZPIdentityManager::sharedManager()->createNewUserAccountWithSuccess(
            [onSuccess = std::move(onSuccess)](const nlohmann::json&) { onSuccess(); },
            [onFailure = std::move(onFailure)](const nlohmann::json&, const std::string& error) { onFailure(error); });
    }

    void recreateCurrentUserAccount(Block onSuccess, Failure onFailure) override
    {
        ZPIdentityManager::sharedManager()->recreateCurrentUserAccountWithSuccess(
            [onSuccess = std::move(onSuccess)](const nlohmann::json&) { onSuccess(); },
            [onFailure = std::move(onFailure)](const nlohmann::json&, const std::string& error) { onFailure(error); });
    }

    std::string profileID() override { return ZPIdentityManager::sharedManager()->profileID(); }

    void logoutCurrentUser() override { ZPIdentityManager::sharedManager()->logoutCurrentUser(); }

    void runRebootDeleteTablesIfNeeded() override
    {
        ZPZephrinObjectManager::sharedManager()->runRebootDeleteTablesIfNeeded();
    }

    void removeUserSpecificPackages() override { ZPZephrinObjectManager::sharedManager()->removeUserSpecificPackages(); }

    // Gathers the dependencies of each existing resource into one list and installs them in a
    // single request. Success goes through a checkpoint before onInstalled, and an installer error
    // goes to onFailure.
    void installRequiredResources(const std::vector<std::string>& resourceIDs, float density, Block onInstalled,
                                  Failure onFailure) override
    {
        std::vector<ZPPackageDependency> dependencies;
        for (const std::string& id : resourceIDs) {
            auto info = std::make_shared<ZPBaseResourceInfo>(id);
            // A resource that does not exist is alerted and skipped without calling onFailure.
            // With three IDs of which one is missing, the dependencies of the other two are still
            // installed and onInstalled can still run.
            if (!info->doesExist()) {
                ZPAlertMessage("Failed to find resource that is required: " + id);
                continue;
            }
            std::vector<ZPPackageDependency> found =
                ZPPackageDependency::dependenciesWithBaseResourceID(info, density, 1.0f, false);
            // Lists are appended as they come, so a package needed by two resources can appear
            // twice in what the installer receives.
            dependencies.insert(dependencies.end(), found.begin(), found.end());
        }
        // The installed packages' rows reach the database file before the game relies on them.
        Block durable = [onInstalled = std::move(onInstalled)] {
            ZPZephrinObjectManager::sharedManager()->checkpoint();
            onInstalled();
        };
        // With nothing to install, the checkpoint and onInstalled run right here, before this
        // method returns; callers must be ready for a synchronous continuation.
        if (dependencies.empty()) {
            durable();
            return;
        }
        ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
            dependencies, false, true, [durable = std::move(durable)](const nlohmann::json&) { durable(); },
            [onFailure = std::move(onFailure)](const nlohmann::json&, const std::string& error) { onFailure(error); });
    }

    void sendStartupBatch(CommandList gameCommands, Block onUserData, Failure onUserDataFailure) override
    {
        ZPProductCommandQueueBase* queue = ZPProductCommandQueueBase::sharedManagerOrReport();
        // Without a queue the failure is reported synchronously and the game's commands are
        // dropped unsent.
        if (queue == nullptr) {
            onUserDataFailure("No command queue is installed to send the start-up batch");
            return;
        }
        // The game's commands keep their order at the front, followed by GetUserData and then
        // SyncAllTableTimes: two game commands make a batch of four. Only GetUserData's callbacks
        // steer the start-up.
        CommandList commands = std::move(gameCommands);
        commands.push_back(ZPServerCommandObject::createServerCommand(
            "GetUserData", nlohmann::json(), [onUserData = std::move(onUserData)](const nlohmann::json&) { onUserData(); },
            [onUserDataFailure = std::move(onUserDataFailure)](const nlohmann::json&, const std::string& error) {
                onUserDataFailure(error);
            }));
        // Both callbacks are empty on purpose: the outcome of the table sync neither continues nor
        // stops the start-up.
        commands.push_back(ZPServerCommandObject::createServerCommand(
            "SyncAllTableTimes", nlohmann::json(), [](const nlohmann::json&) {},
            [](const nlohmann::json&, const std::string&) {}));
        queue->addCommandBatch(std::make_shared<ZPServerCommandBatch>(std::move(commands), kStartupBatchRetries));
    }

    // The problem is reported in either case, but the buttons exist only on the drawable popup.
    // When the dialog stands in for it, onButton is never called.
    void showPopup(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   ButtonHandler onButton) override
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        // A store without the popup's own package could draw nothing: the dialog tells instead.
        const std::string popupID = screenResourceID("ZPEasyPopupScreen", popup->baseResourceInfo);
        const bool drawable = popupID.empty() || ZPBaseResourceInfo(popupID).doesExist();
        ZPReportCannotStart("Kalovex cannot start: " + title + ": " + message, !drawable);
        if (drawable)
            popup->showPopupScreenWithTitle(title, message, std::move(buttons), std::move(onButton));
    }

private:
    // The package a screen loads: its override from the configuration, else its own.
    static std::string screenResourceID(const std::string& screenName, const ZPBaseResourceInfo* own)
    {
        // The configuration manager may not be installed yet, and an empty override counts as
        // none; both cases fall through to the screen's own package, or to an empty ID if it has
        // no resource info.
        if (ZPProductConfigManagerBase* config = ZPProductConfigManagerBase::sharedManagerIfInstalled())
            if (std::string override = config->getScreenResourceOverride(screenName); !override.empty())
                return override;
        return own ? own->getBaseResourceID() : std::string();
    }
};

// Initialising this constant is what runs the registration; its value carries no information.
const bool kStartupStageServicesRegistered = [] {
    ZPLifecycleStageServices::registerHook(std::make_shared<StartupStageServices>());
    return true;
}();

}  // namespace startup_stage_detail
