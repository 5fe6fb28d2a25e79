#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Cards/CardCollectionBuilder.h"
#include "Cards/CardCollectionState.h"
#include "Merging/KaloMergeRules.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// Which button ended a card selection.
enum class CardCollectionScreenButton : int32_t { Next = 0, Back = 1, Cancel = 2 };

// The other player of a trade as the selection's header shows them; the trading flow maps its
// own player record onto it.
struct SelectCardsOtherUser {
    std::string name;
    std::string avatar;
};

// What an opener hands the selection, in the order the openers fill it.
struct SelectCardsRequest {
    // The cards that may be picked with their copies; ignored in group mode.
    std::optional<std::unordered_map<std::string, int>> availableCounts;
    // The player's cards locked against trading.
    std::optional<std::unordered_set<std::string>> lockedCards;
    // Given: group mode, with one match rule per group (same length required).
    std::optional<std::vector<GroupOwnedCardCount>> groupOwnedCardCount;
    std::optional<std::vector<std::string>> groupMatch;
    // Copies the other side of a trade holds.
    std::optional<std::unordered_map<std::string, int>> otherCounts;
    // Picks carried over from an earlier visit, one entry per copy.
    std::optional<std::vector<std::string>> preselected;
    bool showCheckmark = true;
    CardCollectionScreenSortType sortType = CardCollectionScreenSortType::OwnedCount;
    // Absent: the cards are the player's own.
    std::optional<SelectCardsOtherUser> otherUser;
    // Empty: a plain card browser without selection rules.
    std::string instructionText;
    // An empty button text removes that button.
    std::string cancelText;
    std::string backText;
    std::string nextText;
    // Replaced by the sum of the quantities in group mode.
    int32_t minCards = 0;
    int32_t maxCards = 6;
    bool showNow = true;
    bool skipRewardLockCheck = false;
    std::function<void(CardCollectionScreenButton, std::vector<std::string>)> onFinished;
};

// The one screen on which the player picks collectable cards for another flow: a merge's
// cards, or the cards of either side of a trade. A grid of the eligible cards, six slots of the
// picks, an instruction and up to three buttons. It keeps to the pick limits, the copies there
// are, a merge's per-group quotas and match rules, the player's trade locks and the reward time
// lock, and hands the picks to the opener's callback, which hides it.
//
// The grid is built by the shared CardCollectionBuilder: changes build into pendingState, the
// viewer takes it over as displayedState when it next asks, and cells and taps read only that.
// Registered as "SelectCardsScreen"; modal at layer 51, unloaded when hidden, forgotten by a
// lifecycle reset. Main thread only.
class SelectCardsScreen : public ZPScreen, public NodeCollectionViewerDelegate, public CardCollectionBuilder {
public:
    SelectCardsScreen();
    ~SelectCardsScreen() override;

    static SelectCardsScreen* screen();
    // Configures the screen from the request and shows it when asked. The opener resets the
    // filter popup for its context first; the screen takes the popup's filter.
    static void showScreenForSelection(const SelectCardsRequest& request);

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

    // ---- selection ----
    void finishSelection();
    void removeSelectedSlot(size_t slotIndex);
    void refreshSelectedSlots();
    bool groupHasRoom(const std::string& card) const;
    bool matchesGroupRule(const std::string& card) const;
    int uniqueTypesIfAdded(const std::string& card) const;
    void updateGroupSelection(const std::string& card, int delta, NodeCollectionViewer* viewer);
    // A card column ("ID" is "key"), else the column of the card's gun row; empty when neither.
    std::string cardProperty(const std::string& card, const std::string& column) const;
    bool isLockedOwnedCard(const std::string& card) const;
    void promptForCardUnlock(const std::string& card);
    bool checkAndWarnOfTimeLock(const std::string& card);

    // ---- collection ----
    void loadGroupEndPrints() { loadSetExpirations(); }
    void loadCardData();
    void loadDateCollected() { loadDatesCollected(); }
    void sortTouched();
    // The option picker's answer (also what a test or script picks).
    void sortOptionChosen(const std::string& optionText);
    void searchTouched();
    // The search form's answer for "SEARCH".
    void searchFor(const std::string& text);
    void filterTouched();
    void filterChanged(const FilterSettings& newFilter);
    void toggleCardSize();
    void updateFilterText();

    // ---- the grid's differences ----
    bool listsCard(const std::string& key) const override { return ownedCounts.count(key) > 0; }
    bool countsAsOwned(const std::string& key, int count) const override;
    bool appliesLockFilter() const override { return ownCards; }

    const std::string largeCellCluster = "CollectionLarge";
    const std::string smallCellCluster = "CollectionSmall";
    CardCollectionState displayedState;
    CardCollectionState pendingState;
    FilterSettings openingFilter;
    bool showCheckmark = true;
    bool groupMode = false;
    CardCollectionScreenSortType initialSortType = CardCollectionScreenSortType::Name;
    std::function<void(CardCollectionScreenButton, std::vector<std::string>)> onFinished;
    std::vector<GroupOwnedCardCount> groupOwnedCardCount;
    std::vector<int32_t> selectedPerGroup;
    std::vector<std::string> groupMatch;
    std::vector<std::string> groupMatchValues;
    // Copies still available to pick: the grid's counts.
    std::unordered_map<std::string, int>& availableCounts = ownedCounts;
    std::unordered_map<std::string, int> otherCounts;
    std::string otherUserName;
    std::string otherUserAvatar;
    bool ownCards = true;
    bool hasOtherCounts = false;
    bool skipRewardLockCheck = false;
    std::string instructionText;
    std::string cancelText;
    std::string backText;
    std::string nextText;
    std::vector<std::string> selectedCards;
    std::vector<std::pair<std::string, int>> selectedSlots;
    int32_t minCards = 0;
    int32_t maxCards = 6;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;

private:
    // The first group whose counts hold the card, or -1.
    int groupOf(const std::string& card) const;
    void setUpSelectionNodes();
    void showOtherUserHeader();
    void restartTransition();
    void styleNextButton(int style);
    CardCollectionState build(CardCollectionScreenSortType sortType, const std::string& cellCluster,
                              const FilterSettings& filter, const std::string& searchText);
};
