// Global counts and prices, print periods, projected print runs, card scores and the trade
// rejection reasons, over the real store on the virtual clock.

#include "Cards/KaloCollectableCardManager.h"
#include "CardCatalogueKit.h"

namespace card_score_test {

using card_catalogue_kit::CardCatalogueTest;
using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using nlohmann::json;

std::string ms(double value)
{
    return std::to_string(static_cast<long long>(value));
}

// Seeds two set rows: PrintSet, with a print period per group placed around the present, and
// BlankSet, whose row exists but gives no usable times. The tests add cards that point at one of
// these groups and then ask the shared manager, so their cards reach the store after startup() has
// run.
class CardScoreTest : public CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        // Print periods relative to now (start, end), in days.
        const std::vector<std::tuple<const char*, double, double>> periods = {
            {"Early", -3, 27},   {"Late", -20, 10}, {"Day8", -8, 8},   {"EndsNow", -10, 0},
            {"Ended", -40, -10}, {"Empty", 1, 1},   {"FromNow", 0, 10}};
        json start = json::object();
        json end = json::object();
        // Late runs from 20 days ago to 10 days ahead, so 20 of its 30 days have passed. The
        // projection test works out its expected counts from these offsets, so a changed offset
        // changes those numbers too.
        for (const auto& [group, from, to] : periods) {
            start[group] = kNowMs + from * kDayMs;
            end[group] = kNowMs + to * kDayMs;
        }
        // Columns hold text, so both maps are stored as dumped JSON, keyed by the group name a
        // card carries in its groupKey.
        put("KaloCollectableSets",
            {{"key", "PrintSet"}, {"groupStartPrint", start.dump()}, {"groupEndPrint", end.dump()}});
        put("KaloCollectableSets", {{"key", "BlankSet"}, {"groupStartPrint", ""}, {"groupEndPrint", ""}});
        // The set rows are written before the manager starts. A failed start is fatal here, so no
        // test body runs on a manager that is not ready.
        ASSERT_TRUE(manager()->startup());
    }
    static KaloCollectableCardManager* manager() { return KaloCollectableCardManager::sharedManager(); }
    // A card of the print set.
    static void printCard(const std::string& key, const std::string& rarity, const std::string& group,
                          std::unordered_map<std::string, std::string> more = {})
    {
        more["rarity"] = rarity;
        more["groupKey"] = group;
        // The right side is evaluated before the left one (C++17). The other way round, operator[]
        // would first insert an empty setKey, count() would find it and the default would never
        // apply. A caller's own setKey, such as BlankSet, is kept, while rarity and groupKey are
        // overwritten by the arguments.
        more["setKey"] = more.count("setKey") ? more["setKey"] : "PrintSet";
        putCard(key, std::move(more));
    }
};

TEST_F(CardScoreTest, GlobalCountsAndPricesComeFromTheServersData)
{
    // These two checks have to come before the first setGlobalCardCounts call, because the counts
    // are held behind static methods and not in this test.
    EXPECT_EQ(KaloCollectableCardManager::getGlobalCardCount("DemoAK47Common"), 0) << "before the server answered";
    EXPECT_EQ(KaloCollectableCardManager::getBuyAndSellPriceForCard("DemoAK47Common"), std::make_pair(0, 0));
    // The added entries have the wrong shape or length, and each must read as zeros without
    // disturbing the served cards beside it.
    json data = globalData;
    data["NullCard"] = nullptr;
    data["EmptyList"] = json::array();
    data["EmptyObject"] = json::object();
    data["Number"] = 5;
    // An entry is count, buy price, sell price. Two numbers are enough for the count, which reads
    // 3, but not for the prices, so both of those are 0.
    data["Short"] = {3, 4};
    KaloCollectableCardManager::setGlobalCardCounts(data);
    struct Case {
        const char* card;
        int count;
        std::pair<int, int> prices;
    };
    const std::vector<Case> cases = {
        {"DemoAK47Common", 120, {41, 34}},
        {"DemoM4Uncommon", 0, {0, 0}},
        {"NullCard", 0, {0, 0}},
        {"EmptyList", 0, {0, 0}},
        {"EmptyObject", 0, {0, 0}},
        {"Number", 0, {0, 0}},
        {"Short", 3, {0, 0}},
        {"NoSuchCard", 0, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KaloCollectableCardManager::getGlobalCardCount(c.card), c.count) << c.card;
        EXPECT_EQ(KaloCollectableCardManager::getBuyAndSellPriceForCard(c.card), c.prices) << c.card;
    }
    // Each price point a price reaches moves it by one, counted from the lowest.
    KaloCollectableCardManager::setGlobalCardCounts({{"Dear", {1, 100, 10}}, {"Cheap", {1, 9, 50}}});
    // The buy price moves up and the sell price down: 100 has reached three points and becomes
    // 103, 10 has reached one and becomes 9.
    EXPECT_EQ(KaloCollectableCardManager::getBuyAndSellPriceForCard("Dear"), std::make_pair(103, 9));
    // 9 reaches no point and stays, while 50 reaches two and becomes 48. With the 10 above, this
    // pins the lowest point: 10 reaches it and 9 does not.
    EXPECT_EQ(KaloCollectableCardManager::getBuyAndSellPriceForCard("Cheap"), std::make_pair(9, 48));
    // Null data clears what the call before stored, so Dear reads like a card the server never
    // sent.
    KaloCollectableCardManager::setGlobalCardCounts(json());
    EXPECT_EQ(KaloCollectableCardManager::getGlobalCardCount("Dear"), 0);
}

// The same fixture with an economy section that lists no price points, so the fee step has nothing
// to add or take away.
class CardScoreWithoutPricePointsTest : public CardScoreTest {
protected:
    json economy() const override { return {{"ShowMarket", true}}; }
};

TEST_F(CardScoreWithoutPricePointsTest, PricesStayAsSent)
{
    EXPECT_TRUE(manager()->tradingFeePricePoints.empty());
    KaloCollectableCardManager::setGlobalCardCounts(globalData);
    // With price points the same data gives 41 and 34, as the test above expects.
    EXPECT_EQ(KaloCollectableCardManager::getBuyAndSellPriceForCard("DemoAK47Common"), std::make_pair(40, 35));
}

TEST_F(CardScoreTest, PrintPeriodsEndAfterTheirEndTime)
{
    // The end time equals the present, which separates "past the end" from "at the end": the card
    // still counts as in print.
    printCard("EndsNow", "0", "EndsNow");
    printCard("Ended", "0", "Ended");
    // The set exists but has no end time for this group, and a group without an end stays in
    // print. A card whose set row is missing gets the opposite answer, as NoSet shows.
    printCard("NoEndTime", "0", "NotListed");
    printCard("NoSet", "0", "Early", {{"setKey", "NoSuchSet"}});
    printCard("BlankTimes", "0", "Early", {{"setKey", "BlankSet"}});
    struct Case {
        const char* card;
        bool outOfPrint;
    };
    for (const Case& c : std::vector<Case>{{"EndsNow", false},
                                           {"Ended", true},
                                           {"NoEndTime", false},
                                           {"NoSet", true},
                                           {"BlankTimes", false},
                                           {"NoSuchCard", true},
                                           {"OldFALRare", true},
                                           {"DemoAK47Common", false}})
        EXPECT_EQ(KaloCollectableCardManager::isCardOutOfPrint(c.card), c.outOfPrint) << c.card;
}

TEST_F(CardScoreTest, AChangedSetRowChangesThePrintAnswerAtOnce)
{
    printCard("Changing", "0", "Late");
    // Rewrites both time maps with Late as their one group, so the fixture's other groups have no
    // times afterwards. The start stays 20 days back and just the end moves.
    const auto setEndingIn = [](double days) {
        put("KaloCollectableSets", {{"key", "PrintSet"},
                                    {"groupStartPrint", json{{"Late", kNowMs - 20 * kDayMs}}.dump()},
                                    {"groupEndPrint", json{{"Late", kNowMs + days * kDayMs}}.dump()}});
    };
    const auto outOfPrint = [] { return KaloCollectableCardManager::isCardOutOfPrint("Changing"); };
    EXPECT_FALSE(outOfPrint());
    // Nothing was written between the two questions, so an answer kept from the first would do
    // here. The writes that follow show that such an answer must not outlive the row it came from.
    EXPECT_FALSE(outOfPrint()) << "asked again";
    setEndingIn(-1);
    EXPECT_TRUE(outOfPrint()) << "the period ended with the row's change";
    setEndingIn(5);
    EXPECT_FALSE(outOfPrint()) << "and is on again";

    // A write inside a transaction shows at once, and the rollback brings the stored times back.
    store()->beginTransaction();
    setEndingIn(-2);
    EXPECT_TRUE(outOfPrint());
    // Undoes the end of two days ago, so the end is again five days ahead, the last value written
    // before the transaction began.
    store()->rollbackTransaction();
    EXPECT_FALSE(outOfPrint()) << "after the rollback";

    // The set gone: a card without its set counts as out of print.
    ASSERT_TRUE(store()->deleteRow("KaloCollectableSets", "PrintSet"));
    EXPECT_TRUE(outOfPrint());
    setEndingIn(5);
    EXPECT_FALSE(outOfPrint()) << "the set back";
}

TEST_F(CardScoreTest, ProjectedPrintRuns)
{
    struct Case {
        const char* card;
        const char* rarity;
        const char* group;
        int globalCount;
        int projected;
        // Last and with a default, so that a case names its set just when it is not PrintSet.
        const char* set = "PrintSet";
    };
    const std::vector<Case> cases = {
        // The first six days give the rarity's fixed count, whatever the count now.
        {"EarlyLegendary", "4", "Early", 7, 40},
        {"EarlyCommon", "0", "Early", 7, 500000},
        // 20 of 30 days with 300 copies: (450 - 300) / 1.5 + 300.
        {"LateRare", "2", "Late", 300, 400},
        // Day 8 damps by 4.5: (180 - 90) / 4.5 + 90.
        {"Day8Rare", "2", "Day8", 90, 110},
        {"EndedRare", "2", "Ended", 55, 55},
        {"NotListed", "2", "NotListed", 12, 12},
        {"BlankTimes", "2", "Early", 12, 12, "BlankSet"},
        {"NoSet", "2", "Early", 12, 12, "NoSuchSet"},
        // An unknown rarity gets no fixed count; a period of no length or just begun has
        // nothing to project over.
        {"EmptyPeriod", "9", "Empty", 12, 12},
        {"JustBegun", "9", "FromNow", 12, 12},
    };
    json counts = json::object();
    for (const Case& c : cases) {
        printCard(c.card, c.rarity, c.group, {{"setKey", c.set}});
        counts[c.card] = {c.globalCount, 1, 1};
    }
    // All counts go in with one call after the loop, so no case depends on whether a later call
    // keeps earlier entries.
    KaloCollectableCardManager::setGlobalCardCounts(counts);
    for (const Case& c : cases)
        EXPECT_EQ(manager()->projectPrintRunCount(store()->getPackageForType("KaloCollectableCards", c.card)),
                  c.projected)
            << c.card;
    // A row that was never loaded projects to 0.
    EXPECT_EQ(manager()->projectPrintRunCount(ZPRow()), 0);
    // Both cards fall back to their plain count of 12, so the result cannot tell the two causes
    // apart and the log has to. Both were projected once already in the loop above, so the
    // messages must come again on a repeated call.
    const std::string log = zptest::capturedStdout([&] {
        manager()->projectPrintRunCount(store()->getPackageForType("KaloCollectableCards", "BlankTimes"));
        manager()->projectPrintRunCount(store()->getPackageForType("KaloCollectableCards", "NoSet"));
    });
    EXPECT_NE(log.find("Failed to parse JSON times in set"), std::string::npos) << log;
    EXPECT_NE(log.find("No set when projecting count?"), std::string::npos) << log;
}

TEST_F(CardScoreTest, ScoresByTierRarityAwardPrintAndHolders)
{
    printCard("Legendary", "4", "Early");
    printCard("EndedLegendary", "4", "Ended");
    // The variant outweighs the award flag here: this card is worth 40 points, while the Epic
    // award card without the variant gets 16000.
    printCard("Tier2Award", "0", "Early", {{"variantKey", "Tier2"}, {"isAward", "1"}});
    printCard("EndedTier2Award", "0", "Ended", {{"variantKey", "Tier2"}, {"isAward", "1"}});
    printCard("EpicAward", "3", "Early", {{"isAward", "1"}});
    // Rarity 5 is the highest used in these tests. One beyond it scores a single point, the same
    // as a key with no card row.
    printCard("BadRarity", "6", "Early");
    // Cards left out here count as held by nobody.
    KaloCollectableCardManager::setGlobalCardCounts({{"Legendary", {10, 0, 0}}, {"EpicAward", {700, 0, 0}}});
    struct Case {
        std::vector<std::string> cards;
        int unscaled;
        int scaled;
    };
    const std::vector<Case> cases = {
        // Fewer holders than the threshold keep 0.64 of the points while in print.
        {{"Legendary"}, 10000, 6400},
        // Out of print and held by nobody: doubled, no decay.
        {{"EndedLegendary"}, 20000, 20000},
        {{"Tier2Award"}, 40, 40},
        {{"EndedTier2Award"}, 80, 80},
        // 16000 award points, 700 holders at a threshold of 700: 0.64 ^ log2(2).
        {{"EpicAward"}, 16000, 10240},
        {{"BadRarity"}, 1, 1},
        {{"NoSuchCard"}, 1, 1},
        {{"Legendary", "Tier2Award", "NoSuchCard"}, 10041, 6441},
        {{}, 0, 0},
    };
    // A list is the sum of its cards: Legendary, Tier2Award and an unknown key give 10000 + 40 + 1
    // = 10041 unscaled and 6400 + 40 + 1 = 6441 scaled. An empty list gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(KaloCollectableCardManager::getScoreForCards(c.cards, false), c.unscaled)
            << testing::PrintToString(c.cards);
        EXPECT_EQ(KaloCollectableCardManager::getScoreForCards(c.cards, true), c.scaled)
            << testing::PrintToString(c.cards);
    }
    EXPECT_TRUE(KaloCollectableCardManager::containsAwardCard({"NoSuchCard", "Legendary", "Tier2Award"}));
    EXPECT_FALSE(KaloCollectableCardManager::containsAwardCard({"NoSuchCard", "Legendary"}));
    // Keys without a row are dropped, so three keys give two rows and the result cannot be matched
    // to the keys by index.
    EXPECT_EQ(manager()->getCardRowsForKeys({"Tier2Award", "NoSuchCard", "Legendary"}).size(), 2u);
    // The rows follow the order of the keys asked for. Sorted by key, Legendary would come first
    // and not last.
    EXPECT_EQ(manager()->getCardRowsForKeys({"Tier2Award", "NoSuchCard", "Legendary"}).back()["key"], "Legendary");
}

TEST_F(CardScoreTest, TradeRejectionReasons)
{
    printCard("Mythical1", "5", "Early");
    printCard("Mythical2", "5", "Early");
    printCard("Legendary1", "4", "Early");
    printCard("Epic1", "3", "Early");
    printCard("Epic2", "3", "Early");
    printCard("EpicAward1", "3", "Early", {{"isAward", "1"}});
    printCard("EpicAward2", "3", "Early", {{"isAward", "1"}});
    printCard("EndedEpic", "3", "Ended");
    // EarlyCommon gets no count below, yet it must come out as far more common than LateCommon
    // with 300. Plain counts of 0 and 300 would say the reverse. The projection gives a common
    // card in its first days 500000.
    printCard("EarlyCommon", "0", "Early");
    printCard("LateCommon", "0", "Late");
    printCard("CommonRare", "2", "Early");
    // Same rarity and group as CommonRare, so the two differ just in their holders, none against
    // 1000000. Offered for LateRare, that alone turns the reason from Unfair to GlobalCount.
    printCard("ScarceRare", "2", "Early");
    printCard("LateRare", "2", "Late");
    KaloCollectableCardManager::setGlobalCardCounts(
        {{"LateCommon", {300, 0, 0}}, {"CommonRare", {1000000, 0, 0}}, {"LateRare", {100000, 0, 0}}});
    struct Case {
        const char* name;
        // The sides are not interchangeable: two plain epics for two award epics give Award, and
        // the same cards swapped give Unfair.
        std::vector<std::string> offered;
        std::vector<std::string> requested;
        // Unfair is also the answer when no closer reason fits, even for identical or empty sides.
        // The method names a reason for a rejection and does not tell whether a trade should be
        // rejected.
        TradeRejectionReason reason;
    };
    const std::vector<Case> cases = {
        {"a legendary for a mythical", {"Legendary1"}, {"Mythical1"}, TradeRejectionReason::Rarity},
        {"award cards asked for plain ones",
         {"Epic1", "Epic2"},
         {"EpicAward1", "EpicAward2"},
         TradeRejectionReason::Award},
        {"award cards offered for plain ones",
         {"EpicAward1", "EpicAward2"},
         {"Epic1", "Epic2"},
         TradeRejectionReason::Unfair},
        {"an ended card asked for", {"Epic1"}, {"EndedEpic"}, TradeRejectionReason::OutOfPrint},
        {"more of a rarity asked for", {"Epic1"}, {"Epic1", "Epic2"}, TradeRejectionReason::CardCountOffered},
        {"a far more common card offered", {"EarlyCommon"}, {"LateCommon"}, TradeRejectionReason::GlobalCount},
        // Offered at a higher rarity first, the count lead waives the lower rarity's tests.
        {"the count lead", {"Mythical1", "Mythical2"}, {"Mythical1", "Legendary1"}, TradeRejectionReason::Unfair},
        {"no count lead", {"Mythical1"}, {"Mythical2", "Legendary1"}, TradeRejectionReason::Rarity},
        // No rarity decides: held by many against held by few, scaled.
        {"scaled by holders", {"CommonRare"}, {"LateRare"}, TradeRejectionReason::GlobalCount},
        {"scaled alike", {"ScarceRare"}, {"LateRare"}, TradeRejectionReason::Unfair},
        {"the same cards both ways", {"Epic1", "Legendary1"}, {"Epic1", "Legendary1"}, TradeRejectionReason::Unfair},
        {"nothing either way", {}, {}, TradeRejectionReason::Unfair},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager()->getTradeRejectionReason(c.offered, c.requested), c.reason) << c.name;
}

}  // namespace card_score_test
