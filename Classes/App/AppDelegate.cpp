#include "App/AppDelegate.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/KaloLifecycleSetup.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "App/ZPProductNodeFactory.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPProduct.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureLoader.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Store/KaloSpecialOfferManager.h"

namespace app_delegate_detail {

// The frame tick's own state for the life of the process.
std::optional<ZPSimpleTimer> syncTimer;
int pushTextFrames = 0;

// Through the hook, which the launch filled with the game's command queue.
void periodicSync()
{
    ZPProductCommandQueueBase::sharedManager()->periodicSync();
}

void showPushedText(const std::string& text)
{
    ZPScreenManager::sharedManager()->addNextFrameBlock([text] {
        ZPFadingTextPopup::showText(text);
        nlohmann::json data = nlohmann::json::object();
        ZPScreen::sendScreenNotification("PushReceived", data);
    });
}

void setAspectCorrection(ZPOpenGLManager* gl, const char* shader, float x, float y, float z)
{
    gl->useShader(shader);
    gl->setUniformVec3("aspectCorrection", zcore::Vec3(x, y, z));
}

}  // namespace app_delegate_detail

void setShowMountSegments(bool show)
{
    ZPEnvironmentManager::sharedManager()->setData(show, "Show_Mount_Segments", Temporary);
}

void setupProductManager()
{
    // The factory hook goes in before the manager may be made for the first time here.
    ZPProductNodeFactoryBase* factory = ZPProductNodeFactory::sharedManager();
    ZPProductManager* manager = ZPProductManager::sharedManager();
    manager->name = ZPProduct::Name;
    manager->shortName = ZPProduct::ShortName;
    manager->stickerPackageType = ZPProduct::StickerPackageType;
    manager->menuPackageType = ZPProduct::MenuPackageType;
    manager->attachmentPackageType = ZPProduct::AttachmentPackageType;
    manager->patternPackageType = ZPProduct::PatternPackageType;
    manager->mainItemPackageType = ZPProduct::MainItemPackageType;
    manager->debugFolder = ZPProduct::DebugFolder;
    manager->productNodeFactory = factory;
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching()
{
    // The hooks in this order, all before the engine's launch: its platform set-up already
    // calls the platform hook.
    ZPProductPlatform::sharedManager()->setup();
    ZPProductConfigManager::sharedManager();
    ZPProductUserManager::sharedManager();
    ZPProductNodeFactory::sharedManager();
    ZPProductCommandQueue::sharedManager();
    // A store purchase ends only once the game server has checked its receipt and granted it;
    // a refusal reaches the player as the purchase's failure.
    ZPIAPManager::setReceiptVerifier([](const std::string& product, const std::string& receipt,
                                        std::function<void()> verified, std::function<void(std::string)> refused) {
        KaloServerCommand::verifyStorePurchase(
            product, receipt, [verified](const nlohmann::json&) { verified(); },
            [refused](const nlohmann::json&, const std::string& message) { refused(message); });
    });
    setShowMountSegments(false);
    setupProductManager();
    const bool launched = ZPAppDelegateBase::applicationDidFinishLaunching();
    setupLifecycleManager();
    zcore::Director::getInstance()->startAnimation();
    ZPLifecycleManager::sharedManager()->applicationDidFinishLaunching();
    return launched;
}

void AppDelegate::drawScreen()
{
    using namespace app_delegate_detail;
    // The sync runs in every stage, also while the game is still starting.
    if (!syncTimer)
        syncTimer.emplace();
    if (syncTimer->PeekElapsedTime() > kPeriodicSyncSeconds) {
        syncTimer->Reset();
        periodicSync();
    }
    if (ZPLifecycleManager::sharedManager()->currentStage == ZPLifecycleManager::kRunningStage) {
        const int before = pushTextFrames++;
        if (before >= kPushTextFrameInterval) {
            pushTextFrames = 0;
            const std::string text = ZPProductPlatformBase::sharedManager()->getPendingPushText();
            if (!text.empty())
                showPushedText(text);
        }
    }
    ZPAppDelegateBase::drawScreen();
}

void AppDelegate::applicationDidEnterBackground()
{
    KaloSpecialOfferManager::sharedManager()->scheduleExpiryNotifications();
    ZPStatTrackingManager* stats = ZPStatTrackingManager::sharedManager();
    stats->markBackgroundEnter();
    const nlohmann::json sessionStats = stats->getStatsAndClear();
    // Without a player there is nobody to file them under: they are dropped. A failed send is
    // only logged; the statistics are not kept for a later try.
    if (ZPIdentityManager::sharedManager()->currentUser) {
        KaloServerCommand::submitSessionStats(
            sessionStats, [](const nlohmann::json&) { ZPLogMessage("STAT SUBMIT SUCCESS"); },
            [](const nlohmann::json&, const std::string& message) { ZPLogMessage("STAT SUBMIT FAILURE: " + message); });
    }
    ZPAppDelegateBase::applicationDidEnterBackground();
}

void AppDelegate::applicationWillEnterForeground()
{
    ZPAppDelegateBase::applicationWillEnterForeground();
}

void AppDelegate::setupLifecycleManager()
{
    ZPAppDelegateBase::setupLifecycleManager();
    KaloLifecycleSetup::registerWith(*ZPLifecycleManager::sharedManager());
}

void AppDelegate::setupInitialOpenGLState()
{
    ZPAppDelegateBase::setupInitialOpenGLState();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("Standard");
    unsigned cubeMap = 0;
    int width = 0;
    int height = 0;
    ZPTextureLoader::getTextureCube(ZPFileManager::getBundlePath() + "/Prefilter1", cubeMap, 0, width, height);
    gl->permanentlyBindRawTexture(cubeMap, "PrefilterCubeMap1");
    const zcore::Size screen = gl->getScreenSize();
    const float x = screen.width * 0.5f;
    const float y = screen.height * 0.5f;
    const float z = x / kSkyboxTanHalfFov;
    app_delegate_detail::setAspectCorrection(gl, "Skybox", x, y, z);
    app_delegate_detail::setAspectCorrection(gl, "SkyboxBounds", x, y, z);
}
