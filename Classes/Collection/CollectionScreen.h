#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloSortableGun;
class NodeBase;
class NodeCollectionViewer;

// The screens of other areas that the collection reaches. Each area's setup fills its slot at
// launch; in a process that installs none an empty slot logs one line and does nothing.
struct CollectionLinks {
    // The cards that unlock a gun the player does not own.
    std::function<void(const std::string& gunKey)> showCardsToCollect;
    // The gold pass offer for a gun the player does not own ("GoldPassUnlocksCards").
    std::function<void(const std::string& gunKey)> showUnlockAllGuns;
    // The knowledge base opened at a section, laid down.
    std::function<void(const std::string& section)> showKnowledgeBase;
};

// The gun list the collection shows and the view settings it was made with.
struct GunCollectionState {
    std::vector<std::shared_ptr<KaloSortableGun>> guns;
    bool showUnreleased = false;
    bool rarityMode = false;
    std::string cellType = "CollectionSmall";
    // A sort label, or "COLLECTED CARD RARITY"; empty sorts by "Name".
    std::string sortKey;
    // A group label or "CUSTOM" for a name search; empty: no filter.
    std::string filterGroup;
    std::string filterValue;
};

// The gun catalogue as a scrolling grid of gun cards under a progress header (owned guns, or in
// rarity mode the guns held at each card rarity or higher), with the bar of controls that sort,
// filter, search and switch card size, rarity marks and unreleased guns. Controls change
// pendingState; the viewer's next rebuild takes it over as appliedState, which cell filling and
// taps read. Cells are clones of two template cards made at load. Registered as
// "CollectionScreen"; a lifecycle reset forgets it. Main thread only.
class CollectionScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    CollectionScreen();
    ~CollectionScreen() override;

    static CollectionScreen* screen();
    static CollectionLinks& links();

    void start() override;
    void stop() override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void gotScreenNotification(const std::string& notificationName, nlohmann::json& data) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;
    void createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer* viewer) override;

    // ---- controls ----
    void setSortField(std::string sortKey);
    void setFilter(std::string group, std::string value);
    void searchByText();
    void toggleCardSize();
    void toggleRarityMode();
    void toggleShowUnreleased();
    void clearFilter();

    // The percent label's text: count * 100 / total truncated, 0 when total is 0.
    static std::string percentText(int count, int total);
    // "/TrainingConfig/SortByOwned"; false (with one alert) when it is missing or no boolean.
    static bool sortOwnedFirst();

    const std::string largeCellType = "CollectionLarge";
    const std::string smallCellType = "CollectionSmall";
    std::shared_ptr<NodeBase> smallCardTemplate;
    std::shared_ptr<NodeBase> largeCardTemplate;
    GunCollectionState appliedState;
    GunCollectionState pendingState;
    bool perksAtLoad = false;

private:
    static bool playerHasPerks();
    // The viewer under the root node, found without an alert; null without a layout.
    std::shared_ptr<NodeCollectionViewer> viewerUnderRoot() const;
    void buildTemplates(const std::shared_ptr<NodeBase>& viewer);
    void populateHeaderCell(int flatIndex, NodeVector& nodes);
    void populateGunCell(int indexInSection, const std::string& cellType, NodeVector& nodes);
    void collectableCardsChanged(const nlohmann::json& modifiedKeys);
};
