#include "Collection/KaloCatalogueRows.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/KaloConstants.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace kalo_catalogue_rows_detail {

struct KeyCache {
    std::uint64_t stamp = 0;
    bool filled = false;
    std::unordered_map<std::string, ZPRow> rows;
};

KeyCache& keyCache()
{
    static KeyCache cache;
    return cache;
}

}  // namespace kalo_catalogue_rows_detail

namespace KaloCatalogueRows {

bool columnText(const ZPRow& row, const std::string& column, std::string& text)
{
    const auto found = row.data.find(column);
    if (found == row.data.end() || found->second == "NULL")
        return false;
    text = found->second;
    return true;
}

const ZPRow& abbreviationForKey(const std::string& key)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    kalo_catalogue_rows_detail::KeyCache& cache = kalo_catalogue_rows_detail::keyCache();
    const std::uint64_t stamp = store->changeStamp();
    if (!cache.filled || cache.stamp != stamp) {
        cache.rows.clear();
        cache.stamp = stamp;
        cache.filled = true;
    }
    auto found = cache.rows.find(key);
    if (found == cache.rows.end())
        found = cache.rows.emplace(key, store->getPackageForType(KaloTables::KaloAbbreviation, key)).first;
    return found->second;
}

ZPRow abbreviationForFullName(const std::string& fullName)
{
    // Bound, so a name with quotes or SQL in it matches only itself.
    std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        KaloTables::KaloAbbreviation, "fullName = ?", {fullName});
    return rows.empty() ? ZPRow() : std::move(rows.front());
}

}  // namespace KaloCatalogueRows
