#pragma once

// A stored configuration that passes the configuration manager's checks, with room for extra
// keys in its training section, loaded the way start-up loads it.

#include <gtest/gtest.h>

#include <string>

#include "Product/ZPProductConfigManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"

namespace zptest::appshell {

// Stores the "default" configuration row whose training section holds the given extra keys
// (each starting with a comma), and starts the configuration manager on it.
inline void loadTrainingConfiguration(const std::string& trainingExtra)
{
    const std::string document = R"({
      "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
      "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 100)" +
                                 trainingExtra + R"(},
      "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
      "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
      "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                           "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
      "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})";
    ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
        ZPRow("KaloConfig", {{"key", "default"}, {"configData", document}})));
    ASSERT_TRUE(ZPProductConfigManager::sharedManager()->startup());
}

}  // namespace zptest::appshell
