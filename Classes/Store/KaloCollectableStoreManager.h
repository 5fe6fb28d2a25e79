#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Types.h"

class KaloRewardDefinition;

// The card-pack store: sections of items on sale, each item with the packs it sells, the named
// special packs ("Starter") and the rubies products. Built from the "store" column of the
// KaloCollectableCardStore row of the player's split test, else the "default" row
// (the format is read in KaloCollectableStoreManager.cpp).

// Kind of price of a pack.
enum class KaloCollectableStoreCurrency {
    None = 0,       // no valid price: buying fails with "No currency set"
    GoldCoins = 1,
    Rubies = 2,
    iAP = 3,        // real money, through the platform's store
};

// One pack of an item, or one special pack. Shared: screens and purchases keep their own
// reference, so a reload never pulls a pack from under them.
struct KaloCollectableStorePack {
    int cost = 0;              // one pack in coins or rubies; 0 for real money
    int quantity = 0;          // stock; 0 for no check
    int personalQuantity = 0;  // how many one player may buy; 0 for no check
    std::string name;          // sent to the server with a purchase
    std::string iAPProduct;    // product suffix of a real-money pack
    std::string crate;         // crate shown for the pack; "" for the default one
    KaloCollectableStoreCurrency currency = KaloCollectableStoreCurrency::None;
    std::shared_ptr<KaloRewardDefinition> reward;  // empty when the pack has no "Reward"
};

struct KaloCollectableStoreItem {
    std::string description;
    std::string name;  // sent to the server with a purchase
    std::string setKey;
    double startDateGoldPass = 0;  // milliseconds of server time
    double startDate = 0;
    double endDate = 0;
    // Position in the section's "Items" of the configuration, counting the items not listed:
    // the server resolves the item by it.
    unsigned index = 0;
    std::string groupKey;
    std::vector<std::string> variantsToShow;
    std::vector<std::shared_ptr<KaloCollectableStorePack>> packs;
};

struct KaloCollectableStoreSection {
    std::string sectionName;
    bool isTimed = false;
    // Only the items listed at the time of the load, in configuration order.
    std::vector<std::shared_ptr<KaloCollectableStoreItem>> items;
};

// One instance for the process, made on first use and kept to its end (not a lifecycle
// system; never reset). Main thread only.
class KaloCollectableStoreManager {
public:
    using PurchaseSuccess = std::function<void(const nlohmann::json& reply)>;
    using PurchaseFailure = std::function<void(const nlohmann::json& value, const std::string& message)>;

    // Made and loaded on the first call.
    static KaloCollectableStoreManager* sharedManager();

    // Rebuilds the catalogue from the configuration row. A missing row, or a configuration that
    // is not a JSON object of the documented types, shows one message and changes nothing.
    void load();
    void reload();

    int getSectionCount() const;
    // Empty when the index is out of range.
    std::shared_ptr<KaloCollectableStoreSection> getSection(int index) const;
    // A copy of the map; the packs are shared.
    std::unordered_map<std::string, std::shared_ptr<KaloCollectableStorePack>> getSpecials() const;
    // True when the end lies strictly between now and expireDayLimit days ahead.
    bool isExpiringSoon(double endTimeSeconds) const;
    // Up to seven preview cards per variant key, "KaloCollectableCards+<key>", interleaved
    // (first pick of every key, then the second ...), each key's cards shuffled.
    std::vector<std::string> getActiveVariantsForSets(const std::vector<std::string>& variantKeys,
                                                      const std::string& groupKey) const;

    // Record builders of parsed values, the same records `load` makes from the text. An invalid
    // "Cost" is reported and leaves currency None.
    static std::shared_ptr<KaloCollectableStorePack> buildPack(const nlohmann::json& json);
    std::shared_ptr<KaloCollectableStoreSection> buildSection(const nlohmann::json& json) const;
    std::shared_ptr<KaloCollectableStoreItem> buildItem(const nlohmann::json& json, int index) const;

    // Buys `quantity` packs for coins or rubies (one batch of "BuyCollectableCardPack", one
    // merged reveal), or one real-money pack ("SetiAPCollectableCardPack", then the store).
    // itemIndex is the position among the section's listed items. onSuccess runs once with the
    // last command's reply (an empty object after a store purchase); onFailure at most once.
    // A quantity below 1 sends nothing and calls neither. Returns at once.
    void buyPack(int sectionIndex, int itemIndex, int packIndex, int quantity, PurchaseSuccess onSuccess,
                 PurchaseFailure onFailure);

    // The crate of a pack that names none: "StoreCrateA", "StoreCrateB", then "StoreCrate3".
    static const std::vector<std::string>& defaultCrateNames();
    // The crate shown for the pack at packIndex of the item: its own, else the default table
    // shifted by one when the item has exactly two packs and the first is not in coins.
    static std::string crateForPack(const KaloCollectableStoreItem& item, int packIndex);

    // Fixed at construction, by position: product i shows pile image i and bonus i.
    std::vector<std::string> rubiesPileImages;
    std::vector<int> rubiesBonusAmounts;
    zcore::Color4F guaranteedColor;
    // The game's products containing "rubies", in product-list order.
    std::vector<std::string> rubiesProducts;
    int expireDayLimit = 24;
    std::vector<std::shared_ptr<KaloCollectableStoreSection>> sections;
    std::unordered_map<std::string, std::shared_ptr<KaloCollectableStorePack>> specials;

private:
    KaloCollectableStoreManager();
};

// What the purchase needs of screens built elsewhere. Empty slots log one line and do without.
struct KaloCollectableStoreLinks {
    // "OPEN RUBIES" after too few rubies: hides the card pack popup (pick up) and scrolls the
    // store to its rubies.
    std::function<void()> openRubies;

    static KaloCollectableStoreLinks& links();
};
