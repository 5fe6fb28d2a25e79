/*
 * Re-signs a row already in the shared store: it is read back, its signed columns and a configured
 * suffix are hashed with MD5, and the result is stored in the row.
 */
#include "SignedRows.h"

#include "Foundation/MD5.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace zptest {

bool signStoredRow(const std::string& table, const std::string& key)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow stored = store->getPackageForType(table, key);
    const auto config = ZPZephrinObjectConfig::getTable(table);
    if (!stored.exists || !config)
        return false;
    std::string text;
    // The order of signedColumns counts: columns a, b holding 1, 2 give "a=1\nb=2\n".
    for (const std::string& column : config->signedColumns)
        text += column + "=" + stored[column] + "\n";
    stored["signature"] = MD5(text + ZPZephrinObjectConfig::getSignatureSuffix()).hexdigest();
    return store->setRowValue(stored);
}

}  // namespace zptest
