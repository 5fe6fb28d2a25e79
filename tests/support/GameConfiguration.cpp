/*
 * Builds a minimal configuration document and loads it the way the tests need it: first into the
 * shared object store, then through the configuration manager's startup.
 */
#include "GameConfiguration.h"

#include "Product/ZPProductConfigManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace zptest {

std::string gameConfigurationDocument(const std::string& freeSlotsJson)
{
    // The argument is spliced in as raw JSON, without quotes: "6" becomes the number 6, and a
    // string value must bring its own quotes.
    return R"({"VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": )" + freeSlotsJson + R"(},
      "DailyRewardConfig": {}, "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": false},
      "ContestConfigGlobal": {"Percentile": {"RewardPercent": []}}, "EconomyConfig": {},
      "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": {}},
      "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                           "StarsNeededToPost": 0, "StarsNeededToMessage": 0, "StarsNeededToSendUnfair": 0},
      "ClanConfig": {"ClanXPRewards": [], "Permissions": {}, "Emblems": {}}})";
}

bool loadGameConfiguration(const std::string& document)
{
    // The row has to be stored before startup() runs on it; if storing fails, the manager is not
    // started.
    if (!ZPZephrinObjectManager::sharedManager()->setRowValue(
            ZPRow("KaloConfig", {{"key", "default"}, {"configData", document}})))
        return false;
    return ZPProductConfigManager::sharedManager()->startup();
}

}  // namespace zptest
