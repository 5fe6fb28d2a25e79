#include "Merging/BulkMergePlanning.h"

#include <algorithm>
#include <map>

std::string pickBulkMergeCard(BulkMergePool& pool)
{
    if (pool.empty())
        return "";
    size_t i = 0;
    while (i + 1 < pool.size() && !(pool[i].second > pool[i + 1].second))
        ++i;
    if (pool[i].second < 2)
        return "";
    --pool[i].second;
    return pool[i].first;
}

namespace bulk_merge_planning_detail {

using SharedCounts = std::unordered_map<std::string, int>;

// The entry's cards (restricted to `only` when given) at their shared counts, highest first;
// ties by key, so a plan repeats.
BulkMergePool poolOf(const BulkMergeEntry& entry, const SharedCounts& counts, const std::string* only)
{
    BulkMergePool pool;
    for (const auto& [key, owned] : entry.cardCounts) {
        (void)owned;
        if (only) {
            const auto value = entry.matchValues.find(key);
            if (value == entry.matchValues.end() || value->second != *only)
                continue;
        }
        pool.emplace_back(key, counts.at(key));
    }
    std::sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return pool;
}

// Appends `quantity` picks to the merge and lowers the shared counts; false (counts untouched)
// when the pool runs out of spare copies.
bool takeFrom(const BulkMergeEntry& entry, SharedCounts& counts, const std::string* only,
              std::vector<std::string>& merge)
{
    SharedCounts trial = counts;
    std::vector<std::string> picks;
    for (int q = 0; q < entry.quantity; ++q) {
        BulkMergePool pool = poolOf(entry, trial, only);
        const std::string key = pickBulkMergeCard(pool);
        if (key.empty())
            return false;
        --trial[key];
        picks.push_back(key);
    }
    counts = std::move(trial);
    merge.insert(merge.end(), picks.begin(), picks.end());
    return true;
}

// A ForceFullMatch entry takes all of one merge from one value: the value with the most spare
// copies first, then the next, until one can give the whole quantity.
bool takeMatched(const BulkMergeEntry& entry, SharedCounts& counts, std::vector<std::string>& merge)
{
    std::map<std::string, int> spare;
    for (const auto& [key, value] : entry.matchValues)
        if (entry.cardCounts.count(key))
            spare[value] += std::max(0, counts.at(key) - 1);
    std::vector<std::pair<std::string, int>> values(spare.begin(), spare.end());
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& value : values)
        if (takeFrom(entry, counts, &value.first, merge))
            return true;
    return false;
}

}  // namespace bulk_merge_planning_detail

std::vector<std::vector<std::string>> planBulkMerges(const std::vector<BulkMergeEntry>& entries, int merges)
{
    using namespace bulk_merge_planning_detail;
    if (merges < 1)
        return {};
    SharedCounts counts;
    for (const BulkMergeEntry& entry : entries)
        for (const auto& [key, owned] : entry.cardCounts)
            counts.emplace(key, owned);
    std::vector<std::vector<std::string>> plan;
    for (int m = 0; m < merges; ++m) {
        std::vector<std::string> merge;
        for (const BulkMergeEntry& entry : entries) {
            const bool taken = entry.forceFullMatch ? takeMatched(entry, counts, merge)
                                                    : takeFrom(entry, counts, nullptr, merge);
            if (!taken)
                return {};
        }
        plan.push_back(std::move(merge));
    }
    return plan;
}
