/*
 * Follows one crash record from the moment a failure is logged until the analytics service accepts
 * it. Logging merges the crash data into the user summary and stores the result under a single
 * key; sending reads that record back, writes a crash line through the platform hook and posts an
 * event. The tests watch the stored record, standard output, the fake platform's lines and the
 * loopback server's requests. Clearing happens only after the main thread has been pumped, so
 * checks on the store follow a pump. The store is a file that outlives a test, so each test starts
 * by deleting it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "FakeProductHooks.h"
#include "FileSizeLimit.h"
#include "MainThreadPump.h"
#include "TestHttpsServer.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Networking/ZPCrashReportHelper.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zptest::TestHttpsServer;

// Mixes personal fields with a harmless one. The stored record keeps them all; the filtering shows
// only in what leaves it, where goldCoins (7) must reach the event and email must not.
const json kUserSummary = {{"appVersion", "1.0"}, {"name", "Ann"},   {"email", "ann@example.com"},
                           {"lastIP", "10.0.0.1"}, {"discordID", "ann#1"}, {"goldCoins", 7}};

// A missing store reads as an empty object, which is why the send test can compare a cleared
// record with json::object().
json storedRecord() {
    return ZPSecureDictionary::LoadSecureDictionaryWithKey(ZPCrashReportHelper::kStoreKey);
}

// Rebuilds the file name the secure dictionary uses: the key plus a fixed suffix. If the two
// drifted apart, every check that the file is gone would pass without proving anything, so tests
// also assert that it exists before sending.
std::string storePath() {
    std::string name = ZPCrashReportHelper::kStoreKey;
    name.append("-SecureDict.json");
    return ZPFileManager::getBackedUpStoragePathForFile(name);
}

bool storeFileExists() {
    return std::filesystem::exists(storePath());
}

class ZPCrashReportHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        users.userData = kUserSummary;
        users.install();
        platform.install();
        ZPSecureDictionary::DeleteSecureDictionaryWithKey(ZPCrashReportHelper::kStoreKey);
    }

    // Points analytics at the loopback server.
    void analyticsOn() {
        // The server's certificate is vouched for by its own CA file; without this the HTTPS post
        // would fail before reaching /track.
        ZPNetworkThread::setCAFile(server.caFile());
        // The default reply counts as acceptance. It also replaces a failure status set by an
        // earlier case, so a test that wants a failure must set it after calling analyticsOn.
        server.setReply("/track", {});
        auto* environment = ZPEnvironmentManager::sharedManager();
        environment->setData(std::string("token"), ZPMixpanelHelper::kTokenKey, ZPEnvironmentManagerDataLevel::Temporary);
        environment->setData(server.url("/track"), ZPMixpanelHelper::kEndpointKey, ZPEnvironmentManagerDataLevel::Temporary);
    }

    zptest::FakeUserManager users;
    zptest::FakePlatformHook platform;
    // A new server is built for each test, so request counts start at zero.
    TestHttpsServer server;
};

TEST_F(ZPCrashReportHelperTest, RecordIsTheUserSummaryWithKeyAndCrash) {
    const json data = {{"YAML_file_path", "/data/Bad.yaml"}, {"exception", "bad indent"}};
    testing::internal::CaptureStdout();
    ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", data);
    const std::string log = testing::internal::GetCapturedStdout();

    // The summary's fields stay at the top level, with key and crash added beside them. The name
    // passed in gains a prefix: BadYAML becomes Crash_BadYAML.
    json expected = kUserSummary;
    expected["key"] = "Crash_BadYAML";
    expected["crash"] = data;
    EXPECT_EQ(storedRecord(), expected);
    // The user manager's summary itself is untouched.
    EXPECT_EQ(users.userData, kUserSummary);

    // The line holds the key and the crash data only, not the player's summary.
    EXPECT_EQ(log.rfind("Logging Crash\nCrash_BadYAML\n{\n    \"crash\": {", 0), 0u) << log;
    // appVersion is not personal, so its absence shows that the summary as a whole stays out of
    // the log, not just its private fields.
    EXPECT_EQ(log.find("appVersion"), std::string::npos) << log;
    EXPECT_NE(log.find("\"exception\": \"bad indent\""), std::string::npos) << log;
    for (const char* personal : {"ann@example.com", "10.0.0.1", "ann#1", "Ann"})
        EXPECT_EQ(log.find(personal), std::string::npos) << personal;
}

// The second write replaces the whole record rather than merging: crash must equal the
// json_pointer object alone, with no shaders entry left over.
TEST_F(ZPCrashReportHelperTest, ALaterRecordReplacesTheEarlierOne) {
    ZPCrashReportHelper::logCrashReportDataToFile("BadShaders", {{"shaders", 1}});
    ZPCrashReportHelper::logCrashReportDataToFile("BadConfiguration", {{"json_pointer", "/17"}});
    const json record = storedRecord();
    EXPECT_EQ(record["key"], "Crash_BadConfiguration");
    EXPECT_EQ(record["crash"], json({{"json_pointer", "/17"}}));
}

// What the record starts from when the game has no usable summary.
TEST_F(ZPCrashReportHelperTest, RecordWithoutAUserSummary) {
    struct Case {
        const char* name;
        json userData;
        bool installed;
        json expected;
    };
    // A missing or null summary adds nothing, while a value that is not an object is kept under
    // userData: "odd" gives key, crash and userData.
    const std::vector<Case> cases = {
        {"no user manager", kUserSummary, false, {{"key", "Crash_X"}, {"crash", 1}}},
        {"summary not built yet", nullptr, true, {{"key", "Crash_X"}, {"crash", 1}}},
        {"summary not an object", "odd", true, {{"key", "Crash_X"}, {"crash", 1}, {"userData", "odd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::FakeUserManager other;
        other.userData = c.userData;
        // SetUp has already installed the fixture's manager, so it has to be replaced or removed
        // here; otherwise the first case would read a usable summary.
        if (c.installed)
            other.install();
        else
            ZPProductUserManagerBase::setSharedManager(nullptr);
        ZPCrashReportHelper::logCrashReportDataToFile("X", 1);
        EXPECT_EQ(storedRecord(), c.expected);
    }
}

// A record about bad text (a path or parser message that is not UTF-8) must still be kept.
TEST_F(ZPCrashReportHelperTest, TextThatIsNotUtf8IsKeptReplaced) {
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", {{"YAML_file_path", "/bad\xff.yaml"}}));
    testing::internal::GetCapturedStdout();
    // The byte 0xff can never occur in UTF-8, and the JSON library's default dump throws on it. It
    // is stored as the replacement character U+FFFD, three bytes in UTF-8, with the text around it
    // unchanged.
    EXPECT_EQ(storedRecord()["crash"]["YAML_file_path"], "/bad\xef\xbf\xbd.yaml");
}

TEST_F(ZPCrashReportHelperTest, SendPostsOneEventAndOneLineThenClears) {
    analyticsOn();
    ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", {{"exception", "bad indent"}});
    ASSERT_TRUE(storeFileExists());

    ZPCrashReportHelper::sendCrashReportDataFromFile();
    // The server counts the request before the client has handled the answer, so the file may
    // still exist when this wait ends. Clearing therefore needs its own wait.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));
    // Cleared once the service has answered.
    EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return !storeFileExists(); }));
    EXPECT_EQ(storedRecord(), json::object());

    // The body is a form whose data field holds the event as JSON; the summary's remaining fields
    // and the crash sit together under properties.
    const json event = json::parse(TestHttpsServer::parseForm(server.requests()[0].body).at("data"));
    EXPECT_EQ(event["event"], "Crash_BadYAML");
    EXPECT_EQ(event["properties"]["crash"], json({{"exception", "bad indent"}}));
    EXPECT_EQ(event["properties"]["goldCoins"], 7);
    EXPECT_FALSE(event["properties"].contains("email"));

    ASSERT_EQ(platform.crashLines.size(), 1u);
    const json line = json::parse(platform.crashLines[0]);
    EXPECT_EQ(line["key"], "Crash_BadYAML");
    EXPECT_EQ(line["crash"], json({{"exception", "bad indent"}}));
    for (const char* personal : {"email", "lastIP", "discordID", "name"})
        EXPECT_FALSE(line.contains(personal)) << personal;

    // Nothing is left to send the second time.
    ZPCrashReportHelper::sendCrashReportDataFromFile();
    // A request that should not come cannot be waited for, so a fixed pump gives a stray one time
    // to arrive.
    zptest::pumpMainThreadFor(300ms);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(platform.crashLines.size(), 1u);
}

// Personal fields under other spellings or nested deeper in the summary reach neither the
// log, the crash line nor the analytics event.
TEST_F(ZPCrashReportHelperTest, NoPersonalFieldOfTheSummaryLeavesTheRecord) {
    // The names differ from the plain ones in case, in prefix or in depth, including one inside an
    // array, so matching exact top-level names would not be enough to pass.
    users.userData = json::parse(R"({
        "goldCoins": 7, "unconfirmedEmail": "new@example.com", "Email": "ann@example.com",
        "lastIp": "10.0.0.9", "IPAddress": "10.0.0.8", "DiscordId": "ann#2",
        "profile": {"email": "deep@example.com", "phone": "+15550100"},
        "friends": [{"realName": "Bob Example"}]
    })");
    analyticsOn();
    testing::internal::CaptureStdout();
    ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", {{"exception", "bad indent"}});
    const std::string log = testing::internal::GetCapturedStdout();
    ZPCrashReportHelper::sendCrashReportDataFromFile();
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));
    ASSERT_EQ(platform.crashLines.size(), 1u);

    const json event = json::parse(TestHttpsServer::parseForm(server.requests()[0].body).at("data"));
    EXPECT_EQ(event["properties"]["crash"], json({{"exception", "bad indent"}}));
    EXPECT_EQ(event["properties"]["goldCoins"], 7);
    // The whole line is compared, so even goldCoins must be absent here although the event carries
    // it.
    EXPECT_EQ(json::parse(platform.crashLines[0]), json::parse(R"({"key": "Crash_BadYAML", "crash": {"exception": "bad indent"}})"));
    // Some fragments stand for several values: one covers both IP fields and another all the mail
    // fields.
    for (const std::string& text : {log, server.requests()[0].body, platform.crashLines[0]}) {
        for (const char* personal : {"example.com", "10.0.0.", "ann#2", "+15550100", "Bob"})
            EXPECT_EQ(text.find(personal), std::string::npos) << personal << " in " << text;
    }
}

// A record is only cleared once the analytics service has taken it: with analytics off (the
// shipped settings) or a post that fails, the line is still written and the record is kept
// for the next start, which sends it.
TEST_F(ZPCrashReportHelperTest, ARecordNotTakenByAnalyticsIsKept) {
    struct Case {
        const char* name;
        bool analytics;
        int status;
    };
    const std::vector<Case> cases = {{"analytics off", false, 200}, {"server error", true, 500}, {"not found", true, 404}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so lines are cleared and requests are counted from a
        // starting value.
        platform.crashLines.clear();
        const std::size_t before = server.requestCount();
        auto* environment = ZPEnvironmentManager::sharedManager();
        if (c.analytics) {
            analyticsOn();
            server.setReply("/track", {c.status, "", {}});
        } else {
            // An empty token is what switches posting off; the crash line is still expected.
            environment->setData(std::string(), ZPMixpanelHelper::kTokenKey, ZPEnvironmentManagerDataLevel::Temporary);
        }
        ZPCrashReportHelper::logCrashReportDataToFile("BadShaders", {{"shaders", {}}});
        const json record = storedRecord();
        testing::internal::CaptureStdout();
        ZPCrashReportHelper::sendCrashReportDataFromFile();
        if (c.analytics) {
            EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == before + 1; }));
        }
        // A failed answer arrives after the request was counted. Pumping on lets any mistaken
        // clearing happen before the store is checked.
        zptest::pumpMainThreadFor(200ms);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(platform.crashLines.size(), 1u);
        EXPECT_TRUE(storeFileExists());
        EXPECT_EQ(storedRecord(), record);
    }

    // The next start, with the service answering, sends it and clears it.
    analyticsOn();
    // The record of the last failing case is still stored, and the failed posts are already in the
    // count, so exactly one more is expected.
    const std::size_t before = server.requestCount();
    ZPCrashReportHelper::sendCrashReportDataFromFile();
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !storeFileExists(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
}

// A record written while the earlier one is on its way is not cleared by the earlier post.
TEST_F(ZPCrashReportHelperTest, ARecordWrittenDuringTheSendIsKept) {
    analyticsOn();
    ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", {{"exception", "x"}});
    ZPCrashReportHelper::sendCrashReportDataFromFile();
    // Nothing is pumped between the send and this write, so main-thread work from the first post
    // runs with the newer record already in place.
    ZPCrashReportHelper::logCrashReportDataToFile("BadShaders", {{"shaders", 2}});
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));
    zptest::pumpMainThreadFor(200ms);
    EXPECT_EQ(storedRecord()["key"], "Crash_BadShaders");
}

TEST_F(ZPCrashReportHelperTest, ADamagedStoreIsClearedWithoutSending) {
    analyticsOn();
    ZPCrashReportHelper::logCrashReportDataToFile("BadYAML", {{"exception", "x"}});
    const std::string path = storePath();
    // Half a file no longer holds a readable record. It must be deleted, not kept for another try
    // as after a failed post, and must produce neither a crash line nor a request.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);

    ZPCrashReportHelper::sendCrashReportDataFromFile();
    zptest::pumpMainThreadFor(200ms);
    EXPECT_TRUE(platform.crashLines.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(storeFileExists());
}

}  // namespace

// The record of one failure on a full disk must not become a second failure: the call returns
// and the earlier record stays whole.
TEST_F(ZPCrashReportHelperTest, ARecordThatCannotBeKeptOnAFullDiskEndsNothing) {
    ZPCrashReportHelper::logCrashReportDataToFile("Earlier", json{{"line", 1}});
    const json earlier = storedRecord();
    // The 4096-character trace cannot fit within the 64-byte limit, so the write has to fail. Exit
    // code 7 is reached only if the logging call returns normally, and the unchanged earlier
    // record shows that a failed write does not cut the old file short.
    const zptest::ChildEnd end = zptest::runWithFileSizeLimit(64, false, [] {
        ZPCrashReportHelper::logCrashReportDataToFile("Later", json{{"trace", std::string(4096, 'x')}});
        return 7;
    });
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 7);
    EXPECT_EQ(storedRecord(), earlier);
}
