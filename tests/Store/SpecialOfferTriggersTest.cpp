// Showing special offers: the trigger's choice among the offer rows (priority, the tests in
// order, bad rows passed over), the finisher offer of a nearly complete set variant, the
// developer's forced showing, and the callers' slots the launch fills. Over the real object
// store with the demo catalogue, the real secure dictionary and the virtual clock; the popup is
// the recording stand-in.
#include "../Cards/CardCatalogueKit.h"

#include <functional>
#include <map>

#include "Home/HomeLinksSetup.h"
#include "Product/KaloPopupManager.h"
#include "Product/ZPProductUserManager.h"
#include "Collection/GunCardScreen.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Guns/GunFiringScreen.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "RecordingOfferPopup.h"
#include "Store/KaloSpecialOfferManager.h"
#include "TextCount.h"

namespace special_offer_triggers_test {

using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using card_catalogue_kit::kNowSeconds;
using nlohmann::json;
using Columns = std::unordered_map<std::string, std::string>;

KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }

// Shared ground for the trigger tests: a signed-in user, one reticle free to offer, one already
// owned, and a popup that records each showing in place of a screen.
class SpecialOfferTriggersTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("Trigger", "secret-Trigger"));
        // Dot and OwnedDot differ only in the owned row below, so an offer naming OwnedDot is
        // refused for ownership and nothing else. The owned row's key joins the item's type and
        // key with a plus sign.
        put("KaloReticle", {{"key", "Dot"}, {"name", "Dot"}, {"isActive", "1"}, {"productTarget", "128"}});
        put("KaloReticle", {{"key", "OwnedDot"}, {"name", "OwnedDot"}, {"isActive", "1"}, {"productTarget", "128"}});
        put("KaloOwnedItems", {{"key", "KaloReticle+OwnedDot"}, {"itemType", "KaloReticle"}, {"itemKey", "OwnedDot"}});
    }
    // An eligible offer of the trigger "Tap" unless the columns say otherwise. Keys carry a
    // prefix per test: the show counters outlive the store.
    static void putOffer(const std::string& key, const Columns& columns = {})
    {
        // Each default is neutral: no cap, gap, expiry, requirement or contents. A test then
        // overrides just the columns it is about, and a refusal can be traced to them. Finisher
        // quantity 0 and rarity -1 keep plain rows out of the finisher tests, which ask for 1 or 2
        // cards at rarity 0.
        Columns row = {{"key", key},           {"name", key},           {"isActive", "1"},
                       {"productTarget", "128"}, {"trigger", "Tap"},      {"priority", "0"},
                       {"onlyBuyOnce", "0"},   {"splitTest", ""},       {"expiration", "0"},
                       {"showCap", "0"},       {"timeGap", "0"},        {"requirements", ""},
                       {"cards", "[]"},        {"reticles", "[]"},      {"hoursInStore", "24"},
                       {"finisherQuantity", "0"}, {"finisherRarity", "-1"}, {"title", "T " + key}};
        // Overrides land on the defaults column by column, so {"priority", "3"} leaves the other
        // columns as they were.
        for (const auto& [column, value] : columns)
            row[column] = value;
        // Putting a key that already exists replaces its row; the store-change test relies on this
        // to move a row to another trigger.
        put("KaloSpecialOffer", std::move(row));
    }
    // The list is read through the prune, so merely looking at it drops entries whose rows have
    // expired.
    static json activeEntries() { return offers()->pruneStoreOffers(); }
    static void advance(double seconds) { ASSERT_TRUE(zhost::HostClock::current()->advance(seconds)); }

    zptest::RecordingOfferPopup popup;
};

TEST_F(SpecialOfferTriggersTest, TheHighestPriorityRowThatPassesEveryTestIsShown)
{
    // The expiration column is milliseconds as text, while the deadline of an active entry,
    // checked further down, is in seconds.
    const std::string inAYear = std::to_string(static_cast<long long>(kNowMs + 365 * kDayMs));
    const std::string lastYear = std::to_string(static_cast<long long>(kNowMs - 365 * kDayMs));
    // Both offers are marked as bought, under the table name and offer key joined by two dashes.
    // Only the onlyBuyOnce column separates them, so BoughtOnce must fail and BoughtAgain must
    // pass.
    put("KaloUserRewardComplete", {{"key", "KaloSpecialOffer--BoughtOnce"}, {"reward", "x"}});
    put("KaloUserRewardComplete", {{"key", "KaloSpecialOffer--BoughtAgain"}, {"reward", "x"}});
    // One earlier showing each: Capped already stands at its cap of 1, and TooSoon was shown at
    // the present moment of a clock this test never moves, so its gap of 1 has not passed.
    offers()->recordOfferShown("Capped");
    offers()->recordOfferShown("TooSoon");
    struct Row {
        std::string key;  // unique over the cases: a showing counts for the key
        Columns columns;
    };
    // One set of rows put together in the store, and what a single trigger must then show from it.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string shown;  // "" for none
        std::vector<std::string> cards;
        std::vector<std::string> reticles;
    };
    // In the fourth case only DemoM4Uncommon of the two pool cards can be drawn: the priority 5
    // row wants two cards and fails, the priority 3 row wants one and gets it. In the fifth, "tap"
    // does not match "Tap", so D5 wins at priority 0 against rows at 9. In the last, D8 shows that
    // an unreadable priority or cap does not fail a row, while unreadable cards, reticles or
    // requirements do.
    const std::vector<Case> cases = {
        {"equal priority keeps the first", {{"A1", {{"priority", "3"}}}, {"B1", {{"priority", "3"}}}}, "A1", {}, {}},
        {"strictly higher priority replaces",
         {{"A2", {{"priority", "3"}, {"cards", R"(["DemoM4Uncommon"])"}}},
          {"B2", {{"priority", "4"}, {"cards", R"(["DemoM1911Epic"])"}, {"reticles", R"(["Dot"])"}}}},
         "B2", {"DemoM1911Epic"}, {"Dot"}},
        {"a lower row after the best is passed over", {{"A3", {{"priority", "5"}}}, {"B3", {{"priority", "3"}}}}, "A3", {}, {}},
        {"a failing high row does not block a lower one",
         {{"A4", {{"priority", "5"}, {"cards", R"([{"Count": 2, "Pool": ["DemoAK47Common", "DemoM4Uncommon"]}])"}}},
          {"B4", {{"priority", "3"}, {"cards", R"([{"Count": 1, "Pool": ["DemoAK47Common", "DemoM4Uncommon"]}])"}}}},
         "B4", {"DemoM4Uncommon"}, {}},
        {"another trigger, an inactive row and another product",
         {{"A5", {{"priority", "9"}, {"trigger", "tap"}}},
          {"B5", {{"priority", "9"}, {"isActive", "0"}}},
          {"C5", {{"priority", "9"}, {"productTarget", "0"}}},
          {"D5", {}}},
         "D5", {}, {}},
        {"each test in turn",
         {{"Split", {{"splitTest", "Z"}}},
          {"BoughtOnce", {{"onlyBuyOnce", "1"}}},
          {"Expired", {{"expiration", lastYear}}},
          {"Capped", {{"showCap", "1"}}},
          {"TooSoon", {{"timeGap", "1"}}},
          {"Unmet", {{"requirements", "CP > 999999"}}},
          {"OwnedReticle", {{"reticles", R"(["OwnedDot"])"}}},
          {"MissingCard", {{"cards", R"(["NoCard"])"}}}},
         "", {}, {}},
        {"bought counts only for rows bought once, expiry only when past",
         {{"BoughtAgain", {{"expiration", inAYear}, {"showCap", "2"}, {"requirements", "CP >= 0 AND HasGoldPass = 0"}}}},
         "BoughtAgain", {}, {}},
        {"rows with bad data are passed over",
         {{"A8", {{"priority", "9"}, {"cards", "not json"}}},
          {"B8", {{"priority", "8"}, {"reticles", "[{\"Count\": 1}]"}}},
          {"C8", {{"priority", "7"}, {"requirements", "CP ="}}},
          {"D8", {{"priority", "abc"}, {"showCap", "x"}}}},
         "D8", {}, {}},
    };
    std::vector<std::string> putKeys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows left from the case before would compete with the new ones: B4 at priority 3 would
        // beat D5 at 0 in the case that follows it.
        for (const std::string& key : putKeys)
            store()->deleteRow("KaloSpecialOffer", key);
        putKeys.clear();
        for (const Row& row : c.rows) {
            putOffer(row.key, row.columns);
            putKeys.push_back(row.key);
        }
        popup.shown.clear();
        bool shown = false;
        // The capture only keeps the alerts of the bad rows out of the test's output; their text
        // is not checked here.
        zptest::capturedStdout([&] { shown = offers()->triggerOffer("Tap"); });
        EXPECT_EQ(shown, !c.shown.empty());
        if (c.shown.empty()) {
            EXPECT_TRUE(popup.shown.empty());
            continue;
        }
        // This must stop the test on a wrong size, since the next line takes the first element.
        ASSERT_EQ(popup.shown.size(), 1u);
        const zptest::RecordingOfferPopup::Shown& up = popup.shown[0];
        EXPECT_EQ(up.key, c.shown);
        EXPECT_EQ(up.cards, c.cards);
        EXPECT_EQ(up.reticles, c.reticles);
        // A plain trigger belongs to no card set. The joined text is empty only when all three
        // parts are.
        EXPECT_EQ(up.set + up.group + up.variant, "");
        // The count is exactly 1 because each shown key appears in a single case and none of them
        // was recorded beforehand, as Capped and TooSoon were.
        EXPECT_EQ(offers()->getShowCount(up.key), 1);
        // The offer is active for its hours, with the contents shown.
        bool active = false;
        // Offers shown by earlier cases may still be listed, so the entry is found by its key and
        // not by its position.
        for (const json& entry : activeEntries())
            if (entry["key"] == up.key) {
                active = true;
                EXPECT_EQ(entry["cards"], json(c.cards));
                EXPECT_EQ(entry["reticles"], json(c.reticles));
                // The default of 24 hours in store gives now plus 86400 seconds. The value can be
                // exact because the virtual clock stands still between the showing and the check.
                EXPECT_DOUBLE_EQ(entry["deadline"].get<double>(), kNowSeconds + 24 * 3600.0);
            }
        EXPECT_TRUE(active);
    }
    EXPECT_FALSE(offers()->triggerOffer("NoSuchTrigger"));
}

TEST_F(SpecialOfferTriggersTest, AShowCapOfOneShowsOnceAndNothingIsDoneWithoutThePopup)
{
    putOffer("Cap.Once", {{"showCap", "1"}});
    EXPECT_TRUE(offers()->triggerOffer("Tap"));
    // The first showing raised the count to 1, which meets the cap, so the same trigger now finds
    // nothing.
    EXPECT_FALSE(offers()->triggerOffer("Tap"));
    EXPECT_EQ(popup.shown.size(), 1u);
    EXPECT_EQ(offers()->getShowCount("Cap.Once"), 1);

    // A trigger of its own keeps Cap.Once out of the choice, so the alert can only name this
    // offer.
    putOffer("Cap.NoPopup", {{"trigger", "Other"}});
    // The link is shared by the whole program, so it is kept here and put back before anything is
    // checked; later tests need it.
    const auto previous = KaloSpecialOfferManager::links().showScreenForOffer;
    KaloSpecialOfferManager::links().showScreenForOffer = nullptr;
    // Starting from true makes sure that the false checked below came from the call.
    bool shown = true;
    const std::string out = zptest::capturedStdout([&] { shown = offers()->triggerOffer("Other"); });
    KaloSpecialOfferManager::links().showScreenForOffer = previous;
    EXPECT_FALSE(shown);
    EXPECT_EQ(zptest::countOf(out, "no link is installed for the special offer popup; offer Cap.NoPopup is not shown"),
              1u)
        << out;
    // With no popup the offer is neither counted nor made active, so the failed attempt does not
    // use up its cap or start its hours.
    EXPECT_EQ(offers()->getShowCount("Cap.NoPopup"), 0);
    for (const json& entry : activeEntries())
        EXPECT_NE(entry["key"], "Cap.NoPopup");
}

// A variant two cards short of complete: Fin1 and Fin2 unowned, Fin3 owned; its group's
// reward card is FinReward.
class FinisherTest : public SpecialOfferTriggersTest {
protected:
    void SetUp() override
    {
        SpecialOfferTriggersTest::SetUp();
        // FinReward is inactive, which keeps it out of the cards still to collect: the unowned
        // count is 2 (Fin1 and Fin2), not 3.
        for (const char* card : {"Fin1", "Fin2", "Fin3", "FinReward"})
            putCard(card, {{"setKey", "FinSet"}, {"groupKey", "FinGroup"}, {"variantKey", "FinVariant"},
                           {"isActive", std::string(card) == "FinReward" ? "0" : "1"}});
        putOwned("Fin3", "1");
        // Fin1 is in the reward list too and stays unowned, yet an owned row for FinReward alone
        // is enough to refuse the offer, as a later case shows.
        putVariant("0", R"({"FinGroup": {"Cards": {"CardList": ["FinReward", "Fin1"]}}})");
    }
    // Writes the entire variant row, so the same call serves to spoil the variant and to restore
    // it.
    static void putVariant(const std::string& rarity, const std::string& rewards)
    {
        put("KaloCollectableSetVariant", {{"key", "FinVariant"}, {"setKey", "FinSet"}, {"isActive", "1"},
                                          {"productTarget", "128"}, {"rarityForOffer", rarity}, {"rewards", rewards}});
    }
    // Passes on the number of missing cards the caller claims, which the manager compares with its
    // own count. The printed alerts are handed back only when out is given.
    static bool finish(int missing, std::string* out = nullptr)
    {
        bool shown = false;
        const std::string printed = zptest::capturedStdout(
            [&] { shown = offers()->triggerFinisherOffer(missing, "FinSet", "FinGroup", "FinVariant"); });
        if (out)
            *out = printed;
        return shown;
    }
};

TEST_F(FinisherTest, TheFinisherOfferListsTheMissingCardsFirst)
{
    // This row and the next each miss by one column: quantity 1 instead of 2, then rarity 1
    // instead of 0. Their priority of 9 would beat Fin.Two at 0 if either mismatch were ignored.
    putOffer("Fin.One", {{"trigger", "finisher"}, {"finisherQuantity", "1"}, {"finisherRarity", "0"}, {"priority", "9"}});
    putOffer("Fin.OtherRarity", {{"trigger", "finisher"}, {"finisherQuantity", "2"}, {"finisherRarity", "1"}, {"priority", "9"}});
    putOffer("Fin.Two", {{"trigger", "Tap"}, {"finisherQuantity", "2"}, {"finisherRarity", "0"},
                         {"cards", R"(["DemoM4Uncommon"])"}, {"reticles", R"(["Dot"])"}});
    ASSERT_TRUE(finish(2));
    ASSERT_EQ(popup.shown.size(), 1u);
    const zptest::RecordingOfferPopup::Shown& up = popup.shown[0];
    EXPECT_EQ(up.key, "Fin.Two") << "the trigger column plays no part";
    // The two missing cards come first and the row's own card follows; the active entry must hold
    // the same order.
    EXPECT_EQ(up.cards, (std::vector<std::string>{"Fin1", "Fin2", "DemoM4Uncommon"}));
    EXPECT_EQ(up.reticles, std::vector<std::string>{"Dot"});
    EXPECT_EQ(up.set + "/" + up.group + "/" + up.variant, "FinSet/FinGroup/FinVariant");
    const json entries = activeEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["variant"], "FinVariant");
    EXPECT_EQ(entries[0]["cards"], json::parse(R"(["Fin1", "Fin2", "DemoM4Uncommon"])"));
}

TEST_F(FinisherTest, NoFinisherOfferUnlessTheVariantAndItsRewardAllowOne)
{
    putOffer("Fin.Any", {{"trigger", "finisher"}, {"finisherQuantity", "2"}, {"finisherRarity", "0"}});
    // Each arrange step spoils one thing. An empty alert means the refusal must be silent.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int missing;
        std::string alert;
    };
    const std::string mismatch = "Miss match on count of cards remaining for offer";
    const std::string badRewards = "Exception while parsing reward JSON in Variant row";
    // Ordinary reasons for no offer stay silent, while bad data, a wrong count or a missing
    // variant row raises an alert. The first case claims 1 card when 2 are unowned. An owned row
    // for the reward card refuses the offer even at a count of 0, unlike a pool card, which can be
    // drawn again once its count drops to 0.
    const std::vector<Case> cases = {
        {"a count that is not the unowned count", [] {}, 1, mismatch},
        {"a variant that never gets offers", [] { putVariant("-1", R"({"FinGroup": {"Cards": {"CardList": ["FinReward"]}}})"); }, 2, ""},
        {"no reward for the group", [] { putVariant("0", R"({"Other": {"Cards": {"CardList": ["FinReward"]}}})"); }, 2, ""},
        {"an empty reward list", [] { putVariant("0", R"({"FinGroup": {"Cards": {"CardList": []}}})"); }, 2, ""},
        {"rewards that are not JSON", [] { putVariant("0", "{FinGroup: 1}"); }, 2, badRewards},
        {"a reward card that is not a text", [] { putVariant("0", R"({"FinGroup": {"Cards": {"CardList": [7]}}})"); }, 2, badRewards},
        {"a reward past its deadline",
         [] {
             putVariant("0", R"({"FinGroup": {"Deadline": )" + std::to_string(static_cast<long long>(kNowMs - 1)) +
                                 R"(, "Cards": {"CardList": ["FinReward"]}}})");
         },
         2, ""},
        {"a reward card with an owned row, even at 0", [] { putOwned("FinReward", "0"); }, 2, ""},
        {"no variant row", [] { store()->deleteRow("KaloCollectableSetVariant", "FinVariant"); }, 2, "Failed to find variant row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::string out;
        EXPECT_FALSE(finish(c.missing, &out));
        if (c.alert.empty()) {
            // Nothing at all may be printed here, so an unexpected alert of another kind fails the
            // case too.
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(zptest::countOf(out, c.alert), 1u) << out;
        }
        // The variant and the reward card as they were.
        putVariant("0", R"({"FinGroup": {"Cards": {"CardList": ["FinReward", "Fin1"]}}})");
        store()->deleteRow("KaloOwnedCollectableCards", "FinReward");
    }
    EXPECT_TRUE(popup.shown.empty());
    // A deadline still ahead lets the offer through.
    putVariant("0", R"({"FinGroup": {"Deadline": )" + std::to_string(static_cast<long long>(kNowMs + 1)) +
                        R"(, "Cards": {"CardList": ["FinReward"]}}})");
    // One millisecond ahead passes where one millisecond past was refused. It also proves that
    // Fin.Any could be shown all along, so the refusals above came from what each case changed.
    EXPECT_TRUE(finish(2));
}

TEST_F(SpecialOfferTriggersTest, AForcedShowingAlertsWhatFailsAndStillShows)
{
    const std::string lastYear = std::to_string(static_cast<long long>(kNowMs - 365 * kDayMs));
    // The row fails nearly every ordinary test at once: expired, unmet, wrong split, inactive,
    // another trigger and a cap already reached. Its card is valid, because contents are the one
    // thing forcing does not override.
    putOffer("Force.Late", {{"expiration", lastYear}, {"requirements", "CP > 999999"}, {"splitTest", "Z"},
                            {"isActive", "0"}, {"trigger", "Nothing"}, {"showCap", "1"}, {"cards", R"(["DemoM4Uncommon"])"}});
    // Brings the count to the cap of 1 before the forced showing.
    offers()->recordOfferShown("Force.Late");
    const std::string out = zptest::capturedStdout([] { offers()->forceShowOffer("Force.Late"); });
    for (const char* alert : {"Showing even though it did not meet requirements", "Showing even though it is expired",
                              "Showing even though split test is wrong"})
        EXPECT_EQ(zptest::countOf(out, alert), 1u) << alert << "\n" << out;
    ASSERT_EQ(popup.shown.size(), 1u);
    EXPECT_EQ(popup.shown[0].cards, std::vector<std::string>{"DemoM4Uncommon"});
    // One recorded showing plus the forced one: a forced showing goes past the cap but still
    // counts.
    EXPECT_EQ(offers()->getShowCount("Force.Late"), 2);
    // Active until the next prune, which drops the expired row.
    EXPECT_EQ(offers()->pruneStoreOffers().size(), 0u);

    // Conditions can be forced, contents cannot: an owned reticle or a card that does not exist
    // still stops the showing.
    putOffer("Force.Reticle", {{"reticles", R"(["OwnedDot"])"}});
    putOffer("Force.Cards", {{"cards", R"(["NoCard"])"}});
    for (const auto& [key, alert] : std::vector<std::pair<std::string, std::string>>{
             {"Force.Missing", "Could not find offer with key Force.Missing"},
             {"Force.Reticle", "Failed due to Reticles"},
             {"Force.Cards", "Failed due to Cards"}}) {
        SCOPED_TRACE(key);
        // The init capture gives the lambda a reference to the key, since a structured binding
        // cannot portably be captured by name in C++17.
        const std::string printed = zptest::capturedStdout([&, &key = key] { offers()->forceShowOffer(key); });
        EXPECT_EQ(zptest::countOf(printed, alert), 1u) << printed;
        // A failed forcing leaves the counter alone, even for a key that has no row.
        EXPECT_EQ(offers()->getShowCount(key), 0);
    }
    EXPECT_EQ(popup.shown.size(), 1u);
}

TEST_F(SpecialOfferTriggersTest, TheCallersSlotsReachTheManagerOnceInstalled)
{
    // Both installs must run before the slots are called, for they connect the callers to the
    // manager. The recording popup stays in place, as the showings below reach it.
    KaloSpecialOfferManager::install();
    HomeLinksSetup::install();
    // Each key repeats its trigger, so the list of shown keys tells which text every slot passed
    // on.
    for (const char* trigger : {"startup", "GunFired", "TradeTapped", "GunCustomized", "NewCardsFound"})
        putOffer(std::string("Slot.") + trigger, {{"trigger", trigger}});
    // None of the calls below uses this trigger, so the row can only come up when forced by key.
    putOffer("Slot.Debug", {{"trigger", "Never"}});

    EXPECT_TRUE(KaloPopupManager::sharedManager()->steps.triggerSpecialOffer("startup"));
    GunFiringScreen::links().triggerOffer("GunFired");
    HomeScreenV2::links().triggerOffer("TradeTapped");
    GunCardScreen::links().triggerOffer("GunCustomized");
    EXPECT_TRUE(KaloRewardSeams::triggerOffer("NewCardsFound"));
    // There is no variant row of this name, so the call returns false and adds nothing to the list
    // of showings.
    EXPECT_FALSE(KaloRewardSeams::triggerFinisherOffer(1, "DemoSet", "Dawn Patrol", "NoVariant"));
    AppSettingsScreen::links().forceShowOffer("Slot.Debug");

    std::vector<std::string> keys;
    for (const zptest::RecordingOfferPopup::Shown& up : popup.shown)
        keys.push_back(up.key);
    // The keys stand in the order of the calls. For the slots whose result is not looked at, this
    // list is the only check.
    EXPECT_EQ(keys, (std::vector<std::string>{"Slot.startup", "Slot.GunFired", "Slot.TradeTapped", "Slot.GunCustomized",
                                              "Slot.NewCardsFound", "Slot.Debug"}));
}

TEST_F(SpecialOfferTriggersTest, AChangeToTheStoreBetweenTwoTriggersIsSeen)
{
    putCard("MemoCard1", {});
    putCard("MemoCard2", {});
    putOwned("MemoCard2", "1");
    putOffer("Memo.A", {{"trigger", "Memo"}, {"cards", R"([{"Count": 1, "Pool": ["MemoCard1", "MemoCard2"]}])"}});
    // The steps build on each other: every change works on the store as the earlier steps left it.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::string shown;  // "" for none
        std::vector<std::string> cards;
    };
    // At first only MemoCard1 is free, so it is drawn. Once it is owned the pool of two has
    // nothing left and no offer shows. MemoCard2 at a count of 0 is free again and is drawn from
    // then on. Memo.B at priority 5 takes over from Memo.A at 0 until it moves to another trigger.
    const std::vector<Step> steps = {
        {"first showing", [] {}, "Memo.A", {"MemoCard1"}},
        {"the unowned card becomes owned", [] { putOwned("MemoCard1", "1"); }, "", {}},
        {"an owned count drops to 0", [] { putOwned("MemoCard2", "0"); }, "Memo.A", {"MemoCard2"}},
        {"a higher row is added", [] { putOffer("Memo.B", {{"trigger", "Memo"}, {"priority", "5"}}); }, "Memo.B", {}},
        {"that row moves to another trigger",
         [] { putOffer("Memo.B", {{"trigger", "Other"}, {"priority", "5"}}); }, "Memo.A", {"MemoCard2"}},
        {"a trigger inside a write that is rolled back",
         [] {
             // The trigger inside the transaction must already see the row gone, and the one after
             // the rollback must see it back. An answer remembered from inside the write would be
             // wrong by then.
             store()->beginTransaction();
             store()->deleteRow("KaloSpecialOffer", "Memo.A");
             EXPECT_FALSE(offers()->triggerOffer("Memo"));
             store()->rollbackTransaction();
         },
         "Memo.A", {"MemoCard2"}},
        {"the row's cards name a missing card",
         [] { putOffer("Memo.A", {{"trigger", "Memo"}, {"cards", R"(["MemoCard3"])"}}); }, "", {}},
        {"that card is added", [] { putCard("MemoCard3", {}); }, "Memo.A", {"MemoCard3"}},
        {"the row is deleted", [] { store()->deleteRow("KaloSpecialOffer", "Memo.A"); }, "", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        popup.shown.clear();
        bool shown = false;
        // The change runs inside the capture as well, because one step fires a trigger of its own.
        zptest::capturedStdout([&] {
            step.change();
            shown = offers()->triggerOffer("Memo");
        });
        EXPECT_EQ(shown, !step.shown.empty());
        // Since the list was cleared before the change, this also catches a showing made during
        // the change itself.
        ASSERT_EQ(popup.shown.size(), step.shown.empty() ? 0u : 1u);
        if (!step.shown.empty()) {
            EXPECT_EQ(popup.shown[0].key, step.shown);
            EXPECT_EQ(popup.shown[0].cards, step.cards);
        }
    }
}

TEST_F(SpecialOfferTriggersTest, EveryRowReachingThePoolsDrawsInTurnAndTheWinnerKeepsItsOwnDraws)
{
    std::string pool;
    for (int i = 0; i < 8; ++i) {
        // None of the eight cards is owned, so each draw is a pick among all eight.
        putCard("DrawCard" + std::to_string(i), {});
        pool += std::string(i ? ", " : "") + "\"DrawCard" + std::to_string(i) + "\"";
    }
    const std::string cards = R"([{"Count": 1, "Pool": [)" + pool + "]}]";
    // Both rows hold the same pool, and the lower priority comes first. The trigger takes Draw.Low
    // for the moment, then replaces it with Draw.High, and each row spends one draw.
    putOffer("Draw.Low", {{"trigger", "Draw"}, {"priority", "1"}, {"cards", cards}});
    putOffer("Draw.High", {{"trigger", "Draw"}, {"priority", "2"}, {"cards", cards}});
    // A seed whose first two picks of eight differ: the winner's card shows that the row it
    // replaced drew first.
    std::uint64_t seed = 1;
    std::uint32_t second = 0;
    // With equal picks the test could not tell which draw the winner got, so such seeds are passed
    // over.
    for (;; ++seed) {
        zhost::HostRandom::seed(seed);
        const std::uint32_t first = zhost::HostRandom::below(8);
        second = zhost::HostRandom::below(8);
        if (first != second)
            break;
    }
    // The search has used up two draws, so the same seed is set again to make the trigger start
    // from the first.
    zhost::HostRandom::seed(seed);
    ASSERT_TRUE(offers()->triggerOffer("Draw"));
    ASSERT_EQ(popup.shown.size(), 1u);
    EXPECT_EQ(popup.shown[0].key, "Draw.High");
    // If the picks are 3 and then 6, the winner must show DrawCard6. DrawCard3 would mean that
    // Draw.Low never drew, or that its card was handed to the winner.
    EXPECT_EQ(popup.shown[0].cards, std::vector<std::string>{"DrawCard" + std::to_string(second)});
    ASSERT_EQ(activeEntries().size(), 1u);
    // The active entry keeps the card that was shown; contents are not drawn anew for it.
    EXPECT_EQ(activeEntries()[0]["cards"], json::array({"DrawCard" + std::to_string(second)}));
}


TEST_F(SpecialOfferTriggersTest, EveryCardTheWalkNamesIsLookedUpWhateverTheColumnsShape)
{
    // One free card and one owned card. FactGone, named by some rows below, is never put in the
    // store.
    putCard("FactFree", {});
    putCard("FactOwned", {});
    putOwned("FactOwned", "1");
    struct Row {
        std::string key;
        std::string priority;
        std::string cards;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::string shown;
        std::vector<std::string> cards;
        std::string logged;  // a line the walk must log
    };
    // A column that is an object is complained about, yet its pool is still walked. A fixed card
    // may be owned, while a pool passes over owned cards unless AllowOwned is set: Fact.A2 lists
    // FactOwned as fixed and then draws FactFree. In the last three cases the row at priority 5
    // breaks on a missing card or a number, and the row at 1 is shown with its own cards intact.
    const std::vector<Case> cases = {
        {"a pool inside an object column",
         {{"Fact.A1", "1", R"({"x": {"Count": 1, "Pool": ["FactOwned", "FactFree"]}})"}},
         "Fact.A1", {"FactFree"}, "Cards must be array for offer Fact.A1"},
        {"a fixed card also in a later pool",
         {{"Fact.A2", "1", R"(["FactOwned", {"Count": 1, "Pool": ["FactOwned", "FactFree"]}])"}},
         "Fact.A2", {"FactOwned", "FactFree"}, ""},
        {"an owned card drawn when allowed",
         {{"Fact.A3", "1", R"([{"Count": 1, "Pool": ["FactOwned"], "AllowOwned": true}])"}},
         "Fact.A3", {"FactOwned"}, ""},
        {"a missing pool card fails its row only",
         {{"Fact.A4", "1", R"([{"Count": 1, "Pool": ["FactFree"]}])"},
          {"Fact.B4", "5", R"([{"Count": 1, "Pool": ["FactFree", "FactGone"]}])"}},
         "Fact.A4", {"FactFree"}, "Non existing card found in pool for special offer FactGone"},
        {"a pool holding a number fails its row only",
         {{"Fact.A5", "1", R"(["FactFree"])"}, {"Fact.B5", "5", R"([{"Count": 1, "Pool": ["FactFree", 3]}])"}},
         "Fact.A5", {"FactFree"}, "Invalid JSON in Cards for offer Fact.B5"},
        {"a missing fixed card after a good row",
         {{"Fact.A6", "1", R"(["FactOwned"])"}, {"Fact.B6", "5", R"(["FactGone"])"}},
         "Fact.A6", {"FactOwned"}, "Non existant cardspecified in Fact.B6. Specified FactGone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Row& row : c.rows)
            putOffer(row.key, {{"trigger", "Fact"}, {"priority", row.priority}, {"cards", row.cards}});
        popup.shown.clear();
        bool shown = false;
        const std::string out = zptest::capturedStdout([&] { shown = offers()->triggerOffer("Fact"); });
        // The rows share one trigger, so they must go before the next case: Fact.A1 would
        // otherwise tie with Fact.A2 at priority 1, and the first row wins a tie.
        for (const Row& row : c.rows)
            store()->deleteRow("KaloSpecialOffer", row.key);
        EXPECT_TRUE(shown);
        ASSERT_EQ(popup.shown.size(), 1u);
        EXPECT_EQ(popup.shown[0].key, c.shown);
        EXPECT_EQ(popup.shown[0].cards, c.cards);
        if (!c.logged.empty()) {
            EXPECT_EQ(zptest::countOf(out, c.logged), 1u) << out;
        }
        // A card the walk did not look up would pass the row over as skipped.
        EXPECT_EQ(zptest::countOf(out, "skipped"), 0u) << out;
    }
}

}  // namespace special_offer_triggers_test
