#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A pool of one source entry for a bulk merge: (card key, copies left), highest count first.
using BulkMergePool = std::vector<std::pair<std::string, int>>;

// Takes one copy of the last card of the pool's leading run of equal highest counts, so the
// pool stays sorted. "" when the pool is empty or that card is down to its last copy.
std::string pickBulkMergeCard(BulkMergePool& pool);

// One source entry as the bulk planner sees it.
struct BulkMergeEntry {
    int quantity = 1;
    // Eligible unlocked cards with their full owned counts.
    std::unordered_map<std::string, int> cardCounts;
    // Set for a ForceFullMatch entry: the card's value of the entry's Match expression. One
    // merge of the entry then takes every card from a single value.
    bool forceFullMatch = false;
    std::unordered_map<std::string, std::string> matchValues;
};

// The cards of `merges` merges, one list per merge (entry by entry, one key per copy), drawn by
// count through pickBulkMergeCard. Every entry draws from one count per card key, so a card
// that several entries admit still keeps its last copy. Empty when any pick fails or merges < 1.
std::vector<std::vector<std::string>> planBulkMerges(const std::vector<BulkMergeEntry>& entries, int merges);
