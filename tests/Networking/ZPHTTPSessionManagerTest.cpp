/*
 * Sends real posts through ZPHTTPSessionManager to a TestHttpsServer and checks both the bytes
 * that arrive and the callbacks that come back. Before a test runs, the fixture sets the static
 * state they share: the CA file, the checksum key provider and small limits. A Calls object
 * records the outcome of one post, and its await pumps the main thread, since the callbacks are
 * expected there. Expected checksums are computed here with OpenSSL, so they do not rest on the
 * code under test.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "MainThreadPump.h"
#include "TestHttpsServer.h"
#include "Networking/ZPErr.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPNetworkThread.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zptest::TestHttpsServer;

// Both callbacks of one POSTToURL call.
struct Calls {
    int successes = 0;
    int failures = 0;
    std::string text;
    ZPErr error;
    // Combined with && on every callback, so one call on another thread leaves it false for good.
    bool onMainThread = true;

    // The lambdas point back to this object, so it has to stay alive until the callback has
    // arrived; await takes care of that in the tests.
    std::function<void(std::string)> onSuccess() {
        return [this](std::string reply) {
            ++successes;
            text = std::move(reply);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        };
    }
    std::function<void(ZPErr&)> onFailure() {
        return [this](ZPErr& e) {
            ++failures;
            error = e;
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        };
    }
    // After the first callback it pumps for another 50 ms, so that a second one would be counted
    // and the sum would no longer be 1. A failing ASSERT leaves await but not the calling test,
    // which is why the callers check the counts again.
    void await() {
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return successes + failures > 0; }));
        zptest::pumpMainThreadFor(50ms);
        EXPECT_EQ(successes + failures, 1);
        EXPECT_TRUE(onMainThread);
    }

    // Taken when the object is built, so a Calls object must be created on the main thread.
    std::thread::id mainThread = std::this_thread::get_id();
};

// Gives the lower-case hex form, high four bits first: a byte 0xa7 becomes "a7", and the 20 bytes
// of an HMAC-SHA1 become 40 characters.
std::string hmacSha1Hex(const std::string& data, const std::string& key) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &length);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[mac[i] >> 4];
        hex += digits[mac[i] & 15];
    }
    return hex;
}

class ZPHTTPSessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZPNetworkThread::setCAFile(server.caFile());
        // Keeps the body offered for signing, so a test can compare it with the body the server
        // received. The key is read when the provider is called, not when it is set.
        ZPHTTPSessionManager::setChecksumKeyProvider([this](const std::string& body) {
            providedBodies.push_back(body);
            return key;
        });
        ZPHTTPSessionManager::Limits limits;
        // The total limit of 400 ms ends the request to the peer that does not answer, and the cap
        // of 4096 bytes lies below the 10000-byte reply used further down.
        limits.connectTimeoutMs = 1000;
        limits.totalTimeoutMs = 400;
        limits.maxResponseBytes = 4096;
        ZPHTTPSessionManager::setLimits(limits);
    }

    TestHttpsServer::Reply reply(int status, std::string body) {
        TestHttpsServer::Reply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }

    TestHttpsServer server;
    std::string key = "the-users-shared-secret";
    std::vector<std::string> providedBodies;
};

TEST_F(ZPHTTPSessionManagerTest, Status200GivesTheReplyText) {
    server.setReply("/api", reply(200, R"({"metadata":{}})"));
    json body = {{"command", "GetUserData"}};
    Calls calls;
    ZPHTTPSessionManager::POSTToURL(server.url("/api"), body, calls.onSuccess(), calls.onFailure());
    calls.await();
    EXPECT_EQ(calls.successes, 1);
    EXPECT_EQ(calls.text, R"({"metadata":{}})");
}

// Every other outcome is one onFailure: the transport's text, else the reply body, and the status.
TEST_F(ZPHTTPSessionManagerTest, FailuresCarryMessageAndStatus) {
    server.setReply("/error", reply(500, "Error: Invalid checksum"));
    server.setReply("/empty-error", reply(503, ""));
    server.setReply("/ok-but-huge", reply(200, std::string(10000, 'h')));
    server.setNeverAnswer("/stuck");

    struct Case {
        const char* name;
        std::string url;
        int status;
        std::string message;  // "*": any transport text
    };
    // The status is that of the reply if one came, so the oversized reply fails with 200. It is 0
    // where there was none: the stuck peer, the refused connection and the address rejected for
    // its scheme.
    const std::vector<Case> cases = {
        {"500 with a body", server.url("/error"), 500, "Error: Invalid checksum"},
        {"503 without a body", server.url("/empty-error"), 503, ""},
        {"reply over the cap", server.url("/ok-but-huge"), 200, "The reply is larger than 4096 bytes"},
        {"stuck peer", server.url("/stuck"), 0, "*"},
        {"refused connection", "https://127.0.0.1:1/", 0, "*"},
        {"plain http", "http://127.0.0.1:" + std::to_string(server.port()) + "/error", 0,
         "Only https addresses are allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json body = {{"a", 1}};
        Calls calls;
        ZPHTTPSessionManager::POSTToURL(c.url, body, calls.onSuccess(), calls.onFailure());
        calls.await();
        ASSERT_EQ(calls.failures, 1);
        EXPECT_EQ(calls.error.status, c.status);
        // The wording of a transport error is not fixed, so it just has to be present. The other
        // texts must match exactly, including the empty one of the 503.
        if (c.message == "*")
            EXPECT_NE(calls.error.message, "");
        else
            EXPECT_EQ(calls.error.message, c.message);
    }
}

TEST_F(ZPHTTPSessionManagerTest, BodyIsCompactSortedAndSignedOverTheBytesSent) {
    server.setReply("/api", reply(200, "{}"));
    // The keys are deliberately out of order on both levels. {1, "x y"} becomes an array because
    // its first element is not a string, whereas the lists of key and value pairs become objects.
    json body = {{"zeta", 1}, {"alpha", {{"y", 2}, {"b", {1, "x y"}}}}, {"mid", "caf\xc3\xa9"}, {"debugUser", false}};
    Calls calls;
    ZPHTTPSessionManager::POSTToURL(server.url("/api"), body, calls.onSuccess(), calls.onFailure());
    calls.await();

    ASSERT_EQ(server.requestCount(), 1u);
    const auto seen = server.requests()[0];
    EXPECT_EQ(seen.body, "{\"alpha\":{\"b\":[1,\"x y\"],\"y\":2},\"debugUser\":false,\"mid\":\"caf\xc3\xa9\",\"zeta\":1}");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Checksum"), hmacSha1Hex(seen.body, key));
    ASSERT_EQ(providedBodies.size(), 1u);
    EXPECT_EQ(providedBodies[0], seen.body);
}

TEST_F(ZPHTTPSessionManagerTest, TextThatIsNotUtf8IsReplacedAndStillSigned) {
    server.setReply("/api", reply(200, "{}"));
    json body = {{"name", std::string("bad\xff")}};
    Calls calls;
    ZPHTTPSessionManager::POSTToURL(server.url("/api"), body, calls.onSuccess(), calls.onFailure());
    calls.await();
    ASSERT_EQ(calls.successes, 1);
    const auto seen = server.requests()[0];
    // The byte ff cannot occur in UTF-8, and dump() throws on it by default. The body has to be
    // written with replacement, which turns that one byte into the three bytes of U+FFFD; the
    // checksum then covers the replaced text.
    EXPECT_EQ(seen.body, "{\"name\":\"bad\xef\xbf\xbd\"}");
    EXPECT_EQ(seen.header("Checksum"), hmacSha1Hex(seen.body, key));
}

// Without a key the request cannot be signed: nothing is sent, and the caller still hears once.
TEST_F(ZPHTTPSessionManagerTest, UnsignableRequestsFailWithoutBeingSent) {
    server.setReply("/api", reply(200, "{}"));
    // An empty std::function and one that throws have to end in the same failure.
    const std::vector<std::pair<const char*, ZPHTTPSessionManager::ChecksumKeyProvider>> providers = {
        {"no provider", nullptr},
        {"provider fails", [](const std::string&) -> std::string { throw std::runtime_error("no user"); }},
    };
    for (const auto& [name, provider] : providers) {
        SCOPED_TRACE(name);
        ZPHTTPSessionManager::setChecksumKeyProvider(provider);
        json body = {{"a", 1}};
        Calls calls;
        ZPHTTPSessionManager::POSTToURL(server.url("/api"), body, calls.onSuccess(), calls.onFailure());
        EXPECT_EQ(calls.failures, 0) << "the failure must come later, on the main thread";
        calls.await();
        ASSERT_EQ(calls.failures, 1);
        EXPECT_EQ(calls.error.message, "The request could not be signed");
        EXPECT_EQ(calls.error.status, 0);
    }
    // Leaves time for a request sent by mistake to arrive before the count is read.
    zptest::pumpMainThreadFor(100ms);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ZPHTTPSessionManagerTest, FormFieldsArriveDecodedByAFormParser) {
    // The values hold the characters that a form gives a meaning: & and = separate fields, +
    // stands for a space and % starts an escape. Unescaped, they would split or change the fields.
    const std::unordered_map<std::string, std::string> fields = {
        {"data", R"({"event":"Error_X","properties":{"a":"b&c=d"}})"},
        {"message", "one & two = three + four % five"},
        {"name with space", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x99\x82"},
        {"empty", ""},
        {"a&b=c", "key needs escaping too"},
        {"newline", "line1\r\nline2"},
    };
    server.setReply("/form", reply(200, ""));
    // This call takes no callbacks, so the test watches the server's request count instead.
    ZPHTTPSessionManager::POSTToURLString(server.url("/form"), fields);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));

    const auto seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
    const std::map<std::string, std::string> expected(fields.begin(), fields.end());
    EXPECT_EQ(TestHttpsServer::parseForm(seen.body), expected);
    // Name order, so the same fields always make the same body.
    EXPECT_EQ(seen.body, ZPHTTPSessionManager::formEncode(fields));
    // "a&b=c" comes first in name order, and its & and = are escaped as %26 and %3D. With start
    // position 0, rfind can match at the beginning alone, so this is a starts-with check.
    EXPECT_EQ(seen.body.rfind("a%26b%3Dc=", 0), 0u);
}

TEST_F(ZPHTTPSessionManagerTest, NothingSecretReachesTheLog) {
    // The reply repeats the password, so logging the body of an error reply would be caught as
    // well.
    server.setReply("/error", reply(500, "rejected password hunter2"));
    const std::string password = "hunter2";
    json body = {{"commands", {{{"command", "Login"}, {"password", password}}}}};
    const std::string checksum = hmacSha1Hex(body.dump(), key);

    testing::internal::CaptureStdout();
    Calls calls;
    ZPHTTPSessionManager::POSTToURL(server.url("/error"), body, calls.onSuccess(), calls.onFailure());
    calls.await();
    ZPHTTPSessionManager::POSTToURLString(server.url("/error"), {{"password", password}, {"token", key}});
    ZPHTTPSessionManager::POSTToURLString("https://127.0.0.1:1/", {{"password", password}});
    // Two of the three posts reach the server. The third goes to a port that refuses it, and the
    // extra 300 ms give its failure time to be logged.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 2; }));
    zptest::pumpMainThreadFor(300ms);
    const std::string log = testing::internal::GetCapturedStdout();

    // Proves that failures are logged at all; otherwise an empty log would pass the checks below.
    EXPECT_NE(log.find("Form post failed with status 500"), std::string::npos) << log;
    for (const std::string& secret : {password, key, checksum, std::string("Checksum")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in: " << log;
}

}  // namespace
