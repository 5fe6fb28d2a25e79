#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloRewardDefinition;
class NodeButton;
class NodeCollectionViewer;
class NodeTextLabel;

// The store's screens built elsewhere. Each area's setup fills its slots at launch; in a process
// that installs none an empty slot logs one line and does nothing.
struct CollectableStoreLinks {
    // The odds of a pack (limitToLowRarities, showDrawProtection, the pack's position, the
    // event key).
    std::function<void(const std::shared_ptr<KaloRewardDefinition>& definition, bool limitToLowRarities,
                       bool showDrawProtection, int storeIndex, const std::string& eventKey)>
        showProbabilitiesPopup;
    // The special offer popup of one active offer.
    std::function<void(const ActiveSpecialOffer& offer)> showSpecialOffer;
};

// The main store: one scrolling list where the player claims the free coins, cards and daily
// spin, sees the limited-time offers made to them, browses the card packs on sale and buys
// rubies. The coin and ruby balances sit above it. Saves nothing itself: claims and purchases
// go to the server and the platform's store, and the list follows the player's record, the
// catalogue and the offers. One shared instance, registered as "CollectableStoreScreen";
// layout "KaloMenu+V11_StoreScreen"; forgotten on reset. Main thread only.
class CollectableStoreScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    CollectableStoreScreen();
    ~CollectableStoreScreen() override;

    static CollectableStoreScreen* screen();
    static CollectableStoreLinks& links();

    // ---- ZPScreen ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void show() override;
    void gotScreenNotification(const std::string& notificationName, nlohmann::json& data) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    // ---- NodeCollectionViewerDelegate ----
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- list and cells ----
    void buildSections();
    void populateStoreItemCell(int storeSection, int item, NodeVector& nodes);
    void populateDailyWeeklyCell(int storeSection, int item, NodeVector& nodes);
    void populateRubiesCell(int item, NodeVector& nodes);
    void populateFreeStuffCell(int section, int item, NodeVector& nodes);
    // An offer cell: the root and the 17 named nodes of the "SpecialOffer" cell type. A
    // container or reward position it detaches stays detached when the viewer reuses the cell.
    void populateSpecialOfferCell(int item, NodeVector& nodes);
    // Rubies, gold pass, then the reticles, at the three positions with their texts, in place of
    // what an earlier fill of the cell showed there; more than three are refused with an alert
    // and nothing is shown.
    void populateOfferRewards(const ActiveSpecialOffer& offer, const NodeVector& positions, const NodeVector& texts);
    void updateFreeCoinsButton(const std::shared_ptr<NodeBase>& button);
    void updateFreeCardsButton(const std::shared_ptr<NodeBase>& button);
    void updateDailySpinButton(const std::shared_ptr<NodeBase>& button);
    void updateCurrencyLabels();
    // The once-per-second refresh of the time texts of the cells in view.
    void updateVisibleCells();

    // ---- actions (CollectableStoreScreenActions.cpp) ----
    void storeItemTappped(int storeSection, int item);
    void freeStuffTapped(int item);
    void rubiesItemTapped(int item);
    void buyStarterPack();
    void backToHome();
    void showStarterPackOdds();
    // Scrolls to the rubies section; nothing before the screen was loaded.
    void scrollToLastSection();
    // A free coin or card claim is due, or the daily spin is due again.
    static bool isFreeRewardReady();
    // "MinutesBetweenRewards" of the daily spinner, read afresh; none when it is not a number.
    static std::optional<double> minutesBetweenSpins();

    // Fixed names.
    const std::string backgroundBoxName = "BackgroundBox";
    const std::string viewItemActivity = "viewItem";
    const std::string freeItemActivity = "freeItem";
    const std::string viewRubiesActivity = "viewRubies";
    const std::string storeItemCellType = "StoreItem";
    const std::string dailyWeeklyCellType = "DailyWeekly";
    const std::string rubiesCellType = "Rubies";
    const std::vector<std::string> storeItemNodeNames = {"CardPackName", "CardPacks_Preview", "DetailsButton",
                                                         "ExpiresIn", "GoldShield"};
    const std::vector<std::string> dailyWeeklyNodeNames = {"CardPackName",           "CardPacks_Preview",
                                                           "DailyWeeklyDetailsButton", "DailyWeeklyExpiresIn",
                                                           "TodaysCard",             "TodaysCardLabel"};
    const std::vector<std::string> rubiesNodeNames = {"Rubies_ContentBounds", "RubiesAmountLabel", "RubiesBonusLabel",
                                                      "RubiesButton"};

    int offersSectionCount = 0;
    int freeStuffSectionCount = 0;
    bool needsReload = false;
    // A card set whose item opens on the first frame without a running transition.
    std::string selectedSetKey;
    std::shared_ptr<NodeBase> backgroundBox;
    std::shared_ptr<NodeTextLabel> coinsLabel;
    std::shared_ptr<NodeTextLabel> rubiesLabel;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    std::vector<NodeCollectionSection> sections;
    std::vector<ActiveSpecialOffer> activeOffers;
    // Whether each free button has its claimable look: it is restyled only when this changes.
    bool freeCoinsClaimable = true;
    bool freeCardsClaimable = true;
    bool dailySpinClaimable = true;

    // Frame time summed for the once-per-second update; one for the process.
    static float secondTimer;
};
