#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/ZPRegisteredHook.h"
#include "Platform/ZPProductUserManagerBase.h"

// The player's record as the server sends it; each field bears its user-data key as its name.
// Name, e-mail, unconfirmed e-mail and creation date live in the engine's base.
struct KaloUserRecord {
    std::string clan;
    int clanRole = 0;
    bool clanInvites = false;
    int clanPayStage = 3;
    int64_t clanPeriod = 0;
    int64_t clanLastPeriod = 0;
    int64_t clanXP = 0;
    int64_t clanLastXP = 0;
    int64_t clanXPTotal = 0;
    int64_t clanRewardClaimedPeriod = 0;
    int sessionCount = 0;
    double dateModified = 0;
    double userValue = 0;
    std::string muteReason;
    double muteUntilDate = 0;
    int cratesOpened = 0;
    nlohmann::json crateSlotsBonus;
    nlohmann::json crateSlotsEarned;
    int totalRangeUses = 0;
    double lastBonusDate = 0;
    int designCount = 0;
    std::string discordID;
    int goldCoins = 0;
    int eventCurrency = 0;
    int skill = 1000;
    int rubies = 0;
    double lastTriviaDate = 0;
    double lastEventRangeDate = 0;
    int team = 1;
    bool teamPicked = false;
    int monthStars = 0;
    int stars = 0;
    nlohmann::json badges;
    std::string lastBadge;
    int spinCount = 0;
    double lastSpinDate = 0;
    int spinStreak = 0;
    int referralCount = 0;
    bool wasReferred = false;
    double dateLastiAP = 0;
    int totaliAP = 0;
    double lastiAPValue = 0;
    double maxiAPValue = 0;
    std::string avatar;
    std::string banner;
    std::string leftTitle;
    std::string rightTitle;
    std::string title;
    int points = 0;
    double dateCoinReward = 0;
    double dateSmallCoinReward = 0;
    double dateCardReward = 0;
    int tradeActions = 0;
    int tradeFlags = 0;
    double tradeFairScore = 0;
    double tradePoliteScore = 0;
    int tradeCount = 0;
    int rangeUses = 0;
    double lastRangeResetDate = 0;
    std::string country;
    std::string lastIP;
    double seasonPassUntil = 0;
    double seasonPassPerksUntil = 0;
    double subscribedUntil = 0;

    std::string objectType = "KaloUser";
    // The push token as hex text, kept until a user exists to send it for.
    std::string pendingPushToken;
    bool isSubscribed = false;
    bool wasEverSubscribed = false;
    nlohmann::json rawUserData;
};

// Where a user update that names a clan connects the clan's chat. The clan area registers it at
// launch; until then the update logs one line and connects nothing. Main thread only.
class KaloClanConnectHook : public ZPRegisteredHook<KaloClanConnectHook> {
public:
    virtual ~KaloClanConnectHook() = default;
    virtual void connect() = 0;
};

// The game's keeper of the player's record. The summary the engine copies into crash
// records is the base's userData.
class ZPProductUserManager : public ZPProductUserManagerBase, public KaloUserRecord {
public:
    // The instance; every call also installs it as the engine's user hook.
    static ZPProductUserManager* sharedManager();

    ZPProductUserManager() = default;

    // Reads the known keys into the record. A value of the wrong type leaves the whole record
    // as it was (alert and "BadUserData" crash record); nothing is thrown. A record without
    // "subscribedUntil" gains it as null, in the caller's object too.
    using ZPProductUserManagerBase::ingestNewUserData;
    void ingestNewUserData(nlohmann::json& data) override;

    // The persistent split-test value "ZP_User_Split_Test" as text, "default" without one.
    static std::string getSplitTest();
    nlohmann::json makeUserSummary() const;

    // Asks for a permanent username first when the player has none.
    void setUsernameIfNecessary(std::function<void(const nlohmann::json&)> onSuccess,
                                std::function<void(const nlohmann::json&, const std::string&)> onFailure);

    bool hasEmail() const;
    bool hasGoldPass() const;
    bool hasGoldPassPerks() const;
    std::string getUserID() const;
    bool canTrade() const;
    bool canEnterContests() const;
    bool canSendTradeMessage() const;
    bool canPostTrade() const;
    bool canSendUnfairTrade() const;

    void showReputationWarningsIfNeeded();
    // Shows the section's warning for a new lowest rating, remembered under the key.
    void showWarningForRating(int rating, std::string key, int section);
    // Shows the staff mute notice while a mute runs; true when it did.
    bool showMutedMessageIfMuted() const;

    static constexpr const char* kSplitTestKey = "ZP_User_Split_Test";

private:
    // Whether the subscription tag was ever sent by this process.
    bool subscriptionTagSent_ = false;
};
