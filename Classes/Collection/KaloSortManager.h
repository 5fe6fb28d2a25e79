#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/ZPLifecycleManagerSystem.h"

class KaloSortableGun;
class ZPRow;
struct KaloGunSortColumn;
namespace KaloCatalogueRows {
class AbbreviationRows;
}

// How one sort of gun records orders them: by a sort-field label (or kCollectedCardRarity),
// optionally the owned guns first; allAvailable (subscription or gold pass perks) makes
// ownership not count.
struct KaloGunComparison {
    std::string sortKey;
    bool ownedFirst = false;
    bool allAvailable = false;
};

// The gun catalogue as lists the collection screens filter and sort without asking the store:
// one KaloSortableGun per "KaloGun" and "KaloUnreleasedGun" row, the sort fields the sort picker
// offers, the group fields and values the filter picker narrows by, and each gun's owned flag.
// A lifecycle system (after the identity manager); the lists are built at the first start-up of
// the process and kept, only the owned flags are recomputed after every start-up.
//
// The tables and lists live here (KaloSortManager.cpp); the orders and display texts in
// KaloSortManagerOrdering.cpp. Records are shared between allGuns, gunsByKey and groupedGuns,
// so an owned flag set once shows in every list. Main thread only.
class KaloSortManager final : public ZPLifecycleManagerSystem {
public:
    static constexpr const char* kCollectedCardRarity = "COLLECTED CARD RARITY";
    // The group label that means "guns whose name contains the value".
    static constexpr const char* kCustomGroup = "CUSTOM";

    using GunList = std::vector<std::shared_ptr<KaloSortableGun>>;

    // The instance, made on first use and never destroyed.
    static KaloSortManager* sharedManager();

    // Keeps everything.
    void reset() override;
    // Marks the owned flags stale; the first call of the process builds the lists. Always true.
    bool startup() override;

    // The sort-field labels in display order ("Name" first).
    const std::vector<std::string>& getSortFieldLabels() const { return sortFieldLabels; }
    // The filter picker's group labels, "---" separators included.
    const std::vector<std::string>& getGroupLabels() const { return groupLabels; }
    // The ordered display values of a group; a label without values gets an empty entry.
    const std::vector<std::string>& getGroupValues(const std::string& label);

    // A new list: every gun, or those of one group value, or (groupLabel "CUSTOM") those whose
    // name contains groupValue; without the unreleased ones unless asked; sorted for sortKey
    // (an empty one becomes "Name", in the caller's text too). Guns lacking the sort field go
    // last, with one alert for the sort; guns the order ties keep their list order.
    GunList getSortedGuns(std::string& sortKey, const std::string& groupLabel, const std::string& groupValue,
                          bool ownedFirst, bool includeUnreleased);
    // Released and unreleased guns, in list order, whose Name contains the text ignoring ASCII
    // case; an empty text matches every non-empty Name.
    GunList searchGunsByName(const std::string& text) const;
    // An unknown key is reported and changes nothing.
    void setGunOwnership(const std::string& key, bool owned);
    // The "KaloAbbreviation" key a display text (a full name, or one with its year suffix)
    // shows; the text itself when none matches.
    std::string getAbbreviationKeyForDisplayValue(const std::string& text);

    // ---- Orders and texts ----
    // "Name" first, then byte order.
    static bool compareSortFieldLabels(const std::string& a, const std::string& b);
    // Whether x goes before y: a strict weak order, so a sort always stays in its list. Guns
    // lacking the sort field come after those holding it; texts equal ignoring case and equal
    // values fall back to the Name.
    static bool compareSortableGuns(const KaloGunComparison& comparison, const std::shared_ptr<KaloSortableGun>& x,
                                    const std::shared_ptr<KaloSortableGun>& y);
    // Year-group values (full name and a year suffix of suffixLength characters): those with an
    // abbreviation row first, higher "priority" texts first, then later "startYear" texts.
    static bool compareYearGroupValues(const std::string& a, const std::string& b, std::size_t suffixLength);
    // More guns first, then byte order.
    bool compareCountedGroupValues(const std::string& label, const std::string& a, const std::string& b) const;
    // "<full name> (<start>-<end>)", "(<start>-????)" for an open range, or "<full name> (<start>)".
    static std::string yearText(const ZPRow& abbreviation, bool withRange);
    // "<name> (<count>)".
    static std::string countText(const std::string& name, int count);

    // ---- Internal steps (public for the tests and the bench) ----
    void buildGunLists();
    void addGunsFromRows(const std::vector<ZPRow>& rows, bool unreleased);
    void addGunCountsToGroupValues();
    void updateOwnership();

    std::unordered_map<std::string, std::string> sortFields;  // label -> gun row column
    std::vector<std::string> sortFieldLabels;
    std::unordered_map<std::string, std::string> groupFields;  // label -> gun row column
    std::vector<std::string> groupLabels;
    std::set<std::string> yearGroupLabels;
    std::set<std::string> yearRangeGroupLabels;
    std::set<std::string> countedGroupLabels;
    std::set<std::string> abbreviatedLabels;
    std::set<std::string> numericFields;  // gun row columns held as numbers
    // The owned flags must be recomputed before the next query.
    bool ownershipDirty = true;
    std::unordered_map<std::string, std::vector<std::string>> groupValues;
    std::unordered_map<std::string, std::set<std::string>> groupValueSets;
    std::unordered_map<std::string, std::unordered_map<std::string, GunList>> groupedGuns;
    // The "KaloGun" rows' records in row order, then the "KaloUnreleasedGun" rows'.
    GunList allGuns;
    // A key in both tables maps to its later (unreleased) record.
    std::unordered_map<std::string, std::shared_ptr<KaloSortableGun>> gunsByKey;

    // A fresh manager with the fixed tables, touching no store; sharedManager() is the game's.
    KaloSortManager();
    ~KaloSortManager() = default;

private:
    // A selection of this manager's guns (the unreleased ones only if asked) sorted; one alert
    // when some lack the sort field.
    GunList sortedGuns(const GunList& guns, bool includeUnreleased, const KaloGunComparison& comparison);
    // Each gun's value for one sort label, by list index, read at the first sort by the label:
    // the values never change once the lists are built. Dropped whenever guns are added.
    const KaloGunSortColumn& sortColumn(const std::string& label);
    std::unordered_map<std::string, std::shared_ptr<const KaloGunSortColumn>> sortColumns;
    // The steps with the abbreviation rows read once for the whole build.
    void addGunsFromRows(const std::vector<ZPRow>& rows, bool unreleased,
                         const KaloCatalogueRows::AbbreviationRows& abbreviations);
    void addGunCountsToGroupValues(const KaloCatalogueRows::AbbreviationRows& abbreviations);
    // Sorts year-group values in place, finding each value's abbreviation row once.
    static void sortYearGroupValues(std::vector<std::string>& values, std::size_t suffixLength,
                                    KaloCatalogueRows::AbbreviationRows& abbreviations);
};
