/*
 * Feeds user JSON to ingestNewUserData() and checks each place it reaches: the public fields, the
 * userData summary, the push calls on the platform hook and the KaloUser notification to listening
 * screens. An ingest is taken whole or refused whole, and a refused one leaves only a crash
 * record. The later tests set fields directly and check the decisions drawn from them, which also
 * depend on the loaded configuration and on the server time fixed in SetUp().
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "FakeProductHooks.h"
#include "FakeServices.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPCrashReportHelper.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"

using nlohmann::json;

namespace product_user_test {

// Dates in the user data are in milliseconds, so the tests multiply by 1000 when they derive one
// from this value.
constexpr double kNow = 2000000000.0;  // server seconds

// Receives the user update notifications.
class UserUpdateListener : public ZPScreen {
public:
    UserUpdateListener() { subscribeGroup({}, {"KaloUser"}); }
    // Ends the subscription before the object goes away, so no later update can be delivered to a
    // destroyed listener.
    ~UserUpdateListener() override { unsubscribeToAll(); }
    // The keys arrive by reference, so a copy is stored; the tests look at it after the ingest has
    // returned.
    void gotZephrinObjectUpdateForType(const std::string& type, json& modifiedKeys) override
    {
        received.push_back({type, modifiedKeys});
    }
    std::vector<std::pair<std::string, json>> received;
};

class ProductUserManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        // Makes the fake the platform hook, so push calls made by the user manager end up in
        // platform.calls.
        platform.install();
        // Fixes the server time, so that "an hour ahead" or "muted until" gives the same answer on
        // each run.
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kNow);
    }
    // A loaded configuration with the reputation thresholds and warning lists.
    static void loadConfiguration()
    {
        // The gate tests depend on these numbers: TradingMinCP 100 and star thresholds of 2 to
        // message, 3 to post and 4 to send an unfair trade.
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("KaloConfig", {{"key", "default"}, {"configData", R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": {}, "TutorialDefaults": {}, "SortByOwned": true, "TradingMinCP": 100},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}}, "EconomyConfig": {},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {}, "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": ["", "", "", "", "", "", "", "", ""],
                               "ReputationPoliteWarnings": ["", "", "x"],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})"}})));
        // Starts the shared configuration manager and not a local one, because the user manager
        // under test is never handed an instance.
        ASSERT_TRUE(ZPProductConfigManager::sharedManager()->startup());
    }
    // Reads the stored record anew on each call, so it shows the latest crash written.
    static json storedCrash()
    {
        return ZPSecureDictionary::LoadSecureDictionaryWithKey(ZPCrashReportHelper::kStoreKey);
    }

    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services;
    zptest::FakePlatformHook platform;
    ZPProductUserManager users;
};

TEST_F(ProductUserManagerTest, IngestFillsTheRecordAndTellsTheScreens)
{
    // Has to exist before the ingest, since it only hears updates sent while it is subscribed.
    UserUpdateListener listener;
    // The values test the conversions: 12.9 is cut to 12, true becomes 1 in an integer field, and
    // 5000000000 needs more than 32 bits. The nested crateSlots object is spread over separate
    // fields, and its absent "earned" part stays null.
    users.ingestNewUserData(json::parse(R"({"command": "SetUserData", "name": "Ada", "email": "ada@example.com",
        "unconfirmedEmail": "new@example.com", "rubies": 12.9, "clanRole": true, "clanXP": 5000000000,
        "tradeFairScore": 3.5, "teamPicked": true, "crateSlots": {"bonus": 2}, "badges": ["a"], "dateCreated": 1.5e12,
        "lastIP": "10.0.0.1", "country": "NZ", "splitTest": "B", "subscribedUntil": 0})"));
    EXPECT_EQ(users.name, "Ada");
    EXPECT_EQ(users.email, "ada@example.com");
    EXPECT_EQ(users.unconfirmedEmail, "new@example.com");
    EXPECT_EQ(users.rubies, 12);
    EXPECT_EQ(users.clanRole, 1);
    EXPECT_EQ(users.clanXP, 5000000000LL);
    EXPECT_EQ(users.tradeFairScore, 3.5);
    EXPECT_TRUE(users.teamPicked);
    EXPECT_EQ(users.crateSlotsBonus, 2);
    EXPECT_TRUE(users.crateSlotsEarned.is_null());
    EXPECT_EQ(users.dateCreated, 1.5e12);
    EXPECT_EQ(users.skill, 1000) << "absent keys keep their defaults";
    EXPECT_EQ(ZPProductUserManager::getSplitTest(), "B");
    // A newly built environment manager has only what was saved, so finding "B" there proves the
    // value did not stay in the shared instance's memory.
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey(ZPProductUserManager::kSplitTestKey), "B") << "saved at once";
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"setPushEmail:ada@example.com", "setPushSubscribedTag:false"}));

    // The summary that crash records and analytics carry leaves out the e-mail and the IP.
    EXPECT_EQ(users.userData["name"], "Ada");
    EXPECT_EQ(users.userData["country"], "NZ");
    EXPECT_EQ(users.userData["splitTest"], "B");
    // The input has no such key; the manager adds it to the summary itself.
    EXPECT_EQ(users.userData["platform"], "apple");
    EXPECT_FALSE(users.userData.contains("email"));
    EXPECT_FALSE(users.userData.contains("lastIP"));

    ASSERT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.received[0].first, "KaloUser");
    EXPECT_EQ(listener.received[0].second["name"], "Ada");

    // A later ingest without the keys keeps them, except the name and e-mails.
    users.ingestNewUserData(json::parse(R"({"goldCoins": 3, "subscribedUntil": 0})"));
    EXPECT_EQ(users.rubies, 12);
    EXPECT_EQ(users.goldCoins, 3);
    EXPECT_EQ(users.name, "");
    EXPECT_EQ(users.email, "");
    EXPECT_EQ(users.unconfirmedEmail, "");
}

TEST_F(ProductUserManagerTest, PlaceholderNamesAndRepeatedEmailsReachNobody)
{
    users.ingestNewUserData(
        json::parse(R"({"name": "name", "email": ".", "unconfirmedEmail": ".", "subscribedUntil": 0})"));
    EXPECT_EQ(users.name, "");
    EXPECT_EQ(users.email, "");
    EXPECT_EQ(users.unconfirmedEmail, "");
    users.ingestNewUserData(json::parse(R"({"email": "a@b.cd", "subscribedUntil": 0})"));
    users.ingestNewUserData(json::parse(R"({"email": "a@b.cd", "subscribedUntil": 0})"));
    // Three ingests give only two calls. The first sends the tag but no address, because "."
    // counts as none; the second sends the address; the third repeats both values and sends
    // nothing.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"setPushSubscribedTag:false", "setPushEmail:a@b.cd"}));
    EXPECT_TRUE(users.hasEmail());
    users.ingestNewUserData(json::parse(R"({"email": "a@bc", "subscribedUntil": 0})"));
    EXPECT_FALSE(users.hasEmail()) << "four characters are not an address";
}

TEST_F(ProductUserManagerTest, SubscriptionStateAndItsTag)
{
    // A null data pointer means the JSON is built in the loop from a computed date. newCalls lists
    // only the push calls this case adds.
    struct Case {
        const char* data;
        bool subscribed;
        bool everSubscribed;
        std::vector<std::string> newCalls;
    };
    // std::to_string() writes a double in fixed notation, here 2000003600000.000000, which is
    // still a valid JSON number.
    const std::string hourAhead = std::to_string((kNow + 3600) * 1000.0);
    const std::string past = std::to_string((kNow - 3600) * 1000.0);
    // The cases share one manager and must run in this order. The first ingest announces "false",
    // and after that the tag is sent only when the state changes: once on becoming subscribed, not
    // on the repeat, and again on expiry. An expired date still counts as having been subscribed.
    const Case cases[] = {
        {"{}", false, false, {"setPushSubscribedTag:false"}},   {R"({"subscribedUntil": null})", false, false, {}},
        {nullptr, true, true, {"setPushSubscribedTag:true"}},   {nullptr, true, true, {}},
        {nullptr, false, true, {"setPushSubscribedTag:false"}},
    };
    size_t seen = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Case 4, the last, gets the date an hour ago; the other cases without data get the one an
        // hour ahead.
        const std::string text =
            c.data ? c.data : std::string(R"({"subscribedUntil": )") + (i == 4 ? past : hourAhead) + "}";
        SCOPED_TRACE(text);
        users.ingestNewUserData(json::parse(text));
        EXPECT_EQ(users.isSubscribed, c.subscribed);
        EXPECT_EQ(users.wasEverSubscribed, c.everSubscribed);
        // Compares only the calls made since the previous case; seen marks where those ended.
        EXPECT_EQ(std::vector<std::string>(platform.calls.begin() + static_cast<long>(seen), platform.calls.end()),
                  c.newCalls);
        seen = platform.calls.size();
        EXPECT_TRUE(users.rawUserData.contains("subscribedUntil")) << "a missing date is added as null";
    }
    EXPECT_TRUE(users.hasGoldPass() == false);
    // The season date is an hour ahead while the subscription date is 0, so the pass is held but
    // its perks are not.
    users.ingestNewUserData(json::parse(R"({"seasonPassUntil": )" + hourAhead + R"(, "subscribedUntil": 0})"));
    EXPECT_TRUE(users.hasGoldPass());
    EXPECT_FALSE(users.hasGoldPassPerks());
}

// The argument itself is changed: callers find a null subscribedUntil in their own object after
// the call. Its size goes from two keys to three, and rawUserData holds the same content.
TEST_F(ProductUserManagerTest, AMissingSubscriptionDateIsWrittenIntoTheCallersUserData)
{
    json data = json::parse(R"({"command": "SetUserData", "name": "Ada"})");
    users.ingestNewUserData(data);
    ASSERT_TRUE(data.contains("subscribedUntil")) << data.dump();
    EXPECT_TRUE(data["subscribedUntil"].is_null());
    EXPECT_EQ(data["name"], "Ada") << "nothing else changes";
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(users.rawUserData, data);
    EXPECT_FALSE(users.isSubscribed);

    // A date that is there stays as it came.
    json dated = json::parse(R"({"subscribedUntil": 5})");
    users.ingestNewUserData(dated);
    EXPECT_EQ(dated, json::parse(R"({"subscribedUntil": 5})"));
}

TEST_F(ProductUserManagerTest, MalformedUserDataLeavesTheRecordAsItWas)
{
    users.ingestNewUserData(json::parse(R"({"clan": "C1", "rubies": 5, "name": "Ada", "subscribedUntil": 0})"));
    const std::vector<std::string> callsBefore = platform.calls;
    const json summaryBefore = users.userData;
    // Created after the good ingest, so a single entry in its list would mean that a bad one was
    // announced.
    UserUpdateListener listener;
    // Most entries pair a valid new clan with one bad value, so a record filled field by field
    // before the check would show "C2". The integers are chosen to expose wrapping: 4294967297 is
    // 2^32 + 1 and would become 1 in 32 bits, and 18446744073709551615 is 2^64 - 1 and would
    // become -1 in 64. -2147483649 is one below the smallest int.
    const char* const bad[] = {
        R"({"clan": "C2", "name": "Bob", "email": "bob@example.com", "rubies": "12"})",
        R"({"clan": "C2", "splitTest": "Z", "lastIP": 7})",
        R"({"clan": "C2", "subscribedUntil": "soon"})",
        R"({"clan": "C2", "teamPicked": 1})",
        R"([1, 2])",
        // Numbers outside their field's range: int, then int64.
        R"({"clan": "C2", "points": 1e60})",
        R"({"clan": "C2", "rubies": 4294967297})",
        R"({"clan": "C2", "rubies": -2147483649})",
        R"({"clan": "C2", "clanXP": 18446744073709551615})",
        R"({"clan": "C2", "clanXPTotal": 9.3e18})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        users.ingestNewUserData(json::parse(text));
        EXPECT_EQ(users.clan, "C1");
        EXPECT_EQ(users.name, "Ada");
        EXPECT_EQ(users.rubies, 5);
        EXPECT_EQ(users.userData, summaryBefore);
        EXPECT_EQ(storedCrash()["key"], "Crash_BadUserData");
        // The record keeps the input as it arrived, without the null subscribedUntil that a good
        // ingest adds.
        EXPECT_EQ(storedCrash()["crash"]["user_data"], json::parse(text));
    }
    // One of the bad inputs carried the valid text "Z" as its split test, and that must not be
    // saved either.
    EXPECT_EQ(ZPProductUserManager::getSplitTest(), "default") << "nothing of a bad ingest is kept";
    EXPECT_EQ(platform.calls, callsBefore);
    EXPECT_TRUE(listener.received.empty());

    // The ends of each range still read, exactly.
    users.ingestNewUserData(json::parse(R"({"rubies": -2147483648, "points": 2147483647,
        "clanXP": 9223372036854775807, "clanXPTotal": -9223372036854775808, "subscribedUntil": 0})"));
    EXPECT_EQ(users.rubies, std::numeric_limits<int>::min());
    EXPECT_EQ(users.points, std::numeric_limits<int>::max());
    // A double cannot hold 9223372036854775807 and would round it up to 2^63, so this only passes
    // if integers are read without going through floating point.
    EXPECT_EQ(users.clanXP, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(users.clanXPTotal, std::numeric_limits<int64_t>::min());
}

TEST_F(ProductUserManagerTest, TradingAndReputationGates)
{
    loadConfiguration();
    struct Case {
        int points;
        int tradeCount;
        double polite;
        double fair;
        bool canTrade, canMessage, canPost, canSendUnfair;
    };
    // Trading needs enough points or one earlier trade: 99 points with no trades fails, 99 with
    // one trade passes, and 100 with none passes. The star limits are inclusive, so 2.0 may
    // message where 1.9 may not. Posting and unfair trades read different scores, which is why the
    // last row may post with 3.0 politeness but not send an unfair trade with 0.0 fairness.
    const Case cases[] = {
        {99, 0, 1.9, 3.9, false, false, false, false},
        {99, 1, 2.0, 4.0, true, true, false, true},
        {100, 0, 3.0, 0.0, true, true, true, false},
    };
    for (const Case& c : cases) {
        users.points = c.points;
        users.tradeCount = c.tradeCount;
        users.tradePoliteScore = c.polite;
        users.tradeFairScore = c.fair;
        EXPECT_EQ(users.canTrade(), c.canTrade) << c.points << " " << c.tradeCount;
        EXPECT_EQ(users.canSendTradeMessage(), c.canMessage) << c.polite;
        // Contests share the messaging threshold, so the same expected value serves both.
        EXPECT_EQ(users.canEnterContests(), c.canMessage) << c.polite;
        EXPECT_EQ(users.canPostTrade(), c.canPost) << c.polite;
        EXPECT_EQ(users.canSendUnfairTrade(), c.canSendUnfair) << c.fair;
    }
}

TEST_F(ProductUserManagerTest, ReputationLowsAreRememberedAndMutesAnnounced)
{
    loadConfiguration();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // Nothing is stored under this key yet, so the first rating counts as a low. The later 8 is
    // higher and ignored, and 0 replaces 7.
    users.showWarningForRating(7, "LowestFairRating", ReputationFairWarnings);
    EXPECT_EQ(environment->getDataForKey("LowestFairRating"), 7);
    users.showWarningForRating(8, "LowestFairRating", ReputationFairWarnings);
    EXPECT_EQ(environment->getDataForKey("LowestFairRating"), 7) << "only a new low is stored";
    users.showWarningForRating(0, "LowestFairRating", ReputationFairWarnings);
    // Read through a new environment manager, so the value must come from storage.
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey("LowestFairRating"), 0) << "saved at once";

    EXPECT_FALSE(users.showMutedMessageIfMuted());
    // 36 hours are one and a half days, which the message reports as 2.
    users.muteUntilDate = (kNow + 36 * 3600) * 1000.0;
    users.muteReason = "spam";
    EXPECT_TRUE(users.showMutedMessageIfMuted());
    // Exactly one box in the whole test: neither the three ratings, whose warning texts are empty,
    // nor the check before the mute showed any.
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title, "YOU WERE MUTED BY STAFF");
    EXPECT_EQ(services.messageBox->shown[0].message, "You are muted for 2 more days because spam");
}

TEST_F(ProductUserManagerTest, SharedManagerInstallsItselfAndReadsTheSplitTest)
{
    EXPECT_EQ(ZPProductUserManager::getSplitTest(), "default");
    // Stores a number where a text is expected; getSplitTest() must then answer "default" and not
    // fail on the type.
    ZPEnvironmentManager::sharedManager()->setData(3, ZPProductUserManager::kSplitTestKey,
                                                   ZPEnvironmentManagerDataLevel::Persistent);
    EXPECT_EQ(ZPProductUserManager::getSplitTest(), "default") << "a value that is not a text";
    ZPProductUserManager* shared = ZPProductUserManager::sharedManager();
    // Calling sharedManager() also registers the instance with the base class, which is how code
    // that knows only the base finds it.
    EXPECT_EQ(ZPProductUserManagerBase::sharedManagerIfInstalled(), shared);
}

}  // namespace product_user_test
