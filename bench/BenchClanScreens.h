#pragma once

// The clan screens over their bundled layouts (and the bundle's emblem pictures) on a headless
// 256 x 192 surface, with the product's own set-up as the launch does it, the store scanned and
// the clan configuration loaded: the frame a clan bench draws between its timings.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "AppShell/AppDelegate.h"
#include "AppShell/ZPProductConfigManager.h"
#include "ObjectStore/ZPRow.h"
#include "Clans/ClanAreaSetup.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Screens/ZPScreenManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace zpbench {

// The game's configuration with its clan section, as the start-up loads it.
inline void loadClanConfiguration()
{
    // The configuration row as text: a parse in the test helpers would be their unoptimised copy.
    ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
      "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
      "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
      "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
      "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
      "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                           "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
      "ClanConfig": {"ClanXPPerLevel": [1000, 1500, 2000], "ClanXPRewards": {}, "Permissions": {"ApproveInvite": 2}, "Emblems": []}})"}}));
    ZPProductConfigManager::sharedManager()->startup();
}


struct ClanScreens {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    std::string error = "no GL context";
};

inline void drawClanFrame(zhost::HostClock& clock)
{
    clock.advance(1.0 / 60.0);
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    ZPScreenManager::sharedManager()->render();
    ZPSpriteManager::sharedManager()->executeDraw();
}

// Sets everything up; error stays set when a step failed.
inline void startClanScreens(ClanScreens& made)
{
    namespace fs = std::filesystem;
    made.home = std::make_unique<zptest::TempHome>();
    made.clock = zhost::HostClock::createVirtual();
    zhost::HostClock::setCurrent(made.clock);
    ZPThreading::setMainThreadToCurrentThread();
    // The product's own set-up, as the launch does.
    setupProductManager();
    ClanAreaSetup::install();
    made.gl = std::make_unique<zptest::HeadlessGL>(256, 192);
    if (!made.gl->ok())
        return;
    const fs::path bundleDir = made.home->file("Bundle");
    fs::create_directories(bundleDir / "Packages");
    fs::copy_file(fs::path(zptest::sourceDir()) / "Resources" / ZPZephrinObjectConfig::kConfigFileName,
                  bundleDir / ZPZephrinObjectConfig::kConfigFileName);
    for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
        fs::copy(file.path(), bundleDir / "Packages", fs::copy_options::overwrite_existing);
    // The emblem pictures the bundle carries loose.
    for (const auto& file : fs::directory_iterator(zptest::builtBundleDir())) {
        const std::string name = file.path().filename().string();
        if (name.rfind("EmblemBack@", 0) == 0 || name.rfind("KaloEmblemLayer+", 0) == 0)
            fs::copy(file.path(), bundleDir, fs::copy_options::overwrite_existing);
    }
    for (const char* shared : {"ZephrinEngineShaderConfig.yaml", "Shaders"})
        fs::copy(fs::path(zptest::builtBundleDir()) / shared, bundleDir / shared,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    setenv("KALOVEX_BUNDLE", bundleDir.c_str(), 1);
    ZPZephrinObjectConfig::reset();
    zcore::FileUtils::destroyInstance();
    ZPSystem::resetDeviceValuesForTesting();
    ZPPlatform::setAvailableMemoryForTesting(2048);
    zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(256, 192));
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->UpdateHardwareScreenScale(1.0f, 256, 192);
    gl->loadShaders();
    ZPZephrinObjectManager::sharedManager()->initialize();
    for (int i = 0; i < 2000 && !ZPZephrinObjectManager::hasInitialized(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!ZPZephrinObjectManager::hasInitialized()) {
        made.error = "the store scan did not finish";
        return;
    }
    loadClanConfiguration();
    made.error.clear();
}

}  // namespace zpbench
