#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPNotificationManager.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPLifecycleManagerSystem.h"

// A set reward of one group of a set variant that the player has started or completed and
// not yet claimed.
struct SetRewardProgress {
    std::string setKey;
    std::string variantKey;
    std::string groupKey;
    // Active cards of the group in this variant that the player owns at least once.
    int collected = 0;
    // Active cards of the group in this variant.
    int total = 0;
};

// How far a variant and group moved since the previous computation.
struct CollectionProgressUpgrade {
    int previousCount = 0;
    int newCount = 0;
    int total = 0;
};

// Why the other player may decline a proposed trade. 1, 2 and 4 are reasons the other player
// picks himself; the evaluation never gives them.
enum class TradeRejectionReason : int {
    Unfair = 3,
    Rarity = 5,
    Award = 6,
    CardCountOffered = 7,
    OutOfPrint = 8,
    GlobalCount = 9,
};

// The collectable card catalogue and the player's cards as the object store holds them:
// catalogue queries (every key bound as a parameter), the ownership and progress caches kept
// in step with the owned-card and completed-reward tables, the claimable set rewards, the
// global counts and prices from the server, card scores and the trade evaluation.
// A lifecycle system right after the card manager. Main thread only.
//
// Files: KaloCollectableCardManager.cpp (life cycle, notifications, the free functions),
// KaloCollectableCardManagerCaches.cpp (cache rebuilds, ownership and rarity, collection
// progress), KaloCollectableCardManagerCatalogue.cpp (catalogue rows),
// KaloCollectableCardManagerTrades.cpp (global counts, prices, print runs, scores and trades);
// KaloCollectableCardDetail.h holds what they share.
class KaloCollectableCardManager : public ZPNotificationConsumer, public ZPLifecycleManagerSystem {
public:
    // The one instance, made on first use with empty caches.
    static KaloCollectableCardManager* sharedManager();

    // Unsubscribes and empties ownedGuns and ownedPatterns only; the other caches keep their
    // values until the next start-up.
    void reset() override;
    // Rebuilds every cache, subscribes to the owned-card and completed-reward updates and
    // loads the trading fee price points. Always true.
    bool startup() override;
    // An owned-card update rebuilds ownership; every notification rebuilds the reward lists.
    void receiveNotification(std::string name, void* payload) override;

    // ---- Cache rebuilds (start-up and the update notifications) ----
    void rebuildItemOwnership();
    void rebuildVariantGroupTotals();
    void rebuildVariantGroupOwnedCounts();
    void rebuildSetRewardProgress();

    // ---- Ownership and rarity ----
    // The highest rarity of the player's owned active cards of the gun; 0 without one.
    int getOwnedRarityForGun(const std::string& gunKey) const;
    // How many guns have an owned card of at least this rarity.
    int countGunsWithOwnedRarityAtLeast(int rarity) const;
    // The highest rarity among all owned active cards; 0 without one.
    static int getHighestOwnedRarity();
    // The highest-rarity card of the gun with an owned count above 0; "" without one.
    static std::string getHighestOwnedCardForGun(const std::string& gunKey);
    // The highest-rarity card of the gun with an owned row at all (count 0 included); "".
    static std::string getHighestCardWithOwnedRowForGun(const std::string& gunKey);

    // ---- Catalogue rows ----
    // Every card of the gun, highest rarity first.
    static std::vector<ZPRow> getAllCardsForGun(const std::string& gunKey);
    // The card joined with its set ("setName") and variant ("variantName", "nameLong",
    // "isAward", the variant's "imageCardKey"); the card's name is "cardName". No row (with an
    // alert) for an empty key or a card without set or variant.
    static ZPRow getCardSetVariantJoinRow(const std::string& cardKey);
    // The set of the variant ("key", "imageCardKey", "name"); no row with an alert.
    static ZPRow getSetForVariantKey(const std::string& variantKey);
    // Every card of the variant, active or not.
    static std::vector<ZPRow> getAllCardsForVariant(const std::string& variantKey);
    // The set's variants that are not awards, highest rarity first.
    static std::vector<ZPRow> getNonAwardsVariantsForSetOrderedByRarity(const std::string& setKey);
    // The rows whose key is in the set, in the store's order; empty (alert) for an empty set.
    static std::vector<ZPRow> getCollectableCardsWithIDs(const std::unordered_set<std::string>& cardKeys);
    static std::vector<ZPRow> getVariantsWithIDs(const std::unordered_set<std::string>& variantKeys);
    // The keys of the active cards of exactly this set, group and variant (empty keys match
    // only empty keys) of which the player owns no copy.
    static std::vector<std::string> getUnownedCards(const std::string& setKey, const std::string& groupKey,
                                                    const std::string& variantKey);
    // The card's frame sprite ("t1_card".."t5_card" for tier variants, else by rarity;
    // "general_card" with an alert for a missing card or a rarity outside 0 to 5). isAward,
    // when given, receives whether the card is an award card.
    static std::string getRaritySpriteForCard(const std::string& cardKey, bool* isAward = nullptr);

    // ---- Collection progress ----
    // Recounts the owned cards per variant and group and returns, by "variant+group" key,
    // every count that rose since the previous count; total 100 for a key unknown at
    // start-up.
    std::map<std::string, CollectionProgressUpgrade> getCollectionProgressUpgrades();
    // Takes the cards that rewards received but not yet shown made new back out of the owned
    // counts the next upgrades are measured from: those rows were stored before start-up
    // counted, and their reveal must still show the progress. A card is new when its owned
    // count equals the copies listed.
    void leaveUnshownCardsOutOfProgressBaseline(const std::vector<std::string>& cardKeys);
    // Whether the player's owned count of the card equals the copies just received (so none
    // were owned before). False with an alert for an empty key or a card without an owned row.
    bool isNewOwnedCard(const std::string& cardKey, int receivedCount);

    // ---- Global counts, prices and print runs ----
    // The server's {card key: [global count, buy, sell]}; replaces the previous data.
    static void setGlobalCardCounts(const nlohmann::json& counts);
    // 0 for a card without data (also before the server answered).
    static int getGlobalCardCount(const std::string& cardKey);
    // (buy, sell) moved by the trading fee price points; (0, 0) for a card without data.
    static std::pair<int, int> getBuyAndSellPriceForCard(const std::string& cardKey);
    // Whether the card's group has ended its print period (in print exactly at the end).
    // True for a missing card or set, false when the print times cannot be read.
    static bool isCardOutOfPrint(const std::string& cardKey);
    // The global count the card is expected to reach at the end of its print period.
    int projectPrintRunCount(const ZPRow& cardRow);

    // ---- Scores and trades ----
    // The summed score of the cards; scaled lowers the points of cards many players hold.
    static int getScoreForCards(const std::vector<std::string>& cardKeys, bool scaledByGlobalCounts);
    static bool containsAwardCard(const std::vector<std::string>& cardKeys);
    // The rows of the keys that exist, in list order (an alert for each missing one).
    std::vector<ZPRow> getCardRowsForKeys(const std::vector<std::string>& cardKeys);
    // Why the player who would give the requested cards for the offered ones may decline.
    TradeRejectionReason getTradeRejectionReason(const std::vector<std::string>& offeredCardKeys,
                                                 const std::vector<std::string>& requestedCardKeys);

    // ---- Caches (read directly by the game's screens) ----
    // "variant+group" -> active cards.
    std::unordered_map<std::string, int> variantGroupTotals;
    // "variant+group" -> active cards with an owned count above 0.
    std::unordered_map<std::string, int> variantGroupOwnedCounts;
    // Gun key -> highest rarity of its owned active cards.
    std::unordered_map<std::string, int> highestOwnedRarityByGun;
    // Ascending price thresholds of "/EconomyConfig/TradingFeePricePoints".
    std::vector<int> tradingFeePricePoints;
    std::vector<SetRewardProgress> completedSetRewards;
    std::vector<SetRewardProgress> inProgressSetRewards;
    std::unordered_set<std::string> ownedGuns;
    std::unordered_set<std::string> ownedPatterns;
    std::unordered_set<std::string> ownedAttachments;
    std::unordered_set<std::string> patternsWithCards;
    std::unordered_set<std::string> gunsWithCards;
    std::unordered_set<std::string> attachmentsWithCards;

private:
    KaloCollectableCardManager();
    ~KaloCollectableCardManager() = default;

    void subscribeToTableUpdates();
    void loadTradingFeePricePoints();
};

// One (key, count) pair per distinct key, in the order of first appearance.
std::vector<std::pair<std::string, int>> countCardKeys(const std::vector<std::string>& cardKeys);

// Sticker cards are keyed "Sticker_" + the sticker's key.
bool isStickerCardKey(const std::string& cardKey);
// The sticker key of a sticker card; "" with an alert for any other key.
std::string stickerKeyFromCardKey(const std::string& cardKey);
std::string cardKeyFromStickerKey(const std::string& stickerKey);
