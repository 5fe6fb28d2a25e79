// The orders and display texts of the gun lists (see KaloSortManager.h).
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Collection/KaloCatalogueRows.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Collection/KaloSortManager.h"
#include "Common/KaloSortableGun.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"

namespace kalo_sort_ordering_detail {

constexpr const char* kMissingFieldAlert = "Attempted to sort by non-existant field";

// A gun's value under one sort label, as the gun order compares it.
struct GunSortValue {
    int rank = 1;  // 0 holding the label, 1 lacking it
    int kind = 2;  // 0 a number, 1 a text (the JSON order), 2 nothing to compare
    double number = 0.0;
    std::string text;  // lower-cased
};

GunSortValue valueOf(const KaloSortableGun& gun, const std::string& label)
{
    GunSortValue value;
    if (!gun.rowData.is_object())
        return value;
    const auto found = gun.rowData.find(label);
    if (found == gun.rowData.end())
        return value;
    value.rank = 0;
    if (found->is_string()) {
        value.kind = 1;
        value.text = found->get<std::string>();
        // Case-only differences are ties, which the Name then breaks, keeping the order total.
        ZPString::toLowercase(value.text);
    } else if (found->is_number()) {
        value.kind = 0;
        value.number = found->get<double>();
    }
    return value;
}

// A gun's place in one sort, made once per gun and sort so that comparisons touch no JSON and
// ask no lookup. Compared field by field, which makes the order total: the sort cannot leave
// its list whatever the data holds. Small, as the sort moves it often.
struct GunPlace {
    // The rank (minus the card rarity, or the value's rank), then 0 owned / 1 not where
    // ownership counts, then the value's kind, as one number in that order.
    int tier = 0;
    double number = 0.0;                // 0 but for numbers
    const std::string* text = nullptr;  // set for texts only
    const std::string* name = nullptr;
    std::size_t index = 0;
};

constexpr int placeTier(int rank, int ownedRank, int kind)
{
    return (rank * 2 + ownedRank) * 3 + kind;
}

bool isRaritySort(const KaloGunComparison& comparison)
{
    return comparison.sortKey == KaloSortManager::kCollectedCardRarity;
}

// value: the gun's value under the sort label (unused for the rarity sort); it must outlive the
// place.
GunPlace placeOf(const KaloGunComparison& comparison, bool byRarity, const KaloSortableGun& gun,
                 const GunSortValue* value, std::size_t index)
{
    GunPlace place;
    place.name = &gun.name;
    place.index = index;
    if (byRarity) {
        const int rarity = KaloOwnedCardRarity::getOwnedRarityForGun(gun.key);
        const int ownedRank = rarity == 0 && !comparison.allAvailable && !gun.isOwned ? 1 : 0;
        place.tier = placeTier(-rarity, ownedRank, 2);
        return place;
    }
    const int ownedRank = comparison.ownedFirst && !comparison.allAvailable && !gun.isOwned ? 1 : 0;
    place.tier = placeTier(value->rank, ownedRank, value->kind);
    place.number = value->number;
    if (value->kind == 1)
        place.text = &value->text;
    return place;
}

// Negative when a goes before b, positive when after, 0 for a tie.
inline int placeOrder(const GunPlace& a, const GunPlace& b)
{
    if (a.tier != b.tier)
        return a.tier < b.tier ? -1 : 1;
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    // One tier is one kind: both are texts or neither.
    if (a.text) {
        if (const int texts = a.text->compare(*b.text); texts != 0)
            return texts;
    }
    return a.name->compare(*b.name);
}

inline bool goesBefore(const GunPlace& a, const GunPlace& b)
{
    return placeOrder(a, b) < 0;
}

// Ties keep their order in the list sorted, so every way of sorting gives the same list.
inline bool goesBeforeInList(const GunPlace& a, const GunPlace& b)
{
    const int order = placeOrder(a, b);
    return order != 0 ? order < 0 : a.index < b.index;
}

// What orders a year-group value: its abbreviation row's priority and start year texts.
struct YearPlace {
    bool hasRow = false;
    std::string priority;
    std::string startYear;
};

// The full name a year-group value shows.
std::string yearFullName(const std::string& value, std::size_t suffixLength)
{
    return value.size() > suffixLength + 1 ? value.substr(0, value.size() - suffixLength) : value;
}

// row: the abbreviation row of the value's full name.
YearPlace yearPlaceOf(const ZPRow& row)
{
    YearPlace place;
    place.hasRow = row.exists;
    if (row.exists) {
        KaloCatalogueRows::columnText(row, "priority", place.priority);
        KaloCatalogueRows::columnText(row, "startYear", place.startYear);
    }
    return place;
}

bool yearGoesBefore(const YearPlace& a, const YearPlace& b)
{
    if (!a.hasRow)
        return false;
    if (!b.hasRow)
        return true;
    // Texts, not numbers: "10" ranks below "2".
    if (a.priority != b.priority)
        return a.priority > b.priority;
    return a.startYear > b.startYear;
}

// The whole number of a year column; 0 with one log line (per row and column) for anything else.
int wholeYear(const ZPRow& row, const char* column)
{
    std::string text;
    KaloCatalogueRows::columnText(row, column, text);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end && !text.empty())
        return value;
    static std::set<std::string> reported;
    std::string key;
    KaloCatalogueRows::columnText(row, "key", key);
    if (reported.insert(key + "\n" + column).second)
        ZPLogMessage("KaloSortManager: the abbreviation " + key + " has no whole number in " + column + " (\"" + text +
                     "\"); using 0");
    return 0;
}

}  // namespace kalo_sort_ordering_detail

bool KaloSortManager::compareSortFieldLabels(const std::string& a, const std::string& b)
{
    // "Name" goes first, but not before itself: a sort needs a strict order.
    if (a == "Name")
        return b != "Name";
    if (b == "Name")
        return false;
    return a < b;
}

struct KaloGunSortColumn {
    std::vector<kalo_sort_ordering_detail::GunSortValue> values;  // by list index
};

bool KaloSortManager::compareSortableGuns(const KaloGunComparison& comparison, const std::shared_ptr<KaloSortableGun>& x,
                                          const std::shared_ptr<KaloSortableGun>& y)
{
    using namespace kalo_sort_ordering_detail;
    const bool byRarity = isRaritySort(comparison);
    const GunSortValue valueX = byRarity ? GunSortValue() : valueOf(*x, comparison.sortKey);
    const GunSortValue valueY = byRarity ? GunSortValue() : valueOf(*y, comparison.sortKey);
    return goesBefore(placeOf(comparison, byRarity, *x, &valueX, 0), placeOf(comparison, byRarity, *y, &valueY, 1));
}

const KaloGunSortColumn& KaloSortManager::sortColumn(const std::string& label)
{
    std::shared_ptr<const KaloGunSortColumn>& column = sortColumns[label];
    if (!column) {
        using namespace kalo_sort_ordering_detail;
        auto made = std::make_shared<KaloGunSortColumn>();
        made->values.reserve(allGuns.size());
        for (const std::shared_ptr<KaloSortableGun>& gun : allGuns)
            made->values.push_back(valueOf(*gun, label));
        column = std::move(made);
    }
    return *column;
}

KaloSortManager::GunList KaloSortManager::sortedGuns(const GunList& guns, bool includeUnreleased,
                                                     const KaloGunComparison& comparison)
{
    using namespace kalo_sort_ordering_detail;
    const bool byRarity = isRaritySort(comparison);
    // Only the sort fields' values are kept; any other text is read for this sort alone.
    const KaloGunSortColumn* column =
        !byRarity && sortFields.count(comparison.sortKey) != 0 ? &sortColumn(comparison.sortKey) : nullptr;
    const auto isKept = [&](const KaloSortableGun& gun) {
        return gun.listIndex < column->values.size() && allGuns[gun.listIndex].get() == &gun;
    };
    std::size_t lacking = 0;
    std::deque<GunSortValue> readNow;
    std::vector<GunPlace> places;
    places.reserve(guns.size());
    for (std::size_t i = 0; i < guns.size(); ++i) {
        const KaloSortableGun& gun = *guns[i];
        if (!includeUnreleased && gun.isUnreleased)
            continue;
        const GunSortValue* value = nullptr;
        if (!byRarity) {
            if (column && isKept(gun))
                value = &column->values[gun.listIndex];
            else
                value = &readNow.emplace_back(valueOf(gun, comparison.sortKey));
            lacking += value->rank == 1 ? 1 : 0;
        }
        places.push_back(placeOf(comparison, byRarity, gun, value, i));
    }
    // Through a lambda, so the comparison is inlined rather than called through a pointer.
    std::sort(places.begin(), places.end(), [](const GunPlace& a, const GunPlace& b) { return goesBeforeInList(a, b); });
    GunList sorted;
    sorted.reserve(places.size());
    for (const GunPlace& place : places)
        sorted.push_back(guns[place.index]);
    if (lacking > 0) {
        ZPLogMessage(std::string("KaloSortManager getSortedGuns: ") + kMissingFieldAlert + " (" + comparison.sortKey +
                     "); " + std::to_string(lacking) + " of " + std::to_string(sorted.size()) +
                     " guns lack it and are listed last");
        ZPAlertMessage(kMissingFieldAlert);
    }
    return sorted;
}

bool KaloSortManager::compareYearGroupValues(const std::string& a, const std::string& b, std::size_t suffixLength)
{
    using namespace kalo_sort_ordering_detail;
    return yearGoesBefore(yearPlaceOf(KaloCatalogueRows::abbreviationForFullName(yearFullName(a, suffixLength))),
                          yearPlaceOf(KaloCatalogueRows::abbreviationForFullName(yearFullName(b, suffixLength))));
}

void KaloSortManager::sortYearGroupValues(std::vector<std::string>& values, std::size_t suffixLength,
                                          KaloCatalogueRows::AbbreviationRows& abbreviations)
{
    using namespace kalo_sort_ordering_detail;
    std::vector<std::pair<YearPlace, std::string>> places;
    places.reserve(values.size());
    for (std::string& value : values)
        places.emplace_back(yearPlaceOf(abbreviations.forFullName(yearFullName(value, suffixLength))), std::move(value));
    std::sort(places.begin(), places.end(),
              [](const auto& a, const auto& b) { return yearGoesBefore(a.first, b.first); });
    values.clear();
    for (auto& place : places)
        values.push_back(std::move(place.second));
}

bool KaloSortManager::compareCountedGroupValues(const std::string& label, const std::string& a, const std::string& b) const
{
    std::size_t countA = 0;
    std::size_t countB = 0;
    if (const auto group = groupedGuns.find(label); group != groupedGuns.end()) {
        if (const auto found = group->second.find(a); found != group->second.end())
            countA = found->second.size();
        if (const auto found = group->second.find(b); found != group->second.end())
            countB = found->second.size();
    }
    if (countA != countB)
        return countA > countB;
    return a < b;
}

std::string KaloSortManager::yearText(const ZPRow& abbreviation, bool withRange)
{
    using kalo_sort_ordering_detail::wholeYear;
    std::string fullName;
    KaloCatalogueRows::columnText(abbreviation, "fullName", fullName);
    const int start = wholeYear(abbreviation, "startYear");
    char buffer[100];
    if (!withRange) {
        std::snprintf(buffer, sizeof buffer, "%s (%i)", fullName.c_str(), start);
    } else {
        const int end = wholeYear(abbreviation, "endYear");
        if (end != 0)
            std::snprintf(buffer, sizeof buffer, "%s (%i-%i)", fullName.c_str(), start, end);
        else
            std::snprintf(buffer, sizeof buffer, "%s (%i-\?\?\?\?)", fullName.c_str(), start);
    }
    return buffer;
}

std::string KaloSortManager::countText(const std::string& name, int count)
{
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%s (%i)", name.c_str(), count);
    return buffer;
}

std::string KaloSortManager::getAbbreviationKeyForDisplayValue(const std::string& text)
{
    const auto keyOf = [](const std::string& fullName, std::string& key) {
        const ZPRow row = KaloCatalogueRows::abbreviationForFullName(fullName);
        return row.exists && KaloCatalogueRows::columnText(row, "key", key);
    };
    std::string key;
    if (keyOf(text, key))
        return key;
    if (text.size() < 14)
        return text;
    for (const std::size_t suffix : {std::size_t{12}, std::size_t{7}})
        if (keyOf(text.substr(0, text.size() - suffix), key))
            return key;
    return text;
}
