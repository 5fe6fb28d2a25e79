#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

class NodeBase;

// The item kinds of a reward, in the reveal screen's numbering.
enum class RewardAwardType : int {
    Gun = 0,
    Attachment = 1,
    Pattern = 2,
    Avatar = 3,
    Reticle = 4,
    Banner = 5,
    Title = 6,
};

// One reward the game server granted ("GotReward"): currency amounts, items by object type,
// stickers, collectable cards, the crate that presents them, a message and a silent flag.
// Always held by shared pointer; the reward screens set each currency amount to 0 once they
// have shown it, so an amount is shown once. Main thread only.
class KaloReward {
public:
    // The "GotReward" command object as it came ("command" is ignored). A value that is not an
    // object gives an all-default reward; a member of the wrong type keeps its default, with
    // one alert. Never throws.
    explicit KaloReward(const nlohmann::json& reward);

    // Folds a later reward into this one; null changes nothing.
    void mergeWith(const std::shared_ptr<KaloReward>& later);
    // No gun, attachment, pattern, avatar, banner, title, sticker or card. Reticles, new
    // stickers, exchanged cards and currency do not count.
    bool hasNoItems() const;
    // The same question as the test cases ask it: only currencies to show.
    bool isCurrencyOnly() const { return hasNoItems(); }

    // The object type of a RewardAwardType; "" for any other value.
    static std::string getAwardTypeName(int awardType);
    // Counts the node's text from start up to start + amount in 0.05 s steps (at most about
    // 45 of them); always ends on start + amount, also for an amount of 0 or less.
    static nlohmann::json constructCountUpAction(int start, int amount, const std::shared_ptr<NodeBase>& node);
    // "+N Coins" into "CoinText", "+N Clan Coins" into "CoinText", "+N Rubies" into "RubyText",
    // "+N Duplicate Cards" into "DuplicateCardsText".
    static nlohmann::json constructCoinTextAction(int amount);
    static nlohmann::json constructClanCoinTextAction(int amount);
    static nlohmann::json constructRubyTextAction(int amount);
    static nlohmann::json constructDuplicateCardsTextAction(int amount);

    std::int32_t totalClanCoins = 0;
    std::int32_t totalGoldCoins = 0;
    std::int32_t goldCoins = 0;
    std::int32_t clanCoins = 0;
    std::int32_t totalEventCurrency = 0;
    std::int32_t totalRubies = 0;
    // The device's records of the granted rewards folded into this one, dropped once it is
    // shown (KaloRewardManager).
    std::vector<std::uint64_t> keptIDs;
    bool isSilent = false;
    std::string message;
    std::string crate = "DailyCrate";
    // Item key -> what the server paid in coins for a duplicate (0 for a new item).
    std::unordered_map<std::string, std::int32_t> guns;
    std::unordered_map<std::string, std::int32_t> attachments;
    std::unordered_map<std::string, std::int32_t> patterns;
    std::unordered_map<std::string, std::int32_t> newStickers;
    std::unordered_map<std::string, std::int32_t> collectableAvatars;
    std::unordered_map<std::string, std::int32_t> reticles;
    std::unordered_map<std::string, std::int32_t> profileBanners;
    std::unordered_map<std::string, std::int32_t> profileTitles;
    // One entry per sticker or card; duplicates repeat.
    std::vector<std::string> stickers;
    std::vector<std::string> collectableCards;
    std::vector<std::string> exchangedCards;
    // The "KaloCrate" row of crate; exists == false when the store has none.
    ZPRow crateRow;

private:
    // Looks the crate's row up; a missing row is alerted and leaves crateRow as it was.
    void lookUpCrateRow();
};
