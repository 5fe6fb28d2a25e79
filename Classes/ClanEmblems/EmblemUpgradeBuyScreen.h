#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanEmblems/ClanStoreItem.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// Where the buy screen sends a player short of rubies: the collectable store, which another
// area builds. Empty slots log one line and nothing happens.
struct EmblemStoreLinks {
    // The store screen that "OPEN RUBIES" brings in; null when it cannot be made.
    std::function<ZPScreen*()> collectableStoreScreen;
    // Scrolls that store to its last section (the rubies).
    std::function<void(ZPScreen* store)> scrollToLastSection;
};

// Spending currency on one clan emblem component: buying it outright (clan store lines) or
// buying its next rarity (owned components). What is bought belongs to the clan; only the
// leader spends clan coins on purchases, and other members paying rubies are warned first.
// One shared instance, registered as "EmblemUpgradeBuyScreen"; layout "KaloMenu+UpgradeBuyScreen".
class EmblemUpgradeBuyScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    EmblemUpgradeBuyScreen();
    ~EmblemUpgradeBuyScreen() override;

    static EmblemUpgradeBuyScreen* screen();
    static EmblemStoreLinks& links();

    static void showForPurchase(const ClanStoreItem& item, const nlohmann::json& ownership, std::function<void()> done);
    static void showForUpgrade(const std::string& key, const nlohmann::json& ownership, std::function<void()> done);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void showClanOwnershipWarningIfNeeded(std::function<void()> action);
    void upgradeTouched(bool payWithRubies);
    void buyCurrentItem();
    void showNotEnoughRubies();
    // "OPEN RUBIES": every active clan screen out, the store in, in one transition.
    void openRubyStore();

    // Costs from "/ClanConfig/Emblems" "UpgradeCost", index rarity - 1; 0 outside rarities 1-5.
    // A missing or unreadable value is reported and answers -1, so no price is taken as 0.
    static int64_t getXPCostForRarity(int rarity);
    static int64_t getClanCoinCostForRarity(int rarity);
    static int64_t getRubyCostForRarity(int rarity);
    // "RubiesPerXP"; -1 (reported) when missing or no number.
    static float getRubiesPerXP();
    // The "xp" of the ownership entry of emblemKey's component; 0 without one.
    int64_t getEmblemXP() const;

    // have / need for a progress bar: full when need is 0 or less, never a non-finite value.
    static float progressFraction(int64_t have, int64_t need);

    int64_t upgradeRubyCost = 0;
    int64_t upgradeClanCoinCost = 0;
    bool needsMoreXP = true;
    int ownedMaxRarity = -1;
    std::function<void()> onDone;
    nlohmann::json ownershipList;
    bool isPurchase = false;
    int64_t purchaseRubyPrice = 0;
    int64_t purchaseClanCoinPrice = 0;
    std::string emblemKey;
    std::vector<std::string> variantKeys;
    std::map<std::string, int> variantRarities;
    // The upgrade prices could not all be read: nothing is sent.
    bool upgradePriceUnreadable = false;

private:
    void findOwnedRarity();
    void correctUpgradeTarget();
    void removeModeNodes();
    void fillVariants();
    void fillPreview();
    void fillTitleAndRarity();
    void fillBuyButton();
    void fillUpgradePrices();
    void sendCommand(const std::string& command, const nlohmann::json& cost);
    void commandSucceeded();
    void commandFailed(const std::string& message);
};
