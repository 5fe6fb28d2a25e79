/*
 * Drives the analytics helper from its logging call through to the HTTPS request a local test
 * server records. The fixture points the token and endpoint settings at that server, and the tests
 * then log events, pump the main thread while the requests arrive, and check the JSON decoded from
 * the posted forms. One test skips the network and checks the filtering and event building
 * directly. Settings, the distinct ID provider and the synchronised clock are shared by the whole
 * process, so each test starts by resetting the ones that decide whether and where events are
 * sent.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "MainThreadPump.h"
#include "TestHttpsServer.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPNetworkThread.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUniqueID.h"
#include "Platform/ZPEnvironmentManager.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zptest::TestHttpsServer;

// Takes json rather than a string so that tests can also store values of the wrong type, such as
// 17 for the token.
void setSetting(const char* key, json value) {
    ZPEnvironmentManager::sharedManager()->setData(std::move(value), key, ZPEnvironmentManagerDataLevel::Temporary);
}

class ZPMixpanelHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZPNetworkThread::setCAFile(server.caFile());
        server.setReply("/track", {});
        // The provider is static state and would otherwise carry over from a test that installed
        // one; the device ID check below relies on this reset.
        ZPMixpanelHelper::setDistinctIDProvider(nullptr);
        setSetting(ZPMixpanelHelper::kTokenKey, "project-token");
        setSetting(ZPMixpanelHelper::kEndpointKey, server.url("/track"));
    }

    // The events the server received, read back through a form parser.
    std::vector<json> events(std::size_t expected) {
        // A timeout is recorded as a failure but does not stop the test, so the result may be
        // shorter than expected. Callers must assert its size before indexing into it.
        EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() >= expected; }));
        // The wait above ends as soon as enough requests are in. This extra time lets a surplus
        // one arrive, so that an event sent twice shows up in the caller's size check.
        zptest::pumpMainThreadFor(50ms);
        std::vector<json> result;
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
            const auto form = TestHttpsServer::parseForm(request.body);
            EXPECT_EQ(form.size(), 1u);
            result.push_back(json::parse(form.at("data")));
        }
        return result;
    }

    // GoogleTest builds a new fixture for each test, so request counts start afresh. As a member,
    // the server exists before SetUp asks it for its certificate file and URL.
    TestHttpsServer server;
};

TEST_F(ZPMixpanelHelperTest, LogErrorPostsTheNamedEventWithoutPersonalFields) {
    // Moves the synchronised time to a fixed value, which lets the test tell it apart from the
    // device's own clock.
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(2000000000.0);
    ZPMixpanelHelper::setDistinctIDProvider([] { return "user-42"; });
    const json userData = {{"name", "Ann"},         {"email", "ann@example.com"},
                           {"lastIP", "10.0.0.1"},  {"discordID", "ann#1"},
                           {"goldCoins", 12},       {"friends", {{{"name", "Bob"}, {"level", 3}}}},
                           {"nested", {{"email", "x@y"}, {"kept", true}}}};
    ZPMixpanelHelper::logError("NullSubscribedUntil", userData);

    const auto posted = events(1);
    ASSERT_EQ(posted.size(), 1u);
    const json& event = posted[0];
    EXPECT_EQ(event["event"], "Error_NullSubscribedUntil");
    const json& properties = event["properties"];
    EXPECT_EQ(properties["token"], "project-token");
    EXPECT_EQ(properties["distinct_id"], "user-42");
    // The clock runs on between setting it and logging, hence the tolerance: 2000000003 passes,
    // 2000000006 does not.
    EXPECT_NEAR(properties["time"].get<double>(), 2000000000.0, 5.0);
    EXPECT_EQ(properties["goldCoins"], 12);
    // Only allow-listed members are sent: lists and objects of other names stay home.
    EXPECT_FALSE(properties.contains("friends"));
    EXPECT_FALSE(properties.contains("nested"));
    const std::string wire = server.requests()[0].body;
    for (const char* personal : {"ann@example.com", "10.0.0.1", "ann#1", "Ann", "Bob", "x@y"})
        EXPECT_EQ(wire.find(personal), std::string::npos) << personal;
}

// Personal names are matched without regard to case and at every depth of allowed members.
TEST_F(ZPMixpanelHelperTest, PersonalFieldsOfAnySpellingAreLeftOut) {
    // The spellings vary in case on purpose, and payloadOther shows that merely starting with
    // "payload" does not get a member sent.
    const json data = json::parse(R"({
        "unconfirmedEmail": "a@example.com", "Email": "b@example.com", "lastIp": "10.0.0.2",
        "crash": {"player": {"EMAIL": "c@example.com", "Name": "Ann", "ip": "10.0.0.3", "level": 4}},
        "payloadOther": "dropped", "subscribedUntil": null, "DebugInformation": "step1"
    })");
    // Three of the four members of player go and level stays, so the enclosing object is kept with
    // what remains.
    EXPECT_EQ(ZPMixpanelHelper::withoutPersonalFields(data["crash"]), json::parse(R"({"player": {"level": 4}})"));
    const json properties = ZPMixpanelHelper::makeEvent("Error_X", data, "t")["properties"];
    EXPECT_EQ(properties["crash"], json::parse(R"({"player": {"level": 4}})"));
    // A null value under an allowed name is still sent; only the name decides.
    EXPECT_TRUE(properties.contains("subscribedUntil"));
    EXPECT_EQ(properties["DebugInformation"], "step1");
    for (const char* gone : {"unconfirmedEmail", "Email", "lastIp", "payloadOther"})
        EXPECT_FALSE(properties.contains(gone)) << gone;
}

TEST_F(ZPMixpanelHelperTest, DataThatIsNotAnObjectGoesUnderPayload) {
    ZPMixpanelHelper::logError("RewardDidNotShow", json::array({"step1", "step2"}));
    ZPMixpanelHelper::logError("Empty", nullptr);
    const auto posted = events(2);
    ASSERT_EQ(posted.size(), 2u);
    // Keyed by event name so that the checks do not depend on the order in which the two requests
    // arrive.
    std::map<std::string, json> byName;
    for (const json& event : posted)
        byName[event["event"]] = event["properties"];
    EXPECT_EQ(byName["Error_RewardDidNotShow"]["payload"], json::array({"step1", "step2"}));
    // Null data adds no payload member at all, rather than one holding null.
    EXPECT_FALSE(byName["Error_Empty"].contains("payload"));
    // Without an installed provider the events are about this device.
    EXPECT_EQ(byName["Error_Empty"]["distinct_id"], ZPUniqueID::getDeviceID());
}

// A missing or empty token or endpoint turns analytics off.
TEST_F(ZPMixpanelHelperTest, NothingIsSentWhileASettingIsMissing) {
    struct Case {
        const char* name;
        json token;
        json endpoint;
    };
    // Each case spoils one setting and keeps the other usable, so neither check can hide behind
    // the other.
    const std::vector<Case> cases = {
        {"empty token", "", server.url("/track")},
        {"empty endpoint", "project-token", ""},
        {"token not text", 17, server.url("/track")},
        {"endpoint not text", "project-token", json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(ZPMixpanelHelper::kTokenKey, c.token);
        setSetting(ZPMixpanelHelper::kEndpointKey, c.endpoint);
        ZPMixpanelHelper::logError("Anything", {{"a", 1}});
    }
    // Covers settings that are absent, as opposed to the empty or mistyped ones above.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPMixpanelHelper::kTokenKey);
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPMixpanelHelper::kEndpointKey);
    ZPMixpanelHelper::logError("Anything", {{"a", 1}});
    // There is no arrival to wait for, so the test pumps for a fixed time, giving a request from
    // any of the cases the chance to be counted.
    zptest::pumpMainThreadFor(300ms);
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
