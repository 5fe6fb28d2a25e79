#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

class KaloRewardDefinition;

// The clan area's rewards tab (tab 2). In claim mode it shows the week that has just ended:
// the tiers the clan unlocked, three rewards per tier to pick from and the player's own XP
// against the bonus threshold, counting down to the end of claiming. Otherwise (running mode)
// it shows the current week's progress towards the next tier. The offer of a week is the
// "KaloClanRewardStore" row of that week. Registered as "ClanRewardsScreen"; unloads when it
// stops, so every showing reads the user record, the clan and the configuration afresh and
// starts with nothing selected. Main thread only.
class ClanRewardsScreen : public ZPScreen {
public:
    static constexpr int kTierCount = 6;
    static constexpr int kRewardsPerTier = 3;
    static constexpr int kRewardCount = kTierCount * kRewardsPerTier;
    static constexpr double kWeekSeconds = 604800.0;

    ClanRewardsScreen();

    static ClanRewardsScreen* screen();

    // Whether the week that has just ended waits to be claimed: not claimed yet, the player
    // earned XP in it and the clan unlocked a tier. Needs no screen; ignores the bonus threshold.
    static bool hasUnclaimedReward();
    // The current week: server seconds / 604800, truncated.
    static int64_t currentWeek();
    static int64_t weekOfServerTime(double serverSeconds);
    // The player's own XP in a week (0 when neither of the record's two weeks is it).
    static int64_t getPersonalXPForPeriod(int64_t period);
    // The current clan's XP in a week; 0 without a clan or when neither of its weeks is it.
    static int64_t getClanXPForPeriod(int64_t period);
    // The position of the first "TotalXPToLevel" entry above xp; 6 when none is, or when the
    // list is missing or unreadable (reported).
    static int32_t getUnlockedTierCount(int64_t clanXP);
    // "PersonalBonusAt"; 0 when it is not configured (reported), which the screen treats as a
    // locked bonus rather than one everybody reaches.
    static int64_t getPersonalBonusAt();
    static bool isPersonalBonusConfigured();
    // The "TotalXPToLevel" entry of tier 1 to 6; 0 for any other tier or a missing entry.
    static int64_t getTotalXPForTier(int32_t tier);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    // The week shown, its XP and mode, for the server time given.
    void computeWeekData(double serverSeconds);
    // Selects or deselects one reward (index 0 to 17) by the tier rules, with the player's
    // errors as fading texts.
    void toggleReward(int index);
    // In every tier only the first (lowest) selected reward stays.
    void clearBonusSelections();
    void clearTierSelections(int tier);
    void updateRewardSelection(int index);
    // The player's error the claim would have, or "".
    std::string getSelectionWarning() const;
    struct Claim {
        std::vector<int> rewardIndexes;
        int bonusColumn = -1;
        int bonusIndex = -1;
    };
    Claim buildClaim() const;
    void claimSelectedReward();
    void populateRewardCell(const std::shared_ptr<NodeBase>& container, const KaloRewardDefinition& reward);
    void loadOffer();

    double weekEndTime = 0;
    bool weekFinished = false;
    bool bonusUnlocked = false;
    int64_t personalBonusAt = 0;
    std::array<bool, kRewardCount> selectedRewards{};
    int64_t shownPeriod = 0;
    int32_t unlockedTierCount = 0;
    int64_t personalXP = 0;
    int64_t teamXP = 0;
    int64_t nextTierXP = 0;

private:
    void showTiers();
    void showProgress();
    bool populateAmountCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                            const std::shared_ptr<NodeBase>& sub, const KaloRewardDefinition& reward);
    void populateItemCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                          const std::shared_ptr<NodeBase>& sub, const std::string& item);
    void populateCardCell(const std::shared_ptr<NodeBase>& holder, const std::shared_ptr<NodeBase>& label,
                          const std::shared_ptr<NodeBase>& sub, const KaloRewardDefinition& reward);
    std::shared_ptr<NodeBase> addPicture(const std::shared_ptr<NodeBase>& holder, const std::string& name,
                                         const std::string& templateName, const std::string& key,
                                         const nlohmann::json& value, bool webImage);
};
