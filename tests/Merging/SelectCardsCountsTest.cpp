// The count maps and lock sets the openers of the card selection build: from a trade partner's
// JSON list (whose wrong types are skipped, never thrown) and from owned-card rows.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/CardCollectionScreen.h"
#include "Merging/SelectCardsCounts.h"
#include "Merging/SelectCardsSetup.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"

namespace select_cards_counts_test {
using Counts = std::unordered_map<std::string, int>;
using nlohmann::json;
}  // namespace select_cards_counts_test

using namespace select_cards_counts_test;

// Feeds small hand-built lists to the counting functions and compares whole maps and sets, so a
// stray or missing card fails as surely as a wrong number. The first test sends one element at a
// time through the plain and the lock-aware JSON readers, and the second does the same job with
// store rows. The third checks that the install wires the row reader into the links of the card
// collection. Those links outlive a single test, so they are cleared before the install and reset
// at the end.
TEST(SelectCardsCountsTest, PartnerListsCountTheWellFormedElementsAndSkipTheRest)
{
    // Lock times are given in milliseconds of the synched server clock, hence the factor 1000. A
    // whole day to either side keeps the cases clear of the time that passes while the test runs.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    const double dayMs = 86400000.0;
    struct Case {
        const char* what;
        json element;
        Counts plain;
        Counts withLocks;
    };
    // A `locked` of true drops the card with all its copies, so count 2 gives an empty map, while
    // a future `lockTime` drops it only at count 1. Wrong types are treated differently: text in
    // `locked` is ignored, but text in `lockTime` still holds a single copy back.
    const std::vector<Case> cases = {
        {"a plain element", {{"card", "A"}, {"count", 3}}, {{"A", 3}}, {{"A", 3}}},
        {"count 0", {{"card", "A"}, {"count", 0}}, {}, {}},
        {"no count", {{"card", "A"}}, {}, {}},
        {"a count as text", {{"card", "A"}, {"count", "2"}}, {}, {}},
        {"a fractional count", {{"card", "A"}, {"count", 1.5}}, {}, {}},
        {"a whole float count", {{"card", "A"}, {"count", 2.0}}, {{"A", 2}}, {{"A", 2}}},
        {"a card that is no text", {{"card", 5}, {"count", 1}}, {}, {}},
        {"not an object", json::array({"A", 1}), {}, {}},
        {"locked", {{"card", "A"}, {"count", 2}, {"locked", true}}, {{"A", 2}}, {}},
        {"locked false", {{"card", "A"}, {"count", 2}, {"locked", false}}, {{"A", 2}}, {{"A", 2}}},
        {"locked of the wrong type is no lock",
         {{"card", "A"}, {"count", 2}, {"locked", "yes"}},
         {{"A", 2}},
         {{"A", 2}}},
        {"one copy time-locked", {{"card", "A"}, {"count", 1}, {"lockTime", nowMs + dayMs}}, {{"A", 1}}, {}},
        {"two copies time-locked keep both",
         {{"card", "A"}, {"count", 2}, {"lockTime", nowMs + dayMs}},
         {{"A", 2}},
         {{"A", 2}}},
        {"a lock that has passed", {{"card", "A"}, {"count", 1}, {"lockTime", nowMs - dayMs}}, {{"A", 1}}, {{"A", 1}}},
        {"a lock time as text", {{"card", "A"}, {"count", 1}, {"lockTime", "soon"}}, {{"A", 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json list = json::array({c.element});
        EXPECT_EQ(cardCountsFromJson(list), c.plain);
        EXPECT_EQ(cardCountsFromJsonWithLocks(list), c.withLocks);
    }
    // Repeated cards replace each other and are not summed: A comes as 1 and then as 3, and ends
    // as 3 instead of 4.
    const json twice =
        json::array({{{"card", "A"}, {"count", 1}}, {{"card", "B"}, {"count", 4}}, {{"card", "A"}, {"count", 3}}});
    EXPECT_EQ(cardCountsFromJson(twice), (Counts{{"A", 3}, {"B", 4}})) << "the later element wins";
    // An object shaped like a valid element is still no array, and a default json is null; both
    // give an empty map.
    EXPECT_EQ(cardCountsFromJson(json::object({{"card", "A"}, {"count", 1}})), Counts()) << "not a list";
    EXPECT_EQ(cardCountsFromJsonWithLocks(json()), Counts());
}

TEST(SelectCardsCountsTest, OwnedRowsGiveCountsAndTheCardsLockedExactlyByOne)
{
    const auto owned = [](std::unordered_map<std::string, std::string> columns) {
        return ZPRow("KaloOwnedCollectableCards", std::move(columns));
    };
    // Counts and locks are judged separately. C has no count, yet it is locked; B fails both, as
    // "x" is no number and "true" is not "1". D keeps its "0", unlike a JSON count of 0. The
    // second A row replaces the count 2 by 5, but its missing `locked` column does not lift the
    // lock of the first.
    const std::vector<ZPRow> rows = {
        owned({{"card", "A"}, {"count", "2"}, {"locked", "1"}}),
        owned({{"card", "B"}, {"count", "x"}, {"locked", "true"}}), owned({{"card", "C"}, {"locked", "1"}}),
        owned({{"card", "D"}, {"count", "0"}, {"locked", "0"}}), owned({{"card", "A"}, {"count", "5"}})};
    EXPECT_EQ(cardCountsFromRows(rows), (Counts{{"A", 5}, {"D", 0}}));
    EXPECT_EQ(lockedCardsFromRows(rows), (std::unordered_set<std::string>{"A", "C"}));
}

// The launch's install gives the card collection the selection's reading of locked cards.
TEST(SelectCardsCountsTest, TheInstallFillsTheCollectionsLockedCardReading)
{
    // Emptied first, so that the assertion after the install cannot pass on a link left by an
    // earlier test.
    CardCollectionScreen::links().lockedCardsFromRows = nullptr;
    SelectCardsSetup::install();
    ASSERT_TRUE(CardCollectionScreen::links().lockedCardsFromRows);
    const std::vector<ZPRow> rows = {ZPRow("KaloOwnedCollectableCards", {{"card", "A"}, {"locked", "1"}}),
                                     ZPRow("KaloOwnedCollectableCards", {{"card", "B"}, {"locked", "0"}})};
    EXPECT_EQ(CardCollectionScreen::links().lockedCardsFromRows(rows), (std::unordered_set<std::string>{"A"}));
    CardCollectionScreen::links() = CardCollectionLinks();
}
