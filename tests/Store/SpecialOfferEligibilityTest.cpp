// Whether an offer row applies to the player: the requirement expression and its variables,
// the comparisons, and the split test, show cap, time gap and expiry of a row, over the real
// object store and the real secure dictionary on the virtual clock.
#include "../Cards/CardCatalogueKit.h"

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "TextCount.h"

namespace special_offer_eligibility_test {

using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using card_catalogue_kit::kNowSeconds;

// Decides for single offer rows whether they apply to the player, one rule at a time. Rows are
// built in memory by offerRow() and handed straight to the manager. The two plain tests feed the
// expression code with variables made by hand; the fixture's tests use the player's record, the
// stored split test and the clock. Showings are stored under the row's key and feed both the show
// cap and the time gap, so cases that must not affect each other use different keys.
KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }

// Takes the columns by value, so the key can be added and the map moved into the row. The row is
// not put into the object store; its key matters because showings are recorded under it.
ZPRow offerRow(const std::string& key, std::unordered_map<std::string, std::string> columns)
{
    columns["key"] = key;
    return ZPRow("KaloSpecialOffer", std::move(columns));
}

// The player's record as the tests leave it, put back afterwards.
class EligibilityTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        // The assignment copies just the KaloUserRecord part of the manager, so dateCreated is
        // saved separately beside it.
        saved_ = *ZPProductUserManager::sharedManager();
        savedCreated_ = ZPProductUserManager::sharedManager()->dateCreated;
    }
    void TearDown() override
    {
        // The cast limits the assignment to the record part and leaves the rest of the manager
        // alone. The manager is shared, so values left here would reach later tests.
        static_cast<KaloUserRecord&>(*ZPProductUserManager::sharedManager()) = saved_;
        ZPProductUserManager::sharedManager()->dateCreated = savedCreated_;
        CardCatalogueTest::TearDown();
    }
    // Takes seconds, while kNowMs and kDayMs are in milliseconds.
    static void advance(double seconds) { ASSERT_TRUE(zhost::HostClock::current()->advance(seconds)); }

private:
    KaloUserRecord saved_;
    double savedCreated_ = 0;
};

TEST(RequirementWalkTest, TheExpressionIsWalkedLeftToRightWithItsShortCutsAndAlerts)
{
    // The CP here is a placeholder, since each case puts in its own. Stars 5 and Coins 10 stay the
    // same throughout.
    const RequirementVariables variables = {{"CP", 100}, {"Stars", 5}, {"Coins", 10}};
    const std::string badTerm = "Invalid Requirements. Unable to find operators";
    const std::string badNumber = "Requirement Failure parsing number or another exception in validation";
    const std::string noFoo = "Failed to find variable Foo in requirements. Failing";
    // An alert must be printed exactly once, and a case without one must print nothing at all,
    // even when the requirement is not met.
    struct Case {
        const char* text;
        double cp;
        bool met;
        std::string alert;  // "" for none
    };
    for (const Case& c : {
             // Terms are taken from left to right with no precedence. For "CP > 10 AND Stars > 10
             // OR Coins > 0", CP 5 fails before AND and ends the walk as false, though Coins would
             // pass. With CP 50 the first term holds, Stars fails before OR, and the walk goes on
             // to Coins, which is true. Numbers are read from their front, so 100abc counts as 100
             // and 1e2 as 100, while 1e999 is out of range and raises the alert. An unknown
             // connective such as XOR fails without an alert.
             Case{"", 100, true, ""},
             Case{"C>", 100, true, ""},  // two characters: met unread
             Case{"CPX", 100, false, badTerm},
             Case{"CP >= 100", 100, true, ""},
             Case{"CP > 100", 100, false, ""},
             Case{"CP >= 100 OR Foo >= 1", 150, true, ""},  // the second term is skipped unread
             Case{"CP >= 100 OR Foo >= 1", 50, false, noFoo},
             Case{"Foo >= 1 OR CP >= 100", 100, true, noFoo},  // a missing variable fails only its term
             Case{"Foo >= 1 AND CP >= 100", 100, false, noFoo},
             Case{"CP >= 100 AND", 100, false, badTerm},
             Case{"CP >= 100 AND Stars", 100, false, badTerm},
             Case{"CP >= 100 XOR Stars > 1", 100, false, ""},
             Case{"CP >= 100 and Stars > 1", 100, false, ""},  // connectives are upper case
             Case{"CP == 100", 100, false, "Illegal Operator ==. You must use a standard operator"},
             Case{"CP >= 1e2", 100, true, ""},
             Case{"CP >= 1e2", 99, false, ""},
             Case{"CP >= abc", 100, false, badNumber},
             Case{"CP >= 100abc", 100, true, ""},
             Case{"CP >= 101abc", 100, false, ""},
             Case{"CP >= 1e999", 100, false, badNumber},
             Case{"  CP   >=  100  AND   Stars  <  6 ", 100, true, ""},
             Case{"CP > 10 AND Stars > 10 OR Coins > 0", 5, false, ""},  // false before AND ends it all
             Case{"CP > 10 AND Stars > 10 OR Coins > 0", 50, true, ""},
             Case{"CP > 200 OR Stars > 1", 100, true, ""},
             Case{"CP > 200 OR Stars > 10 OR Coins = 10", 100, true, ""},
             Case{"cp >= 1", 100, false, "Failed to find variable cp in requirements. Failing"},
         }) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" with CP " + std::to_string(c.cp));
        // A copy for each case, so one case's CP does not carry over to the next.
        RequirementVariables withCP = variables;
        withCP["CP"] = c.cp;
        // Starts as the opposite of what is expected, so the check can pass only if the call
        // really set it.
        bool met = !c.met;
        const std::string out = zptest::capturedStdout(
            [&] { met = offers()->meetsRequirements(offerRow("Walk", {{"requirements", c.text}}), withCP); });
        EXPECT_EQ(met, c.met);
        if (c.alert.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(zptest::countOf(out, c.alert), 1u) << out;
        }
    }
}

TEST(RequirementCompareTest, EachOperatorComparesTheVariableWithTheNumber)
{
    // 7.5 has an exact binary form, so the equality operators can be tested without a tolerance.
    const RequirementVariables variables = {{"Stars", 7.5}};
    // The variable stands on the left: for ">=" the first column asks 7.5 >= 7.0, which is true,
    // and the last asks 7.5 >= 8.0, which is false.
    struct Case {
        const char* op;
        bool below, equal, above;  // the number below, equal to and above the value
    };
    for (const Case& c : {Case{">=", true, true, false}, Case{"<=", false, true, true}, Case{">", true, false, false},
                          Case{"<", false, false, true}, Case{"=", false, true, false}, Case{"!=", true, false, true}}) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(offers()->compareRequirementValue(variables, "Stars", c.op, 7.0), c.below);
        EXPECT_EQ(offers()->compareRequirementValue(variables, "Stars", c.op, 7.5), c.equal);
        EXPECT_EQ(offers()->compareRequirementValue(variables, "Stars", c.op, 8.0), c.above);
    }
    for (const char* illegal : {"==", "=>", "<>", "gt"}) {
        SCOPED_TRACE(illegal);
        // Starts as true, so the false must come from the call. The number equals the variable
        // here, so "==" would give true if it were taken for an equality.
        bool result = true;
        const std::string out =
            zptest::capturedStdout([&] { result = offers()->compareRequirementValue(variables, "Stars", illegal, 7.5); });
        EXPECT_FALSE(result);
        EXPECT_EQ(zptest::countOf(out, std::string("Illegal Operator ") + illegal + ". You must use a standard operator"), 1u);
    }
}

TEST_F(EligibilityTest, TheVariablesComeFromThePlayersRecordAndCollection)
{
    // Several variables have other names than the fields behind them: CP is points, Coins is
    // goldCoins, ContestCount is designCount and MoneySpent is userValue.
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    user->points = 640;
    user->stars = 12;
    user->goldCoins = 75;
    user->skill = 1200;
    user->rubies = 30;
    user->totalRangeUses = 4;
    user->designCount = 2;
    user->tradeActions = 9;
    user->userValue = 10.0;
    user->totaliAP = 3;
    // Day counts keep their fraction: one and a half days back gives DaysSinceLastiAP 1.5, and
    // dateCreated gives AccountAge 40.25. Time gaps, tested further down, use whole days instead.
    user->dateLastiAP = kNowMs - 1.5 * kDayMs;
    user->dateCreated = kNowMs - 40.25 * kDayMs;
    user->lastiAPValue = 4.99;
    user->maxiAPValue = 9.99;
    user->sessionCount = 17;
    user->seasonPassUntil = 0;
    // Two loadouts of the same card, so Loadouts being 2 shows that rows are counted and not
    // cards.
    put("KaloLoadouts", {{"key", "L1"}, {"cardAndLoadout", "DemoAK47Common+1"}, {"loadout", "{}"}});
    put("KaloLoadouts", {{"key", "L2"}, {"cardAndLoadout", "DemoAK47Common+2"}, {"loadout", "{}"}});

    const RequirementVariables variables = offers()->getRequirementVariables();
    // The list below has 18 names; AverageiAPValue is the nineteenth and is checked by itself. A
    // new variable has to be added here too.
    EXPECT_EQ(variables.size(), 19u);
    const std::vector<std::pair<std::string, double>> expected = {
        {"CP", 640},        {"Stars", 12},          {"Coins", 75},         {"Skill", 1200},
        {"Rubies", 30},     {"RangeUses", 4},       {"ContestCount", 2},   {"TradeActions", 9},
        {"HasGoldPass", 0}, {"MoneySpent", 10.0},   {"Loadouts", 2},       {"DaysSinceLastiAP", 1.5},
        {"TotaliAP", 3},    {"AccountAge", 40.25},  {"LastiAPValue", 4.99}, {"MaxiAPValue", 9.99},
        {"SessionCount", 17},
        {"MaxCardRarity", KaloCollectableCardManager::getHighestOwnedRarity()}};
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        // Stops before at(), which would throw on a missing name.
        ASSERT_TRUE(variables.count(name));
        EXPECT_DOUBLE_EQ(variables.at(name), value);
    }
    EXPECT_GT(variables.at("MaxCardRarity"), 0.0) << "the starting collection holds rare cards";
    // Money spent over purchases, 10.0 / 3, about 3.33. The float 3 widens to a double without
    // loss, so exact equality is fair.
    EXPECT_EQ(variables.at("AverageiAPValue"), 10.0 / static_cast<double>(3.0f));

    // A player with no purchase, or one, averages what they spent.
    for (const int purchases : {0, 1}) {
        // With no purchase there would be a division by zero; the average must then be the 10.0
        // spent, the same as for one purchase.
        user->totaliAP = purchases;
        EXPECT_EQ(offers()->getRequirementVariables().at("AverageiAPValue"),
                  offers()->getRequirementVariables().at("MoneySpent"));
    }
    // An end date one day ahead counts as holding the pass, where the 0 above did not.
    user->seasonPassUntil = kNowMs + kDayMs;
    EXPECT_EQ(offers()->getRequirementVariables().at("HasGoldPass"), 1.0);
}

TEST_F(EligibilityTest, SplitTestExpiryShowCapAndTimeGapOfARow)
{
    struct SplitCase {
        const char* splitTest;
        const char* player;
        bool passes;
    };
    // An empty split test and a single dot let any group in. Other values must equal the player's
    // group exactly, including case, so "b" does not match "B".
    for (const SplitCase& c : {SplitCase{"", "default", true}, SplitCase{".", "B", true}, SplitCase{"B", "B", true},
                               SplitCase{"B", "default", false}, SplitCase{"b", "B", false}}) {
        SCOPED_TRACE(std::string(c.splitTest) + " for " + c.player);
        ZPEnvironmentManager::sharedManager()->setData(std::string(c.player), ZPProductUserManager::kSplitTestKey,
                                                       Persistent);
        EXPECT_EQ(offers()->passesSplitTest(offerRow("Split", {{"splitTest", c.splitTest}})), c.passes);
    }
    // The group was stored as persistent data, so it is removed to keep the last case's "B" out of
    // what follows.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPProductUserManager::kSplitTestKey);

    // Goes through a whole number because to_string on a double would add decimals to the
    // timestamp.
    const auto ms = [](double value) { return std::to_string(static_cast<long long>(value)); };
    // An offer ends only once its time lies in the past: one millisecond ago is expired, this very
    // millisecond is not, and 0 means it has no end.
    for (const auto& [expiration, expired] : std::vector<std::pair<std::string, bool>>{
             {"0", false}, {ms(kNowMs), false}, {ms(kNowMs - 1), true}, {ms(kNowMs + 1), false}}) {
        SCOPED_TRACE(expiration);
        EXPECT_EQ(offers()->isOfferExpired(offerRow("Expiry", {{"expiration", expiration}})), expired);
    }

    // Show caps: 1 allows the first showing only, 3 allows three, 0 and -1 never stop one.
    for (const auto& [cap, allowed] :
         std::vector<std::pair<std::string, int>>{{"1", 1}, {"3", 3}, {"0", 99}, {"-1", 99}}) {
        SCOPED_TRACE("showCap " + cap);
        // Each cap gets a key of its own, since the showings recorded for one case would otherwise
        // count against the next.
        const ZPRow row = offerRow("Cap" + cap, {{"showCap", cap}});
        int shown = 0;
        // The limit of five ends the loop for rows without a cap; their 99 is cut to the same five
        // in the check below.
        while (shown < 5 && offers()->isUnderShowCap(row)) {
            offers()->recordOfferShown(row["key"]);
            ++shown;
        }
        EXPECT_EQ(shown, std::min(allowed, 5));
    }

    // Time gaps compare whole days since the last showing; never shown counts 1000 days.
    const ZPRow gap2 = offerRow("Gap2", {{"timeGap", "2"}});
    const ZPRow gap1000 = offerRow("Gap1000", {{"timeGap", "1000"}});
    const ZPRow gap1001 = offerRow("Gap1001", {{"timeGap", "1001"}});
    // Never shown counts as 1000 days, so gaps of 2 and 1000 have passed and 1001 has not:
    // reaching the gap is enough.
    EXPECT_TRUE(offers()->hasTimeGapPassed(gap2));
    EXPECT_TRUE(offers()->hasTimeGapPassed(gap1000));
    EXPECT_FALSE(offers()->hasTimeGapPassed(gap1001));
    offers()->recordOfferShown("Gap2");
    EXPECT_FALSE(offers()->hasTimeGapPassed(gap2));
    // 1.9 days count as one whole day, which is less than 2. The further 0.1 makes exactly two
    // days and the gap has passed.
    advance(1.9 * 86400.0);
    EXPECT_FALSE(offers()->hasTimeGapPassed(gap2));
    advance(0.1 * 86400.0);
    EXPECT_TRUE(offers()->hasTimeGapPassed(gap2));
    // The key is the one with a recorded showing, so these rows are not treated as never shown; a
    // gap of zero or less passes.
    for (const char* noGap : {"0", "-3"})
        EXPECT_TRUE(offers()->hasTimeGapPassed(offerRow("Gap2", {{"timeGap", noGap}}))) << noGap;
}

}  // namespace special_offer_eligibility_test
