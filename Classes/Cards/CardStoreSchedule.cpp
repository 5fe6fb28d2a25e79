/*
 * Reads the card store configuration from the object store, picks the items whose dates enclose
 * the current server time and names preview cards for an item. Each schedule query loads and
 * parses the row, walks the items in configuration order, copies matches into records and then
 * resolves all their groups in one go. The records are independent copies, so they stay usable
 * after the parsed configuration is gone. A JSON type error raised during a walk leaves through
 * the walk to the query, which reports it and returns its empty result.
 */
#include "Cards/CardStoreSchedule.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/ZPJSON.h"
#include "Product/ZPProductConfigManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace card_store_schedule_detail {

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The server clock gives seconds; the factor brings it to the milliseconds of the configured
// dates.
double nowMilliseconds()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
}

// Both ends are exclusive and 0 means unset. With dates 1000 and 2000, a now of 1500 runs while
// 1000 and 2000 do not, and an item without an end date never runs.
bool runs(double startDate, double endDate, double now)
{
    return startDate != 0.0 && startDate < now && endDate != 0.0 && now < endDate;
}

// Throws the JSON library's type error on a value of the wrong type; the walks catch it.
CardStoreItem makeItem(const json& item, int sectionIndex, int itemIndex)
{
    // A field the item lacks keeps the record's default, so only a present value of the wrong type
    // throws.
    CardStoreItem record;
    if (item.contains("Set"))
        record.setKey = item["Set"].get<std::string>();
    if (item.contains("Group"))
        record.groupKey = item["Group"].get<std::string>();
    if (item.contains("Name"))
        record.name = item["Name"].get<std::string>();
    if (item.contains("StartDate"))
        record.startDate = item["StartDate"].get<double>();
    if (item.contains("EndDate"))
        record.endDate = item["EndDate"].get<double>();
    if (item.contains("VariantsToShow"))
        record.variantsToShow = item["VariantsToShow"].get<std::vector<std::string>>();
    record.sectionIndex = sectionIndex;
    record.itemIndex = itemIndex;
    record.itemData = item;
    return record;
}

// Every item of every section, in order, with its indices; a missing "Sections" or "Items"
// gives nothing, one of another type throws.
template <class Visit>
void walkItems(const json& configuration, Visit&& visit)
{
    // contains() is false for anything but an object, so a top-level array or number counts as
    // having no sections instead of throwing.
    if (!configuration.contains("Sections"))
        return;
    const json& sections = configuration["Sections"];
    if (!sections.is_array())
        throw json::type_error::create(302, "\"Sections\" is not an array", &sections);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        // A section that is no object, or has no items, is passed over but still uses up its
        // index, so sectionIndex keeps matching the position in the configuration.
        if (!sections[s].is_object() || !sections[s].contains("Items"))
            continue;
        const json& items = sections[s]["Items"];
        if (!items.is_array())
            throw json::type_error::create(302, "\"Items\" is not an array", &items);
        for (std::size_t i = 0; i < items.size(); ++i)
            visit(items[i], static_cast<int>(s), static_cast<int>(i));
    }
}

void reportMalformed(const char* who, const std::exception& error)
{
    report(std::string(who) + ": the card store configuration is malformed; no item is scheduled (" + error.what() +
           ")");
}

// Brings a list to three: one entry three times, of two the second repeated; none and three
// or more stay (more are cut by the caller where that applies).
template <class T>
void completeToThree(std::vector<T>& list)
{
    if (list.size() == 1) {
        // push_back may take an element of the same vector: the standard has it work even when the
        // call reallocates.
        list.push_back(list[0]);
        list.push_back(list[0]);
    } else if (list.size() == 2) {
        list.push_back(list[1]);
    }
}

// The group of the most recently modified active card of each variant (empty when that card
// has none), read in one statement with the keys bound: one scan of the catalogue for all
// the items instead of one per variant. The latest card of a variant is the one that sorts
// last by "dateModified" as stored (text); among equal dates the first row read stays.
std::unordered_map<std::string, std::string> latestGroups(const std::vector<std::string>& variants)
{
    std::unordered_map<std::string, std::string> groups;
    std::unordered_map<std::string, std::string> dates;
    // Within SQLite's bound-parameter limit for any configuration.
    constexpr std::size_t kChunk = 500;
    // With 1200 variants this runs three statements, binding 500, 500 and 200 keys. The two maps
    // live outside the loop, so the chunks add to one result.
    for (std::size_t from = 0; from < variants.size(); from += kChunk) {
        const std::size_t count = std::min(kChunk, variants.size() - from);
        // One placeholder per key, "?, ?, ?" for three. The count must equal the number of keys
        // bound below, so both come from count.
        std::string places;
        for (std::size_t i = 0; i < count; ++i)
            places += i == 0 ? "?" : ", ?";
        const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
            KaloTables::KaloCollectableCards,
            "SELECT variantKey, groupKey, dateModified FROM \"KaloCollectableCards\" WHERE isActive = 1 AND "
            "variantKey IN (" + places + ");",
            std::vector<std::string>(variants.begin() + static_cast<std::ptrdiff_t>(from),
                                     variants.begin() + static_cast<std::ptrdiff_t>(from + count)));
        for (const ZPRow& row : rows) {
            const std::string& variant = row["variantKey"];
            const auto known = dates.find(variant);
            // The newest row, with dates compared as the store compares them.
            if (known != dates.end() && ZPObjectStoreText::compare(known->second, row["dateModified"]) >= 0)
                continue;
            // Both maps change together, so the stored group belongs to the row whose date is
            // kept. An empty group is stored as well and replaces that of an older card;
            // resolveGroups then passes over the variant.
            dates[variant] = row["dateModified"];
            groups[variant] = row["groupKey"];
        }
    }
    return groups;
}

// Works in two passes: it gathers the distinct variants of all items for a single lookup, then
// gives each item the group of its first variant that has one. For variants A and B, where A's
// group is empty and B's is "G2", the item gets "G2".
void resolveGroups(const std::vector<CardStoreItem*>& items)
{
    std::vector<std::string> variants;
    std::unordered_set<std::string> seen;
    for (const CardStoreItem* item : items)
        for (const std::string& variant : item->variantsToShow)
            if (seen.insert(variant).second)
                variants.push_back(variant);
    if (variants.empty())
        return;
    const std::unordered_map<std::string, std::string> groups = latestGroups(variants);
    for (CardStoreItem* item : items)
        for (const std::string& variant : item->variantsToShow) {
            const auto found = groups.find(variant);
            if (found != groups.end() && !found->second.empty()) {
                item->groupKey = found->second;
                break;
            }
        }
}

}  // namespace card_store_schedule_detail

ZPRow cardStoreConfigurationRow()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string splitTest = ZPProductConfigManager::sharedManager()->getSplitTestName();
    ZPRow row = store->getPackageForType(KaloTables::KaloCollectableCardStore, splitTest);
    if (!row.exists)
        row = store->getPackageForType(KaloTables::KaloCollectableCardStore, "default");
    return row;
}

json loadCardStoreConfiguration()
{
    const ZPRow row = cardStoreConfigurationRow();
    if (!row.exists)
        return nullptr;
    // Strict: no comments.
    json configuration = ZPJSON::parseOutside(row["store"]);
    // A failed parse arrives here as a discarded value, not as an exception, and becomes null so
    // that callers have one test for "no configuration".
    if (configuration.is_discarded()) {
        card_store_schedule_detail::report("Failed to parse store");
        return nullptr;
    }
    return configuration;
}

std::vector<CardStoreItem> getActiveStoreItems()
{
    using namespace card_store_schedule_detail;
    const json configuration = loadCardStoreConfiguration();
    std::vector<CardStoreItem> running;
    if (configuration.is_null())
        return running;
    const double now = nowMilliseconds();
    try {
        walkItems(configuration, [&](const json& item, int section, int index) {
            // An item without a start date is left before its end date is read, so a wrongly typed
            // end date there does not void the whole schedule.
            if (!item.is_object() || !item.contains("StartDate"))
                return;
            const double endDate = item.contains("EndDate") ? item["EndDate"].get<double>() : 0.0;
            const double startDate = item["StartDate"].get<double>();
            // Tested before makeItem, so the other fields of an item that is not running are
            // neither copied nor type-checked.
            if (!runs(startDate, endDate, now))
                return;
            running.push_back(makeItem(item, section, index));
        });
        // The pointers are taken once running has its final size; taken during the walk, a
        // push_back that reallocates would leave them dangling.
        std::vector<CardStoreItem*> records;
        for (CardStoreItem& record : running)
            records.push_back(&record);
        resolveGroups(records);
    } catch (const json::exception& error) {
        reportMalformed("getActiveStoreItems", error);
        // Items collected before the error are dropped too, so callers get the full list or
        // nothing.
        running.clear();
    }
    return running;
}

// The first running item fills both places, and later items replace either one on its own. At now
// 100 with A 10 to 200, B 50 to 150 and C 80 to 300, B takes both places from A, then C takes the
// second, giving B and C.
std::pair<CardStoreItem, CardStoreItem> getFirstActiveStoreItem()
{
    using namespace card_store_schedule_detail;
    const json configuration = loadCardStoreConfiguration();
    std::pair<CardStoreItem, CardStoreItem> result;
    if (configuration.is_null())
        return result;
    const double now = nowMilliseconds();
    try {
        bool found = false;
        walkItems(configuration, [&](const json& item, int section, int index) {
            // An entry that is no object gets 0 for both dates and so fails each test below;
            // makeItem is never called with it.
            const bool isObject = item.is_object();
            const double startDate =
                isObject && item.contains("StartDate") ? item["StartDate"].get<double>() : 0.0;
            const double endDate = isObject && item.contains("EndDate") ? item["EndDate"].get<double>() : 0.0;
            if (!found) {
                if (!runs(startDate, endDate, now))
                    return;
                found = true;
                result.first = makeItem(item, section, index);
                result.second = result.first;
                return;
            }
            // Each test looks at one date only: a later item that already ended can still be
            // the newest, one not yet started can still end soonest.
            if (startDate != 0.0 && startDate < now && startDate > result.second.startDate)
                result.second = makeItem(item, section, index);
            if (endDate != 0.0 && now < endDate && endDate < result.first.endDate)
                result.first = makeItem(item, section, index);
        });
        // When both places hold the same item, its variants are still looked up once, as
        // resolveGroups removes duplicates.
        if (found)
            resolveGroups({&result.first, &result.second});
    } catch (const json::exception& error) {
        reportMalformed("getFirstActiveStoreItem", error);
        result = {};
    }
    return result;
}

void resolveStoreItemGroup(CardStoreItem& item)
{
    card_store_schedule_detail::resolveGroups({&item});
}

// Picks up to three variant rows by descending rarity, fills them up to three, then takes from
// each the image card listed under the item's groupKey. The group is used as it stands, so resolve
// it beforehand if the latest one is wanted.
std::vector<std::string> getPreviewCardsForStoreItem(const CardStoreItem& item)
{
    using namespace card_store_schedule_detail;
    std::vector<std::string> cards;
    try {
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        std::vector<std::pair<int, ZPRow>> variants;
        for (const std::string& key : item.variantsToShow) {
            ZPRow row = store->getPackageForType(KaloTables::KaloCollectableSetVariant, key);
            if (!row.exists || !row.isUsable()) {
                report("Failed to find variant " + key);
                continue;
            }
            // stoi throws on text that does not start with a number; the catch below then ends the
            // preview, with no card gathered yet. The rarity is read before the row is moved from.
            const int rarity = std::stoi(row["rarity"]);
            variants.emplace_back(rarity, std::move(row));
        }
        // Stable, so rows of equal rarity keep their configured order.
        std::stable_sort(variants.begin(), variants.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // Cut first, because completeToThree leaves longer lists alone. Rarities 1, 5, 3, 5 become
        // 5, 5, 3, while 5, 3 becomes 5, 3, 3.
        if (variants.size() > 3)
            variants.resize(3);
        completeToThree(variants);
        for (const auto& [rarity, row] : variants) {
            const json imageCardKeys = json::parse(row["imageCardKeys"]);
            // A variant without a picture for this group adds no card, which is why the cards are
            // filled up again after the loop.
            if (imageCardKeys.is_object() && imageCardKeys.contains(item.groupKey))
                cards.push_back(imageCardKeys[item.groupKey].get<std::string>());
        }
    } catch (const std::exception&) {
        report("Exception parsing cards");
        return cards;
    }
    // Two cards a, b become a, b, b and a single one is shown three times; an empty list stays
    // empty.
    completeToThree(cards);
    return cards;
}
