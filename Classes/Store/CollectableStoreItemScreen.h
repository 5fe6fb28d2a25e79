#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeButton;
class NodeCollectionViewer;
class NodeTextLabel;
class ZPRow;
struct KaloCollectableStoreItem;
struct KaloCollectableStorePack;

// The card pack popup: one store item with its name, description, preview cards, the time
// left, and one buy option per pack (price buttons for one or five, the stock left, the crate,
// the guaranteed contents, the odds). Buying goes through the catalogue's buyPack; the popup
// checks the stock first and raises the set row's sold count locally before the request, so
// the stock shows at once. Modal, layer 11, over the store; one shared instance registered as
// "CollectableStoreItemScreen", unloaded when hidden and forgotten on reset. Main thread only.
class CollectableStoreItemScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    CollectableStoreItemScreen();
    ~CollectableStoreItemScreen() override;

    static CollectableStoreItemScreen* screen();
    // Keeps the item and its place in the catalogue and lays the popup down over the store.
    static CollectableStoreItemScreen* showScreenForItem(int sectionIndex, int itemIndex,
                                                         std::shared_ptr<KaloCollectableStoreItem> item);

    // ---- ZPScreen ----
    void start() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    // ---- NodeCollectionViewerDelegate ----
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // Buys count packs (1 or 5) of the pack at packIndex; nothing outside the item's packs.
    void buyButtonTapped(int packIndex, int count);
    void populateBuyButton(int packIndex, const std::shared_ptr<NodeButton>& buyButton,
                           const std::shared_ptr<NodeButton>& buyFiveButton, const KaloCollectableStorePack& pack);
    void populateTopCell(NodeVector& nodes);
    void populatePackCell(int packIndex, NodeVector& nodes, NodeCollectionViewer* viewer);
    void updateCurrencyLabels();
    void updateExpiryLabel(bool checkExpiring);
    void probabilitiesInfoTapped(int packIndex);

    int sectionIndex = -1;
    int itemIndex = -1;
    std::shared_ptr<KaloCollectableStoreItem> storeItem;
    int threeOptionThreshold = 3;
    const std::string backgroundNodeName = "Background";
    const std::string topCellType = "Top";
    const std::string twoOptionsCellType = "TwoBuyOptions";
    const std::string threeOptionsCellType = "ThreeBuyOptions";
    const std::vector<std::string> topCellNodeNames = {"ItemLabel",        "CardPackPreview1", "CardPackPreview2",
                                                       "CardPackPreview3", "PackDescription",  "ViewProgressButton",
                                                       "ExpirationExplanation"};
    const std::vector<std::string> packCellNodeNames = {
        "BuyOptionLabel",   "BuyInfoTouch",          "BuyButton",       "BuyButton5X",        "CrateContainer",
        "ExtraOdds",        "StockLabel",            "BaseCardBox",     "BaseCardQuantity",   "CommonCardBox",
        "CommonCardQuantity", "UncommonCardBox",     "UncommonCardQuantity", "RareCardBox",   "RareCardQuantity",
        "EpicCardBox",      "EpicCardQuantity",      "LegendaryCardBox", "LegendaryCardQuantity", "AvatarBox",
        "AvatarView",       "RubyBox",               "RubiesQuantity"};
    std::shared_ptr<NodeBase> background;
    std::shared_ptr<NodeTextLabel> coinsLabel;
    std::shared_ptr<NodeTextLabel> rubiesLabel;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    std::shared_ptr<NodeTextLabel> expiresLabel;

private:
    void showStockLabel(int packIndex, const KaloCollectableStorePack& pack, NodeVector& nodes);
    void showCrate(int packIndex, NodeVector& nodes);
    void placeRewardBoxes(const KaloCollectableStorePack& pack, NodeVector& nodes, NodeCollectionViewer* viewer,
                          const std::string& cellType);
    void reloadCells();
    // The player's KaloPersonalPurchases count of a pack; 0 without a row.
    int personalCount(const KaloCollectableStorePack& pack) const;
};
