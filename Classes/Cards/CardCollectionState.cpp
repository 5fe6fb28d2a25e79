/*
 * Resets and compares the filter record of the card grids and turns database rows into a lookup of
 * owned counts by card key. Nothing here keeps state: each call works on the record or rows it is
 * given.
 */
#include "Cards/CardCollectionState.h"

#include <charconv>
#include <tuple>

#include "Cards/CardRowValues.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"

void FilterSettings::resetForContext(int contextType)
{
    *this = FilterSettings();
    if (contextType == kCollectionContext)
        includeNotOwned = false;
    else if (contextType == kUnlockedOnlyContext)
        includeLocked = false;
}

bool FilterSettings::operator==(const FilterSettings& other) const
{
    // A flag left out of this tuple could change without making two filters unequal, so a new flag
    // belongs here too.
    const auto flags = [](const FilterSettings& f) {
        return std::make_tuple(f.onlyDuplicates, f.onlyAwards, f.includeOwned, f.includeNotOwned, f.includeInPrint,
                               f.includeOutOfPrint, f.includeLocked, f.includeUnlocked, f.tier1, f.tier2, f.tier3,
                               f.tier4, f.tier5, f.common, f.uncommon, f.rare, f.epic, f.legendary, f.mythical);
    };
    const bool nothingSelected = selectedSets.empty() && selectedGroups.empty() && other.selectedSets.empty() &&
                                 other.selectedGroups.empty();
    return nothingSelected && flags(*this) == flags(other);
}

std::unordered_map<std::string, int> ownedCardCountsFromRows(const std::vector<ZPRow>& rows)
{
    std::unordered_map<std::string, int> counts;
    for (const ZPRow& row : rows) {
        if (!row.has("card") || !row.has("count"))
            continue;
        int count = 0;
        if (!CardRowValues::parseInt(row["count"], count)) {
            ZPLogMessage("ownedCardCountsFromRows: the count of " + row["card"] + " is not a whole number (" +
                         row["count"] + "); the row is skipped");
            continue;
        }
        // A repeated card takes its last valid count, not the sum: rows of 2 and then 5 give 5.
        counts[row["card"]] = count;
    }
    return counts;
}
