#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The merge rules: which owned cards a merge may consume and how many merges the player can
// make now. A merge row (KaloMerge) lists source entries in its "source" JSON; a merge group
// row (KaloMergeGroup) lists merge keys in "merges". Counting and listing run as SQL over
// KaloOwnedCollectableCards joined to KaloCollectableCards and KaloGun, built from the
// entries' filters. The server decides what a merge really takes; these only predict it.
//
// Source entry keys: "Quantity" (number, 1), "Match" (text: "ID", "name" or Table.column),
// "ForceFullMatch" (bool), "Set", "Variant", "Group" (texts), "Limit" (array of
// [column, operator, value] triples, or null). An entry that is not an object admits every
// owned card with quantity 1.
//
// An entry the client cannot read safely is unusable: it allows 0 merges and lists no cards,
// after one alert. That is a value of the wrong JSON type, a Match or Limit column that is not
// "ID", "name" or Table.column of KaloOwnedCollectableCards, KaloCollectableCards or KaloGun,
// an operator other than =, !=, <, <=, >, >=, LIKE, or an illegal Limit (its length not a
// multiple of 3, a value that is not text, number or bool; the player also sees "ERROR").
// The counts and listings bind filter texts as parameters; buildMergeFilterConditions writes
// them quoted, double quotes doubled. A row's or group's count is the sum of its entries' own
// count queries.
//
// flags: duplicatesOnly counts only spare copies (count - 1 of cards owned more than once);
// unlockedOnly leaves out cards whose "locked" is true.
//
// Main thread only; every function reads the shared object store synchronously and keeps no
// state between calls.

// The eligible cards of one source entry and how many of them one merge consumes.
struct GroupOwnedCardCount {
    int32_t quantity = 1;
    std::unordered_map<std::string, int32_t> cardCounts;  // card key -> owned count
};

// Sum of countMergesForGroup over every usable KaloMergeGroup row, in store order.
int countAllMerges(bool duplicatesOnly, bool unlockedOnly);
// Sum of countMergesForRow over the group's merge rows that exist, are usable and have
// "showNotifications" "1". 0 when the group row is missing or its "merges" is not a JSON
// array of texts (alert). The group row's own usability plays no part.
int countMergesForGroup(const std::string& groupKey, bool duplicatesOnly, bool unlockedOnly);
// Sum of countMergesForEntry over the row's source entries; 0 (alert) when the row or its
// source cannot be read.
int countMergesForRow(const std::string& mergeKey, bool duplicatesOnly, bool unlockedOnly);
// The merges one source entry allows; 0 for an unusable entry.
int countMergesForEntry(const nlohmann::json& entry, bool duplicatesOnly, bool unlockedOnly);
// The parsed "source" of the merge row, or a JSON text holding the error: "Failed to find
// source row for key <key>" or "Invalid data found for merge row. Contact support".
nlohmann::json getMergeSource(const std::string& mergeKey);
// One record per element of the source array, in order (none when it is not an array).
std::vector<GroupOwnedCardCount> getEligibleCardsPerEntry(const nlohmann::json& source, bool duplicatesOnly,
                                                          bool unlockedOnly);
// Card key -> full owned count of the entry's eligible cards (duplicatesOnly only alerts:
// callers keep a last copy themselves). Empty for an unusable entry.
std::unordered_map<std::string, int32_t> getEligibleCards(const nlohmann::json& entry, bool duplicatesOnly,
                                                          bool unlockedOnly);
// The entry's "Quantity" read as int; 1 when missing or the entry is not an object, 0 when it
// is not a number (alert).
int getMergeQuantity(const nlohmann::json& entry);
// Per source entry, its untranslated "Match" when it has "ForceFullMatch" true, else "".
std::vector<std::string> getForcedMatchKeys(const nlohmann::json& source);
// "ID" -> "KaloCollectableCards.key", "name" -> "KaloCollectableCards.name", else unchanged.
std::string getMatchColumn(const std::string& text);
// Head and tail of the entry's count query; the conditions go between them.
std::pair<std::string, std::string> buildMergeCountQuery(const nlohmann::json& entry, bool duplicatesOnly);
// Head of the entry's listing query; the conditions and ";" follow it.
std::string buildEligibleCardsQuery(const nlohmann::json& entry);
// The entry's Set, Variant, Group and Limit conditions, each through appendMergeCondition.
// "" (after the player message) for an illegal Limit.
std::string buildMergeFilterConditions(const nlohmann::json& entry, bool& firstCondition);
// Appends the condition, preceded by " AND " unless firstCondition is set (which it clears).
void appendMergeCondition(std::string& sql, const std::string& condition, bool& firstCondition);
// Why the entry is unusable, "" when it is usable. Reports nothing itself.
std::string getMergeEntryProblem(const nlohmann::json& entry);
