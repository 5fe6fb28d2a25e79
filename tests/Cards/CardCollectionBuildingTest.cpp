// The card collection's building over the real store: the filter record, the section of a
// card, the caches the screen reloads when shown (names, print ends, dates), and the builds of
// filters, orders and searches on a small catalogue.

#include <memory>
#include <string>
#include <vector>

#include "../Collection/CollectionTestKit.h"
#include "Cards/CardCollectionScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Foundation/HostClock.h"
#include "TextCount.h"

namespace card_collection_building_test {

using Keys = std::vector<std::string>;
using Sort = CardCollectionScreenSortType;

// Every column is text, as in the store. That lets a test write a rarity such as "rare", which is
// not a number.
struct CardRow {
    const char* key;
    const char* name;
    const char* itemType;
    const char* rarity;
    const char* variantKey;
    const char* setKey;
    const char* groupKey;
    const char* isAward;
};

// Two sets; "Alpha" has an ended group "G2", "Beta" an unreadable (empty) end text.
const CardRow kCatalogue[] = {
    {"AK47_Rust", "Rusty Rifle", "KaloGun", "0", "Base", "Alpha", "G1", "0"},
    {"M4_Plain", "Akimbo Carbine", "KaloGun", "0", "Base", "Alpha", "G2", "0"},
    {"Glock_T1", "Glock Tier", "KaloGun", "0", "Tier1", "Alpha", "G1", "0"},
    {"Camo_T2", "Camo", "KaloPattern", "0", "Tier2", "Beta", "G1", "0"},
    {"Scope_Gold", "Gold Scope", "KaloAttachment", "0", "TierGold", "Beta", "G1", "0"},
    {"Viper_Epic", "Viper", "KaloGun", "3", "TierGold", "Beta", "G2", "0"},
    {"Trophy_AK", "Trophy", "KaloGun", "2", "Tier1", "Alpha", "G1", "1"},
    {"Legend_Lock", "Legend", "KaloAttachment", "4", "Base", "Beta", "G2", "0"},
};

// The clock takes seconds while the end-of-print times are in milliseconds. Both constants name
// the same instant and must change together.
constexpr double kNowSeconds = 1700000000.0;
const std::string kNowMs = "1700000000000";

// Supplies a store with the small catalogue and a fresh screen. The screen's caches are filled
// when a test calls one of its load methods, so a test can add or replace rows first.
class CardCollectionBuildingTest : public collection_kit::CollectionStoreTest {
protected:
    // The clock is set after the base set-up so that this fixed time is the one in force when the
    // screen compares end times.
    void SetUp() override
    {
        CollectionStoreTest::SetUp();
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual(kNowSeconds));
        for (const CardRow& card : kCatalogue)
            putCard(card);
        // The column holds JSON as text: {"G1": 1700000000000, "G2": 1600000000000}. G1 ends
        // exactly at the test's current time and G2 long before it.
        put("KaloCollectableSets", {{"key", "Alpha"}, {"groupEndPrint", R"({"G1": )" + kNowMs + R"(, "G2": 1600000000000})"}});
        put("KaloCollectableSets", {{"key", "Beta"}, {"groupEndPrint", ""}});
        screen = std::make_shared<CardCollectionScreen>();
    }

    // The default makes a card active; passing "0" writes a retired one, which the catalogue load
    // leaves out.
    static void putCard(const CardRow& card, const char* isActive = "1")
    {
        put("KaloCollectableCards", {{"key", card.key},
                                     {"name", card.name},
                                     {"itemType", card.itemType},
                                     {"rarity", card.rarity},
                                     {"variantKey", card.variantKey},
                                     {"setKey", card.setKey},
                                     {"groupKey", card.groupKey},
                                     {"isAward", card.isAward},
                                     {"isActive", isActive},
                                     {"productTarget", "128"},
                                     {"dateModified", "1"}});
    }

    // The catalogue loaded, with the player's cards as the screen's load reads them.
    void loadWithOwnedCards()
    {
        // Capturing the output keeps the expected alert about Beta's empty end text in log, where
        // a test can check it.
        log = zptest::capturedStdout([this] { screen->loadCardCatalogue(); });
        // The counts are put straight into the screen's field without any owned-card rows. Cards
        // missing from the map count as not owned; 3 and 2 are the duplicates, and the award is
        // owned once.
        screen->ownedCounts = {{"AK47_Rust", 3}, {"Glock_T1", 1}, {"Legend_Lock", 2}, {"Trophy_AK", 1}};
        screen->lockedCards = {"Legend_Lock"};
    }

    static std::vector<std::string> sectionSummary(const CardCollectionState& state)
    {
        std::vector<std::string> summary;
        for (const NodeCollectionSection& section : state.sections)
            summary.push_back(section.title + " " + std::to_string(section.itemCount) + section.cellType);
        return summary;
    }

    std::shared_ptr<CardCollectionScreen> screen;
    std::string log;
};

// Index 0 holds awards, 1 to 6 the rarities from 5 down to 0 (6 - rarity), and 7 to 11 the tiers
// from 5 down to 1 (12 - tier). An award's rarity and variant are not considered, and a known tier
// wins over the rarity.
TEST(CardCollectionSectionTest, AwardsFirstThenTierVariantsThenRarities)
{
    struct Case {
        int rarity;
        const char* variant;
        bool award;
        int section;
        bool alerts;
    };
    // "Tier3" gives 12 - 3 = 9. "Tier6" and the lower-case "tier2" are not known tiers, so rarity
    // 2 decides: 6 - 2 = 4. Rarity 7 has no section and falls back to 0 with an alert, but rarity
    // 9 with "Tier2" raises none because the tier has already settled it.
    for (const Case& c : {Case{2, "Tier1", true, 0, false}, Case{1, "Tier3", false, 9, false},
                          Case{0, "Tier1", false, 11, false}, Case{4, "Tier5", false, 7, false},
                          Case{0, "Base", false, 6, false}, Case{5, "Base", false, 1, false},
                          Case{2, "Tier6", false, 4, false}, Case{2, "tier2", false, 4, false},
                          Case{7, "Base", false, 0, true}, Case{-1, "", false, 0, true}, Case{9, "Tier2", false, 10, false}}) {
        SCOPED_TRACE(std::to_string(c.rarity) + " " + c.variant + (c.award ? " award" : ""));
        // Starting at -1, which is no section's index, makes sure the compared value really came
        // from the call.
        int section = -1;
        const std::string out = zptest::capturedStdout(
            [&] { section = CardCollectionScreen::sectionIndexForCard(c.rarity, c.variant, c.award); });
        EXPECT_EQ(section, c.section);
        EXPECT_EQ(zptest::countOf(out, "There appears to be an illeagal rarity value"), c.alerts ? 1u : 0u);
    }
}

TEST(FilterSettingsTest, EqualityComparesTheFlagsAndNeverASelection)
{
    FilterSettings reset;
    reset.resetForContext(FilterSettings::kCollectionContext);
    // The collection's reset hides cards that are not owned, while the unlocked-only reset keeps
    // them and hides the locked ones.
    EXPECT_FALSE(reset.includeNotOwned);
    EXPECT_TRUE(reset.includeOwned && reset.includeLocked && reset.includeUnlocked);
    FilterSettings unlockedOnly;
    unlockedOnly.resetForContext(FilterSettings::kUnlockedOnlyContext);
    EXPECT_FALSE(unlockedOnly.includeLocked);
    EXPECT_TRUE(unlockedOnly.includeNotOwned);

    // Each of the 19 flags alone makes a difference.
    bool FilterSettings::*const flags[] = {
        &FilterSettings::onlyDuplicates, &FilterSettings::onlyAwards,       &FilterSettings::includeOwned,
        &FilterSettings::includeNotOwned, &FilterSettings::includeInPrint,  &FilterSettings::includeOutOfPrint,
        &FilterSettings::includeLocked,  &FilterSettings::includeUnlocked, &FilterSettings::tier1,
        &FilterSettings::tier2,          &FilterSettings::tier3,           &FilterSettings::tier4,
        &FilterSettings::tier5,          &FilterSettings::common,          &FilterSettings::uncommon,
        &FilterSettings::rare,           &FilterSettings::epic,            &FilterSettings::legendary,
        &FilterSettings::mythical};
    // Each pass flips one flag through a member pointer. A flag added to the record but not to the
    // equality goes unnoticed here until it is also added to this list.
    for (size_t i = 0; i < std::size(flags); ++i) {
        SCOPED_TRACE("flag " + std::to_string(i));
        FilterSettings changed;
        changed.*flags[i] = !(changed.*flags[i]);
        EXPECT_FALSE(changed == FilterSettings());
        // The copy has to compare equal, otherwise an equality that answered false every time
        // would pass the check above.
        FilterSettings same = changed;
        EXPECT_TRUE(same == changed);
    }

    FilterSettings withSet;
    withSet.selectedSets = {"Alpha"};
    // Code that needs to know whether two selections match has to compare the selection fields
    // themselves, as the build test further down does.
    EXPECT_FALSE(withSet == withSet) << "a selection never equals, not even itself";
    EXPECT_FALSE(FilterSettings() == withSet);
    FilterSettings withGroups;
    // Creating the key is enough to break equality, even with no groups in it. In the build, such
    // an entry with an empty list stands for every group of the set.
    withGroups.selectedGroups["Alpha"] = {};
    EXPECT_FALSE(FilterSettings() == withGroups) << "an entry counts, even an empty one";
    EXPECT_TRUE(reset == reset);
}

TEST(OwnedCardCountsTest, RowsWithACardAndAWholeCountOnly)
{
    const std::vector<ZPRow> rows = {
        ZPRow("KaloOwnedCollectableCards", {{"card", "A"}, {"count", "3"}}),
        ZPRow("KaloOwnedCollectableCards", {{"card", "B"}, {"count", "0"}}),
        ZPRow("KaloOwnedCollectableCards", {{"card", "C"}}),
        ZPRow("KaloOwnedCollectableCards", {{"count", "2"}}),
        ZPRow("KaloOwnedCollectableCards", {{"card", "D"}, {"count", "2x"}}),
        ZPRow("KaloOwnedCollectableCards", {{"card", "E"}, {"count", ""}}),
    };
    std::unordered_map<std::string, int> counts;
    const std::string out = zptest::capturedStdout([&] { counts = ownedCardCountsFromRows(rows); });
    // B stays in with 0: a count of zero is a valid number, unlike a missing or unreadable one,
    // and the reader does not drop it.
    EXPECT_EQ(counts, (std::unordered_map<std::string, int>{{"A", 3}, {"B", 0}}));
    // Four rows are left out but two alerts appear. That fits the two texts that are present and
    // unreadable, "2x" and the empty one; a row lacking a column is passed over quietly.
    EXPECT_EQ(zptest::countOf(out, "is not a whole number"), 2u) << out;
}

TEST_F(CardCollectionBuildingTest, TheCatalogueFillsTheSectionsInNameOrderAndTheCaches)
{
    // Three special rows join the catalogue: an inactive card, one whose rarity is not a number,
    // and one whose number has no section. The first two are left out, while the third is kept
    // under AWARDS with an alert.
    putCard({"Retired", "Aaa Retired", "KaloGun", "1", "Base", "Alpha", "G1", "0"}, "0");
    putCard({"Bad_Rarity", "Bad", "KaloGun", "rare", "Base", "Alpha", "G1", "0"});
    putCard({"Rarity7", "Seven", "KaloGun", "7", "Base", "Alpha", "G1", "0"});
    log = zptest::capturedStdout([this] { screen->loadCardCatalogue(); });

    // The loaded source keeps all 12 sections, empty ones included, so a section index stays valid
    // as a position. The built states leave the empty ones out.
    ASSERT_EQ(screen->sections.size(), 12u);
    // Within a section the load orders by display name, not by key: in COMMON, "Akimbo Carbine",
    // "Gold Scope" and "Rusty Rifle" put M4_Plain first and AK47_Rust last.
    const std::vector<std::pair<std::string, Keys>> expected = {
        {"AWARDS", {"Rarity7", "Trophy_AK"}},
        {"MYTHICAL", {}},
        {"LEGENDARY", {"Legend_Lock"}},
        {"EPIC", {"Viper_Epic"}},
        {"RARE", {}},
        {"UNCOMMON", {}},
        {"COMMON", {"M4_Plain", "Scope_Gold", "AK47_Rust"}},
        {"TIER 5 BASE SET", {}},
        {"TIER 4 BASE SET", {}},
        {"TIER 3 BASE SET", {}},
        {"TIER 2 BASE SET", {"Camo_T2"}},
        {"TIER 1 BASE SET", {"Glock_T1"}},
    };
    EXPECT_EQ(screen->sections, expected);
    EXPECT_EQ(zptest::countOf(log, "There appears to be an illeagal rarity value"), 1u) << log;
    EXPECT_EQ(zptest::countOf(log, "the rarity of Bad_Rarity is not a whole number"), 1u) << log;
    // Being left out whole means no cache entries either, so a lookup by name cannot bring up a
    // card that no section lists.
    EXPECT_EQ(screen->cardNames.count("Retired") + screen->cardNames.count("Bad_Rarity"), 0u) << "left out whole";

    EXPECT_EQ(screen->cardNames["M4_Plain"], "Akimbo Carbine");
    EXPECT_EQ(screen->cardItemTypes["Scope_Gold"], "KaloAttachment");
    EXPECT_EQ(screen->cardSetKeys["Camo_T2"], "Beta");
    EXPECT_EQ(screen->cardGroupKeys["Viper_Epic"], "G2");
    EXPECT_EQ(screen->cardVariantKeys["Glock_T1"], "Tier1");
    EXPECT_EQ(screen->cardRarities["Legend_Lock"], 4);
    // Alpha's G1 ends exactly now (still in print), its G2 ended; Beta's empty text leaves its
    // groups in print, with one alert per load.
    EXPECT_FALSE(screen->cardOutOfPrint.at("Glock_T1"));
    EXPECT_TRUE(screen->cardOutOfPrint.at("M4_Plain"));
    EXPECT_FALSE(screen->cardOutOfPrint.at("Camo_T2"));
    EXPECT_EQ(zptest::countOf(log, "Failure to parse set expiration"), 1u) << log;
    // Both entries come from Alpha. The map's key is the set key followed directly by the group
    // key, as in "AlphaG2".
    EXPECT_EQ(screen->groupEndPrintTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(screen->groupEndPrintTimes.at("AlphaG2"), 1600000000000.0);

    // The clock counts seconds, so 0.001 moves it one millisecond past G1's end. The print flags
    // are computed during the load, so the catalogue has to be loaded again to notice it.
    zhost::HostClock::current()->advance(0.001);
    screen->loadCardCatalogue();
    EXPECT_TRUE(screen->cardOutOfPrint.at("Glock_T1")) << "past the end time by a millisecond";
}

TEST_F(CardCollectionBuildingTest, SetEndTextsThatCannotBeReadLeaveTheirGroupsInPrint)
{
    struct Case {
        const char* text;
        size_t endTimes;
        size_t alerts;
    };
    // JSON null and an empty object mean no end times and raise no alert. A fractional time is
    // accepted. An array, broken JSON or one value that is not a number gives an alert, and the
    // bad value discards the whole text: the valid G2 next to "soon" is not kept.
    for (const Case& c : {Case{"null", 0, 0}, Case{"{\"G2\": 1600000000000.5}", 1, 0}, Case{"[1, 2]", 0, 1},
                          Case{"{\"G1\": \"soon\", \"G2\": 1}", 0, 1}, Case{"{not json", 0, 1}, Case{"{}", 0, 0}}) {
        SCOPED_TRACE(c.text);
        put("KaloCollectableSets", {{"key", "Beta"}, {"groupEndPrint", c.text}});
        // Alpha's times are emptied so that the number of end times comes from Beta's text alone.
        put("KaloCollectableSets", {{"key", "Alpha"}, {"groupEndPrint", "{}"}});
        // The same screen is used for each case. The count falls from 1 back to 0 between the
        // second and third, so a load drops the earlier times before reading.
        const std::string out = zptest::capturedStdout([this] { screen->loadSetExpirations(); });
        EXPECT_EQ(screen->groupEndPrintTimes.size(), c.endTimes);
        EXPECT_EQ(zptest::countOf(out, "Failure to parse set expiration"), c.alerts) << out;
    }
}

TEST_F(CardCollectionBuildingTest, DatesCollectedAreReadOncePerShowing)
{
    // The row's key differs from its card, and the dates are looked up by card. The date is text
    // with a fraction, read as a double.
    put("KaloOwnedCollectableCards", {{"key", "o1"}, {"card", "AK47_Rust"}, {"count", "0"}, {"dateModified", "200.5"}});
    put("KaloOwnedCollectableCards", {{"key", "o2"}, {"card", "Glock_T1"}, {"count", "1"}, {"dateModified", "100"}});
    screen->loadCardCatalogue();
    screen->loadDatesCollected();
    EXPECT_DOUBLE_EQ(screen->datesCollected.at("AK47_Rust"), 200.5) << "every row, whatever its count";
    EXPECT_DOUBLE_EQ(screen->datesCollected.at("Glock_T1"), 100.0);

    // This row arrives after the first read. It stays unseen until a catalogue load empties the
    // map, because a filled map makes loadDatesCollected() keep what it has.
    put("KaloOwnedCollectableCards", {{"key", "o3"}, {"card", "Camo_T2"}, {"count", "1"}, {"dateModified", "300"}});
    screen->loadDatesCollected();
    EXPECT_EQ(screen->datesCollected.count("Camo_T2"), 0u) << "not read again while filled";
    screen->loadCardCatalogue();
    EXPECT_TRUE(screen->datesCollected.empty()) << "a new showing empties it";
    screen->loadDatesCollected();
    EXPECT_DOUBLE_EQ(screen->datesCollected.at("Camo_T2"), 300.0);
}

TEST_F(CardCollectionBuildingTest, GlobalCountsComeFromTheManagerOncePerShowing)
{
    // Each card has three numbers, and the screen takes the first: 50 for AK47_Rust and 3 for
    // Glock_T1.
    KaloCollectableCardManager::setGlobalCardCounts(
        nlohmann::json::parse(R"({"AK47_Rust": [50, 40, 35], "Glock_T1": [3, 0, 0]})"));
    putCard({"Retired", "Retired", "KaloGun", "1", "Base", "Alpha", "G1", "0"}, "0");
    screen->loadCardCatalogue();
    screen->loadGlobalCounts();
    EXPECT_EQ(screen->globalCounts.at("AK47_Rust"), 50);
    EXPECT_EQ(screen->globalCounts.at("Glock_T1"), 3);
    EXPECT_EQ(screen->globalCounts.at("M4_Plain"), 0) << "a card without global data";
    // The global counts are gathered for the inactive card too, so this map can hold keys that the
    // sections and the name cache do not.
    EXPECT_EQ(screen->globalCounts.count("Retired"), 1u) << "every row, usable or not";

    // The manager has the new number at once, but the screen goes on showing 50 until the
    // catalogue is loaded again, so counts stay steady during one showing.
    KaloCollectableCardManager::setGlobalCardCounts(nlohmann::json::parse(R"({"AK47_Rust": [70, 40, 35]})"));
    screen->loadGlobalCounts();
    EXPECT_EQ(screen->globalCounts.at("AK47_Rust"), 50) << "not read again while filled";
    screen->loadCardCatalogue();
    screen->loadGlobalCounts();
    EXPECT_EQ(screen->globalCounts.at("AK47_Rust"), 70);
}

TEST_F(CardCollectionBuildingTest, FiltersAndSearchesListTheirCardsSectionBySection)
{
    loadWithOwnedCards();
    // A default filter includes everything and selects nothing, so it lists the whole catalogue.
    // The other cases are read against it.
    FilterSettings everything;
    FilterSettings collection;
    collection.resetForContext(FilterSettings::kCollectionContext);
    // Starts from the default filter and applies one change, so each case differs from the full
    // list by just the flags or selections it names.
    auto with = [](auto change) {
        FilterSettings filter;
        change(filter);
        return filter;
    };
    struct Case {
        const char* name;
        FilterSettings filter;
        std::string search;
        Keys keys;
        std::vector<std::string> sections;
    };
    // Examples against the data: duplicates need a count above 1 (3 and 2). Common drops
    // Scope_Gold, whose variant is "TierGold". Rare finds nothing because Trophy_AK, the one card
    // of rarity 2, has variant "Tier1". "ak" matches M4_Plain through its name, "Akimbo Carbine".
    // Viper_Epic is in group G2 but still in print, as Beta's end text is empty.
    const Case cases[] = {
        {"every card, by item type then key", everything, "",
         {"Trophy_AK", "Legend_Lock", "Viper_Epic", "Scope_Gold", "AK47_Rust", "M4_Plain", "Camo_T2", "Glock_T1"},
         {"AWARDS 1", "LEGENDARY 1", "EPIC 1", "COMMON 3", "TIER 2 BASE SET 1", "TIER 1 BASE SET 1"}},
        {"the collection's reset: owned only", collection, "", {"Trophy_AK", "Legend_Lock", "AK47_Rust", "Glock_T1"},
         {"AWARDS 1", "LEGENDARY 1", "COMMON 1", "TIER 1 BASE SET 1"}},
        {"duplicates", with([](FilterSettings& f) { f.onlyDuplicates = true; }), "", {"Legend_Lock", "AK47_Rust"},
         {"LEGENDARY 1", "COMMON 1"}},
        {"awards", with([](FilterSettings& f) { f.onlyAwards = true; }), "", {"Trophy_AK"}, {"AWARDS 1"}},
        {"not owned", with([](FilterSettings& f) { f.includeOwned = false; }), "",
         {"Viper_Epic", "Scope_Gold", "M4_Plain", "Camo_T2"}, {"EPIC 1", "COMMON 2", "TIER 2 BASE SET 1"}},
        {"out of print", with([](FilterSettings& f) { f.includeInPrint = false; }), "", {"M4_Plain"}, {"COMMON 1"}},
        {"unlocked", with([](FilterSettings& f) { f.includeLocked = false; }), "",
         {"Trophy_AK", "Viper_Epic", "Scope_Gold", "AK47_Rust", "M4_Plain", "Camo_T2", "Glock_T1"},
         {"AWARDS 1", "EPIC 1", "COMMON 3", "TIER 2 BASE SET 1", "TIER 1 BASE SET 1"}},
        {"locked", with([](FilterSettings& f) { f.includeUnlocked = false; }), "", {"Legend_Lock"}, {"LEGENDARY 1"}},
        {"common: no variant beginning with Tier", with([](FilterSettings& f) { f.common = true; }), "",
         {"AK47_Rust", "M4_Plain"}, {"COMMON 2"}},
        {"common and tier 1", with([](FilterSettings& f) { f.common = f.tier1 = true; }), "",
         {"Trophy_AK", "AK47_Rust", "M4_Plain", "Glock_T1"}, {"AWARDS 1", "COMMON 2", "TIER 1 BASE SET 1"}},
        {"epic: whatever the variant", with([](FilterSettings& f) { f.epic = true; }), "", {"Viper_Epic"}, {"EPIC 1"}},
        {"rare: a Tier variant fails", with([](FilterSettings& f) { f.rare = true; }), "", {}, {}},
        {"one set", with([](FilterSettings& f) { f.selectedSets = {"Beta"}; }), "",
         {"Legend_Lock", "Viper_Epic", "Scope_Gold", "Camo_T2"},
         {"LEGENDARY 1", "EPIC 1", "COMMON 1", "TIER 2 BASE SET 1"}},
        {"one group of a set",
         with([](FilterSettings& f) {
             // The group narrows the set: M4_Plain belongs to Alpha but to G2, so it drops out.
             f.selectedSets = {"Alpha"};
             f.selectedGroups["Alpha"] = {"G1"};
         }),
         "", {"Trophy_AK", "AK47_Rust", "Glock_T1"}, {"AWARDS 1", "COMMON 1", "TIER 1 BASE SET 1"}},
        {"an empty group entry lists every group",
         with([](FilterSettings& f) {
             // With the list empty the group is not checked, and M4_Plain is back.
             f.selectedSets = {"Alpha"};
             f.selectedGroups["Alpha"] = {};
         }),
         "", {"Trophy_AK", "AK47_Rust", "M4_Plain", "Glock_T1"}, {"AWARDS 1", "COMMON 2", "TIER 1 BASE SET 1"}},
        {"search by key or by name", everything, "ak", {"Trophy_AK", "AK47_Rust", "M4_Plain"}, {"AWARDS 1", "COMMON 2"}},
        {"search by name in any case", everything, "RIFLE", {"AK47_Rust"}, {"COMMON 1"}},
        {"search within the filter", collection, "aK", {"Trophy_AK", "AK47_Rust"}, {"AWARDS 1", "COMMON 1"}},
        {"search without a match", everything, "zzz", {}, {}},
        {"a quote is plain text", everything, "'", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run one after another on the same screen, so a build must begin from the full
        // source. If a filter removed cards from it, the later cases would come up short.
        const CardCollectionState state = screen->buildCardCollection(Sort::Name, "CollectionLarge", c.filter, c.search);
        EXPECT_EQ(state.cardKeys, c.keys);
        EXPECT_EQ(sectionSummary(state), c.sections);
        EXPECT_EQ(state.searchText, c.search);
        EXPECT_EQ(state.cellType, "CollectionLarge");
        EXPECT_EQ(state.sortType, Sort::Name);
        // The selections are compared field by field because the record's own equality is false as
        // soon as a selection exists.
        EXPECT_EQ(state.filter.selectedSets, c.filter.selectedSets);
        EXPECT_EQ(state.filter.selectedGroups, c.filter.selectedGroups);
    }
}

// A variant key counts as a tier only from five characters on: a bare "Tier" is an ordinary
// variant that the low rarities list, "TierX" is not.
TEST_F(CardCollectionBuildingTest, ABareTierVariantIsOrdinaryForTheLowRarities)
{
    // These three cards sit on both sides of the length rule: "Tier" has four characters and is
    // listed by its rarity, while "TierX" has five and is treated as a tier although no such tier
    // exists.
    putCard({"Bare_Tier", "Bare", "KaloGun", "0", "Tier", "Alpha", "G1", "0"});
    putCard({"Tier_X", "Tier X", "KaloGun", "0", "TierX", "Alpha", "G1", "0"});
    putCard({"Rare_Tier", "Rare Bare", "KaloGun", "2", "Tier", "Alpha", "G1", "0"});
    loadWithOwnedCards();
    FilterSettings common;
    common.common = true;
    EXPECT_EQ(screen->buildCardCollection(Sort::Name, "CollectionLarge", common, "").cardKeys,
              (Keys{"AK47_Rust", "Bare_Tier", "M4_Plain"}));
    FilterSettings rare;
    rare.rare = true;
    // Trophy_AK has the same rarity but the variant "Tier1", so Rare_Tier is the one match.
    EXPECT_EQ(screen->buildCardCollection(Sort::Name, "CollectionLarge", rare, "").cardKeys, (Keys{"Rare_Tier"}));
}

TEST_F(CardCollectionBuildingTest, TheFourOrdersAndTheSourceKeepingTheLastOne)
{
    loadWithOwnedCards();
    // The caches are filled by hand and on purpose with gaps, so that the orders also have to
    // place cards without a global count or a date.
    screen->globalCounts = {{"AK47_Rust", 50}, {"Scope_Gold", 7}};
    screen->datesCollected = {{"AK47_Rust", 200.0}, {"Glock_T1", 100.0}};
    struct Case {
        Sort sort;
        const char* a;
        const char* b;
        bool before;
    };
    // Name puts attachments before guns and then goes by key. Owned counts run from high to low, 3
    // before 1 before none; global counts from low to high, with a missing count as 0 before 7;
    // dates from newest to oldest, with undated cards not ahead of dated ones. Ties answer false
    // in both directions, as sorting requires: a card against itself, or two cards without copies.
    for (const Case& c : {Case{Sort::Name, "Scope_Gold", "AK47_Rust", true}, Case{Sort::Name, "AK47_Rust", "M4_Plain", true},
                          Case{Sort::Name, "M4_Plain", "AK47_Rust", false}, Case{Sort::Name, "AK47_Rust", "AK47_Rust", false},
                          Case{Sort::OwnedCount, "AK47_Rust", "Glock_T1", true}, Case{Sort::OwnedCount, "Glock_T1", "M4_Plain", true},
                          Case{Sort::OwnedCount, "M4_Plain", "Unknown", false},
                          Case{Sort::GlobalCount, "M4_Plain", "Scope_Gold", true}, Case{Sort::GlobalCount, "AK47_Rust", "Scope_Gold", false},
                          Case{Sort::DateCollected, "AK47_Rust", "Glock_T1", true},
                          Case{Sort::DateCollected, "M4_Plain", "Glock_T1", false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.sort)) + " " + c.a + " " + c.b);
        EXPECT_EQ(screen->orderFor(c.sort)(c.a, c.b), c.before);
    }

    FilterSettings everything;
    const CardCollectionState byGlobal = screen->buildCardCollection(Sort::GlobalCount, "CollectionSmall", everything, "");
    // Positions 0 to 2 are the award, the legendary and the epic card. COMMON follows with
    // M4_Plain (0), Scope_Gold (7) and AK47_Rust (50), which puts the last at index 5.
    EXPECT_EQ(byGlobal.cardKeys[5], "AK47_Rust") << "the most copies last in its section";
    // The build sorts the screen's own section list in place, so its order afterwards depends on
    // the last sort used. Index 6 is COMMON.
    EXPECT_EQ(screen->sections[6].second.back(), "AK47_Rust") << "the source keeps the sort";

    // A sort value outside the four orders lists nothing, even with a filter that lets every card
    // through, and the state still reports the value it was given.
    const CardCollectionState none =
        screen->buildCardCollection(static_cast<Sort>(7), "CollectionSmall", everything, "");
    EXPECT_TRUE(none.sections.empty());
    EXPECT_TRUE(none.cardKeys.empty());
    EXPECT_EQ(static_cast<int>(none.sortType), 7);
}

TEST_F(CardCollectionBuildingTest, APlayerWithoutCardsGetsAnEmptyCollection)
{
    // The owned counts are left empty here, so the collection's owned-only filter rejects each
    // card. The result has no sections at all, not twelve empty ones.
    screen->loadCardCatalogue();
    FilterSettings collection;
    collection.resetForContext(FilterSettings::kCollectionContext);
    const CardCollectionState state = screen->buildCardCollection(Sort::Name, "CollectionSmall", collection, "");
    EXPECT_TRUE(state.sections.empty());
    EXPECT_TRUE(state.cardKeys.empty());
}

} // namespace card_collection_building_test
