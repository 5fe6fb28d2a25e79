// The player's special offers over the real object store and the real secure dictionary file
// on a temporary home, on the virtual clock: the prune's drop rules, the list's owner, adding
// and cancelling (finisher entries by set, group and variant), the show counters, the column
// reads and a damaged file.
#include "../Cards/CardCatalogueKit.h"

#include "Cards/KaloCollectableCardManager.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPServiceHooks.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Platform/Host/HostClock.h"
#include "Screens/ZPScreen.h"
#include "Store/KaloSpecialOfferManager.h"

namespace special_offer_records_test {

using card_catalogue_kit::kNowSeconds;
using nlohmann::json;

// Counts the change notifications, as the store screen hears them.
class OfferListener : public ZPScreen {
public:
    // Counting starts at construction, so a test creates its listener after those set-up calls
    // whose notifications must stay out of the count.
    OfferListener() { subscribeGroup({"SpecialOffersUpdated"}, {}); }
    ~OfferListener() override { unsubscribeToAll(); }
    void gotScreenNotification(const std::string& name, json&) override
    {
        if (name == "SpecialOffersUpdated")
            ++count;
    }
    int count = 0;
};

class SpecialOfferRecordsTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    // The sign-in comes after the base set-up and gives the offer list its owner: the tests expect
    // this name under "StoreOffersUser".
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        signIn("PlayerOne");
    }
    static void signIn(const std::string& user)
    {
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>(user, "secret-" + user));
    }
    // Stores an offer row in which the caller's columns win over the defaults. Every value is
    // text, as in the real columns. The defaults make an active offer with an "expiration" of "0",
    // which sets no end date, and a life of 1.5 hours.
    static void putOffer(const std::string& key, std::unordered_map<std::string, std::string> columns = {})
    {
        std::unordered_map<std::string, std::string> row = {{"key", key},          {"name", key},
                                                            {"isActive", "1"},     {"productTarget", "128"},
                                                            {"trigger", "startup"}, {"hoursInStore", "1.5"},
                                                            {"expiration", "0"},   {"rubies", "100"},
                                                            {"title", "T " + key}, {"hasGoldPass", "1"}};
        // The assignment replaces a default or adds a column the defaults lack, such as
        // "splitTest" or "onlyBuyOnce".
        for (auto& [column, value] : columns)
            row[column] = value;
        put("KaloSpecialOffer", std::move(row));
    }
    static KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }
    // Loads the dictionary at each call, so a check sees what the manager has saved by then and
    // not an earlier copy.
    static json saved() { return ZPSecureDictionary::LoadSecureDictionaryWithKey("SpecialOffers"); }
    // Reading the keys prunes the list: one call can drop entries, save and notify, so its place
    // among the checks matters. An entry with a set reads as "FinisherA/DemoSet", a plain one as
    // its key alone.
    static std::vector<std::string> keptKeys()
    {
        std::vector<std::string> keys;
        for (const json& entry : offers()->pruneStoreOffers())
            keys.push_back(entry["key"].get<std::string>() + (entry["set"] == "" ? "" : "/" + entry["set"].get<std::string>()));
        return keys;
    }
    // Moves the virtual clock, so hours pass without waiting. A failed ASSERT returns from this
    // helper only; the calling test is marked as failed but runs on.
    static void advance(double seconds)
    {
        ASSERT_TRUE(zhost::HostClock::current()->advance(seconds));
    }
};

TEST_F(SpecialOfferRecordsTest, AnAddedOfferLivesItsHoursAndADeadlineEqualToNowStays)
{
    OfferListener listener;
    putOffer("Bundle");
    offers()->addOffer("Bundle", {"DemoAK47Common"}, {"RedDot"}, "", "", "");
    EXPECT_EQ(listener.count, 1);
    const json entry = saved()["StoreOffers"][0];
    EXPECT_EQ(saved()["StoreOffersUser"], "PlayerOne");
    // The deadline is the time of adding plus "hoursInStore": 1.5 hours times 3600 gives 5400
    // seconds.
    EXPECT_DOUBLE_EQ(entry["deadline"].get<double>(), kNowSeconds + 5400.0);
    EXPECT_EQ(entry["cards"], json::parse(R"(["DemoAK47Common"])"));

    // The same offer again leaves the entry as it was.
    advance(60.0);
    // The second call brings other cards and comes 60 seconds later, so an equal entry shows that
    // neither the contents nor the deadline were renewed.
    offers()->addOffer("Bundle", {"Other"}, {}, "", "", "");
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(saved()["StoreOffers"].size(), 1u);
    EXPECT_EQ(saved()["StoreOffers"][0], entry);

    const std::vector<ActiveSpecialOffer> active = offers()->getActiveOffers();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].key, "Bundle");
    EXPECT_EQ(active[0].title, "T Bundle");
    EXPECT_EQ(active[0].rubies, 100);
    EXPECT_TRUE(active[0].hasGoldPass);
    EXPECT_EQ(active[0].reticles, std::vector<std::string>{"RedDot"});

    // With the 60 seconds already gone, the clock now stands exactly on the deadline. The
    // comparison is strict, so the entry is still kept and no notification goes out.
    advance(5400.0 - 60.0);
    EXPECT_EQ(keptKeys(), std::vector<std::string>{"Bundle"});
    EXPECT_EQ(listener.count, 1);
    // One second past the deadline the prune drops the entry, saves the empty list and notifies,
    // which takes the count from 1 to 2.
    advance(1.0);
    EXPECT_TRUE(keptKeys().empty());
    EXPECT_EQ(listener.count, 2);
    EXPECT_TRUE(saved()["StoreOffers"].empty());
}

TEST_F(SpecialOfferRecordsTest, ThePruneDropsEntriesThatNoLongerHold)
{
    // Every entry is written as the file would hold it; each case names why it goes.
    putOffer("Good");
    putOffer("Inactive", {{"isActive", "0"}});
    putOffer("OtherSplit", {{"splitTest", "B"}});
    // A split test of "." lets the offer through, while the named split "B" in the row above does
    // not match this player and drops it.
    putOffer("DotSplit", {{"splitTest", "."}});
    putOffer("BoughtOnce", {{"onlyBuyOnce", "1"}});
    putOffer("BoughtAgain", {{"onlyBuyOnce", "0"}});
    // A purchase is found by the key "KaloSpecialOffer--" plus the offer's key. It ends the offer
    // only where "onlyBuyOnce" is set, so BoughtOnce goes and BoughtAgain stays.
    put("KaloUserRewardComplete", {{"key", "KaloSpecialOffer--BoughtOnce"}, {"reward", "x"}});
    put("KaloUserRewardComplete", {{"key", "KaloSpecialOffer--BoughtAgain"}, {"reward", "x"}});
    // The "expiration" column is in milliseconds while deadlines are in seconds. One millisecond
    // before now has expired; exactly now, in the next row, has not.
    putOffer("Expired", {{"expiration", std::to_string(static_cast<long long>(kNowSeconds * 1000.0) - 1)}});
    putOffer("ExpiresNow", {{"expiration", std::to_string(static_cast<long long>(kNowSeconds * 1000.0))}});
    putOffer("OwnedReticle");
    // The entry below offers two reticles, and owning just this one is enough to drop it.
    put("KaloOwnedItems", {{"key", "KaloReticle+Owned"}, {"itemType", "KaloReticle"}, {"itemKey", "Owned"}});
    putOffer("Finisher", {{"trigger", "finisher"}});
    // Taken from the catalogue, so the finisher entries can be built around the cards the player
    // really lacks. The list must not be empty, because the next step skips its first card.
    const std::vector<std::string> unowned = KaloCollectableCardManager::getUnownedCards("DemoSet", "Dawn Patrol", "Standard");
    ASSERT_FALSE(unowned.empty());
    std::vector<std::string> fewer(unowned.begin() + 1, unowned.end());

    // Builds an entry in the saved shape. Naming a set also fills in the group and variant;
    // without one all three are empty strings, but still present.
    auto entry = [](const std::string& key, double deadline, json cards = json::array(),
                    json reticles = json::array(), std::string set = "") {
        return json{{"key", key},       {"deadline", deadline}, {"cards", cards}, {"reticles", reticles},
                    {"set", set},       {"group", set.empty() ? "" : "Dawn Patrol"},
                    {"variant", set.empty() ? "" : "Standard"}};
    };
    // Differs from the good entry in the absent "variant" alone: a missing field drops an entry,
    // while an empty string does not.
    json missingVariant = entry("Good", kNowSeconds + 10);
    missingVariant.erase("variant");
    // Sixteen entries, of which six are kept. The three finisher entries differ only in their
    // cards: all the unowned ones, all but the first, and none; two of the three remain. The last
    // element is a bare string, which the prune must drop without reading fields from it.
    json list = json::array({
        entry("Good", kNowSeconds + 10),
        missingVariant,
        entry("Good", kNowSeconds - 1),
        entry("Missing", kNowSeconds + 10),
        entry("Inactive", kNowSeconds + 10),
        entry("OtherSplit", kNowSeconds + 10),
        entry("DotSplit", kNowSeconds + 10),
        entry("BoughtOnce", kNowSeconds + 10),
        entry("BoughtAgain", kNowSeconds + 10),
        entry("Expired", kNowSeconds + 10),
        entry("ExpiresNow", kNowSeconds + 10),
        entry("OwnedReticle", kNowSeconds + 10, json::array(), json::array({"NotOwned", "Owned"})),
        entry("Finisher", kNowSeconds + 10, unowned, json::array(), "DemoSet"),
        entry("Finisher", kNowSeconds + 10, fewer, json::array(), "DemoSet"),
        entry("Finisher", kNowSeconds + 10, json::array(), json::array(), "DemoSet"),
        json("not an entry"),
    });
    // The show counter lies beside the list in the same dictionary, so the checks below can tell
    // whether the prune's save carries the other keys along.
    ZPSecureDictionary::SaveSecureDictionaryWithKey(
        "SpecialOffers", json{{"StoreOffersUser", "PlayerOne"}, {"StoreOffers", list}, {"Show--Good", 3}});
    OfferListener listener;
    // The kept entries stay in their saved order.
    EXPECT_EQ(keptKeys(), (std::vector<std::string>{"Good", "DotSplit", "BoughtAgain", "ExpiresNow", "Finisher/DemoSet",
                                                    "Finisher/DemoSet"}));
    // Ten entries went in one prune, yet the listeners hear of it once.
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(saved()["StoreOffers"].size(), 6u);
    EXPECT_EQ(saved()["Show--Good"], 3);
    // Nothing more to drop: no save, no notification.
    EXPECT_EQ(keptKeys().size(), 6u);
    EXPECT_EQ(listener.count, 1);
}

TEST_F(SpecialOfferRecordsTest, TheListBelongsToOneUserWhileTheShowCountersStay)
{
    putOffer("Bundle");
    offers()->addOffer("Bundle", {}, {}, "", "", "");
    offers()->recordOfferShown("Bundle");
    offers()->recordOfferShown("Bundle");
    EXPECT_EQ(offers()->getShowCount("Bundle"), 2);
    EXPECT_EQ(offers()->getShowCount("Never"), 0);
    // An offer that was never shown reads as 1000 days ago, so a caller that compares days needs
    // no special case for it.
    EXPECT_DOUBLE_EQ(offers()->getDaysSinceShown("Never"), 1000.0);
    // Half a day: 43200 of 86400 seconds, counted from the last time the offer was shown.
    advance(43200.0);
    EXPECT_DOUBLE_EQ(offers()->getDaysSinceShown("Bundle"), 0.5);

    OfferListener listener;
    signIn("PlayerTwo");
    // Reading the list as another user discards the first player's entries and writes the new
    // owner to the file. This happens without a notification, unlike a prune that drops entries.
    EXPECT_TRUE(offers()->getActiveOffers().empty());
    EXPECT_EQ(saved()["StoreOffersUser"], "PlayerTwo");
    EXPECT_EQ(listener.count, 0);
    EXPECT_EQ(offers()->getShowCount("Bundle"), 2);

    // With nobody signed in the list still gets an owner, the placeholder name checked below, and
    // the show counters survive this change as well.
    ZPIdentityManager::sharedManager()->currentUser = nullptr;
    EXPECT_TRUE(offers()->pruneStoreOffers().empty());
    EXPECT_EQ(saved()["StoreOffersUser"], "DETERMINING");
    EXPECT_EQ(saved()["Show--Bundle"], 2);
}

TEST_F(SpecialOfferRecordsTest, FinisherOffersAreKeyedBySetGroupAndVariant)
{
    putOffer("FinisherA", {{"trigger", "finisher"}});
    putOffer("FinisherB", {{"trigger", "finisher"}});
    putOffer("Plain");
    OfferListener listener;
    offers()->addOffer("FinisherA", {}, {}, "DemoSet", "Dawn Patrol", "Gold");
    // FinisherA already holds this set, group and variant, so the add is refused although the key
    // differs. The "Standard" variant on the next line is a slot of its own. Three of the four
    // adds therefore notify.
    offers()->addOffer("FinisherB", {}, {}, "DemoSet", "Dawn Patrol", "Gold");
    offers()->addOffer("FinisherB", {}, {}, "DemoSet", "Dawn Patrol", "Standard");
    offers()->addOffer("Plain", {}, {}, "", "", "");
    EXPECT_EQ(keptKeys(), (std::vector<std::string>{"FinisherA/DemoSet", "FinisherB/DemoSet", "Plain"}));
    EXPECT_EQ(listener.count, 3);

    // A finisher cancel matches the set, group and variant, whatever the key.
    offers()->cancelOffer("FinisherB", "DemoSet", "Dawn Patrol", "Gold");
    // The Gold entry was FinisherA's, and it is gone although the cancel named FinisherB. The
    // Standard entry moves up to index 0. The size is asserted first because the next checks index
    // into the list.
    ASSERT_EQ(saved()["StoreOffers"].size(), 2u);
    EXPECT_EQ(saved()["StoreOffers"][0]["key"], "FinisherB");
    EXPECT_EQ(saved()["StoreOffers"][0]["variant"], "Standard");
    offers()->cancelOffer("Plain", "", "", "");
    EXPECT_EQ(saved()["StoreOffers"].size(), 1u);
    // Three adds and two cancels that found their entry.
    EXPECT_EQ(listener.count, 5);
    // Unknown rows and entries that are not there change nothing.
    offers()->cancelOffer("Plain", "", "", "");
    offers()->cancelOffer("NoSuchRow", "", "", "");
    offers()->addOffer("NoSuchRow", {}, {}, "", "", "");
    EXPECT_EQ(saved()["StoreOffers"].size(), 1u);
    EXPECT_EQ(listener.count, 5);
}

TEST_F(SpecialOfferRecordsTest, ColumnsThatAreNotNumbersReadZero)
{
    struct Case {
        const char* text;
        double decimal;
        int integer;
    };
    // Both readers take the number at the start of the text and ignore the rest, so "12abc" gives
    // 12. They differ on "1e2": the decimal reader understands the exponent and gives 100, the
    // integer reader stops at the "e" and gives 1.
    const std::vector<Case> cases = {{"1.5", 1.5, 1},  {"", 0.0, 0},     {"abc", 0.0, 0},
                                     {"12abc", 12.0, 12}, {"-3", -3.0, -3}, {"1e2", 100.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ZPRow row("KaloSpecialOffer", {{"key", std::string("Row") + c.text}, {"hoursInStore", c.text}});
        EXPECT_DOUBLE_EQ(KaloSpecialOfferManager::decimalColumn(row, "hoursInStore"), c.decimal);
        EXPECT_EQ(KaloSpecialOfferManager::integerColumn(row, "hoursInStore"), c.integer);
    }
    // An offer whose lifetime is not a number lapses at once: its deadline is now.
    putOffer("NoHours", {{"hoursInStore", ""}});
    offers()->addOffer("NoHours", {}, {}, "", "", "");
    // Zero hours added to now. The entry is still in the file because a deadline equal to now has
    // not passed.
    EXPECT_DOUBLE_EQ(saved()["StoreOffers"][0]["deadline"].get<double>(), kNowSeconds);
}

TEST_F(SpecialOfferRecordsTest, ADamagedFileCountsAsNoDataAndIsWrittenWhole)
{
    putOffer("Bundle");
    // A counter of 4 is saved first, so a later 0 can only mean that the file was not accepted.
    ZPSecureDictionary::SaveSecureDictionaryWithKey("SpecialOffers",
                                                    json{{"StoreOffersUser", "PlayerOne"}, {"Show--Bundle", 4}});
    const std::string path =
        ZPFilePathsHook::registeredHook()->backedUpStoragePathForFile("SpecialOffers-SecureDict.json");
    ASSERT_FALSE(zptest::readFile(path).empty());
    std::string text = zptest::readFile(path);
    // Flips a single bit in the middle of the file and leaves its length unchanged, so the damage
    // has to be noticed from the content.
    text[text.size() / 2] ^= 0x20;
    zptest::writeFile(path, text);

    EXPECT_EQ(offers()->getShowCount("Bundle"), 0);
    offers()->addOffer("Bundle", {}, {}, "", "", "");
    const json written = saved();
    EXPECT_EQ(written["StoreOffersUser"], "PlayerOne");
    EXPECT_EQ(written["StoreOffers"].size(), 1u);
    // The add starts from an empty dictionary and saves it whole, so nothing of the damaged file
    // is carried over, the counter included.
    EXPECT_FALSE(written.contains("Show--Bundle"));
}

TEST_F(SpecialOfferRecordsTest, WithOffersOffInTheStoreNothingIsShownOrPruned)
{
    putOffer("Bundle");
    offers()->addOffer("Bundle", {}, {}, "", "", "");
    nlohmann::json configuration = nlohmann::json::parse(zptest::gameConfigurationDocument());
    // The switch is turned off after the add, so there is an entry that could be shown or pruned.
    configuration["EconomyConfig"] = {{"ShowOffersInStore", false}};
    ASSERT_TRUE(zptest::loadGameConfiguration(configuration.dump()));
    // Two hours is 1800 seconds past the entry's deadline, so a prune at this point would drop it.
    advance(7200.0);
    EXPECT_TRUE(offers()->getActiveOffers().empty());
    EXPECT_EQ(saved()["StoreOffers"].size(), 1u) << "the store prunes nothing";
}

}  // namespace special_offer_records_test
