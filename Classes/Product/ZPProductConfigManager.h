#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductConfigManagerBase.h"

// The sections of the remote configuration; callers everywhere pass these numbers.
enum ConfigSettings : int {
    VersionConfig = 0,
    StoreConfig = 1,
    TrainingTriggers = 2,
    TutorialDefaults = 3,
    SortByOwned = 4,
    TrainingConfig = 5,
    LoadoutFreeSlots = 6,
    ContestConfigGlobal = 7,
    DailyRewardConfig = 8,
    ContestRewardPercent = 9,
    EconomyConfig = 10,
    ReferralSharePath = 11,
    ReferralShareText = 12,
    RangeConfig = 13,
    Surveys = 14,
    ReputationFairWarnings = 15,
    ReputationPoliteWarnings = 16,
    StarsNeededToPost = 17,
    StarsNeededToMessage = 18,
    StarsNeededToSendUnfair = 19,
    ClanConfig = 20,
    ClanXPRewards = 21,
    ClanPermissions = 22,
    ClanEmblems = 23,
};

// The game's remote configuration: the "KaloConfig" row of the player's split test laid over
// the "default" row, section by section. Dropped at every reset and loaded again at startup.
class ZPProductConfigManager : public ZPProductConfigManagerBase {
public:
    // The instance; every call also installs it as the engine's configuration hook.
    static ZPProductConfigManager* sharedManager();

    ZPProductConfigManager();

    void reset() override;
    bool startup() override;

    std::string getSplitTestName() override;
    // A copy of the section. A section that does not resolve (nothing loaded, or a key out of
    // the table) gives null after an alert and the "BadConfiguration" crash record: the
    // callers run inside frames and callbacks, where an exception would end the program.
    nlohmann::json getConfiguration(int key) override;
    int getProductTargetIndex() override;
    std::vector<std::string> getScreenResourceOverrideIDs() override;
    std::string getScreenResourceOverride(std::string screenName) override;

    bool isSplitDataValid(const nlohmann::json& document);

    // Typed getters: the key's value, or the default when the section or key is missing or
    // the value has the wrong type (the last with an alert).
    int getVotesAfterEntry();
    int getDiscordRubyReward();
    std::vector<int> getTradingRubyReward();
    int getTradingMinCP();
    int getLegendaryMinCP();
    int getTrainingSteps();
    int getGunsBetweenCardPacks();
    int getMaxTradeCount();
    bool shouldShowFlippingCardsOnHome();
    bool shouldShowOffersInStore();
    bool shouldShowFreeStuffInStore();
    bool doesGoldPassUnlockCards();
    bool areTradesGoldPassOnly();
    bool shouldShowMarket();
    int getCPToCreateClan();
    int getClanJoinRewardMinCP();
    std::vector<int> getClanJoinRewards();
    int getApproveInviteRole();
    // The key's boolean in the section: `absent` when the section or key is missing, `wrongType`
    // (with a log line and an alert) when the value is not a boolean. For callers where a
    // damaged value must not grant or show anything.
    bool boolSetting(int section, const char* key, bool absent, bool wrongType);

    // The number of sections; the validation walks all of them.
    static constexpr int kSectionCount = 24;

private:
    int intFromSection(int section, const char* key, int fallback);
    bool boolFromSection(int section, const char* key, bool fallback);

    std::unordered_map<int, nlohmann::json::json_pointer> sections_;
    std::string splitTestName_;
    nlohmann::json configuration_;
};
