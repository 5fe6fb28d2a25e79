/*
 * Turns the catalogue's gun rows into shared records and files each record under the group values
 * its row names, so a later query needs no store access. At the first start-up the rows are filed,
 * the distinct values copied into ordered lists, and the gun counts then written into some of the
 * value texts. A query picks one filed list, a name search or the whole catalogue, and hands it to
 * the sort, which returns a new list. Owned flags sit on the shared records and are recomputed
 * lazily, at the first query after a start-up.
 */
#include "Collection/KaloSortManager.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductUserManager.h"
#include "Collection/KaloCatalogueRows.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Common/KaloSortableGun.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace kalo_sort_manager_detail {

// The row with this key is left out of the lists.
constexpr const char* kDefaultGun = "Default";
constexpr std::size_t kRangeSuffixLength = 12;
constexpr std::size_t kYearSuffixLength = 7;

// Lists are built once per process, whichever instance builds them first.
bool listsBuilt = false;

// Takes its text by value, so the caller's string keeps its case.
std::string upperCopy(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

}  // namespace kalo_sort_manager_detail

KaloSortManager* KaloSortManager::sharedManager()
{
    // Never destroyed: screens may ask while statics are torn down.
    static KaloSortManager* const manager = new KaloSortManager();
    return manager;
}

KaloSortManager::KaloSortManager()
{
    // The label is both what the picker shows and the key of the value in a record's rowData; the
    // column is needed just to read the row. A sort key must therefore be a label, such as "Type",
    // not "gunType".
    sortFields = {
        {"Action", "action"},
        {"Barrel Length (mm)", "barrelLength"},
        {"Caliber", "caliber"},
        {"Country of Origin", "country"},
        {"Feed System", "feedSystem"},
        {"Type", "gunType"},
        {"Length (mm)", "length"},
        {"Manufacturer", "manufacturer"},
        {"Name", "name"},
        {"Prod Start Year", "productionStart"},
        {"Rate Of Fire (RPM)", "ROF"},
        {"Service Start", "serviceStart"},
        {"Velocity (m/s)", "velocity"},
        {"Weight (kg)", "weight"},
    };
    // Labels here are independent of the sort labels: the country column is "Origin" as a group
    // but "Country of Origin" as a sort field.
    groupFields = {
        {"Used By", "usedBy"},          {"Games", "games"},           {"Designer", "designers"},
        {"Wars", "wars"},               {"Manufacturer", "manufacturer"}, {"Caliber", "caliber"},
        {"Action", "action"},           {"Feed System", "feedSystem"}, {"Origin", "country"},
    };
    groupLabels = {"Games", "Wars", "Designer", "Used By", "---", "Action",
                   "Caliber", "Origin", "Feed System", "Manufacturer", "---"};
    yearGroupLabels = {"Games", "Wars"};
    yearRangeGroupLabels = {"Wars"};
    // "Used By" and "Origin" are in neither this set nor the year set, so their values stay as the
    // rows write them, in byte order. A year group added here would lose its year order, because
    // counting sorts the values again by number of guns.
    countedGroupLabels = {"Action", "Caliber", "Designer", "Feed System", "Manufacturer"};
    abbreviatedLabels = {"Action"};
    // Column names, unlike the label sets above.
    numericFields = {"ROF", "barrelLength", "length", "productionStart", "serviceStart", "velocity", "weight"};

    // The map's iteration order is unspecified, so the picker's order comes from the sort that
    // follows.
    for (const auto& field : sortFields)
        sortFieldLabels.push_back(field.first);
    std::sort(sortFieldLabels.begin(), sortFieldLabels.end(), &KaloSortManager::compareSortFieldLabels);
    ownershipDirty = true;
}

void KaloSortManager::reset() {}

bool KaloSortManager::startup()
{
    ownershipDirty = true;
    // Building appends to the lists, so a second run on the same manager would list its guns
    // twice.
    if (!kalo_sort_manager_detail::listsBuilt) {
        kalo_sort_manager_detail::listsBuilt = true;
        buildGunLists();
    }
    return true;
}

const std::vector<std::string>& KaloSortManager::getGroupValues(const std::string& label)
{
    // The reference stays valid when other labels are added later, as an unordered_map does not
    // move its elements on a rehash.
    return groupValues[label];
}

// The steps depend on their order: filing fills the value sets, the sets fill the ordered lists,
// and counting comes last because it renames the values by which the guns are filed. One set of
// abbreviation rows serves all the steps.
void KaloSortManager::buildGunLists()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    KaloCatalogueRows::AbbreviationRows abbreviations;
    addGunsFromRows(store->getPackagesForType(KaloTables::KaloGun), false, abbreviations);
    addGunsFromRows(store->getPackagesForType(KaloTables::KaloUnreleasedGun), true, abbreviations);

    for (const auto& [label, column] : groupFields) {
        std::vector<std::string>& values = groupValues[label];
        const std::set<std::string>& distinct = groupValueSets[label];
        // A set holds its values in byte order already.
        values.insert(values.end(), distinct.begin(), distinct.end());
        if (yearGroupLabels.count(label) != 0) {
            const std::size_t suffix = yearRangeGroupLabels.count(label) != 0 ? kalo_sort_manager_detail::kRangeSuffixLength
                                                                               : kalo_sort_manager_detail::kYearSuffixLength;
            sortYearGroupValues(values, suffix, abbreviations);
        } else if (values.size() != distinct.size()) {
            std::sort(values.begin(), values.end());
        }
    }
    addGunCountsToGroupValues(abbreviations);
}

void KaloSortManager::addGunsFromRows(const std::vector<ZPRow>& rows, bool unreleased)
{
    KaloCatalogueRows::AbbreviationRows abbreviations;
    addGunsFromRows(rows, unreleased, abbreviations);
}

void KaloSortManager::addGunCountsToGroupValues()
{
    KaloCatalogueRows::AbbreviationRows abbreviations;
    addGunCountsToGroupValues(abbreviations);
}

// Makes one record per accepted row, then files that record under each group value found in the
// row. Released and unreleased rows take the same path and differ in the flag alone.
void KaloSortManager::addGunsFromRows(const std::vector<ZPRow>& rows, bool unreleased,
                                      const KaloCatalogueRows::AbbreviationRows& abbreviations)
{
    using namespace kalo_sort_manager_detail;
    using KaloCatalogueRows::columnText;
    using KaloCatalogueRows::columnValue;
    // What each field does, worked out once for all the rows.
    struct SortField {
        const std::string* label;
        const std::string* column;
        bool numeric, abbreviated;
    };
    struct GroupField {
        const std::string* column;
        bool isYearGroup, withRange;
        // Pointers to map elements, which stay put while the loop below adds further labels to the
        // same maps.
        std::unordered_map<std::string, GunList>* filed;
        std::set<std::string>* distinct;
        // Keyed by the raw piece, so the abbreviation lookup and the year formatting run once per
        // distinct piece in a call.
        std::unordered_map<std::string, std::string> displayOfPiece;  // year groups' texts
    };
    // In label order, so each gun's values are appended at the end of their map.
    std::vector<SortField> sorts;
    for (const auto& [label, column] : sortFields)
        sorts.push_back({&label, &column, numericFields.count(column) != 0, abbreviatedLabels.count(label) != 0});
    std::sort(sorts.begin(), sorts.end(), [](const SortField& a, const SortField& b) { return *a.label < *b.label; });
    std::vector<GroupField> groups;
    for (const auto& [label, column] : groupFields)
        groups.push_back({&column, yearGroupLabels.count(label) != 0, yearRangeGroupLabels.count(label) != 0,
                          &groupedGuns[label], &groupValueSets[label], {}});

    // A cached column covers just the guns listed when it was made, so the next sort has to read
    // it afresh.
    sortColumns.clear();
    std::set<std::string> missing;
    const std::string noText;
    std::string key;
    for (const ZPRow& row : rows) {
        // The key is read first because the last test uses it.
        if (!columnText(row, "key", key) || !row.isUsable() || key == kDefaultGun)
            continue;

        nlohmann::json::object_t values;
        for (const SortField& field : sorts) {
            const std::string* value = columnValue(row, *field.column);
            const std::string& text = value ? *value : noText;
            // A missing or unreadable number leaves the label out of the record, which puts the
            // gun last in that sort. A missing text is stored as "" instead, so it counts as
            // present and sorts ahead of other texts.
            if (field.numeric) {
                float number = 0.0f;
                if (value && readLeadingFloat(text, number))
                    values.emplace_hint(values.end(), *field.label, number);
                continue;
            }
            if (field.abbreviated) {
                // Without a full name the row's own text is stored below.
                if (const std::string* fullName = columnValue(abbreviations.forKey(text), "fullName")) {
                    values.emplace_hint(values.end(), *field.label, *fullName);
                    continue;
                }
            }
            values.emplace_hint(values.end(), *field.label, text);
        }

        auto gun = std::make_shared<KaloSortableGun>(key, unreleased, nlohmann::json(std::move(values)), false);
        // Taken before the push, so allGuns[listIndex] is this very record; sortedGuns checks that
        // before it trusts a cached column at this index.
        gun->listIndex = allGuns.size();
        allGuns.push_back(gun);
        gunsByKey[key] = gun;

        for (GroupField& group : groups) {
            const std::string* value = columnValue(row, *group.column);
            if (!value)
                continue;
            const std::string& text = *value;
            // For "A, B" the pieces are [0,1) and [2,4); start then becomes 5, past the size of 4,
            // and the loop ends. An empty text gives one empty piece, which is skipped.
            for (std::size_t start = 0; start <= text.size();) {
                // The next comma-separated piece without its surrounding blanks.
                std::size_t end = text.find(',', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string_view part(text.data() + start, end - start);
                start = end + 1;
                // In an all-blank piece the search finds nothing, and the minimum limits the cut
                // to the piece's size. The next line then computes 0 - (npos + 1), which is 0, and
                // removes nothing more.
                part.remove_prefix(std::min(part.find_first_not_of(' '), part.size()));
                part.remove_suffix(part.size() - (part.find_last_not_of(' ') + 1));
                if (part.empty() || part == ".")
                    continue;
                const std::string piece(part);
                const std::string* display = &piece;
                if (group.isYearGroup) {
                    auto known = group.displayOfPiece.find(piece);
                    if (known == group.displayOfPiece.end()) {
                        const ZPRow& abbreviation = abbreviations.forKey(piece);
                        // The piece itself becomes the display text, so the gun can still be found
                        // under it; the set keeps the log to one line per piece and call.
                        if (!abbreviation.exists)
                            missing.insert(piece);
                        known = group.displayOfPiece
                                    .emplace(piece, abbreviation.exists ? yearText(abbreviation, group.withRange) : piece)
                                    .first;
                    }
                    display = &known->second;
                }
                // An existing list is kept and extended; the ordered set is touched just for a
                // value new to the map.
                auto [filed, isNew] = group.filed->try_emplace(*display);
                filed->second.push_back(gun);
                if (isNew)
                    group.distinct->insert(*display);
            }
        }
    }
    for (const std::string& piece : missing)
        ZPLogMessage("MISSING " + piece);
}

// Replaces each value of the counted groups by a text with its number of guns, in the set, the
// filed lists and the ordered values alike, so a picked text still finds its guns. With three guns
// "9mm" becomes "9mm (3)". Run it once per build: another pass would take that text as a name and
// give "9mm (3) (3)".
void KaloSortManager::addGunCountsToGroupValues(const KaloCatalogueRows::AbbreviationRows& abbreviations)
{
    for (const std::string& label : countedGroupLabels) {
        std::set<std::string>& distinct = groupValueSets[label];
        std::unordered_map<std::string, GunList>& filed = groupedGuns[label];
        const std::vector<std::string> values = groupValues[label];
        for (const std::string& value : values) {
            std::string name = value;
            // Guns are filed under the row's short text up to this point; the full name enters
            // with the count.
            if (abbreviatedLabels.count(label) != 0) {
                const ZPRow& abbreviation = abbreviations.forKey(value);
                std::string fullName;
                if (abbreviation.exists && KaloCatalogueRows::columnText(abbreviation, "fullName", fullName))
                    name = fullName;
            }
            const auto found = filed.find(value);
            // The entry is replaced below, so its list moves to the new text.
            GunList guns = found != filed.end() ? std::move(found->second) : GunList();
            const std::string text = countText(name, static_cast<int>(guns.size()));
            distinct.insert(text);
            distinct.erase(value);
            filed.erase(value);
            filed[text] = std::move(guns);
        }
        std::vector<std::string>& ordered = groupValues[label];
        ordered.assign(distinct.begin(), distinct.end());
        // The comparison looks up list sizes by the new texts, so it has to wait until the loop
        // has refiled the guns.
        std::sort(ordered.begin(), ordered.end(), [this, &label](const std::string& a, const std::string& b) {
            return compareCountedGroupValues(label, a, b);
        });
    }
}

void KaloSortManager::updateOwnership()
{
    KaloOwnedItemsManager* owned = KaloOwnedItemsManager::sharedManager();
    for (const std::shared_ptr<KaloSortableGun>& gun : allGuns) {
        if (gun->isUnreleased) {
            gun->isOwned = false;
            continue;
        }
        // A gun the subscription alone lends is not the player's here.
        bool onlyThroughSubscription = false;
        // The call writes the subscription flag before the right-hand side of && reads it, so the
        // two operands must keep this order.
        gun->isOwned = owned->isItemOwned(KaloTables::KaloGun, gun->key, &onlyThroughSubscription) &&
                       !onlyThroughSubscription;
    }
}

// An empty label or value selects the whole catalogue, while an unknown label or value selects
// nothing. groupValue has to be the display text from getGroupValues, count or years included. The
// filed lists are never reordered, as the sort builds its own list.
KaloSortManager::GunList KaloSortManager::getSortedGuns(std::string& sortKey, const std::string& groupLabel,
                                                        const std::string& groupValue, bool ownedFirst,
                                                        bool includeUnreleased)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const bool allAvailable = user->isSubscribed || user->hasGoldPassPerks();
    // Done here rather than at start-up, so repeated start-ups without a query cost one
    // recomputation.
    if (ownershipDirty) {
        updateOwnership();
        ownershipDirty = false;
    }

    // The lists are read in place; only a name search makes one.
    GunList found;
    // Stays on the empty list unless a branch below finds something.
    const GunList* selection = &found;
    if (!groupLabel.empty() && !groupValue.empty()) {
        if (groupLabel == kCustomGroup) {
            found = searchGunsByName(groupValue);
        } else if (const auto group = groupedGuns.find(groupLabel); group != groupedGuns.end()) {
            if (const auto value = group->second.find(groupValue); value != group->second.end())
                selection = &value->second;
        }
    } else {
        selection = &allGuns;
    }
    if (sortKey.empty())
        sortKey = "Name";
    return sortedGuns(*selection, includeUnreleased, KaloGunComparison{sortKey, ownedFirst, allAvailable});
}

KaloSortManager::GunList KaloSortManager::searchGunsByName(const std::string& text) const
{
    const std::string wanted = kalo_sort_manager_detail::upperCopy(text);
    GunList found;
    for (const std::shared_ptr<KaloSortableGun>& gun : allGuns) {
        if (!gun->rowData.is_object())
            continue;
        const auto name = gun->rowData.find("Name");
        if (name == gun->rowData.end() || !name->is_string())
            continue;
        const std::string& shown = name->get_ref<const std::string&>();
        // Both sides are upper-cased, so "ak" matches "AK-47" and also a name with "ak" in its
        // middle.
        if (!shown.empty() && kalo_sort_manager_detail::upperCopy(shown).find(wanted) != std::string::npos)
            found.push_back(gun);
    }
    return found;
}

// The flag set here holds until the next recomputation, which overwrites it with the owned-items
// answer; that happens at the first query after a start-up.
void KaloSortManager::setGunOwnership(const std::string& key, bool owned)
{
    const auto found = gunsByKey.find(key);
    if (found == gunsByKey.end()) {
        ZPLogMessage("KaloSortManager setGunOwnership: Unable to set ownership for " + key);
        ZPAlertMessage("Unable to set ownership for " + key);
        return;
    }
    found->second->isOwned = owned;
}
