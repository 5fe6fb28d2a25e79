// The contents an offer row names, drawn against the real object store holding the demo card
// catalogue and the starting collection: fixed reticles and cards, pools, set draws, the
// ownership and existence rules, and the alerts of bad column data.
#include "../Cards/CardCatalogueKit.h"

#include <map>
#include <set>

#include "Store/KaloSpecialOfferManager.h"
#include "TextCount.h"

namespace special_offer_pools_test {

KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }

// Adds five reticles to the demo catalogue, the first three owned, so R4 and R5 are what an offer
// can still give. The tests run the manager's picks on rows made in memory and compare result,
// list and printed output.
class SpecialOfferPoolsTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        for (const char* reticle : {"R1", "R2", "R3", "R4", "R5"})
            put("KaloReticle", {{"key", reticle}, {"name", reticle}, {"isActive", "1"}, {"productTarget", "128"}});
        // An owned item's key joins its type and its item key, as in "KaloReticle+R1".
        for (const char* owned : {"R1", "R2", "R3"})
            put("KaloOwnedItems", {{"key", std::string("KaloReticle+") + owned},
                                   {"itemType", "KaloReticle"},
                                   {"itemKey", owned}});
    }

    // What one draw of a column gave.
    struct Drawn {
        bool ok = false;
        std::vector<std::string> list;
        std::string out;
    };
    // Runs one column's text through the matching pick. The row is built here and not put in the
    // store; its key, Offer7, is the name the alerts are expected to show.
    static Drawn draw(const std::string& column, const std::string& text)
    {
        const ZPRow row("KaloSpecialOffer", {{"key", "Offer7"}, {column, text}});
        Drawn drawn;
        // Starts the list with a stray entry, so a pick that added to the list without emptying it
        // would fail even the cases that expect nothing.
        drawn.list = {"left over"};
        drawn.out = zptest::capturedStdout([&] {
            // Any column other than "reticles" goes to the card pick, so a misspelt column name in
            // a case would not be noticed here.
            drawn.ok = column == "reticles" ? offers()->pickReticles(row, drawn.list) : offers()->pickCards(row, drawn.list);
        });
        return drawn;
    }
};

// One row of the tables below. The values are given by position, so a new field in the middle
// would shift every row.
struct Case {
    const char* name;
    const char* column;
    std::string text;
    bool ok;
    std::vector<std::string> exact;  // the list, in order, when `from` is empty
    std::set<std::string> from;      // else: `count` different keys of this set
    // Used with a filled `from`; the rows that name an exact list leave it 0.
    std::size_t count;
    std::string alert;  // "" for no output at all
};

// Compares one draw with its case. The list is looked at when the case expects success; after an
// expected failure its contents are left open.
void check(const Case& c, const bool ok, const std::vector<std::string>& list, const std::string& out)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ok, c.ok);
    if (c.ok && c.from.empty()) {
        EXPECT_EQ(list, c.exact);
    }
    if (c.ok && !c.from.empty()) {
        EXPECT_EQ(list.size(), c.count);
        // A set drops repeats, so its size equals the count only if no key was drawn twice.
        EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), c.count) << "the picks are different";
        for (const std::string& key : list)
            EXPECT_TRUE(c.from.count(key)) << key;
    }
    if (c.alert.empty()) {
        EXPECT_EQ(out, "");
    } else {
        // The alert may be part of a longer line, but it must appear exactly once; a warning
        // repeated for the same fault fails the case.
        EXPECT_EQ(zptest::countOf(out, c.alert), 1u) << out;
    }
}

// Failures come in two kinds: an offer spoiled by what the player owns fails without output, while
// bad data also prints an alert. Null is a third case, which prints its alert and still succeeds
// with an empty list.
TEST_F(SpecialOfferPoolsTest, ReticleColumns)
{
    // With R1 to R3 owned, this pool has two reticles left to give: a Count of 2 must draw both R4
    // and R5, and a Count of 3 fails.
    const std::string pool5 = R"("Pool": ["R1", "R2", "R3", "R4", "R5"])";
    // Some rows pin down an order of steps. A pool of R1 and R4 with Count 1 gives R4, because
    // owned keys leave the pool before it is drawn from. The object case lists R4 before R5
    // because the JSON library keeps object keys sorted, "a" before "b". "[5]" passes as empty on
    // its length alone, while the longer "[5.5]" is parsed and refused. A negative Count skips its
    // own pool and keeps the R4 already picked.
    for (const Case& c : std::vector<Case>{
             {"empty list", "reticles", "[]", true, {}, {}, 0, ""},
             {"three characters hold nothing", "reticles", "[5]", true, {}, {}, 0, ""},
             {"null", "reticles", "null", true, {}, {}, 0, "Reticles must be array for offer Offer7"},
             {"a fixed unowned reticle", "reticles", R"(["R4"])", true, {"R4"}, {}, 0, ""},
             {"a fixed owned reticle", "reticles", R"(["R5", "R1"])", false, {}, {}, 0, ""},
             {"a fixed missing reticle", "reticles", R"(["Nope"])", false, {}, {}, 0,
              "Non existant reticle specified in Offer7. Specified Nope"},
             {"two of a pool of five, three owned", "reticles", "[{\"Count\": 2, " + pool5 + "}]", true, {}, {"R4", "R5"}, 2, ""},
             {"three of it", "reticles", "[{\"Count\": 3, " + pool5 + "}]", false, {}, {}, 0, ""},
             {"a missing pool reticle", "reticles", R"([{"Count": 1, "Pool": ["R4", "Nope"]}])", false, {}, {}, 0,
              "Non existing reticle found in pool for special offer Nope"},
             {"an owned pool reticle is dropped before the check", "reticles", R"([{"Count": 1, "Pool": ["R1", "R4"]}])",
              true, {"R4"}, {}, 0, ""},
             {"a pool without Count", "reticles", R"([{"Pool": ["R4"]}])", false, {}, {}, 0,
              "Reticle pool structure requires Count and Pool keys"},
             {"an object is walked by its values", "reticles", R"({"b": "R5", "a": "R4"})", true, {"R4", "R5"}, {}, 0,
              "Reticles must be array for offer Offer7"},
             {"a number element", "reticles", "[5.5]", false, {}, {}, 0, "Invalid JSON structure for reticles in Offer7"},
             {"a text Count", "reticles", R"([{"Count": "1", "Pool": ["R4"]}])", false, {}, {}, 0,
              "Invalid JSON in Reticle for offer Offer7"},
             {"a pool of numbers", "reticles", R"([{"Count": 1, "Pool": [4]}])", false, {}, {}, 0,
              "Invalid JSON in Reticle for offer Offer7"},
             {"not JSON", "reticles", "[R4, R5]", false, {}, {}, 0, "Invalid JSON in Reticle for offer Offer7"},
             {"Count 0", "reticles", "[{\"Count\": 0, " + pool5 + "}]", true, {}, {}, 0, ""},
             {"a negative Count", "reticles", "[\"R4\", {\"Count\": -2, " + pool5 + "}]", true, {"R4"}, {}, 0,
              "Negative Count in special offer Offer7; nothing is drawn"},
         }) {
        const Drawn drawn = draw(c.column, c.text);
        check(c, drawn.ok, drawn.list, drawn.out);
    }
    // An empty list owns nothing, a key without a reticle counts as not owned, and one owned key
    // among several is enough.
    EXPECT_FALSE(offers()->ownsAnyReticle({}));
    EXPECT_FALSE(offers()->ownsAnyReticle({"R4", "Nope"}));
    EXPECT_TRUE(offers()->ownsAnyReticle({"R4", "R2"}));
}

// Unlike reticles, fixed cards may be given again to a player who owns them. Ownership matters in
// pools and set draws, unless AllowOwned is true.
TEST_F(SpecialOfferPoolsTest, CardColumns)
{
    // Three active cards (and an inactive one) in one variant; six in another, three owned;
    // two in a set whose key holds a quote.
    for (const char* card : {"Tri1", "Tri2", "Tri3"})
        putCard(card, {{"setKey", "PoolSet"}, {"groupKey", "PoolGroup"}, {"variantKey", "Tri"}});
    // Being inactive, this card must not count: drawing 3 from the variant gives exactly Tri1 to
    // Tri3, and asking for 4 fails.
    putCard("TriOff", {{"setKey", "PoolSet"}, {"groupKey", "PoolGroup"}, {"variantKey", "Tri"}, {"isActive", "0"}});
    for (const char* card : {"Six1", "Six2", "Six3", "Six4", "Six5", "Six6"})
        putCard(card, {{"setKey", "PoolSet"}, {"groupKey", "PoolGroup"}, {"variantKey", "Six"}});
    for (const char* owned : {"Six1", "Six2", "Six3"})
        putOwned(owned, "1");
    putOwned("Six4", "0");  // a row with no copy left is not owned
    // The quotes and the OR are part of the keys. The draw has to compare them as plain text,
    // finding these two cards and no others.
    for (const char* card : {"QuoteA", "QuoteB"})
        putCard(card, {{"setKey", "O'Brien's"}, {"groupKey", "G' OR '1'='1"}, {"variantKey", "V"}});

    // Six4 belongs here although it has an owned row, since that row's count is 0.
    const std::set<std::string> unownedSix = {"Six4", "Six5", "Six6"};
    // Two shortages look alike but differ. Four from "Tri" exceeds the three active cards, so the
    // data is wrong and an alert is printed; four from "Six" exceeds just the three unowned ones,
    // so the draw fails in silence. In a pool the existence check comes before the sign of Count:
    // -1 with NoCard fails on the missing card, while -3 on a good set prints its alert and goes
    // on to the next element. Picks differ within one element, not across two.
    for (const Case& c : std::vector<Case>{
             {"empty list", "cards", "[]", true, {}, {}, 0, ""},
             {"null", "cards", "null", true, {}, {}, 0, "Cards must be array for offer Offer7"},
             {"fixed cards, owned or not", "cards", R"(["DemoAK47Common", "DemoM4Uncommon"])", true,
              {"DemoAK47Common", "DemoM4Uncommon"}, {}, 0, ""},
             {"a fixed missing card", "cards", R"(["DemoM4Uncommon", "NoCard"])", false, {}, {}, 0,
              "Non existant cardspecified in Offer7. Specified NoCard"},
             {"a pool naming a missing card", "cards",
              R"([{"Count": 1, "Pool": ["DemoM4Uncommon", "DemoM1911Epic", "NoCard"]}])", false, {}, {}, 0,
              "Non existing card found in pool for special offer NoCard"},
             {"a pool of owned cards", "cards", R"([{"Count": 1, "Pool": ["DemoAK47Common", "GoldAK47Card"]}])", false,
              {}, {}, 0, ""},
             {"the same, owned allowed", "cards",
              R"([{"Count": 1, "Pool": ["DemoAK47Common", "GoldAK47Card"], "AllowOwned": true}])", true, {},
              {"DemoAK47Common", "GoldAK47Card"}, 1, ""},
             {"a count of 0 left is unowned", "cards", R"([{"Count": 1, "Pool": ["DemoAK47Common", "DemoMP5Rare"]}])",
              true, {"DemoMP5Rare"}, {}, 0, ""},
             {"more than a variant has", "cards", R"([{"Count": 4, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Tri"}])",
              false, {}, {}, 0, "Invalid Set Selection in Special offer. Not enough cards found"},
             {"all of a variant", "cards", R"([{"Count": 3, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Tri"}])",
              true, {}, {"Tri1", "Tri2", "Tri3"}, 3, ""},
             {"more than the unowned of a variant", "cards",
              R"([{"Count": 4, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Six"}])", false, {}, {}, 0, ""},
             {"the unowned of a variant", "cards",
              R"([{"Count": 3, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Six"}])", true, {}, unownedSix, 3, ""},
             {"owned allowed in a set draw", "cards",
              R"([{"Count": 6, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Six", "AllowOwned": true}])", true, {},
              {"Six1", "Six2", "Six3", "Six4", "Six5", "Six6"}, 6, ""},
             {"keys with quotes are matched as they stand", "cards",
              R"([{"Count": 2, "Set": "O'Brien's", "Group": "G' OR '1'='1", "Variant": "V"}])", true, {},
              {"QuoteA", "QuoteB"}, 2, ""},
             {"a quote does not widen the draw", "cards",
              R"([{"Count": 1, "Set": "PoolSet' OR '1'='1", "Group": "PoolGroup", "Variant": "Tri"}])", false, {}, {}, 0,
              "Invalid Set Selection in Special offer. Not enough cards found"},
             {"Count and Pool win over a set", "cards",
              R"([{"Count": 1, "Pool": ["DemoM4Uncommon"], "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Tri"}])",
              true, {"DemoM4Uncommon"}, {}, 0, ""},
             {"an object of neither shape is skipped", "cards", R"([{"Count": 1}, "DemoM4Uncommon"])", true,
              {"DemoM4Uncommon"}, {}, 0,
              "You must have Count,Pool or Count,Set,Group,Variant in card data for Special Offers"},
             {"two pools may draw one card twice", "cards",
              R"([{"Count": 1, "Pool": ["DemoM4Uncommon"]}, {"Count": 1, "Pool": ["DemoM4Uncommon"]}])", true,
              {"DemoM4Uncommon", "DemoM4Uncommon"}, {}, 0, ""},
             {"AllowOwned not a bool", "cards", R"([{"Count": 1, "Pool": ["DemoM4Uncommon"], "AllowOwned": "yes"}])",
              false, {}, {}, 0, "Invalid JSON in Cards for offer Offer7"},
             {"a Set not a text", "cards", R"([{"Count": 1, "Set": 3, "Group": "PoolGroup", "Variant": "Tri"}])", false,
              {}, {}, 0, "Invalid JSON in Cards for offer Offer7"},
             {"a number element", "cards", "[3.5]", false, {}, {}, 0, "Offer7"},
             {"Count 0", "cards", R"([{"Count": 0, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Tri"}])", true, {},
              {}, 0, ""},
             {"a negative Count", "cards", R"([{"Count": -1, "Pool": ["NoCard"]}, "DemoM4Uncommon"])", false, {}, {}, 0,
              "Non existing card found in pool for special offer NoCard"},
             {"a negative Count of a set", "cards",
              R"([{"Count": -3, "Set": "PoolSet", "Group": "PoolGroup", "Variant": "Tri"}, "DemoM4Uncommon"])", true,
              {"DemoM4Uncommon"}, {}, 0, "Negative Count in special offer Offer7; nothing is drawn"},
         }) {
        // Each case draws anew from the same stored cards, so a case does not depend on those
        // before it.
        const Drawn drawn = draw(c.column, c.text);
        check(c, drawn.ok, drawn.list, drawn.out);
    }
    // Existing and being owned are separate questions: DemoM4Uncommon exists but is not owned, and
    // DemoMP5Rare is not owned either, as no copy of it is left.
    EXPECT_TRUE(offers()->cardExists("DemoM4Uncommon"));
    EXPECT_FALSE(offers()->cardExists("NoCard"));
    EXPECT_TRUE(offers()->ownsCard("DemoAK47Common"));
    EXPECT_FALSE(offers()->ownsCard("DemoMP5Rare"));
    EXPECT_FALSE(offers()->ownsCard("DemoM4Uncommon"));
}

// Needs no store or fixture, as the pick is a static function working on the set it is given. It
// removes the key it returns from the caller's set, which is what keeps several picks from one
// pool different.
TEST(SpecialOfferRandomPickTest, EachPickTakesOneKeyOutUniformly)
{
    std::set<std::string> none;
    // Starts as something other than "", so the check below proves that the empty text came from
    // the pick.
    std::string picked = "x";
    const std::string out = zptest::capturedStdout([&] { picked = KaloSpecialOfferManager::pickRandomItem(none); });
    EXPECT_EQ(picked, "");
    EXPECT_EQ(zptest::countOf(out, "Tried to pick an item out of an empty set"), 1u);

    std::set<std::string> one = {"only"};
    EXPECT_EQ(KaloSpecialOfferManager::pickRandomItem(one), "only");
    // The last key can be taken too, leaving the set empty.
    EXPECT_TRUE(one.empty());

    std::map<std::string, int> firsts;
    for (int round = 0; round < 600; ++round) {
        // Filled afresh each round, because the three picks below use it up.
        std::set<std::string> three = {"a", "b", "c"};
        std::set<std::string> seen;
        for (int i = 0; i < 3; ++i)
            seen.insert(KaloSpecialOfferManager::pickRandomItem(three));
        // Three picks giving three different keys means that none was repeated and none lost.
        ASSERT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
        ASSERT_TRUE(three.empty());
        // A second full set for counting: after three picks every key has come out once, so only a
        // first pick can show a preference.
        std::set<std::string> again = {"a", "b", "c"};
        ++firsts[KaloSpecialOfferManager::pickRandomItem(again)];
    }
    // An even draw gives each key about 200 of the 600 first picks, with a spread of about 12. A
    // floor of 120 lies some seven spreads below that, so chance will hardly ever fail it, while a
    // pick that favoured the front of the sorted set would.
    for (const char* key : {"a", "b", "c"})
        EXPECT_GT(firsts[key], 120) << key << " is drawn about a third of the time";
}

}  // namespace special_offer_pools_test
