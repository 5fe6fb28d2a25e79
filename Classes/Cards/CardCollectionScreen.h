#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Cards/CardCollectionBuilder.h"
#include "Cards/CardCollectionState.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeBase;
class NodeCollectionViewer;
class ZPRow;

// The shared card filter popup that the card collection reaches. The card selection's setup
// fills the slots at launch; in a process that installs none an empty slot logs one line and
// does nothing (the filter then stays the collection's own reset filter, and no card counts as
// locked).
struct CardCollectionLinks {
    // SelectCardsFilterPopup::screen()->resetFilter(contextType).
    std::function<void(int contextType)> resetFilter;
    // SelectCardsFilterPopup::getFilterSettings: a copy of the popup's filter.
    std::function<FilterSettings()> getFilterSettings;
    // SelectCardsFilterPopup::showPopup(onChange, cardsFound, mode); the popup calls onChange
    // with the new filter each time the player changes it.
    std::function<void(std::function<void(const FilterSettings&)> onChange, int cardsFound, int mode)> showPopup;
    // SelectCardsFilterPopup::setCardsFound.
    std::function<void(int cardsFound)> setCardsFound;
    // The card keys of the owned rows whose "locked" is exactly "1".
    std::function<std::unordered_set<std::string>(const std::vector<ZPRow>& rows)> lockedCardsFromRows;
};

// Every collectable card as a sectioned grid of card pictures: awards, the six rarities from
// mythical down, the five base-set tiers. The player switches cell size, sorts, filters through
// the shared filter popup, searches by name or key, opens a card's screen or the set details,
// and goes back home. Actions build into stagedState; the viewer takes it over as
// displayedState at the middle of its transition, and cells and taps read only that. Follows no
// store updates: it unloads when hidden and reloads every cache when shown. Registered as
// "CardCollectionScreen"; a lifecycle reset forgets it. Main thread only.
// The building of the grid (caches, filter, sort, search) is the shared CardCollectionBuilder.
class CardCollectionScreen : public ZPScreen, public NodeCollectionViewerDelegate, public CardCollectionBuilder {
public:
    CardCollectionScreen();
    ~CardCollectionScreen() override;

    static CardCollectionScreen* screen();
    static CardCollectionLinks& links();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void populateTitleCellWithItem(int section, std::string cellType, std::string title, NodeVector& nodes,
                                   NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void sortTouched();
    void searchTouched();
    void toggleCardSize();
    void updateFilterText();
    // The filter popup over the collection; its changes rebuild in name order and small cells.
    void filterTouched();
    void filterChanged(const FilterSettings& newFilter);
    // The option picker's answer (also what a test or script picks).
    void sortOptionChosen(const std::string& optionText);
    // The search form's answer for "SEARCH".
    void searchFor(const std::string& text);

    const std::string largeCellType = "CollectionLarge";
    const std::string smallCellType = "CollectionSmall";
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    CardCollectionState displayedState;
    CardCollectionState stagedState;
    FilterSettings defaultFilter;
    bool showMarket = false;
    std::string searchText;
    CardCollectionScreenSortType defaultSortType = CardCollectionScreenSortType::Name;


private:
    void restartTransition();
};
