#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Cards/CardCollectionState.h"

// The card grids' catalogue caches and their builds (filter, sort, search). The card collection
// and the card selection of merges and trades list from the same code; what differs between them
// (which cards are listed, what counts as owned, where the awards go) are the few overrides below.
// A build reads the caches alone, so a sort, filter or search needs no query. Main thread only.
class CardCollectionBuilder {
public:
    virtual ~CardCollectionBuilder() = default;

    CardCollectionState buildCardCollection(CardCollectionScreenSortType sortType, const std::string& cellType,
                                            const FilterSettings& filter, const std::string& searchText);
    // The set print ends, then the card rows.
    void loadCardCatalogue();
    void loadSetExpirations();
    void loadCardRows();
    void resetSections();
    void loadDatesCollected();
    void loadGlobalCounts();
    // The caches a sort type reads that a load leaves empty (global counts, dates).
    void loadForSort(CardCollectionScreenSortType sortType);
    // 0 awards, 1..6 mythical..common, 7..11 tier 5..1.
    static int sectionIndexForCard(int rarity, const std::string& variantKey, bool isAward);
    // The section of this grid: the one above, with the awards moved last when awardsLast.
    int sectionForCard(int rarity, const std::string& variantKey, bool isAward) const;
    void buildSearchSections(const std::string& searchText);
    // The order of a sort type: each key is ranked once (its cached value read out), and the
    // ranks compare without a look-up, so a sort costs one look-up per key instead of two per
    // comparison.
    struct CardRank {
        const std::string* key = nullptr;
        const std::string* text = nullptr;
        double number = 0.0;
    };
    struct CardOrder {
        std::function<CardRank(const std::string& key)> rank;
        bool (*less)(const CardRank& a, const CardRank& b) = nullptr;
        explicit operator bool() const { return rank && less; }
        // Whether a comes before b.
        bool operator()(const std::string& a, const std::string& b) const { return less(rank(a), rank(b)); }
    };
    void filterAndSortSections(CardCollectionState& state,
                               std::vector<std::pair<std::string, std::vector<std::string>>>& source,
                               const CardOrder& order);
    // The order of a sort type; empty for a value outside the four.
    CardOrder orderFor(CardCollectionScreenSortType sortType) const;
    // Whether the search text (folded to lower case) finds the card.
    bool searchFinds(const std::string& key, const std::string& foldedSearch) const;

    static constexpr double kNoPrintEnd = 2636848000000.0;

    // ---- what differs between the grids ----
    // Whether a usable catalogue row is listed at all.
    virtual bool listsCard(const std::string&) const { return true; }
    // Whether a listed card passes as owned (else as needed) for the owned / not-owned flags.
    virtual bool countsAsOwned(const std::string&, int count) const { return count > 0; }
    // Whether the locked / unlocked flags apply.
    virtual bool appliesLockFilter() const { return true; }
    bool awardsLast = false;
    bool searchesSetNames = false;
    // Who the alerts name.
    std::string alertSource = "CardCollectionScreen";

    // ---- caches, by card key unless said ----
    // The copies the grid counts with: owned for the collection, available for the selection.
    std::unordered_map<std::string, int> ownedCounts;
    std::unordered_set<std::string> lockedCards;
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::vector<std::pair<std::string, std::vector<std::string>>> searchSections;
    std::unordered_map<std::string, std::string> cardSetKeys;
    std::unordered_map<std::string, std::string> cardGroupKeys;
    std::unordered_map<std::string, std::string> cardVariantKeys;
    std::unordered_map<std::string, std::string> cardNames;
    std::unordered_map<std::string, std::string> cardItemTypes;
    std::unordered_map<std::string, int> cardRarities;
    std::unordered_map<std::string, bool> cardOutOfPrint;
    // Keyed by set key followed directly by group key.
    std::unordered_map<std::string, double> groupEndPrintTimes;
    // Set key to the set's display name.
    std::unordered_map<std::string, std::string> setNames;
    std::unordered_map<std::string, double> datesCollected;
    std::unordered_map<std::string, int> globalCounts;

protected:
    void alert(const std::string& text) const;
};
