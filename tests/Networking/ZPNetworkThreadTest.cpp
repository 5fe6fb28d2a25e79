/*
 * Sends real HTTPS requests through the shared network thread to a server on the loopback address
 * and checks what each request's callback receives. A typical test starts a server, sets the trust
 * file to that server's CA, submits a request with a recorder, pumps the main thread until the
 * callback has run, and then compares the result with what the server saw. Without the pumping no
 * answer would come in, because callbacks are delivered on the thread that runs the test. The
 * trust file is set on the class and not on a request, so it carries over from one test to the
 * next and each test sets it again.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRunLoop.h"
#include "LoopbackPort.h"
#include "MainThreadPump.h"
#include "TempHome.h"
#include "TestHttpsServer.h"
#include "Networking/ZPNetworkThread.h"
#include "TestFiles.h"

using zptest::readFile;

namespace {

using namespace std::chrono_literals;
using zptest::TestHttpsServer;

// Everything one request's callback saw.
struct Outcome {
    // The fields carry no lock: the callback is expected on the same thread that polls them, and
    // awaitExactlyOne checks that it was.
    int calls = 0;
    ZPNetworkResult result;
    std::thread::id thread;

    // The returned callback points at this object, so the Outcome must stay where it is until the
    // answer has come.
    std::function<void(const ZPNetworkResult&)> recorder() {
        return [this](const ZPNetworkResult& r) {
            // A count rather than a flag, so that a second answer shows up as 2.
            ++calls;
            result = r;
            thread = std::this_thread::get_id();
        };
    }
};

// Waits for the one callback, then a little longer to see that no second one follows.
void awaitExactlyOne(const Outcome& outcome, std::chrono::milliseconds deadline = 5000ms) {
    // ASSERT_TRUE returns from this helper only. After a timeout the calling test goes on, and its
    // own checks then run against an outcome nothing has filled in.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return outcome.calls > 0; }, deadline));
    zptest::pumpMainThreadFor(50ms);
    EXPECT_EQ(outcome.calls, 1);
    // The id was taken inside the callback, so this compares the delivering thread with the one
    // running the test.
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
}

// Sets only the address. Method, limits and timeouts keep the request type's defaults, and tests
// override what they need on the returned value.
ZPNetworkRequest get(const std::string& url) {
    ZPNetworkRequest request;
    request.url = url;
    return request;
}

// Files in the folder whose names start with the prefix (left-over temporary files).
int filesStartingWith(const std::string& folder, const std::string& prefix) {
    int count = 0;
    // Looks at direct entries only, and throws if the folder does not exist. Searching backwards
    // from position 0 can match only at the very start: "file.bin.part1" counts for the prefix
    // "file.bin.part", "file.bin" does not.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            ++count;
    return count;
}

TEST(ZPNetworkThread, GetDeliversStatusAndBodyOnceOnTheMainThread) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    TestHttpsServer::Reply reply;
    reply.body = "hello there";
    // Registered without a query although the request asks for /hello?x=1. The server picks the
    // reply by path alone but records the address in full.
    server.setReply("/hello", reply);

    Outcome outcome;
    ZPNetworkThread::shared().submit(get(server.url("/hello?x=1")), outcome.recorder());
    awaitExactlyOne(outcome);
    EXPECT_EQ(outcome.result.httpStatus, 200);
    EXPECT_EQ(outcome.result.body, "hello there");
    EXPECT_EQ(outcome.result.error, "");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/hello?x=1");
}

TEST(ZPNetworkThread, PostSendsHeadersAndTheWholeBody) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    server.setReply("/post", {});

    ZPNetworkRequest request = get(server.url("/post"));
    request.method = "POST";
    request.headers = {"Content-Type: application/octet-stream", "X-Test: yes"};
    // The explicit length of 12 (6 + 1 + 5) keeps the zero byte; without it the text would end at
    // "before". The body is 200012 bytes in all, so a cut at the zero or part-way through the
    // upload fails the comparison.
    request.body = std::string("before\0after", 12) + std::string(200000, 'z');
    Outcome outcome;
    ZPNetworkThread::shared().submit(request, outcome.recorder());
    awaitExactlyOne(outcome);

    EXPECT_EQ(outcome.result.httpStatus, 200);
    ASSERT_EQ(server.requestCount(), 1u);
    const auto seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, request.body);
    EXPECT_EQ(seen.header("X-Test"), "yes");
    EXPECT_EQ(seen.header("Content-Type"), "application/octet-stream");
    // With "Expect: 100-continue" a client may hold the body back until the server sends an
    // interim reply, so a large upload must go out without it.
    EXPECT_EQ(seen.header("Expect"), "");
}

// Every way a request can end answers exactly once, and a transport failure says why.
TEST(ZPNetworkThread, EveryOutcomeAnswersExactlyOnce) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());

    TestHttpsServer::Reply error;
    error.status = 500;
    error.body = "server broke";
    server.setReply("/error", error);
    server.setNeverAnswer("/stuck");
    TestHttpsServer::Reply slowBody;
    slowBody.body = "late";
    // The headers go out at once but the body waits 3000 ms, ten times the 300 ms its case allows.
    // That is why the case expects status 200 together with an error.
    slowBody.delayBeforeBodyMs = 3000;
    server.setReply("/slow-body", slowBody);
    TestHttpsServer::Reply big;
    // Five times the 1000 byte cap that the loop sets on each request.
    big.body = std::string(5000, 'b');
    server.setReply("/big", big);
    TestHttpsServer::Reply bigUnsized = big;
    // The same body with its end marked by closing the connection. No length is announced, so the
    // cap has to be noticed while the bytes come in.
    bigUnsized.closeDelimited = true;
    server.setReply("/big-unsized", bigUnsized);
    TestHttpsServer::Reply exact;
    // Exactly at the cap: 1000 bytes must still arrive whole, which makes the limit inclusive.
    exact.body = std::string(1000, 'e');
    server.setReply("/exact", exact);

    // One way for a request to end. A status of 0 means that no HTTP reply was received; a failure
    // after the headers keeps the status they carried.
    struct Case {
        const char* name;
        std::string url;
        long totalTimeoutMs;
        long status;
        std::string body;
        std::string error;  // "*": any non-empty text
    };
    // An HTTP error is still a finished exchange, so 500 and 404 keep their body and leave error
    // empty. Late and oversized replies keep the 200 but give an empty body, so a caller does not
    // get part of a reply.
    const std::vector<Case> cases = {
        {"http error keeps status and body", server.url("/error"), 5000, 500, "server broke", ""},
        {"unknown path", server.url("/nowhere"), 5000, 404, "not found", ""},
        {"peer never answers", server.url("/stuck"), 300, 0, "", "*"},
        {"body arrives too late", server.url("/slow-body"), 300, 200, "", "*"},
        {"reply over the cap", server.url("/big"), 5000, 200, "", "The reply is larger than 1000 bytes"},
        {"unsized reply over the cap", server.url("/big-unsized"), 5000, 200, "", "The reply is larger than 1000 bytes"},
        {"reply exactly at the cap", server.url("/exact"), 5000, 200, std::string(1000, 'e'), ""},
        {"plain http", "http://127.0.0.1:" + std::to_string(server.port()) + "/error", 5000, 0, "",
         "Only https addresses are allowed"},
        {"other scheme", "ftp://127.0.0.1/file", 5000, 0, "", "Only https addresses are allowed"},
        {"no address", "", 5000, 0, "", "Only https addresses are allowed"},
        {"refused connection", "https://127.0.0.1:" + std::to_string(zptest::closedLoopbackPort()) + "/", 5000, 0, "", "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPNetworkRequest request = get(c.url);
        request.totalTimeoutMs = c.totalTimeoutMs;
        request.maxResponseBytes = 1000;
        Outcome outcome;
        const auto started = std::chrono::steady_clock::now();
        ZPNetworkThread::shared().submit(request, outcome.recorder());
        awaitExactlyOne(outcome);
        // The bound lies between the 300 ms timeout and the 3000 ms body delay, so a client that
        // sat out the late body would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
        EXPECT_EQ(outcome.result.httpStatus, c.status);
        EXPECT_EQ(outcome.result.body, c.body);
        if (c.error == "*")
            EXPECT_NE(outcome.result.error, "");
        else
            EXPECT_EQ(outcome.result.error, c.error);
    }
    // Refused schemes never reached the server.
    EXPECT_EQ(server.requestCount("/error"), 1u);
}

TEST(ZPNetworkThread, ConnectTimeoutEndsAPeerThatNeverSpeaksTls) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    server.setSilent(true);

    ZPNetworkRequest request = get(server.url("/"));
    // The connect limit has to cover the TLS handshake as well, since a silent peer can still
    // accept the TCP connection.
    request.connectTimeoutMs = 200;
    Outcome outcome;
    const auto started = std::chrono::steady_clock::now();
    ZPNetworkThread::shared().submit(request, outcome.recorder());
    awaitExactlyOne(outcome);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2000ms);
    EXPECT_EQ(outcome.result.httpStatus, 0);
    EXPECT_NE(outcome.result.error, "");
    EXPECT_EQ(server.requestCount(), 0u);
}

// The peer must prove itself with the configured CA and for the host asked for.
TEST(ZPNetworkThread, UntrustedPeersAreRefused) {
    struct Case {
        const char* name;
        TestHttpsServer::Certificate certificate;
        bool useTestCA;
    };
    // Each case breaks one condition: the signer, the host name or the configured CA. The third
    // uses the certificate that the other tests accept, so its refusal comes from the trust
    // setting alone.
    const std::vector<Case> cases = {
        {"certificate from another CA", TestHttpsServer::Certificate::OtherCA, true},
        {"certificate for another host", TestHttpsServer::Certificate::WrongHost, true},
        {"test CA not in the system store", TestHttpsServer::Certificate::TestCA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, because the certificate is chosen when the server is
        // constructed.
        TestHttpsServer server(c.certificate);
        server.setReply("/", {});
        ZPNetworkThread::setCAFile(c.useTestCA ? server.caFile() : "");
        Outcome outcome;
        ZPNetworkThread::shared().submit(get(server.url("/")), outcome.recorder());
        awaitExactlyOne(outcome);
        EXPECT_EQ(outcome.result.httpStatus, 0);
        EXPECT_NE(outcome.result.error, "");
        // The refusal falls within the handshake, before the client sends any HTTP, so the path
        // and headers do not reach an unproven peer.
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

// Later requests to a peer resume its TLS session rather than repeat the full handshake, but
// a session made under one trust store is never reused under another: the peer is checked again.
TEST(ZPNetworkThread, SessionsAreResumedOnlyUnderTheSameTrustStore) {
    TestHttpsServer server;
    TestHttpsServer stranger;  // its CA does not sign the first server's certificate
    server.setReply("/", {});
    // Waits for the answer before returning, so the fetches run one after the other and the
    // session left by one is there for the next.
    const auto fetch = [&] {
        Outcome outcome;
        ZPNetworkThread::shared().submit(get(server.url("/")), outcome.recorder());
        awaitExactlyOne(outcome);
        return outcome.result;
    };

    ZPNetworkThread::setCAFile(server.caFile());
    EXPECT_EQ(fetch().httpStatus, 200);
    EXPECT_EQ(fetch().httpStatus, 200);
    // Two fetches, one resumption: the first makes the session and the second opens a new
    // connection that resumes it. A connection kept open and used again would have no handshake to
    // count.
    EXPECT_EQ(server.resumedSessions(), 1);

    // A resumed handshake does not present the certificate again, so resuming under this CA would
    // let the fetch succeed without the peer being checked.
    ZPNetworkThread::setCAFile(stranger.caFile());
    const ZPNetworkResult refused = fetch();
    EXPECT_EQ(refused.httpStatus, 0);
    EXPECT_NE(refused.error, "");
    EXPECT_EQ(server.resumedSessions(), 1);
    // Still the two requests from before: the refused fetch sent none.
    EXPECT_EQ(server.requestCount(), 2u);

    ZPNetworkThread::setCAFile(server.caFile());
    EXPECT_EQ(fetch().httpStatus, 200);
    // The count goes from 1 to 2 on the first fetch after switching back, so the session made
    // under this CA was kept, not thrown away by the change.
    EXPECT_EQ(server.resumedSessions(), 2);
}

// The trust file is what it reads now: rewritten in place (as a restarted local server does
// with its CA), the next request trusts the new certificates and no longer the old ones.
TEST(ZPNetworkThread, ATrustFileRewrittenInPlaceIsTrustedAsItNowReads) {
    TestHttpsServer first;
    TestHttpsServer second;  // signed by another CA
    first.setReply("/", {});
    second.setReply("/", {});
    zptest::TempHome home;
    const std::string trustFile = home.file("trust.pem");
    // Returns 200 for a trusted server and 0 for a refused one, so the two rounds below read as a
    // table of who is trusted.
    const auto status = [](const TestHttpsServer& server) {
        Outcome outcome;
        ZPNetworkThread::shared().submit(get(server.url("/")), outcome.recorder());
        awaitExactlyOne(outcome);
        return outcome.result.httpStatus;
    };

    // The unnamed stream is closed at the end of the statement, so the certificates are on disk
    // before the path is used.
    std::ofstream(trustFile, std::ios::binary) << readFile(first.caFile());
    // Called once only. The path stays the same for the rest of the test, so the second round can
    // differ only through the file's contents.
    ZPNetworkThread::setCAFile(trustFile);
    EXPECT_EQ(status(first), 200);
    EXPECT_EQ(status(second), 0);

    std::ofstream(trustFile, std::ios::binary | std::ios::trunc) << readFile(second.caFile());
    // This server was accepted a moment ago, so a trust store or session kept from then would show
    // up as 200.
    EXPECT_EQ(status(first), 0);
    EXPECT_EQ(status(second), 200);
    EXPECT_EQ(first.requestCount(), 1u);
}

TEST(ZPNetworkThread, DownloadLandsWhole) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    // 300003 bytes with an ending of its own, so a lost tail fails the comparison.
    const std::string content = std::string(300000, 'd') + "end";
    const std::string source = server.folder() + "/source.bin";
    std::ofstream(source, std::ios::binary) << content;
    server.serveFile("/file.bin", source);

    zptest::TempHome home;
    const std::string target = home.file("downloads/nested/file.bin");
    ZPNetworkRequest request = get(server.url("/file.bin"));
    request.downloadPath = target;
    Outcome outcome;
    ZPNetworkThread::shared().submit(request, outcome.recorder());
    awaitExactlyOne(outcome);

    EXPECT_EQ(outcome.result.httpStatus, 200);
    EXPECT_EQ(outcome.result.error, "");
    // The data goes to downloadPath, so body stays empty even when the download succeeds.
    EXPECT_EQ(outcome.result.body, "");
    EXPECT_EQ(readFile(target), content);
    EXPECT_EQ(filesStartingWith(home.file("downloads/nested"), "file.bin.part"), 0);
}

// The download file is made while the connection is under way; when it cannot be made (here
// its folder is a plain file) the request fails once with the write error and leaves nothing.
TEST(ZPNetworkThread, ADownloadThatCannotBeWrittenFailsOnce) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    const std::string source = server.folder() + "/source.bin";
    std::ofstream(source, std::ios::binary) << std::string(50000, 'w');
    server.serveFile("/file.bin", source);

    zptest::TempHome home;
    std::ofstream(home.file("blocked")) << "not a folder";
    ZPNetworkRequest request = get(server.url("/file.bin"));
    request.downloadPath = home.file("blocked/file.bin");
    Outcome outcome;
    ZPNetworkThread::shared().submit(request, outcome.recorder());
    awaitExactlyOne(outcome);

    EXPECT_EQ(outcome.result.error, "Cannot write the download file");
    // The file in the way must survive; it may not be removed to make room for the download.
    EXPECT_EQ(readFile(home.file("blocked")), "not a folder");
}

// In a headless run the reply and the download's progress come at the asking refresh plus the
// network latency, progress first and on the main thread, however fast the server was: a
// progress bar draws the same in every run.
TEST(ZPNetworkThread, OnFixedHandOversProgressAndReplyComeTogetherAtTheReplysRefresh) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    const std::string content(300000, 'p');
    const std::string source = server.folder() + "/source.bin";
    std::ofstream(source, std::ios::binary) << content;
    server.serveFile("/file.bin", source);
    zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
    zhost::HostRunLoop& loop = zhost::HostRunLoop::main();
    loop.reset();
    // The scheduler is updated at each refresh with a step of 0 seconds, so refreshes pass without
    // adding time to what is scheduled.
    loop.addDisplayLink(1, [](double) { zcore::Director::getInstance()->getScheduler()->update(0.0f); });
    // Four refreshes of latency, the number behind the 5 expected for the reply below.
    zhost::HostHandOver::instance().enable(4);

    zptest::TempHome home;
    ZPNetworkRequest request = get(server.url("/file.bin"));
    request.downloadPath = home.file("file.bin");
    std::vector<std::uint64_t> progressRefreshes;
    std::uint64_t lastReceived = 0;
    bool progressOffTheLoop = false;
    // Only records what it sees; the checks wait until the process-wide clock and loop have been
    // put back.
    request.onProgress = [&](std::uint64_t received, std::uint64_t) {
        progressRefreshes.push_back(loop.currentRefresh());
        lastReceived = received;
        // Once set the flag stays set, so a single call from another thread is enough to fail the
        // test.
        progressOffTheLoop = progressOffTheLoop || !loop.isLoopThread();
    };
    Outcome outcome;
    std::uint64_t replyRefresh = 0;
    // Brings the loop to refresh 1, so that the request is submitted at a known refresh.
    loop.runOnce();
    // Each call of recorder() makes a new callback, but all of them write to the same outcome, so
    // one made on the spot is enough.
    ZPNetworkThread::shared().submit(request, [&](const ZPNetworkResult& result) {
        outcome.recorder()(result);
        replyRefresh = loop.currentRefresh();
    });
    // The reply is due at refresh 5. The limit of 20 ends the wait if it gets lost, and the check
    // on calls then fails.
    while (outcome.calls == 0 && loop.refreshCount() < 20)
        loop.runOnce();
    // Undone before the checks, because a failed ASSERT leaves the test at once and would leave
    // the virtual clock and the delayed hand-over switched on for later tests.
    zhost::HostHandOver::instance().disable();
    loop.reset();
    zhost::HostClock::setCurrent(nullptr);

    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result.httpStatus, 200);
    EXPECT_EQ(replyRefresh, 5u) << "asked at refresh 1, four refreshes of latency";
    ASSERT_FALSE(progressRefreshes.empty());
    // Progress may be reported in several calls, but each of them has to fall on the reply's own
    // refresh.
    for (std::uint64_t refresh : progressRefreshes)
        EXPECT_EQ(refresh, 5u);
    EXPECT_FALSE(progressOffTheLoop);
    EXPECT_EQ(lastReceived, content.size());
}

// A download that does not complete leaves the earlier file as it was and no temporary file.
TEST(ZPNetworkThread, FailedDownloadKeepsTheEarlierFile) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    const std::string source = server.folder() + "/source.bin";
    std::ofstream(source, std::ios::binary) << std::string(50000, 'n');

    TestHttpsServer::FileOptions failing;
    failing.failStatus = 503;
    server.serveFile("/failing", source, failing);
    TestHttpsServer::FileOptions cut;
    // The server stops after 1000 of the 50000 bytes, so the reply begins as a normal 200 and
    // breaks off later.
    cut.truncateAfter = 1000;
    server.serveFile("/cut", source, cut);
    server.serveFile("/large", source);

    struct Case {
        const char* name;
        std::string path;
        long status;
        bool transportError;
    };
    // The 503 is a complete exchange and leaves error empty, yet its body must not replace the
    // target. The large file arrives as 200 but its 50000 bytes exceed the 20000 allowed below.
    const std::vector<Case> cases = {
        {"server error", "/failing", 503, false},
        {"connection closes early", "/cut", 200, true},
        {"file over the cap", "/large", 200, true},
    };
    zptest::TempHome home;
    const std::string target = home.file("file.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so that damage done by one cannot be taken for damage done
        // by the next.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "old content";
        ZPNetworkRequest request = get(server.url(c.path));
        request.downloadPath = target;
        request.maxResponseBytes = 20000;
        Outcome outcome;
        ZPNetworkThread::shared().submit(request, outcome.recorder());
        awaitExactlyOne(outcome);
        EXPECT_EQ(outcome.result.httpStatus, c.status);
        EXPECT_EQ(outcome.result.error.empty(), !c.transportError);
        EXPECT_EQ(readFile(target), "old content");
        EXPECT_EQ(filesStartingWith(home.path(), "file.bin.part"), 0);
    }
}

TEST(ZPNetworkThread, ManyRequestsRunTogetherAndEachAnswersOnce) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    server.setHandler("/echo", [](const TestHttpsServer::Request& request) {
        TestHttpsServer::Reply reply;
        // The path comes back with its query, so each reply can be matched to the request that
        // asked for it.
        reply.body = request.path;
        reply.delayBeforeHeadersMs = 300;
        return reply;
    });

    // At 300 ms each, 24 requests in a row would take 7200 ms, well over the 4000 ms allowed
    // below.
    constexpr int kCount = 24;
    // Given its full size up front: the recorders point at the elements, and growing the vector
    // would move them.
    std::vector<Outcome> outcomes(kCount);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i)
        ZPNetworkThread::shared().submit(get(server.url("/echo?i=" + std::to_string(i))), outcomes[i].recorder());
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] {
        for (const Outcome& o : outcomes)
            if (o.calls == 0)
                return false;
        return true;
    }));
    // Leaves time for an unwanted second answer to arrive before the counts are compared.
    zptest::pumpMainThreadFor(50ms);
    // One after the other this would take kCount * 300 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4000ms);
    // Shows the overlap directly, without relying on timing.
    EXPECT_GT(server.maxConcurrentConnections(), 1);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(outcomes[i].calls, 1);
        EXPECT_EQ(outcomes[i].result.body, "/echo?i=" + std::to_string(i));
    }
}

TEST(ZPNetworkThread, CancelEndsARequestInFlightOnce) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    server.setNeverAnswer("/stuck");

    Outcome outcome;
    const auto id = ZPNetworkThread::shared().submit(get(server.url("/stuck")), outcome.recorder());
    // Waits until the server has the request, so that the cancel meets one in flight and not one
    // still to be sent.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));
    ZPNetworkThread::shared().cancel(id);
    awaitExactlyOne(outcome);
    EXPECT_EQ(outcome.result.error, "Cancelled");
    // Cancelling a finished request changes nothing.
    ZPNetworkThread::shared().cancel(id);
    zptest::pumpMainThreadFor(50ms);
    EXPECT_EQ(outcome.calls, 1);
}

TEST(ZPNetworkThread, ShutdownDoesNotWaitForAStuckPeer) {
    TestHttpsServer server;
    ZPNetworkThread::setCAFile(server.caFile());
    server.setNeverAnswer("/stuck");

    Outcome inFlight;
    ZPNetworkThread::shared().submit(get(server.url("/stuck")), inFlight.recorder());
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.requestCount() == 1; }));

    const auto started = std::chrono::steady_clock::now();
    ZPNetworkThread::shared().shutdown();
    // Only the shutdown call is timed. The peer never answers, so a shutdown that waited for open
    // transfers would overrun this.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
    // Pumping goes on after the shutdown, so an answer queued for the main thread still gets
    // delivered.
    awaitExactlyOne(inFlight);
    EXPECT_EQ(inFlight.result.error, "Cancelled: the network thread stopped");

    Outcome late;
    // A request submitted after the shutdown is not dropped: its callback runs with the same text
    // as one cut off in flight.
    ZPNetworkThread::shared().submit(get(server.url("/stuck")), late.recorder());
    awaitExactlyOne(late);
    EXPECT_EQ(late.result.error, "Cancelled: the network thread stopped");
    // A second shutdown must return too, with the thread already stopped.
    ZPNetworkThread::shared().shutdown();
}

}  // namespace
