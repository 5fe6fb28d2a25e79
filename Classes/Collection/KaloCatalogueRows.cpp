#include "Collection/KaloCatalogueRows.h"

#include <utility>

#include "Common/KaloConstants.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace KaloCatalogueRows {

const std::string* columnValue(const ZPRow& row, const std::string& column)
{
    const auto found = row.data.find(column);
    return found == row.data.end() || found->second == "NULL" ? nullptr : &found->second;
}

bool columnText(const ZPRow& row, const std::string& column, std::string& text)
{
    const std::string* value = columnValue(row, column);
    if (!value)
        return false;
    text = *value;
    return true;
}

ZPRow abbreviationForFullName(const std::string& fullName)
{
    // Bound, so a name with quotes or SQL in it matches only itself.
    std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        KaloTables::KaloAbbreviation, "fullName = ?", {fullName});
    return rows.empty() ? ZPRow() : std::move(rows.front());
}

AbbreviationRows::AbbreviationRows()
    : rows(ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloAbbreviation))
{
    byKey.reserve(rows.size());
    byFullName.reserve(rows.size());
    // In the store's row order, as a query by full name meets them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The primary key is never SQL NULL: "NULL" there is the text.
        if (const auto key = rows[i].data.find("key"); key != rows[i].data.end())
            byKey.emplace(key->second, i);
        if (const std::string* fullName = columnValue(rows[i], "fullName"))
            byFullName.emplace(*fullName, i);
    }
}

const ZPRow& AbbreviationRows::forKey(const std::string& key) const
{
    const auto found = byKey.find(key);
    return found != byKey.end() ? rows[found->second] : none;
}

const ZPRow& AbbreviationRows::forFullName(const std::string& fullName)
{
    // A read row shows SQL NULL and the text "NULL" alike; the query tells them apart.
    if (fullName == "NULL") {
        asked = abbreviationForFullName(fullName);
        return asked;
    }
    const auto found = byFullName.find(fullName);
    return found != byFullName.end() ? rows[found->second] : none;
}

}  // namespace KaloCatalogueRows
