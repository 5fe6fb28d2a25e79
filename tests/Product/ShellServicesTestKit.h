#pragma once

// The shell services (ownership, start-up popups) over the real object store of the app's
// configuration, the real configuration manager loading a fixture document, the player's
// record and the synced server time.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "TestPaths.h"

namespace zptest::shell {

// Server seconds in 2039, past the last second a signed 32-bit count can hold.
constexpr double kServerNow = 2200000000.25;
// The product target bit of this platform (index 7).
inline const std::string kProductTarget = "128";

// Every section resolves; the economy section and the surveys are the test's.
inline std::string configDocument(const std::string& economy, const std::string& surveys)
{
    nlohmann::json document = nlohmann::json::parse(R"({
      "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
      "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true},
      "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
      "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
      "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                           "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
      "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})");
    document["EconomyConfig"] = nlohmann::json::parse(economy);
    document["SurveyConfig"]["Surveys"] = nlohmann::json::parse(surveys);
    return document.dump();
}

// Stores the document as the "default" configuration and loads it.
inline void loadConfiguration(const std::string& economy = "{}", const std::string& surveys = "[]")
{
    ASSERT_TRUE(ObjectStoreFixture::store()->setRowValue(
        ZPRow("KaloConfig", {{"key", "default"}, {"configData", configDocument(economy, surveys)}})));
    ASSERT_TRUE(ZPProductConfigManager::sharedManager()->startup());
}

// The store of the app's own configuration.
inline ObjectStoreFixture appStoreBundle()
{
    return ObjectStoreFixture::withConfigText(readFile(sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
}

}  // namespace zptest::shell
