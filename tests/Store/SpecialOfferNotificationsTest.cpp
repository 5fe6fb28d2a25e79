// The expiry notifications of the active special offers, through the host's notification
// centre (its file in a fresh folder, its "notify.*" journal records) with the time zone set
// by the test: one per offer six hours before its end, the identifiers, titles, bodies, bundle
// names and crate previews, the six-hour edge, and nothing at all without a split-test name.
#include "../Cards/CardCatalogueKit.h"

#include <cstdlib>
#include <ctime>
#include <set>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/Host/HostLocalNotifications.h"
#include "Platform/ZPPlatform.h"
#include "Store/KaloSpecialOfferManager.h"

namespace special_offer_notifications_test {

using card_catalogue_kit::kNowSeconds;
using nlohmann::json;

KaloSpecialOfferManager* offers() { return KaloSpecialOfferManager::sharedManager(); }

// The title is drawn at random, so the tests check that it is one of these. The match is exact:
// spelling, capitals and missing apostrophes must stay as the manager writes them.
const std::set<std::string> kTitles = {"Offer Expiring",        "Time is Almost Up!", "Special Sale Ending",
                                       "It's About To Expire",  "Only A Few Hours Left", "Abandon Offer?",
                                       "Get it before its gone!", "Last Chance"};
// Bodies for a player whose name is empty or still "name"; none of them holds {Name}.
const std::vector<std::string> kNamelessBodies = {
    "Your {Bundle} offer is about to expire!", "The {Bundle} offer is almost expired.",
    "Get the {Bundle} offer before its gone!", "Last chance! Get the {Bundle} offer before it's expired!",
    "The {Bundle} is about to leave the store. Grab it before its gone!"};
// Bodies for a player with a real name. Three of the six do not use it, so a named player may
// still get a text without the name.
const std::vector<std::string> kNamedBodies = {
    "Hey {Name}, its your last chance to get the {Bundle} before it's gone!",
    "Your {Bundle} offer is about to expire!",
    "{Name}, The {Bundle} offer is almost expired.",
    "{Name}, get the {Bundle} offer before its gone!",
    "Last chance! Get the {Bundle} offer before it's expired!",
    "The {Bundle} is about to leave the store. Grab it before its gone!"};

// Gives every text the manager may send for this name and bundle, for a lookup by count(). With
// the bundle "Starter Bundle" the first nameless body becomes "Your Starter Bundle offer is about
// to expire!". Each search starts again at the front of the text, so neither value may contain its
// own placeholder, or the loop would not end.
std::set<std::string> filled(const std::vector<std::string>& bodies, const std::string& name, const std::string& bundle)
{
    std::set<std::string> texts;
    for (std::string body : bodies) {
        // The 6 here and the 8 below are the lengths of "{Name}" and "{Bundle}", and must change
        // along with those placeholders.
        for (std::size_t at = body.find("{Name}"); at != std::string::npos; at = body.find("{Name}"))
            body.replace(at, 6, name);
        for (std::size_t at = body.find("{Bundle}"); at != std::string::npos; at = body.find("{Bundle}"))
            body.replace(at, 8, bundle);
        texts.insert(body);
    }
    return texts;
}

// Gives each test its own notification centre and a distant time zone, and puts the process's zone
// back afterwards, since TZ is shared by every test in the run.
class SpecialOfferNotificationsTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    void SetUp() override
    {
        CardCatalogueTest::SetUp();
        const char* zone = std::getenv("TZ");
        // Copied before setenv runs, because the pointer from getenv may no longer be good once
        // the variable changes.
        savedZone_ = zone ? zone : "";
        // Kept apart from the text because an empty TZ and an unset one mean different zones to
        // the C library, and TearDown must restore the right one.
        hadZone_ = zone != nullptr;
        // Fire times are absolute: a zone far from UTC must not move them.
        ::setenv("TZ", "Asia/Kolkata", 1);
        ::tzset();
        zhost::Services replacements;
        replacements.localNotifications =
            std::make_shared<zhost::HostLocalNotifications>(zptest::freshFolder("notifications") + "/centre.json");
        zhost::installForTest(std::move(replacements));
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("Notified", "secret-Notified"));
        // The placeholder name keeps the tests on the nameless bodies unless they set another.
        ZPProductUserManager::sharedManager()->name = "name";
    }
    void TearDown() override
    {
        if (hadZone_)
            ::setenv("TZ", savedZone_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        CardCatalogueTest::TearDown();
    }
    // Puts a row whose life is set by its hours in the store, given as a text. The row alone does
    // not make the offer active; the tests call addOffer for that.
    static void putOffer(const std::string& key, const std::string& title, const std::string& hours,
                         const std::string& crate = "")
    {
        put("KaloSpecialOffer", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                                 {"trigger", "Tap"}, {"expiration", "0"}, {"hoursInStore", hours},
                                 {"title", title}, {"crate", crate}, {"rubies", "0"}});
    }
    // Reads the journal, which keeps growing until a test clears it, whereas pending() shows what
    // the centre holds now. After two schedulings of one offer there are two records here but one
    // pending notification.
    std::vector<json> scheduled() const { return services.journal->events("notify.schedule"); }
    static std::vector<zhost::LocalNotification> pending() { return zhost::services().localNotifications->pending(); }
    static void advance(double seconds) { ASSERT_TRUE(zhost::HostClock::current()->advance(seconds)); }

private:
    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(SpecialOfferNotificationsTest, EachActiveOfferGetsOneSixHoursBeforeItsEnd)
{
    put("KaloCrate", {{"key", "PreviewCrate"}, {"name", "Preview"}, {"versionAvailable", "3"}});
    // The file name carries the crate's version, 3, and a size multiplier, 2.
    const std::string preview = ZPFileManager::getStoragePathForFile("KaloCrate+PreviewCrate+PreviewV3@ZP2X.png");
    zptest::writeFile(preview, "png");
    // A bigger multiplier of another version: it must lose to the file above, which shows that the
    // version is matched before the size is weighed.
    zptest::writeFile(ZPFileManager::getStoragePathForFile("KaloCrate+PreviewCrate+PreviewV2@ZP8X.png"), "old");
    // This crate has neither a row nor a file, so the reminder has to go out without an image.
    putOffer("Summer", "summer sale", "48", "NoPreviewCrate");
    // The title already ends in "BUNDLE", so the expected name is "Starter Bundle" with the word
    // not repeated, while "summer sale" gains it and becomes "Summer Sale Bundle".
    putOffer("Starter", "STARTER BUNDLE", "10", "PreviewCrate");
    // The order of these calls decides the identifiers: Summer becomes Offer0 and Starter Offer1.
    offers()->addOffer("Summer", {}, {}, "", "", "");
    offers()->addOffer("Starter", {}, {}, "", "", "");

    // The second round shows that scheduling again replaces the first set: two notifications are
    // pending after it, not four.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        services.journal->entries.clear();
        offers()->scheduleExpiryNotifications();
        EXPECT_EQ(services.journal->events("notify.remove").size(), 2u) << "delivered and pending, every time";
        const std::vector<json> notes = scheduled();
        ASSERT_EQ(notes.size(), 2u);
        // Six hours come off each offer's time in the store: 48 - 6 = 42 hours for Summer and 10 -
        // 6 = 4 for Starter. The clock stands still between the rounds, so both rounds expect the
        // same times.
        const std::vector<std::pair<std::string, double>> expected = {{"Summer Sale Bundle", kNowSeconds + 42 * 3600.0},
                                                                      {"Starter Bundle", kNowSeconds + 4 * 3600.0}};
        for (std::size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE(expected[i].first);
            EXPECT_EQ(notes[i]["identifier"], "Offer" + std::to_string(i));
            EXPECT_DOUBLE_EQ(notes[i]["fireTime"].get<double>(), expected[i].second);
            EXPECT_TRUE(kTitles.count(notes[i]["title"].get<std::string>())) << notes[i]["title"];
            EXPECT_TRUE(filled(kNamelessBodies, "", expected[i].first).count(notes[i]["body"].get<std::string>()))
                << notes[i]["body"];
        }
        EXPECT_EQ(notes[0]["image"], json(nullptr)) << "no preview file, no image";
        EXPECT_EQ(notes[1]["image"], preview) << "the highest multiplier stored, of the crate's version";
        EXPECT_EQ(pending().size(), 2u);
    }
}

TEST_F(SpecialOfferNotificationsTest, ACrateKeyThatIsNotAFileNameGivesNoImage)
{
    // A file does lie where the key's folder part points.
    zptest::writeFile(ZPFileManager::getStoragePathForFile("KaloCrate+sub/Crate+PreviewV0@ZP1X.png"), "png");
    putOffer("Pathed", "pathed", "30", "sub/Crate");
    offers()->addOffer("Pathed", {}, {}, "", "", "");
    const std::string out = zptest::capturedStdout([] { offers()->scheduleExpiryNotifications(); });
    // The bad crate key costs the offer its image, not its reminder.
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0]["image"], json(nullptr));
    EXPECT_NE(out.find("Special offer crate key sub/Crate is not a file name"), std::string::npos) << out;
}

TEST_F(SpecialOfferNotificationsTest, ANamedPlayerGetsTheBodiesWithTheName)
{
    ZPProductUserManager::sharedManager()->name = "Ada";
    putOffer("Named", "spring pack", "30");
    offers()->addOffer("Named", {}, {}, "", "", "");
    const std::set<std::string> bodies = filled(kNamedBodies, "Ada", "Spring Pack Bundle");
    std::set<std::string> seen;
    // The journal is not cleared between rounds, so round 0 leaves one record, round 1 two, and
    // back() is the newest one.
    for (int round = 0; round < 60; ++round) {
        offers()->scheduleExpiryNotifications();
        ASSERT_EQ(scheduled().size(), static_cast<std::size_t>(round + 1));
        const std::string body = scheduled().back()["body"];
        EXPECT_TRUE(bodies.count(body)) << body;
        seen.insert(body);
    }
    // Four of six bodies is a loose bound: with 60 even draws, the chance of seeing three or fewer
    // is about 20 in 2 to the power 60.
    EXPECT_GE(seen.size(), 4u) << "the body is drawn afresh each time";
    // An empty name, like "name", uses the bodies without one.
    ZPProductUserManager::sharedManager()->name = "";
    offers()->scheduleExpiryNotifications();
    EXPECT_TRUE(filled(kNamelessBodies, "", "Spring Pack Bundle").count(scheduled().back()["body"].get<std::string>()));
}

TEST_F(SpecialOfferNotificationsTest, TheFireTimeIsOnTheDevicesClockWhereverTheServersStands)
{
    // Read before the server's time is set, as the base for both the shift and the expected times.
    const double deviceNow = zhost::HostClock::current()->wallNow();
    // The server's clock runs 1000.25 s ahead of the device's: the offer ends ten hours from
    // now on the server's, so the reminder comes four hours from now on the device's.
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(deviceNow + 1000.25);
    putOffer("Ahead", "ahead", "10");
    offers()->addOffer("Ahead", {}, {}, "", "", "");
    offers()->scheduleExpiryNotifications();
    ASSERT_EQ(scheduled().size(), 1u);
    // On the server's clock the reminder falls at deviceNow + 1000.25 + 36000 - 21600. Taking the
    // 1000.25 off again leaves deviceNow + 14400, four hours; a shift left in would make it about
    // 17 minutes late.
    EXPECT_DOUBLE_EQ(scheduled()[0]["fireTime"].get<double>(), deviceNow + 4 * 3600.0);
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_DOUBLE_EQ(pending()[0].fireTime, deviceNow + 4 * 3600.0);
}

TEST_F(SpecialOfferNotificationsTest, AnOfferEndingWithinSixHoursGetsNone)
{
    putOffer("Seven", "seven hours", "7");
    putOffer("Six", "six hours", "6");
    offers()->addOffer("Seven", {}, {}, "", "", "");
    offers()->addOffer("Six", {}, {}, "", "", "");
    // At 3599 s the seven-hour offer's reminder, due at 3600 s, is one second ahead, while the
    // six-hour offer's was due at the very start.
    advance(3599.0);
    // The manager does not even ask for a time already come: on a phone such a calendar time
    // would fire a year later.
    std::string out = zptest::capturedStdout([] { offers()->scheduleExpiryNotifications(); });
    EXPECT_EQ(out.find("has passed; it is not scheduled"), std::string::npos) << out;
    std::vector<json> notes = scheduled();
    ASSERT_EQ(notes.size(), 1u) << "the six-hour offer's time has come already";
    EXPECT_EQ(notes[0]["identifier"], "Offer0");
    EXPECT_DOUBLE_EQ(notes[0]["fireTime"].get<double>(), kNowSeconds + 3600.0);
    EXPECT_EQ(pending().size(), 1u);

    // Now the clock stands exactly on the seven-hour offer's fire time, the edge itself.
    advance(1.0);
    out = zptest::capturedStdout([] { offers()->scheduleExpiryNotifications(); });
    EXPECT_EQ(out.find("has passed; it is not scheduled"), std::string::npos) << out;
    // The one record is left from the first call, as the journal was not cleared.
    EXPECT_EQ(scheduled().size(), 1u) << "a fire time equal to now is not scheduled";
    EXPECT_TRUE(pending().empty()) << "the earlier one was removed all the same";
}

TEST_F(SpecialOfferNotificationsTest, WithoutASplitTestNameNothingChanges)
{
    putOffer("Kept", "kept", "30");
    // An active offer with 30 hours to go, so the silence below cannot come from having nothing to
    // schedule.
    offers()->addOffer("Kept", {}, {}, "", "", "");
    ZPPlatform::scheduleNotification(kNowSeconds + 600.0, "Earlier", "Earlier body", "", "Earlier");
    ZPProductConfigManager::sharedManager()->reset();
    // Checks the precondition: if the reset left a name behind, the rest would test nothing.
    ASSERT_EQ(ZPProductConfigManager::sharedManager()->getSplitTestName(), "");
    // Drops the record of "Earlier", so that whatever the journal holds afterwards comes from the
    // manager.
    services.journal->entries.clear();
    offers()->scheduleExpiryNotifications();
    // No removal is recorded either, so the name must be checked before the old notifications are
    // cleared; otherwise "Earlier" would be lost.
    EXPECT_TRUE(services.journal->entries.empty());
    ASSERT_EQ(pending().size(), 1u);
    EXPECT_EQ(pending()[0].identifier, "Earlier");
}

}  // namespace special_offer_notifications_test
