#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

#include "ClanEmblems/ClanStoreItem.h"

// The clan's emblem store: this week's components for sale that the clan owns in no rarity,
// and the next rarity of every owned component (those of the clan's current emblem apart).
// Lines open the emblem buy screen; after a purchase the store fetches the clan's ownership
// again and reloads. Modal; registered as "ClanStoreScreen"; unloads whenever hidden, so
// every opening rebuilds the lists. Main thread only.
class ClanStoreScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    ClanStoreScreen();
    ~ClanStoreScreen() override;

    static ClanStoreScreen* screen();
    // Fetches the clan's ownership behind the spinner, then slides the store in over the clan
    // page; a failure shows the "ERROR" message and opens nothing.
    static void showClanStore();
    // Fetches the ownership again and reloads the open store (after a purchase or upgrade).
    static void reloadWithNewOwnership();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- the steps of loading, in order ----
    void buildOwnership();
    void buildUpgrades();
    void buildStoreItems();
    void showBalances();
    void updateCountdown();

    // The line of one element of a week's "store" list; nothing for an element that names no
    // usable row, or whose price is missing (reported). Throws on a row or price that cannot be
    // read, which ends the walk over the list.
    std::optional<ClanStoreItem> readStoreItem(const nlohmann::json& element);
    struct PurchaseCost {
        int64_t rubies = 0;
        int64_t clanCoins = 0;
    };
    // "/ClanConfig" "Emblems" "PurchaseCost" of the rarity (an absent one of the two keys is 0);
    // nothing (reported) for a rarity outside 0-5 or a price that is not configured at all, so
    // no line is ever offered at 0 because a value was missing. Throws on a value of the wrong type.
    static std::optional<PurchaseCost> getPurchaseCost(int rarity);

    // The week the store sells: server seconds / 604800.
    static constexpr double kWeekSeconds = 604800.0;

    nlohmann::json ownershipList = nlohmann::json::array();
    std::map<std::string, int32_t> ownedRarities;
    std::map<std::string, int32_t> highestRarities;
    std::set<std::string> usableKeys;
    std::vector<ClanStoreItem> storeItems;
    std::vector<ClanStoreItem> equippedUpgrades;
    std::vector<ClanStoreItem> otherUpgrades;
    double periodEnd = 0;

private:
    static void fetchOwnership(bool openStore);
    const std::vector<ClanStoreItem>* sectionItems(int section) const;
    void showLineEmblem(const ClanStoreItem& item, const std::shared_ptr<NodeBase>& image);
    void populateStoreCell(const ClanStoreItem& item, NodeVector& nodes);
    void populateUpgradeCell(const ClanStoreItem& item, NodeVector& nodes);
};
