// The card grids' caches and the builds of a grid (filter, sort, search). Builds work on the
// caches alone, so a sort, filter or search needs no query.
#include "Cards/CardCollectionBuilder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Cards/CardRowValues.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace card_collection_building_detail {
const char* const kCardType = "KaloCollectableCards";
const char* const kOwnedType = "KaloOwnedCollectableCards";
const char* const kSetType = "KaloCollectableSets";
// Has to stay equal to the first entry of kSectionTitles, because the onlyAwards filter recognises
// award cards by comparing their section's title with this text.
const char* const kAwards = "AWARDS";
// The positions are a contract with sectionIndexForCard, which computes them arithmetically: 0 for
// awards, 1 to 6 for rarities 5 down to 0, and 7 to 11 for tiers 5 down to 1. Adding, removing or
// moving a title means changing the 12, 11 and 6 in the index functions as well.
const char* const kSectionTitles[] = {"AWARDS",          "MYTHICAL",        "LEGENDARY",       "EPIC",
                                      "RARE",            "UNCOMMON",        "COMMON",          "TIER 5 BASE SET",
                                      "TIER 4 BASE SET", "TIER 3 BASE SET", "TIER 2 BASE SET", "TIER 1 BASE SET"};

// A key a cache does not hold reads as the empty text, 0 or false.
template <class Map>
const typename Map::mapped_type& lookup(const Map& map, const std::string& key)
{
    // Static because a reference to it is returned: orderFor keeps pointers to looked-up values
    // while it sorts, so a local default would dangle. Unlike operator[], the lookup adds no entry
    // to the cache.
    static const typename Map::mapped_type none{};
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// 1..5 for exactly "Tier1".."Tier5", else 0.
int tierOf(const std::string& variantKey)
{
    if (variantKey.size() == 5 && variantKey.compare(0, 4, "Tier") == 0 && variantKey[4] >= '1' && variantKey[4] <= '5')
        return variantKey[4] - '0';
    return 0;
}

// Takes the text by value since lowercasing works in place and the caller passes cached strings.
// Only the text is folded here, so the needle must already be lowercase; an empty needle matches
// every text.
bool containsFolded(std::string text, const std::string& foldedNeedle)
{
    ZPString::toLowercase(text);
    return text.find(foldedNeedle) != std::string::npos;
}
} // namespace card_collection_building_detail

// Checks award first, then tier, then rarity, so an award with variant "Tier3" still gets index 0.
// A non-award "Tier3" gets 12 - 3 = 9, the "TIER 3 BASE SET" title, whatever its rarity. A rarity
// of 4 without a tier gets 6 - 4 = 2, "LEGENDARY". A variant such as "Tier10" counts as no tier
// and falls through to the rarity.
int CardCollectionBuilder::sectionIndexForCard(int rarity, const std::string& variantKey, bool isAward)
{
    if (isAward)
        return 0;
    if (const int tier = card_collection_building_detail::tierOf(variantKey))
        return 12 - tier;
    if (rarity >= 0 && rarity <= 5)
        return 6 - rarity;
    // Reached only without an award flag or a tier, so a tier card with a rarity outside 0 to 5
    // raises no alert.
    ZPLogMessage("CardCollectionBuilder: There appears to be an illeagal rarity value");
    ZPAlertMessage("There appears to be an illeagal rarity value");
    return 0;
}

// Maps the fixed index to the place in sections. With awardsLast every index moves one place
// forward and awards wrap to the end: 0 becomes 11, 1 becomes 0 and 11 becomes 10. This must match
// the rotation in resetSections.
int CardCollectionBuilder::sectionForCard(int rarity, const std::string& variantKey, bool isAward) const
{
    const int index = sectionIndexForCard(rarity, variantKey, isAward);
    return awardsLast ? (index + 11) % 12 : index;
}

void CardCollectionBuilder::alert(const std::string& text) const
{
    ZPLogMessage(alertSource + ": " + text);
    ZPAlertMessage(text);
}

// Leaves twelve empty sections in place, so loadCardRows can index them directly with the result
// of sectionForCard.
void CardCollectionBuilder::resetSections()
{
    sections.clear();
    for (const char* title : card_collection_building_detail::kSectionTitles)
        sections.emplace_back(title, std::vector<std::string>());
    // Moves the front entry, AWARDS, to the back and keeps the order of the others.
    if (awardsLast)
        std::rotate(sections.begin(), sections.begin() + 1, sections.end());
}

// Fills two caches from the set rows: the names that searchFinds may look through, and the print
// end of each group. A set whose expiration text cannot be used still keeps its name, because the
// name is stored before the parsing.
void CardCollectionBuilder::loadSetExpirations()
{
    using namespace card_collection_building_detail;
    groupEndPrintTimes.clear();
    setNames.clear();
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(kSetType)) {
        setNames[row["key"]] = row["name"];
        // Set rows come from the server: a text that is not JSON, or a member that is no
        // number, leaves those groups without an end time (in print).
        const json parsed = ZPJSON::parseOutside(row["groupEndPrint"]);
        if (parsed.is_discarded()) {
            alert("Failure to parse set expiration");
            continue;
        }
        // A JSON null means the set has no end times, so it is passed over without an alert.
        if (parsed.is_null())
            continue;
        if (!parsed.is_object()) {
            alert("Failure to parse set expiration");
            continue;
        }
        for (const auto& member : parsed.items()) {
            if (!member.value().is_number()) {
                alert("Failure to parse set expiration");
                // Stops reading this set only; members stored before the bad one keep their end
                // times, and the loop goes on with the next set.
                break;
            }
            // The cache key is the set key directly followed by the group key, with no separator,
            // and loadCardRows joins the two in the same way. Set "A" with member "g1" is stored
            // under "Ag1".
            groupEndPrintTimes[row["key"] + member.key()] = member.value().get<double>();
        }
    }
}

// The order matters: loadCardRows reads groupEndPrintTimes to decide which cards are out of print.
void CardCollectionBuilder::loadCardCatalogue()
{
    loadSetExpirations();
    loadCardRows();
}

// Rebuilds every per-card cache from the card rows and files each card under its section. Set
// names and print ends are not touched, so they have to be loaded beforehand.
void CardCollectionBuilder::loadCardRows()
{
    using namespace card_collection_building_detail;
    resetSections();
    // Emptying these two also rearms their lazy loaders, which return at once while their map
    // holds anything. Without it a later sort would use counts and dates from before the reload.
    datesCollected.clear();
    globalCounts.clear();
    cardNames.clear();
    cardItemTypes.clear();
    cardSetKeys.clear();
    cardGroupKeys.clear();
    cardVariantKeys.clear();
    cardRarities.clear();
    cardOutOfPrint.clear();
    // Server time in milliseconds, the unit the print ends are compared in: 1700 seconds becomes
    // 1700000. It is read once so that all cards are judged against the same moment.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesOrderedBy(kCardType, "name ASC")) {
        if (!row.isUsable())
            continue;
        const std::string& key = row["key"];
        int rarity = 0;
        if (!CardRowValues::parseInt(row["rarity"], rarity)) {
            alert("loadCardCatalogue: the rarity of " + key + " is not a whole number (" +
                  row["rarity"] + "); the card is left out");
            continue;
        }
        const std::string& variantKey = row["variantKey"];
        const bool isAward = row["isAward"] == "1";
        // Only the grid placement depends on listsCard. A card that is not listed still enters the
        // caches below and can be looked up by key.
        if (listsCard(key))
            sections[static_cast<size_t>(sectionForCard(rarity, variantKey, isAward))].second.push_back(key);
        const auto end = groupEndPrintTimes.find(row["setKey"] + row["groupKey"]);
        // A group without a stored end takes kNoPrintEnd. The comparison below is strict, so a
        // card is still in print at the exact end time.
        const double endTime = end == groupEndPrintTimes.end() ? kNoPrintEnd : end->second;
        cardSetKeys[key] = row["setKey"];
        cardGroupKeys[key] = row["groupKey"];
        cardVariantKeys[key] = variantKey;
        cardRarities[key] = rarity;
        cardNames[key] = row["name"];
        cardItemTypes[key] = row["itemType"];
        cardOutOfPrint[key] = now > endTime;
    }
}

// Runs at most once per catalogue load as long as it finds rows; with no owned rows the map stays
// empty and the next call asks again. If a card has several owned rows, the last one read decides
// its date.
void CardCollectionBuilder::loadDatesCollected()
{
    using namespace card_collection_building_detail;
    if (!datesCollected.empty())
        return;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(kOwnedType)) {
        double date = 0.0;
        if (!CardRowValues::parseNumber(row["dateModified"], date))
            ZPLogMessage(alertSource + " loadDatesCollected: the date of " + row["card"] +
                         " is not a number (" + row["dateModified"] + "); it counts as 0");
        datesCollected[row["card"]] = date;
    }
}

void CardCollectionBuilder::loadGlobalCounts()
{
    using namespace card_collection_building_detail;
    if (!globalCounts.empty())
        return;
    // The returned manager is not needed here; the call is made ahead of the static count reads in
    // the loop.
    KaloCollectableCardManager::sharedManager();
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesOrderedBy(kCardType, "name ASC"))
        globalCounts[row["key"]] = KaloCollectableCardManager::getGlobalCardCount(row["key"]);
}

// Has to run before buildCardCollection for these two sort types. Otherwise lookup yields 0 for
// every card and the order carries no meaning. The other sort types need nothing loaded here.
void CardCollectionBuilder::loadForSort(CardCollectionScreenSortType sortType)
{
    if (sortType == CardCollectionScreenSortType::GlobalCount)
        loadGlobalCounts();
    else if (sortType == CardCollectionScreenSortType::DateCollected)
        loadDatesCollected();
}

// Copies the matching keys out of sections, which keeps its full lists, so clearing a search needs
// no reload. Sections without a match are dropped.
void CardCollectionBuilder::buildSearchSections(const std::string& text)
{
    std::string folded = text;
    ZPString::toLowercase(folded);
    searchSections.clear();
    for (const auto& [title, keys] : sections) {
        std::vector<std::string> kept;
        for (const std::string& key : keys) {
            if (searchFinds(key, folded))
                kept.push_back(key);
        }
        if (!kept.empty())
            searchSections.emplace_back(title, std::move(kept));
    }
}

// Returns two functions: rank gathers what the sort compares, once per card, and less compares two
// ranks. That way the map lookups are not repeated for each comparison. Ranks hold pointers into
// the key list and the caches, so neither may change until the sort is done.
CardCollectionBuilder::CardOrder CardCollectionBuilder::orderFor(CardCollectionScreenSortType sortType) const
{
    using card_collection_building_detail::lookup;
    CardOrder order;
    switch (sortType) {
    case CardCollectionScreenSortType::Name:
        // Item type in byte order, then the key.
        order.rank = [this](const std::string& key) { return CardRank{&key, &lookup(cardItemTypes, key), 0.0}; };
        order.less = [](const CardRank& a, const CardRank& b) {
            const int types = a.text->compare(*b.text);
            return types != 0 ? types < 0 : *a.key < *b.key;
        };
        break;
    case CardCollectionScreenSortType::DateCollected:
        // Newest first.
        order.rank = [this](const std::string& key) { return CardRank{&key, nullptr, lookup(datesCollected, key)}; };
        // Cards with equal numbers have no tie-break, here and in the two count orders, and
        // std::sort promises no particular order among them.
        order.less = [](const CardRank& a, const CardRank& b) { return a.number > b.number; };
        break;
    case CardCollectionScreenSortType::OwnedCount:
        order.rank = [this](const std::string& key) {
            return CardRank{&key, nullptr, static_cast<double>(lookup(ownedCounts, key))};
        };
        order.less = [](const CardRank& a, const CardRank& b) { return a.number > b.number; };
        break;
    case CardCollectionScreenSortType::GlobalCount:
        // Fewest copies first.
        order.rank = [this](const std::string& key) {
            return CardRank{&key, nullptr, static_cast<double>(lookup(globalCounts, key))};
        };
        order.less = [](const CardRank& a, const CardRank& b) { return a.number < b.number; };
        break;
    }
    return order;
}

void CardCollectionBuilder::filterAndSortSections(CardCollectionState& state,
                                                 std::vector<std::pair<std::string, std::vector<std::string>>>& source,
                                                 const CardOrder& order)
{
    using namespace card_collection_building_detail;
    const FilterSettings& f = state.filter;
    // With none of the eleven boxes ticked, rarity and tier are not filtered at all, instead of
    // hiding every card.
    const bool rarityFilter = f.tier1 || f.tier2 || f.tier3 || f.tier4 || f.tier5 || f.common || f.uncommon ||
                              f.rare || f.epic || f.legendary || f.mythical;
    // Slot 0 stands for "no tier", so that the array can be indexed directly with the result of
    // tierOf.
    const bool tiers[] = {false, f.tier1, f.tier2, f.tier3, f.tier4, f.tier5};
    const bool rarities[] = {f.common, f.uncommon, f.rare, f.epic, f.legendary, f.mythical};
    std::string foldedSearch = state.searchText;
    ZPString::toLowercase(foldedSearch);
    for (auto& [title, keys] : source) {
        if (!keys.empty()) {
            std::vector<CardRank> ranks;
            ranks.reserve(keys.size());
            for (const std::string& key : keys)
                ranks.push_back(order.rank(key));
            std::sort(ranks.begin(), ranks.end(), order.less);
            std::vector<std::string> sorted;
            sorted.reserve(keys.size());
            // Each rank's key still points into keys, so subtracting keys.data() gives its old
            // index. The strings are moved out only after sorting, because the name order reads
            // them through these pointers.
            for (const CardRank& rank : ranks)
                sorted.push_back(std::move(keys[static_cast<size_t>(rank.key - keys.data())]));
            keys = std::move(sorted);
        }
        int count = 0;
        for (const std::string& key : keys) {
            const auto owned = ownedCounts.find(key);
            const int ownedCount = owned == ownedCounts.end() ? 0 : owned->second;
            if (f.onlyDuplicates && ownedCount < 2)
                continue;
            if (f.onlyAwards && title != kAwards)
                continue;
            // With both boxes ticked the test is skipped; with one ticked only that kind passes;
            // with neither ticked nothing passes. The print and lock tests below follow the same
            // pattern.
            if (!(f.includeOwned && f.includeNotOwned) &&
                !(countsAsOwned(key, ownedCount) ? f.includeOwned : f.includeNotOwned))
                continue;
            if (!(f.includeInPrint && f.includeOutOfPrint) &&
                !(lookup(cardOutOfPrint, key) ? f.includeOutOfPrint : f.includeInPrint))
                continue;
            if (appliesLockFilter() && !(f.includeLocked && f.includeUnlocked) &&
                !(lockedCards.count(key) ? f.includeLocked : f.includeUnlocked))
                continue;
            if (rarityFilter) {
                const int r = lookup(cardRarities, key);
                const std::string& variant = lookup(cardVariantKeys, key);
                const int tier = tierOf(variant);
                const bool tierVariant = variant.size() >= 5 && variant.compare(0, 4, "Tier") == 0;
                // Tier and rarity boxes add up: one match is enough. Common, uncommon and rare
                // leave out tier variants, while epic and above do not. A "Tier3" card of rarity 1
                // passes with tier3 ticked but not with uncommon alone; a "Tier3" card of rarity 4
                // passes with legendary.
                const bool passes = (tier > 0 && tiers[tier]) ||
                                    (r >= 0 && r <= 2 && rarities[r] && !tierVariant) ||
                                    (r >= 3 && r <= 5 && rarities[r]);
                if (!passes)
                    continue;
            }
            if (!f.selectedSets.empty()) {
                const std::string& setKey = lookup(cardSetKeys, key);
                if (!f.selectedSets.count(setKey))
                    continue;
                // A selected set with no groups chosen admits all its groups. Groups chosen for a
                // set that is not itself selected have no effect, since such cards were already
                // dropped.
                const auto groups = f.selectedGroups.find(setKey);
                if (groups != f.selectedGroups.end() && !groups->second.empty() &&
                    !groups->second.count(lookup(cardGroupKeys, key)))
                    continue;
            }
            // The search form asks for part of a card name: a match on the name counts as one
            // on the key.
            if (!state.searchText.empty() && !searchFinds(key, foldedSearch))
                continue;
            ++count;
            state.cardKeys.push_back(key);
        }
        // Empty sections are left out, so section counts and cardKeys stay in step: with counts 3
        // and 5, the second section's cards are at flat indexes 3 to 7.
        if (count > 0)
            state.sections.push_back(NodeCollectionSection{"", title, count});
    }
}

// Expects a search text that is already lowercase. Set names are consulted only if
// searchesSetNames is on; a card whose set has no cached name is then tested against the empty
// text.
bool CardCollectionBuilder::searchFinds(const std::string& key, const std::string& foldedSearch) const
{
    using namespace card_collection_building_detail;
    if (containsFolded(key, foldedSearch) || containsFolded(lookup(cardNames, key), foldedSearch))
        return true;
    return searchesSetNames && containsFolded(lookup(setNames, lookup(cardSetKeys, key)), foldedSearch);
}

// Needs the catalogue, ownedCounts and lockedCards in place, and loadForSort done for the sort
// type. The arguments are stored in the state, so a caller can later rebuild with one of them
// changed.
CardCollectionState CardCollectionBuilder::buildCardCollection(CardCollectionScreenSortType sortType,
                                                              const std::string& cellType, const FilterSettings& filter,
                                                              const std::string& text)
{
    CardCollectionState state;
    state.cellType = cellType;
    state.sortType = sortType;
    state.searchText = text;
    state.filter = filter;
    const CardOrder order = orderFor(sortType);
    // A sort type without a case in orderFor yields no order, and the state comes back with no
    // sections or cards.
    if (!order)
        return state;
    if (!text.empty()) {
        buildSearchSections(text);
        filterAndSortSections(state, searchSections, order);
    } else {
        filterAndSortSections(state, sections, order);
    }
    return state;
}
