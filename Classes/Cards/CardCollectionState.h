#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Widgets/NodeCollectionViewerDelegate.h"

class ZPRow;

// What the shared card filter popup edits and the card grids list by: the card collection and
// the card selection of merges and trades build from the same record.
struct FilterSettings {
    // The 19 flags, in the order the popup's checkmarks show them.
    bool onlyDuplicates = false;
    bool onlyAwards = false;
    bool includeOwned = true;
    bool includeNotOwned = true;
    bool includeInPrint = true;
    bool includeOutOfPrint = true;
    bool includeLocked = true;
    bool includeUnlocked = true;
    bool tier1 = false;
    bool tier2 = false;
    bool tier3 = false;
    bool tier4 = false;
    bool tier5 = false;
    bool common = false;
    bool uncommon = false;
    bool rare = false;
    bool epic = false;
    bool legendary = false;
    bool mythical = false;
    // Set keys to list; empty lists every set.
    std::set<std::string> selectedSets;
    // Per set key, the group keys to list; no entry or an empty set lists every group.
    std::unordered_map<std::string, std::set<std::string>> selectedGroups;

    // Context types of the filter's reset: the card collection lists owned cards only, context 3
    // leaves locked cards out.
    static constexpr int kCollectionContext = 1;
    static constexpr int kUnlockedOnlyContext = 3;
    // The defaults with both containers emptied, then the context's own change.
    void resetForContext(int contextType);

    // Equal flags and nothing selected on either side: a filter with a selection never equals
    // the reset filter, even the same selection.
    bool operator==(const FilterSettings& other) const;
};

enum class CardCollectionScreenSortType { Name = 0, DateCollected = 1, OwnedCount = 2, GlobalCount = 3 };

// One build of a card grid: its sections and the flat card key list in display order, with what
// it was built from.
struct CardCollectionState {
    FilterSettings filter;
    // Cell type left empty: the screen fills it in.
    std::vector<NodeCollectionSection> sections;
    std::vector<std::string> cardKeys;
    std::string searchText;
    CardCollectionScreenSortType sortType = CardCollectionScreenSortType::Name;
    std::string cellType = "CollectionSmall";
};

// Card key to owned count of the rows holding both "card" and a decimal "count"; other rows are
// skipped (a count that is not a whole number among them, with a log line).
std::unordered_map<std::string, int> ownedCardCountsFromRows(const std::vector<ZPRow>& rows);
