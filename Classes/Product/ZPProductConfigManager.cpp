/*
 * Builds the game's configuration from two stored rows and answers typed questions about it.
 * startup merges the player's split-test document into the default one, checks that each section
 * path exists and only then keeps the result. A getter passes a section number, sections_ turns it
 * into a JSON pointer, getConfiguration copies that section out, and the helpers convert one
 * member to int or bool or fall back to a given value. After reset the getters that read a section
 * give their fallbacks until startup has succeeded again.
 */
#include "Product/ZPProductConfigManager.h"

#include <exception>

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPStorageTrouble.h"
#include "Networking/ZPCrashReportHelper.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"

using nlohmann::json;

namespace product_config_detail {
constexpr const char* kIssueTitle = "Internal App Issue";
constexpr const char* kConfigType = "KaloConfig";

// Strict parse of a "configData" column; a missing column reads as "" and fails.
// The configuration's rows are missing or broken: told, unless the device could not keep
// them, which the start-up prompt tells instead (one message naming the cause).
void showIssue(const std::string& text)
{
    if (ZPStorageTrouble::current() != ZPStorageTrouble::Cause::None)
        ZPLogMessage(std::string(kIssueTitle) + ": " + text);
    else
        ZPShowMessage(text, kIssueTitle);
}

// Failure shows as a discarded value, not as an exception. By then out has been overwritten, so
// callers must not use it after a false.
bool parseConfigData(const ZPRow& row, json& out)
{
    out = ZPJSON::parseOutside(row["configData"]);
    return !out.is_discarded();
}

// Numbers (truncated) and booleans convert to int; anything else is a type error.
bool toInt(const json& value, int& out)
{
    // 7.9 gives 7 and true gives 1. The text "7" is refused, and out then keeps the value the
    // caller put in.
    if (value.is_boolean())
        out = value.get<bool>() ? 1 : 0;
    else if (value.is_number_integer() || value.is_number_unsigned())
        out = static_cast<int>(value.get<long long>());
    else if (value.is_number_float())
        out = static_cast<int>(value.get<double>());
    else
        return false;
    return true;
}
}  // namespace product_config_detail

ZPProductConfigManager* ZPProductConfigManager::sharedManager()
{
    // Made once and never deleted, so pointers to it stay valid until the process ends. Each call
    // also installs it in the base class again.
    static ZPProductConfigManager* instance = new ZPProductConfigManager();
    ZPProductConfigManagerBase::setSharedManager(instance);
    return instance;
}

ZPProductConfigManager::ZPProductConfigManager()
{
    // Each section number below kSectionCount needs a line here: isSplitDataValid looks all of
    // them up with at() outside its try block, so a gap would throw out of startup. A path must
    // start with "/", or the json_pointer constructor throws.
    const std::pair<int, const char*> table[] = {
        {VersionConfig, "/VersionConfig"},
        {StoreConfig, "/StoreConfig"},
        {TrainingTriggers, "/TrainingConfig/Triggers"},
        {TutorialDefaults, "/TrainingConfig/TutorialDefaults"},
        {SortByOwned, "/TrainingConfig/SortByOwned"},
        {TrainingConfig, "/TrainingConfig"},
        {LoadoutFreeSlots, "/LoadoutConfig/FreeSlots"},
        {ContestConfigGlobal, "/ContestConfigGlobal"},
        {DailyRewardConfig, "/DailyRewardConfig"},
        {ContestRewardPercent, "/ContestConfigGlobal/Percentile/RewardPercent"},
        {EconomyConfig, "/EconomyConfig"},
        {ReferralSharePath, "/ReferralConfig/SharePath"},
        {ReferralShareText, "/ReferralConfig/ShareText"},
        {RangeConfig, "/RangeConfig"},
        {Surveys, "/SurveyConfig/Surveys"},
        {ReputationFairWarnings, "/ReputationConfig/ReputationFairWarnings"},
        {ReputationPoliteWarnings, "/ReputationConfig/ReputationPoliteWarnings"},
        {StarsNeededToPost, "/ReputationConfig/StarsNeededToPost"},
        {StarsNeededToMessage, "/ReputationConfig/StarsNeededToMessage"},
        {StarsNeededToSendUnfair, "/ReputationConfig/StarsNeededToSendUnfair"},
        {ClanConfig, "/ClanConfig"},
        {ClanXPRewards, "/ClanConfig/ClanXPRewards"},
        {ClanPermissions, "/ClanConfig/Permissions"},
        {ClanEmblems, "/ClanConfig/Emblems"},
    };
    for (const auto& [section, pointer] : table)
        sections_.emplace(section, json::json_pointer(pointer));
}

void ZPProductConfigManager::reset()
{
    splitTestName_.clear();
    // A JSON text has no members, so from here on pointer lookups fail: getConfiguration returns
    // null with an alert, and getScreenResourceOverride quietly finds no override.
    configuration_ = "";
}

// Returns false at the first missing, unreadable or incomplete piece. configuration_ is assigned
// only at the end, so a failed start leaves the earlier configuration in place, while
// splitTestName_ already holds the new name.
bool ZPProductConfigManager::startup()
{
    using namespace product_config_detail;
    splitTestName_ = ZPProductUserManager::getSplitTest();
    if (splitTestName_.empty()) {
        showIssue("Error: No Configuration Found. Restarting...");
        return false;
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const ZPRow splitRow = store->getPackageForType(kConfigType, splitTestName_);
    if (!splitRow.exists) {
        showIssue("Error: Assigned Configuration Seems to Be Missing Data. Restarting...");
        return false;
    }
    // Needed for each split test, as it is the base of the merge. When the assigned name is itself
    // "default", the same row is read twice and merged with itself.
    const ZPRow defaultRow = store->getPackageForType(kConfigType, "default");
    if (!defaultRow.exists) {
        showIssue("Error: Default Configuration Seems to Be Missing Data. Restarting...");
        return false;
    }
    json splitDocument;
    if (!parseConfigData(splitRow, splitDocument)) {
        showIssue("Error: Configuration Seems to Be corrupted. Restarting...");
        return false;
    }
    json merged;
    // The default document is parsed straight into merged, and the split test's document is merged
    // into it below.
    if (!parseConfigData(defaultRow, merged)) {
        showIssue("Error: Default Configuration Seems to Be corrupted. Restarting...");
        return false;
    }
    ZPJSON::merge(merged, splitDocument);
    if (!isSplitDataValid(merged)) {
        showIssue("Error: Incorrectly formatted split test... Restarting... STAGE: " +
                  ZPZephrinObjectConfig::getCurrentStage());
        return false;
    }
    configuration_ = std::move(merged);
    return true;
}

bool ZPProductConfigManager::isSplitDataValid(const json& document)
{
    // Tests only that each path exists; a null or a value of the wrong type passes and is left to
    // the getters' fallbacks. The first missing path ends the check and is named in the log.
    for (int section = 0; section < kSectionCount; ++section) {
        const json::json_pointer& pointer = sections_.at(section);
        try {
            (void)document.at(pointer);
        } catch (const json::exception&) {
            ZPLogMessage("ZPProductConfigManager isSplitDataValid: Failed key " + std::to_string(section) +
                         " with config path " + pointer.to_string() + ". Split test failed.");
            return false;
        }
    }
    return true;
}

std::string ZPProductConfigManager::getSplitTestName()
{
    return splitTestName_;
}

// Returns a copy of the section, so callers keep it in a local before taking references into it.
// An unknown number or a missing path yields JSON null, with an alert and crash report data. Null
// is not an object, so the getters' is_object test turns it into their fallback.
json ZPProductConfigManager::getConfiguration(int key)
{
    const auto found = sections_.find(key);
    if (found == sections_.end()) {
        ZPAlertMessage("ZPProductConfigManager getConfiguration: no section " + std::to_string(key));
        ZPCrashReportHelper::logCrashReportDataToFile("BadConfiguration",
                                                      json{{"json_pointer", ""},
                                                           {"exception", "unordered_map::at: key not found"},
                                                           {"configuration", configuration_}});
        return nullptr;
    }
    try {
        return configuration_.at(found->second);
    } catch (const json::exception& e) {
        ZPAlertMessage("ZPProductConfigManager getConfiguration: Failed to find JSON structure with pointer:\n" +
                       found->second.to_string());
        ZPCrashReportHelper::logCrashReportDataToFile("BadConfiguration",
                                                      json{{"json_pointer", found->second.to_string()},
                                                           {"exception", e.what()},
                                                           {"configuration", configuration_}});
        return nullptr;
    }
}

int ZPProductConfigManager::intFromSection(int section, const char* key, int fallback)
{
    const json value = getConfiguration(section);
    if (!value.is_object() || !value.contains(key))
        return fallback;
    int result = fallback;
    if (!product_config_detail::toInt(value[key], result)) {
        ZPAlertMessage(std::string("ZPProductConfigManager: ") + key + " is not a number");
        return fallback;
    }
    return result;
}

bool ZPProductConfigManager::boolFromSection(int section, const char* key, bool fallback)
{
    return boolSetting(section, key, fallback, fallback);
}

// Unlike intFromSection this converts nothing: a 1 or the text "true" counts as a wrong type. The
// two fallbacks let a caller treat an absent setting differently from a mistyped one.
bool ZPProductConfigManager::boolSetting(int section, const char* key, bool absent, bool wrongType)
{
    const json value = getConfiguration(section);
    // The contains test must precede value[key], because operator[] on a const json requires the
    // member to exist.
    if (!value.is_object() || !value.contains(key))
        return absent;
    if (!value[key].is_boolean()) {
        const std::string text = std::string("ZPProductConfigManager: ") + key + " is not a boolean";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return wrongType;
    }
    return value[key].get<bool>();
}

int ZPProductConfigManager::getVotesAfterEntry()
{
    return intFromSection(ContestConfigGlobal, "VotesAfterEntry", 0);
}
int ZPProductConfigManager::getDiscordRubyReward()
{
    return intFromSection(TrainingConfig, "DiscordRubyReward", 0);
}
// A result of -1 can mean that the setting is missing or unusable, so callers have to tell it
// apart from a real minimum.
int ZPProductConfigManager::getTradingMinCP()
{
    return intFromSection(TrainingConfig, "TradingMinCP", -1);
}
int ZPProductConfigManager::getLegendaryMinCP()
{
    return intFromSection(TrainingConfig, "LegendaryMinCP", -1);
}
int ZPProductConfigManager::getTrainingSteps()
{
    return intFromSection(TrainingConfig, "TrainingSteps", 5);
}
int ZPProductConfigManager::getGunsBetweenCardPacks()
{
    return intFromSection(EconomyConfig, "GunsBetweenCardPacks", -1);
}
int ZPProductConfigManager::getMaxTradeCount()
{
    return intFromSection(EconomyConfig, "MaxTradeCount", 6);
}
bool ZPProductConfigManager::shouldShowFlippingCardsOnHome()
{
    return boolFromSection(EconomyConfig, "ShowFlippingCardsOnHome", true);
}
bool ZPProductConfigManager::shouldShowOffersInStore()
{
    return boolFromSection(EconomyConfig, "ShowOffersInStore", true);
}
// Off when the setting is absent or not a boolean, while the two settings above are then on.
bool ZPProductConfigManager::shouldShowFreeStuffInStore()
{
    return boolFromSection(EconomyConfig, "ShowFreeStuffInStore", false);
}
bool ZPProductConfigManager::doesGoldPassUnlockCards()
{
    return boolFromSection(EconomyConfig, "GoldPassUnlocksCards", true);
}
bool ZPProductConfigManager::areTradesGoldPassOnly()
{
    return boolFromSection(EconomyConfig, "OnlyGoldPassTrades", false);
}
bool ZPProductConfigManager::shouldShowMarket()
{
    return boolFromSection(EconomyConfig, "ShowMarket", false);
}
int ZPProductConfigManager::getCPToCreateClan()
{
    return intFromSection(ClanConfig, "CPToCreateClan", -1);
}
int ZPProductConfigManager::getApproveInviteRole()
{
    return intFromSection(ClanPermissions, "ApproveInvite", 3);
}

// All or nothing: [10, "x", 30] stops after one entry, the sizes 1 and 3 differ, and three zeros
// are returned with an alert. An absent setting gives the same zeros without that alert. A
// readable list keeps its own length, so [5, 10] returns two numbers.
std::vector<int> ZPProductConfigManager::getTradingRubyReward()
{
    const std::vector<int> fallback{0, 0, 0};
    const json section = getConfiguration(TrainingConfig);
    if (!section.is_object() || !section.contains("TradingRubyReward"))
        return fallback;
    const json& list = section["TradingRubyReward"];
    std::vector<int> result;
    if (list.is_array()) {
        for (const json& entry : list) {
            int value = 0;
            // Booleans are turned away here, although toInt would convert them.
            if (!entry.is_number() || !product_config_detail::toInt(entry, value))
                break;
            result.push_back(value);
        }
        if (result.size() == list.size())
            return result;
    }
    ZPAlertMessage("Error parsing TradingRubyReward");
    return fallback;
}

int ZPProductConfigManager::getClanJoinRewardMinCP()
{
    const json section = getConfiguration(ClanConfig);
    int result = 0;
    // Each test guards the lookup after it, so a gap at any level falls through to the alert and
    // 0. A configured 0 returns without the alert.
    if (section.is_object() && section.contains("JoinRewards") && section["JoinRewards"].is_object() &&
        section["JoinRewards"].contains("MinCP") &&
        product_config_detail::toInt(section["JoinRewards"]["MinCP"], result))
        return result;
    ZPAlertMessage("No config for clan incentive found");
    return 0;
}

std::vector<int> ZPProductConfigManager::getClanJoinRewards()
{
    const std::vector<int> fallback{0, 0, 0};
    const json section = getConfiguration(ClanConfig);
    // Will point into the local copy of the section, so it must not outlive this method.
    const json* rewards = nullptr;
    if (section.is_object() && section.contains("JoinRewards") && section["JoinRewards"].is_object() &&
        section["JoinRewards"].contains("Rewards"))
        rewards = &section["JoinRewards"]["Rewards"];
    // A list or an object will do; for an object the loop below takes the values in the order of
    // their names.
    if (rewards == nullptr || !rewards->is_structured()) {
        ZPAlertMessage("Error parsing clan rewards");
        return fallback;
    }
    std::vector<int> result;
    for (const json& entry : *rewards) {
        int rubies = 0;
        if (!entry.is_object() || !entry.contains("Rubies") || !product_config_detail::toInt(entry["Rubies"], rubies)) {
            ZPAlertMessage("Error parsing clan rewards");
            return fallback;
        }
        result.push_back(rubies);
    }
    // Exactly three rewards are accepted. Another count gives the three zeros without an alert,
    // unlike an unreadable entry above.
    return result.size() == 3 ? result : fallback;
}

int ZPProductConfigManager::getProductTargetIndex()
{
    const std::string platform = ZPPlatform::getPlatformString();
    if (platform == "apple")
        return 7;
    if (platform == "mac")
        return 8;
    if (platform == "android")
        return 9;
    // An unknown platform is reported and then gets the same index as "apple".
    ZPAlertMessage("Invalid product used");
    return 7;
}

std::vector<std::string> ZPProductConfigManager::getScreenResourceOverrideIDs()
{
    std::vector<std::string> ids;
    const json section = getConfiguration(EconomyConfig);
    if (!section.is_object() || !section.contains("ScreenResourceOverride") ||
        !section["ScreenResourceOverride"].is_object())
        return ids;
    // Entries that are not texts are reported and left out, so the list can be shorter than the
    // configured object. An ID used by two screens appears twice.
    for (const auto& [screen, id] : section["ScreenResourceOverride"].items()) {
        if (id.is_string())
            ids.push_back(id.get<std::string>());
        else
            ZPAlertMessage("ZPProductConfigManager: the screen override of " + screen + " is not a text");
    }
    return ids;
}

std::string ZPProductConfigManager::getScreenResourceOverride(std::string screenName)
{
    // Read quietly: screens ask for their override before any configuration exists.
    const json::json_pointer& pointer = sections_.at(EconomyConfig);
    // With a pointer, contains answers false where at() would throw. Going round getConfiguration
    // avoids its alert and crash report for a configuration that is not there yet.
    if (!configuration_.contains(pointer))
        return "";
    const json& section = configuration_.at(pointer);
    if (!section.is_object() || !section.contains("ScreenResourceOverride"))
        return "";
    const json& overrides = section["ScreenResourceOverride"];
    // An override that is null or a number counts as none, without a report.
    if (!overrides.is_object() || !overrides.contains(screenName) || !overrides[screenName].is_string())
        return "";
    return overrides[screenName].get<std::string>();
}
