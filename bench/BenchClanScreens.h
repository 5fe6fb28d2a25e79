#pragma once

// The clan screens over their bundled layouts (and the bundle's emblem pictures) on a headless
// 256 x 192 surface through the screen bench kit, with the product's own set-up as the launch does
// it, the store scanned and the clan configuration loaded.

#include <filesystem>
#include <string>

#include "App/AppDelegate.h"
#include "Product/ZPProductConfigManager.h"
#include "ObjectStore/ZPRow.h"
#include "Clans/ClanAreaSetup.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "TestPaths.h"
#include "ScreenBenchKit.h"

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
    ScreenBenchKit kit;
    std::string error = "no GL context";
};

inline void drawClanFrame(ClanScreens& screens)
{
    screens.kit.frame();
}

// Sets everything up; error stays set when a step failed.
inline void startClanScreens(ClanScreens& made)
{
    namespace fs = std::filesystem;
    made.error = made.kit.start(
        256, 192,
        [] {
            // The product's own set-up, as the launch does.
            setupProductManager();
            ClanAreaSetup::install();
        },
        [](const fs::path& packages) {
            // The emblem pictures the bundle carries loose.
            for (const auto& file : fs::directory_iterator(zptest::builtBundleDir())) {
                const std::string name = file.path().filename().string();
                if (name.rfind("EmblemBack@", 0) == 0 || name.rfind("KaloEmblemLayer+", 0) == 0)
                    fs::copy(file.path(), packages.parent_path(), fs::copy_options::overwrite_existing);
            }
        });
    if (!made.error.empty())
        return;
    loadClanConfiguration();
}

}  // namespace zpbench
