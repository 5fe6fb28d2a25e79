/*
 * Checks the WebSocket client against real TLS servers on the loopback address, from refused
 * addresses to floods of messages. A recording delegate turns the socket's callbacks into a list
 * of short event texts, and most checks compare that list with the exact expected order. Callbacks
 * are awaited by pumping the main thread, so a test that sleeps instead of pumping is deliberately
 * playing a busy main thread. The first fixture talks to a well-behaved server that can echo,
 * push, hold back or drop; the second plays byte scripts with broken frames and reads back the
 * frames the client sent. Both servers live in the fixture and outlast the sockets made in a test
 * body.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPCrypto.h"
#include "HostileWebSocketServer.h"
#include "LoopbackPort.h"
#include "LoopbackWebSocketServer.h"
#include "MainThreadPump.h"
#include "Networking/WebSocket.h"
#include "TestFiles.h"
#include "TestHttpsServer.h"

namespace websocket_test {

using namespace std::chrono_literals;
using zcore::network::WebSocket;
using zptest::LoopbackWebSocketServer;
using Frame = LoopbackWebSocketServer::Frame;
using zptest::HostileWebSocketServer;

// The returned name becomes part of the recorded event, such as "error:TimedOut", so changing a
// text here breaks the event lists expected further down.
const char* errorName(WebSocket::ErrorCode code)
{
    switch (code) {
    case WebSocket::ErrorCode::InvalidURL: return "InvalidURL";
    case WebSocket::ErrorCode::ConnectionFailure: return "ConnectionFailure";
    case WebSocket::ErrorCode::TimedOut: return "TimedOut";
    case WebSocket::ErrorCode::MessageTooLarge: return "MessageTooLarge";
    case WebSocket::ErrorCode::ProtocolError: return "ProtocolError";
    case WebSocket::ErrorCode::InvalidText: return "InvalidText";
    case WebSocket::ErrorCode::BacklogOverflow: return "BacklogOverflow";
    }
    // Reached only by a value outside the enumerators above; the event then reads "error:?" and
    // matches no expected list.
    return "?";
}

// Records every delegate call as a short event text, in order; messages keep their bytes.
struct RecordingDelegate : WebSocket::Delegate {
    struct Message {
        std::string bytes;
        bool isBinary = false;
        // Set for text messages only; for binary ones it stays false whatever byte follows the
        // data.
        bool endsWithNul = false;
    };

    std::vector<std::string> events;
    std::vector<Message> messages;
    // Sticky: once one callback has come from another thread it stays true, so a single check at
    // the end of a test covers the whole run.
    bool offMainThread = false;
    // Taken when the delegate is constructed, so the delegate has to be created on the thread that
    // pumps.
    std::thread::id mainThread = std::this_thread::get_id();
    // Optional hooks that let a test act on the socket from inside a callback; an empty one is
    // skipped.
    std::function<void(WebSocket*)> afterOpen;
    std::function<void(WebSocket*, const Message&)> afterMessage;
    std::function<void(WebSocket*)> afterClose;

    void note(const std::string& event)
    {
        events.push_back(event);
        offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
    }
    void onOpen(WebSocket* ws) override
    {
        // The event is recorded before the hook runs, so whatever the hook sets off is listed
        // after it.
        note("open");
        if (afterOpen)
            afterOpen(ws);
    }
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override
    {
        // For text this reads the byte just past the length, which the socket has to supply as a
        // terminating NUL. The && stops that read for binary data, where no such byte is expected.
        Message message{std::string(data.bytes, data.len), data.isBinary, !data.isBinary && data.bytes[data.len] == '\0'};
        // The hook below gets the local copy rather than the vector's element, so its reference
        // stays valid even if the vector grows.
        messages.push_back(message);
        note(data.isBinary ? "binary" : "text");
        if (afterMessage)
            afterMessage(ws, message);
    }
    void onClose(WebSocket* ws) override
    {
        note("close");
        // The hook may delete the socket, so nothing here touches ws after the call.
        if (afterClose)
            afterClose(ws);
    }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override { note(std::string("error:") + errorName(error)); }

    // Looks at the last event, not at any event: if something followed the close, this would turn
    // false again.
    bool closed() const { return !events.empty() && events.back() == "close"; }
    // Looks at the first event, so it stays true after later messages and even after the close.
    bool opened() const { return !events.empty() && events.front() == "open"; }
    int count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == event;
        return n;
    }
};

// The events after the socket closed, with a little more pumping to show nothing follows.
void awaitClose(RecordingDelegate& delegate, std::chrono::milliseconds deadline = 5000ms)
{
    // A failed ASSERT leaves only this helper; the calling test continues with its own checks,
    // which then show the events that did arrive.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.closed(); }, deadline));
    // The extra pumping gives a second close or a late message the chance to be recorded, so that
    // the caller's comparison of the whole list can catch it.
    zptest::pumpMainThreadFor(100ms);
}

// GoogleTest builds a new fixture for each test, so the server's connection count and received
// frames start afresh every time, but they add up over the cases looped through within one test.
class WebSocketTest : public ::testing::Test {
protected:
    // Opens a socket on the test server and waits for onOpen.
    void open(WebSocket& ws, RecordingDelegate& delegate, const std::vector<std::string>& protocols = {})
    {
        ASSERT_TRUE(ws.init(&delegate, server.url("/chat"), protocols, server.caFile()));
        // Waits for any event rather than for "open": a failed connection then ends the wait at
        // once, and the next line prints the error instead of a bare timeout.
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !delegate.events.empty(); }));
        ASSERT_EQ(delegate.events, std::vector<std::string>{"open"});
    }

    LoopbackWebSocketServer server;
};

// The two cases in which init returns false. The delegate then gets no callback at all, unlike a
// malformed address, which is accepted and reported later through onError and onClose.
TEST_F(WebSocketTest, EmptyAddressAndSecondInitReturnFalseAndCallNothing)
{
    RecordingDelegate delegate;
    {
        WebSocket ws;
        EXPECT_FALSE(ws.init(&delegate, "", {}, server.caFile()));
        // Calls on a socket that was never started must be harmless and must not produce a close
        // event either.
        ws.send("dropped");
        ws.closeAsync();
        zptest::pumpMainThreadFor(150ms);
        EXPECT_TRUE(delegate.events.empty());
    }

    WebSocket ws;
    open(ws, delegate);
    RecordingDelegate second;
    // The refused call must not replace the first delegate or open a second connection; the count
    // of 1 below belongs to the first init alone.
    EXPECT_FALSE(ws.init(&second, server.url("/other"), {}, server.caFile()));
    zptest::pumpMainThreadFor(150ms);
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(server.connectionCount(), 1);
}

// A non-empty address that cannot be used makes init return true; the verdict comes through the
// delegate, so callers have one path for all later failures.
TEST_F(WebSocketTest, AddressesThatAreNotWssEndInErrorThenClose)
{
    const int port = server.port();
    const std::string authority = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string url;
    };
    // Several addresses carry the running server's real port, so one that was wrongly accepted
    // could actually connect and show in the final count. The others break one part each: no host,
    // port 99999 above the 65535 limit, an empty port, a user name, a space, and a line break that
    // would add a header line to the request.
    for (const Case& c : {Case{"ws://" + authority + "/chat"}, Case{"https://" + authority + "/chat"},
                          Case{"wss://"}, Case{"wss://:" + std::to_string(port) + "/"},
                          Case{"wss://127.0.0.1:99999/"}, Case{"wss://127.0.0.1:/"},
                          Case{"wss://user:pw@" + authority + "/"}, Case{"wss://" + authority + "/a b"},
                          Case{"wss://" + authority + "/a\r\nX-Injected: 1"}, Case{"chat"}}) {
        SCOPED_TRACE(c.url);
        RecordingDelegate delegate;
        WebSocket ws;
        EXPECT_TRUE(ws.init(&delegate, c.url, {}, server.caFile()));
        awaitClose(delegate);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"error:InvalidURL", "close"}));
    }
    // Zero after all the cases shows that the addresses were turned down before any WebSocket
    // connection was made.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(WebSocketTest, FailedConnectionsGiveErrorThenCloseOnceOnTheMainThread)
{
    // Each server fails for its own reason although it is running and reachable, so only the
    // certificate check can keep the socket from opening.
    LoopbackWebSocketServer fromOtherCA(LoopbackWebSocketServer::Certificate::OtherCA);
    LoopbackWebSocketServer forOtherHost(LoopbackWebSocketServer::Certificate::WrongHost);
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
    };
    const std::string missingCA = zptest::freshFolder("websocket-ca") + "/missing.pem";
    // The last case uses the fixture's good server and changes only the CA file, which shows that
    // an unreadable file fails the connection instead of switching verification off.
    for (const Case& c : {Case{"nothing listening", "wss://127.0.0.1:" + std::to_string(zptest::closedLoopbackPort()) + "/", server.caFile()},
                          Case{"certificate from another CA", fromOtherCA.url("/chat"), fromOtherCA.caFile()},
                          Case{"certificate for another host", forOtherHost.url("/chat"), forOtherHost.caFile()},
                          Case{"CA file that is not there", server.url("/chat"), missingCA}}) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        WebSocket ws;
        // Shorter than the 5 s that awaitClose allows: an attempt that hangs ends as
        // "error:TimedOut" and fails the comparison with a readable event.
        ws.setConnectTimeout(3000ms);
        ASSERT_TRUE(ws.init(&delegate, c.url, {}, c.caFile));
        // Sent before the socket is open, so it is dropped; it must add no event and must not
        // disturb the failure that follows.
        ws.send("never sent");
        awaitClose(delegate);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"error:ConnectionFailure", "close"}));
        EXPECT_FALSE(delegate.offMainThread);
    }
    // The certificate failures must end before the upgrade, so neither server may have counted a
    // WebSocket connection.
    EXPECT_EQ(fromOtherCA.connectionCount(), 0);
    EXPECT_EQ(forOtherHost.connectionCount(), 0);
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(WebSocketTest, PeersThatNeverFinishTheHandshakeAreEndedByTheConnectTimeout)
{
    // One accepts and never speaks TLS; the other finishes TLS and never answers the upgrade.
    zptest::TestHttpsServer silent;
    silent.setSilent(true);
    zptest::TestHttpsServer unanswered;
    unanswered.setNeverAnswer("/chat");
    struct Case {
        const char* name;
        // A reference, because both cases have to use the running servers declared above.
        zptest::TestHttpsServer& peer;
    };
    for (const Case& c : {Case{"no TLS", silent}, Case{"no upgrade", unanswered}}) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        WebSocket ws;
        // One timeout has to cover the whole opening, TLS and upgrade alike. With 400 ms for the
        // attempt and 100 ms of extra pumping in awaitClose, a case takes about half a second, far
        // below the 3 s limit checked at the end.
        ws.setConnectTimeout(400ms);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(ws.init(&delegate, "wss://127.0.0.1:" + std::to_string(c.peer.port()) + "/chat", {}, c.peer.caFile()));
        awaitClose(delegate, 5000ms);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"error:TimedOut", "close"}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    }
}

TEST_F(WebSocketTest, SendIsDroppedUntilOpenThenArrivesAsOneTextFrame)
{
    // The server answers the upgrade only after the early sends, so the socket is surely
    // still connecting when they are made (on a loaded machine it could open first).
    server.setHoldHandshakes(true);
    RecordingDelegate delegate;
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, server.url("/chat"), {}, server.caFile()));
    ws.send("too early");
    // One held handshake means that TLS is done and the upgrade request has arrived, so the next
    // send falls in a later stage of connecting than the first one.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return server.heldHandshakes() == 1; }));
    ws.send("upgrade not answered yet");
    EXPECT_TRUE(delegate.events.empty());
    server.setHoldHandshakes(false);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.opened(); }));
    ws.send("hello");
    // The test pushes nothing itself: the reply is the server's echo of "hello".
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !delegate.messages.empty(); }));
    zptest::pumpMainThreadFor(100ms);

    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text"}));
    // Exactly one frame proves that the two early sends were dropped, not kept and sent once the
    // socket opened.
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].payload, "hello");
    EXPECT_FALSE(server.received()[0].isBinary);
    ASSERT_EQ(delegate.messages.size(), 1u);
    EXPECT_EQ(delegate.messages[0].bytes, "hello");
    EXPECT_FALSE(delegate.messages[0].isBinary);
    EXPECT_TRUE(delegate.messages[0].endsWithNul);
    EXPECT_FALSE(delegate.offMainThread);
}

TEST_F(WebSocketTest, ReceivedMessagesAreWholeWithTheirKind)
{
    RecordingDelegate delegate;
    WebSocket ws;
    open(ws, delegate);

    std::string large(200000, 'x');
    // Puts a changing letter every 997 bytes, 'a' at 0, 'j' at 997 (997 % 26 is 9) and 's' at
    // 1994, so that fragments joined in the wrong order or with bytes lost do not compare equal.
    for (std::size_t i = 0; i < large.size(); i += 997)
        large[i] = static_cast<char>('a' + i % 26);
    // The explicit length keeps all five bytes; without it the string would end at the leading
    // NUL.
    const std::string binary("\x00\x01\x02\xff\x00", 5);
    server.push(Frame{"short", false});
    // 200000 bytes in pieces of 16384 make 13 frames, the last with 3392 bytes, and must still
    // arrive as one message.
    server.push(Frame{large, false}, 16384);   // in continuation frames
    server.push(Frame{binary, true});
    // Ten bytes in pieces of three go out as 3, 3, 3 and 1; the joined message must keep the
    // binary kind given by its first frame.
    server.push(Frame{binary + binary, true}, 3);
    // An empty message still counts as a message, and as text it must still be followed by a NUL.
    server.push(Frame{"", false});
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.messages.size() >= 5; }));
    // The wait above ends at five messages; this extra time lets a wrongly split sixth one appear
    // before the exact count is checked.
    zptest::pumpMainThreadFor(100ms);

    ASSERT_EQ(delegate.messages.size(), 5u);
    struct Expected {
        std::string bytes;
        bool isBinary;
    };
    const Expected expected[] = {{"short", false}, {large, false}, {binary, true}, {binary + binary, true}, {"", false}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delegate.messages[i].bytes, expected[i].bytes);
        EXPECT_EQ(delegate.messages[i].isBinary, expected[i].isBinary);
        if (!expected[i].isBinary) {
            EXPECT_TRUE(delegate.messages[i].endsWithNul);
        }
    }
}

TEST_F(WebSocketTest, ManyMessagesKeepTheirOrderBothWays)
{
    RecordingDelegate delegate;
    WebSocket ws;
    open(ws, delegate);
    const int count = 300;
    for (int i = 0; i < count; ++i)
        ws.send("message " + std::to_string(i));
    // The echoes return on the same connection, so once all 300 are back the server has received
    // every frame and its list can be read.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.messages.size() >= count; }, 10000ms));

    const std::vector<Frame> received = server.received();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
    ASSERT_EQ(delegate.messages.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(received[i].payload, "message " + std::to_string(i));
        EXPECT_EQ(delegate.messages[i].bytes, "message " + std::to_string(i));
    }

    // Frames held back and then released arrive in a burst, many to one read.
    server.setHoldBack(true);
    for (int i = 0; i < 100; ++i)
        server.push(Frame{"burst " + std::to_string(i), false}, i % 3 == 0 ? 4 : 0);
    zptest::pumpMainThreadFor(200ms);
    // Still the old count: this proves that the burst really was held, without which the rest
    // would only repeat the first half.
    ASSERT_EQ(delegate.messages.size(), static_cast<std::size_t>(count));
    server.setHoldBack(false);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.messages.size() >= count + 100; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(delegate.messages[count + i].bytes, "burst " + std::to_string(i));
}

// The cap is inclusive: a message of exactly kMaxMessageBytes is delivered, and one byte more ends
// the connection.
TEST_F(WebSocketTest, MessagesOverTheCapEndTheConnection)
{
    struct Case {
        const char* name;
        std::size_t fragmentBytes;
    };
    // In the second case each fragment is far below the cap, so the client has to check the
    // running total of the message and not just the length of a frame.
    for (const Case& c : {Case{"one frame", 0}, Case{"in fragments", 65536}}) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        WebSocket ws;
        open(ws, delegate);
        server.push(Frame{std::string(WebSocket::kMaxMessageBytes, 'a'), false}, c.fragmentBytes);
        server.push(Frame{std::string(WebSocket::kMaxMessageBytes + 1, 'b'), false}, c.fragmentBytes);
        // Already on its way when the fault occurs; it must not be delivered after the error.
        server.push(Frame{"after", false});
        awaitClose(delegate);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text", "error:MessageTooLarge", "close"}));
        ASSERT_EQ(delegate.messages.size(), 1u);
        EXPECT_EQ(delegate.messages[0].bytes.size(), WebSocket::kMaxMessageBytes);
    }
}

TEST_F(WebSocketTest, CloseAsyncReturnsAtOnceAndOneCloseFollows)
{
    struct Case {
        const char* name;
        bool serverHoldsBack;  // never answers the close frame
    };
    for (const Case& c : {Case{"server answers", false}, Case{"server holds back", true}}) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        WebSocket ws;
        open(ws, delegate);
        server.setHoldBack(c.serverHoldsBack);
        // The clock covers the call alone: closeAsync may only start the closing, and the rest
        // happens while the main thread is pumped.
        const auto start = std::chrono::steady_clock::now();
        ws.closeAsync();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "a close that waited for the answer takes 2 s";
        // A second close and a send during the closing must both do nothing: one "close" event
        // follows, and the server receives no frame.
        ws.closeAsync();
        ws.send("after close");
        // Longer than the default, because the socket gives a server that does not answer about 2
        // s before it closes anyway.
        awaitClose(delegate, 6000ms);
        zptest::pumpMainThreadFor(200ms);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "close"}));
        // The hold-back is state of the shared server, so it is lifted before the next case and
        // the final check.
        server.setHoldBack(false);
    }
    zptest::pumpMainThreadFor(100ms);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(WebSocketTest, CloseAsyncWhileConnectingAbandonsTheAttemptWithoutError)
{
    zptest::TestHttpsServer silent;
    silent.setSilent(true);
    RecordingDelegate delegate;
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, "wss://127.0.0.1:" + std::to_string(silent.port()) + "/", {}, silent.caFile()));
    // Gives the attempt time to get under way, so that the close meets a connection stuck in its
    // handshake.
    zptest::pumpMainThreadFor(100ms);
    ws.closeAsync();
    awaitClose(delegate, 3000ms);
    // The close was asked for, so it is no failure: there is no error event, and no "open" comes
    // before the "close".
    EXPECT_EQ(delegate.events, std::vector<std::string>{"close"});
}

TEST_F(WebSocketTest, AServerThatDropsTheConnectionGivesOneClose)
{
    RecordingDelegate delegate;
    WebSocket ws;
    open(ws, delegate);
    server.dropConnections();
    awaitClose(delegate);
    // Counts events instead of comparing the whole list, so the test leaves open whether an error
    // is reported before the close.
    EXPECT_EQ(delegate.count("close"), 1);
    EXPECT_EQ(delegate.count("open"), 1);
    ws.send("after the drop");
    zptest::pumpMainThreadFor(100ms);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(WebSocketTest, TheOwnerMayDeleteTheSocketInsideOnClose)
{
    RecordingDelegate delegate;
    // A raw pointer, because ownership passes to the onClose hook; a smart pointer here would
    // delete the socket a second time.
    auto* ws = new WebSocket();
    delegate.afterClose = [&](WebSocket* closing) {
        EXPECT_EQ(closing, ws);
        delete closing;
        // The hook captured the variable by reference, so clearing it tells the test that the
        // deletion took place and turns the later delete into a no-op.
        ws = nullptr;
    };
    // The close is requested from inside onOpen, so the test also covers a socket that is told to
    // close while it is running a callback.
    delegate.afterOpen = [](WebSocket* opened) { opened->closeAsync(); };
    ASSERT_TRUE(ws->init(&delegate, server.url("/chat"), {}, server.caFile()));
    awaitClose(delegate);
    EXPECT_EQ(ws, nullptr);
    delete ws;  // only when onClose never came: no socket outlives its delegate
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "close"}));
}

TEST_F(WebSocketTest, DestroyingASocketStopsItAndNoCallbackFollows)
{
    zptest::TestHttpsServer silent;
    silent.setSilent(true);
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        bool waitForOpen;
    };
    for (const Case& c : {Case{"while connecting", "wss://127.0.0.1:" + std::to_string(silent.port()) + "/", silent.caFile(), false},
                          Case{"just after init", server.url("/chat"), server.caFile(), false},
                          Case{"while open and receiving", server.url("/chat"), server.caFile(), true}}) {
        SCOPED_TRACE(c.name);
        // Declared before the socket and so still alive after it: a late callback would add an
        // event that the test can count.
        RecordingDelegate delegate;
        auto ws = std::make_unique<WebSocket>();
        ASSERT_TRUE(ws->init(&delegate, c.url, {}, c.caFile));
        if (c.waitForOpen) {
            ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.opened(); }));
            for (int i = 0; i < 50; ++i)
                server.push(Frame{"pushed " + std::to_string(i), false});
            // Sleeping instead of pumping leaves the messages queued, so the destruction below
            // meets callbacks that are waiting to run.
            std::this_thread::sleep_for(50ms);  // messages reach the main thread's queue unread
        }
        const std::size_t eventsBefore = delegate.events.size();
        const auto start = std::chrono::steady_clock::now();
        // The destructor has to stop the network work and cancel what is already queued for the
        // main thread; the pumping that follows would run anything left over.
        ws.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // far below any network timeout
        zptest::pumpMainThreadFor(300ms);
        EXPECT_EQ(delegate.events.size(), eventsBefore);
    }
}

TEST_F(WebSocketTest, SubProtocolsAreOfferedOnlyWhenGiven)
{
    {
        RecordingDelegate delegate;
        WebSocket ws;
        open(ws, delegate);
        EXPECT_EQ(server.lastRequestedProtocols(), "");
    }
    RecordingDelegate delegate;
    WebSocket ws;
    open(ws, delegate, {"zp-echo"});
    EXPECT_EQ(server.lastRequestedProtocols(), "zp-echo");
}

TEST_F(WebSocketTest, FrameContentsNeverReachTheLog)
{
    const std::string secretOut = "ClientAuthenticate-key-0f3a9c";
    const std::string secretIn = "pushed-secret-77d1e2";
    const std::string log = zptest::capturedStdout([&] {
        RecordingDelegate delegate;
        WebSocket ws;
        open(ws, delegate);
        ws.send(secretOut);
        server.push(Frame{secretIn, false});
        // Makes the socket fail with MessageTooLarge while the text sits in the oversized message,
        // since error paths are where contents are most easily logged.
        server.push(Frame{std::string(WebSocket::kMaxMessageBytes + 1, 'z') + secretIn, false});
        awaitClose(delegate);
        ws.send(secretOut);  // dropped, with a log line
    });
    EXPECT_EQ(log.find(secretOut), std::string::npos) << log;
    EXPECT_EQ(log.find(secretIn), std::string::npos) << log;
    // Guards the two checks above: on an empty log they would pass without proving anything, so at
    // least the socket's own log line must have been captured.
    EXPECT_NE(log.find("WebSocket"), std::string::npos);
}

// The clan chat's opening exchange, as its delegate drives it.
TEST_F(WebSocketTest, ChatOpeningExchangeEndsWithTheSocketDeletedInOnClose)
{
    const std::string connectionID = "conn-4711";
    const std::string integrity = "0123456789abcdef0123456789abcdef01";  // a test value
    // The responder decides the answers here: "GetConnection" gets
    // {"Type":"Authenticate","ConnectionID":"conn-4711"}, and any other frame gets none, which is
    // why the expected events hold a single "text".
    server.setResponder([&](const Frame& frame) {
        if (frame.payload == "GetConnection")
            return std::vector<Frame>{{R"({"Type":"Authenticate","ConnectionID":")" + connectionID + R"("})", false}};
        return std::vector<Frame>{};
    });

    std::string sentFrame;
    RecordingDelegate delegate;
    auto* ws = new WebSocket();
    delegate.afterOpen = [](WebSocket* socket) { socket->send("GetConnection"); };
    delegate.afterMessage = [&](WebSocket* socket, const RecordingDelegate::Message& message) {
        const nlohmann::json in = nlohmann::json::parse(message.bytes);
        ASSERT_EQ(in.at("Type"), "Authenticate");
        nlohmann::json out = nlohmann::json::parse(R"({"Type":"ClientAuthenticate","User":"player-1","Time":1.5e12})");
        // The key is the MD5 of the connection ID the server just sent, an underscore and the
        // shared secret, so it can only be computed after the first reply.
        out["Key"] = ZPCrypto::MD5(in.at("ConnectionID").get<std::string>() + "_" + "shared-secret");
        // Serialised once and kept: the checksum below covers these exact bytes, and the same
        // bytes have to be sent.
        const std::string text = out.dump();
        // The frame is an underscore, the first 10 characters of the checksum and then the JSON,
        // which therefore starts at index 11. The checksum covers the integrity value, the
        // connection ID and the JSON, in that order.
        sentFrame = "_" + ZPCrypto::MD5(integrity + connectionID + text).substr(0, 10) + text;
        socket->send(sentFrame);
        // Called straight after the send: the close must let the waiting frame go out first, which
        // the server's second received frame confirms.
        socket->closeAsync();
    };
    delegate.afterClose = [&](WebSocket* closing) {
        delete closing;
        ws = nullptr;
    };
    ASSERT_TRUE(ws->init(&delegate, server.url("/sandbox"), {}, server.caFile()));
    awaitClose(delegate);

    EXPECT_EQ(ws, nullptr);
    delete ws;  // only when onClose never came
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text", "close"}));
    const std::vector<Frame> received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].payload, "GetConnection");
    EXPECT_EQ(received[1].payload, sentFrame);
    EXPECT_FALSE(received[1].isBinary);
}

// A server that writes hand-made frames: every fault must end in onError, then onClose, with
// the close status that names it sent back, and nothing after the fault delivered.
class WebSocketHostileServerTest : public ::testing::Test {
protected:
    // Opcode 1 marks a text frame. With fin false the message stays open, and the frames that
    // follow must be continuations, opcode 0.
    static std::string text(std::string_view payload, bool fin = true) { return HostileWebSocketServer::frame(1, payload, fin); }
    static std::string continuation(std::string_view payload, bool fin = true)
    {
        return HostileWebSocketServer::frame(0, payload, fin);
    }

    // Connects, lets the server write the script and waits until the client has hung up
    // (or, for a connection that stays open, a little while), then closes the socket.
    void run(RecordingDelegate& delegate, const std::string& script, bool staysOpen = false)
    {
        hostile.setScript(script);
        // The server is used for many cases in a row, and its hung-up flag could still describe
        // the previous client; requiring a higher connection count ties the flag to this run.
        const int before = hostile.connections();
        WebSocket ws;
        ASSERT_TRUE(ws.init(&delegate, hostile.url("/chat"), {}, hostile.caFile()));
        if (staysOpen) {
            zptest::pumpMainThreadFor(300ms);
            ASSERT_FALSE(delegate.closed());
            // Returning destroys the socket while it is still connected; the delegate and the
            // server keep what was recorded for the caller to check.
            return;
        }
        awaitClose(delegate);
        // The close event can come before the server has read the client's last bytes. Waiting for
        // the hang-up makes the list of client frames complete before its close code is read.
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return hostile.connections() > before && hostile.clientHungUp(); }));
    }

    // The status of the client's close frame; -1 for a close frame without one, 0 for none.
    int clientCloseCode() const
    {
        // Opcode 8 is the close frame. The first one found decides, and 0 can stand for "none"
        // because it is no valid close status.
        for (const HostileWebSocketServer::ClientFrame& frame : hostile.clientFrames())
            if (frame.opcode == 8)
                return frame.closeCode();
        return 0;
    }

    // Without pumping the main thread: waits (up to two seconds) until the server's writes
    // have stood still for a moment.
    void awaitStalledWrites() const
    {
        std::size_t written = 0;
        // Forty samples 50 ms apart make the limit of two seconds.
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(50ms);
            const std::size_t now = hostile.bytesWritten();
            // Two equal samples in a row count as a stall, but not before the twelfth, about 600
            // ms in, so a server that is slow to start writing is not mistaken for a stalled one.
            if (i > 10 && now == written)
                break;
            written = now;
        }
    }

    HostileWebSocketServer hostile;
};

TEST_F(WebSocketHostileServerTest, UpgradeAnswersThatDoNotSwitchToTheProtocolAreRefused)
{
    // The server replaces {accept} with the key that fits the client's request, so an answer built
    // on this text is valid apart from what a case changes.
    const std::string good = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: {accept}\r\n";
    struct Case {
        const char* name;
        std::string head;
        bool opens;
    };
    // The first answer shows what must be tolerated: header names and values in any case, and
    // "upgrade" as one of several Connection tokens. The last one never sends the blank line that
    // ends a head; since ConnectionFailure is expected and not TimedOut, it has to be refused
    // before the 3 s connect timeout.
    const Case cases[] = {
        {"names in any case, Connection with two tokens",
         "HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nconnection: keep-alive, upgrade\r\n"
         "sec-websocket-accept: {accept}\r\n\r\n",
         true},
        {"refused", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", false},
        {"200 with the right headers", "HTTP/1.1 200 OK\r\n" + good + "\r\n", false},
        {"wrong accept key", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n", false},
        {"no accept key", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", false},
        {"no Upgrade header", "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: {accept}\r\n\r\n",
         false},
        {"an extension that was not offered",
         "HTTP/1.1 101 Switching Protocols\r\n" + good + "Sec-WebSocket-Extensions: permessage-deflate\r\n\r\n", false},
        {"a sub-protocol that was not offered",
         "HTTP/1.1 101 Switching Protocols\r\n" + good + "Sec-WebSocket-Protocol: other\r\n\r\n", false},
        {"a head that never ends", "HTTP/1.1 101 Switching Protocols\r\nX-Filler: " + std::string(20000, 'f') + "\r\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostile.setUpgradeAnswer(c.head);
        // The message is scripted for the refused answers too, and the exact event list shows that
        // it is not delivered when the upgrade fails.
        hostile.setScript(text("hello"));
        RecordingDelegate delegate;
        WebSocket ws;
        ws.setConnectTimeout(3000ms);
        ASSERT_TRUE(ws.init(&delegate, hostile.url("/chat"), {}, hostile.caFile()));
        if (c.opens) {
            ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !delegate.messages.empty(); }));
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text"}));
        } else {
            awaitClose(delegate);
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"error:ConnectionFailure", "close"}));
        }
    }
}

TEST_F(WebSocketHostileServerTest, TextThatIsNotUTF8FailsTheConnectionWith1007)
{
    // One character of three bytes and one of four, used to put fragment borders inside
    // characters.
    const std::string euro = "\xE2\x82\xAC";
    const std::string clef = "\xF0\x9D\x84\x9E";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> delivered;  // empty: the connection fails
    };
    // The overlong forms C0 AF and E0 80 AF would both decode to 2F, a slash; ED A0 80 is the
    // surrogate D800, and F4 90 80 80 is 110000, one above the highest code point. In the good
    // split case the third fragment ends the first character and starts the second, so the check
    // has to carry its state across fragments but must not demand whole characters in each.
    const Case cases[] = {
        {"ff fe", text("\xFF\xFE"), {}},
        {"overlong slash", text("a\xC0\xAF"), {}},
        {"overlong three bytes", text("\xE0\x80\xAF"), {}},
        {"surrogate", text("\xED\xA0\x80"), {}},
        {"above U+10FFFF", text("\xF4\x90\x80\x80"), {}},
        {"five-byte form", text("\xF8\x88\x80\x80\x80"), {}},
        {"lone continuation byte", text("ok\x80"), {}},
        {"cut off at the message end", text("\xE2\x82"), {}},
        {"bad character split across fragments", text("\xE2\x82", false) + continuation("(", true), {}},
        {"bad byte in a later fragment", text("fine ", false) + continuation("still ", false) + continuation("\xFF"), {}},
        {"good characters split across fragments",
         text("\xE2", false) + continuation("\x82", false) + continuation("\xAC" + clef.substr(0, 1), false) +
             continuation(clef.substr(1)),
         {euro + clef}},
        {"binary frames are not text", HostileWebSocketServer::frame(2, "\xFF\xFE\xC0\xAF"), {"\xFF\xFE\xC0\xAF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        const bool fails = c.delivered.empty();
        // The trailing "after" serves both outcomes: after a fault it must not arrive, and after a
        // good message it proves that the connection still works.
        run(delegate, c.script + text("after"), !fails);
        if (fails) {
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "error:InvalidText", "close"}));
            EXPECT_EQ(clientCloseCode(), 1007);
        } else {
            ASSERT_EQ(delegate.messages.size(), 2u);
            EXPECT_EQ(delegate.messages[0].bytes, c.delivered[0]);
            EXPECT_EQ(delegate.messages[1].bytes, "after");
            EXPECT_EQ(clientCloseCode(), 0);
        }
    }
}

TEST_F(WebSocketHostileServerTest, ProtocolViolationsFailTheConnectionWith1002)
{
    using Options = HostileWebSocketServer::FrameOptions;
    // The parameter type picks the overload that takes options, so a plain {} in the table below
    // means a frame with default options.
    const auto frame = [](std::uint8_t opcode, std::string_view payload, Options options) {
        return HostileWebSocketServer::frame(opcode, payload, options);
    };
    Options masked;
    // Only clients mask their frames, so a masked frame from the server is a violation.
    masked.masked = true;
    Options rsv1;
    // The three reserved bits are taken as one number: 4 sets the first (RSV1) and 1 the last
    // (RSV3). Without an agreed extension they all have to be zero.
    rsv1.rsv = 4;
    Options rsv3;
    rsv3.rsv = 1;
    Options notFinal;
    notFinal.fin = false;
    Options topBitLength;
    topBitLength.lengthBytes = 8;
    // The low part is 5, the true length of "hello": a client that ignored the top bit would take
    // this for a good frame.
    topBitLength.length = 0x8000000000000005ull;
    struct Case {
        const char* name;
        std::string script;
    };
    // The size cases sit one byte over the limit of 125 for control frames: a ping of 126 bytes,
    // and a close with 2 bytes of status and 124 of reason. In the case with a new message inside
    // a fragmented one, neither part may be delivered.
    const Case cases[] = {
        {"masked text frame", frame(1, "hello", masked)},
        {"masked close frame", frame(8, std::string("\x03\xE8", 2), masked)},
        {"RSV1 without an extension", frame(1, "hello", rsv1)},
        {"RSV3 on a ping", frame(9, "", rsv3)},
        {"reserved data opcode", frame(3, "hello", {})},
        {"reserved control opcode", frame(0xB, "", {})},
        {"fragmented ping", frame(9, "a", notFinal) + continuation("b")},
        {"ping over 125 bytes", frame(9, std::string(126, 'p'), {})},
        {"close over 125 bytes", HostileWebSocketServer::closeFrame(1000, std::string(124, 'r'))},
        {"continuation without a message", continuation("orphan")},
        {"new message inside a fragmented one", text("first", false) + text("second")},
        {"64-bit length with the top bit set", frame(2, "hello", topBitLength)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        // The good message before the fault must still be delivered, and the one after it must
        // not, although its bytes may arrive together with the bad frame.
        run(delegate, text("before") + c.script + text("after"));
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text", "error:ProtocolError", "close"}));
        ASSERT_EQ(delegate.messages.size(), 1u);
        EXPECT_EQ(delegate.messages[0].bytes, "before");
        EXPECT_EQ(clientCloseCode(), 1002);
    }
}

TEST_F(WebSocketHostileServerTest, CloseFramesAreAnsweredWithTheirCodeOr1002WhenBroken)
{
    // A close frame with no payload is legal; the client answers with an equally empty one, seen
    // below as -1.
    const std::string closeWithoutCode = HostileWebSocketServer::frame(8, "");
    struct Case {
        const char* name;
        std::string script;
        int answer;  // the client's close code; -1: a close frame without one
        bool broken;
    };
    const auto close = [](std::uint16_t code, std::string_view reason = {}) {
        return HostileWebSocketServer::closeFrame(code, reason);
    };
    // The codes lie on both sides of the borders: 999 and 5000 are out of range, 2999 is refused
    // while 3000 and 4999 pass. 1005, 1006 and 1015 only describe a close locally and may not be
    // sent in a frame. A payload of one byte is broken because a status takes two, and the reason
    // has to be valid UTF-8.
    const Case cases[] = {
        {"1000", close(1000), 1000, false},
        {"1001 with a reason", close(1001, "going away \xE2\x82\xAC"), 1001, false},
        {"1011", close(1011), 1011, false},
        {"3000", close(3000), 3000, false},
        {"4999", close(4999), 4999, false},
        {"no code", closeWithoutCode, -1, false},
        {"5000", close(5000), 1002, true},
        {"65535", close(65535), 1002, true},
        {"999", close(999), 1002, true},
        {"1004", close(1004), 1002, true},
        {"1005", close(1005), 1002, true},
        {"1006", close(1006), 1002, true},
        {"1015", close(1015), 1002, true},
        {"2999", close(2999), 1002, true},
        {"one byte", HostileWebSocketServer::frame(8, "\x03"), 1002, true},
        {"reason that is not UTF-8", close(1000, "bye \xC0\xAF"), 1002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        run(delegate, text("before") + c.script + text("after the close"));
        if (c.broken) {
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text", "error:ProtocolError", "close"}));
        } else {
            // A proper close from the server is a normal ending, so onClose comes without onError.
            EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text", "close"}));
        }
        EXPECT_EQ(clientCloseCode(), c.answer);
    }
}

TEST_F(WebSocketHostileServerTest, PingsAreAnsweredWithTheirPayloadAndClientFramesAreMasked)
{
    RecordingDelegate delegate;
    delegate.afterMessage = [](WebSocket* ws, const RecordingDelegate::Message&) { ws->send("reply"); };
    // Opcode 9 is a ping and 10 a pong. The pong that nobody asked for has to be ignored: no
    // event, no answer and no failure.
    hostile.setScript(HostileWebSocketServer::frame(9, "ping-1") + HostileWebSocketServer::frame(10, "unasked pong") +
                      text("hello"));
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, hostile.url("/chat"), {}, hostile.caFile()));
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return hostile.clientFrames().size() >= 2; }));
    // Extra time for a third client frame, such as a wrong answer to the pong, to show before the
    // exact count is checked.
    zptest::pumpMainThreadFor(100ms);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text"}));
    const std::vector<HostileWebSocketServer::ClientFrame> frames = hostile.clientFrames();
    ASSERT_EQ(frames.size(), 2u);
    // The pong comes first because the ping was read before the text that triggers the reply.
    EXPECT_EQ(frames[0].opcode, 10);
    EXPECT_EQ(frames[0].payload, "ping-1");
    EXPECT_EQ(frames[1].opcode, 1);
    EXPECT_EQ(frames[1].payload, "reply");
    for (const auto& frame : frames)
        EXPECT_TRUE(frame.masked);
}

TEST_F(WebSocketHostileServerTest, AFloodWhileTheMainThreadIsBusyWaitsInTheServerThenArrivesInOrder)
{
    // 64 messages of almost 1 MiB: eight times the bound on what may wait for the main thread.
    const std::size_t size = WebSocket::kMaxMessageBytes - 16;
    const std::size_t count = 64;
    const std::string message = HostileWebSocketServer::frame(2, std::string(size, 'm'));
    // The script is written once and then the big message count times, so the server need not hold
    // the whole flood in memory.
    hostile.setScript(text("start"), message, count);
    RecordingDelegate delegate;
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, hostile.url("/chat"), {}, hostile.caFile()));
    // The arrival of "start" shows that the socket is open and reading before the main thread goes
    // quiet.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !delegate.messages.empty(); }));

    // The main thread is busy: the socket stops reading, so the server's writes stall.
    awaitStalledWrites();
    // Bytes that left the server may also sit in network buffers, so the limit is three times the
    // backlog bound; the flood is eight times that bound, which still tells a paused reader from
    // one that keeps reading.
    EXPECT_LT(hostile.bytesWritten(), 3 * WebSocket::kMaxBacklogBytes);

    // Pumping empties the backlog and the socket has to resume reading by itself; the extra one in
    // the count is the "start" message.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.messages.size() >= count + 1; }, 30000ms));
    EXPECT_EQ(delegate.count("binary"), static_cast<int>(count));
    for (const auto& received : delegate.messages)
        if (received.isBinary) {
            EXPECT_EQ(received.bytes.size(), size);
        }
    // Every byte of the script went out, so the pause only delayed the server and no part of the
    // flood was lost or cut off.
    EXPECT_EQ(hostile.bytesWritten(), text("start").size() + count * message.size());
    EXPECT_EQ(delegate.count("close"), 0);
}

TEST_F(WebSocketHostileServerTest, AFloodOfEmptyMessagesWhileTheMainThreadIsBusyWaitsInTheServerToo)
{
    // 4 Mi empty messages (8 MiB of frames): with no bytes of their own they never paused the
    // reading, and every one waited in the main thread's queue (1.6 GB for twice as many).
    std::string block;
    // An empty unmasked frame is just its 2-byte header, so the block holds 4096 messages in 8192
    // bytes.
    for (int i = 0; i < 4096; ++i)
        block += HostileWebSocketServer::frame(2, "");
    const std::size_t repeats = 1024;
    // Dividing by the 2 bytes of a frame gives 4096 messages per block, and 1024 blocks make
    // 4194304.
    const std::size_t messages = block.size() / 2 * repeats;
    hostile.setScript(text("start"), block, repeats);
    // Counts the messages only: recording four million would be the test's own flood.
    struct CountingDelegate : RecordingDelegate {
        std::size_t empty = 0;
        void onMessage(WebSocket* ws, const WebSocket::Data& data) override
        {
            // Empty binary messages are only counted and leave no event; "start" still takes the
            // recording path, so the wait for a first message below works as usual.
            if (data.isBinary && data.len == 0)
                ++empty;
            else
                RecordingDelegate::onMessage(ws, data);
        }
    } delegate;
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, hostile.url("/chat"), {}, hostile.caFile()));
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !delegate.messages.empty(); }));

    awaitStalledWrites();
    // Less than half of the 8 MiB may have been written while the main thread slept, so the pause
    // has to take the number of waiting messages into account, not just their payload bytes.
    EXPECT_LT(hostile.bytesWritten(), block.size() * repeats / 2);

    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return delegate.empty >= messages; }, 60000ms));
    EXPECT_EQ(delegate.empty, messages);
    EXPECT_EQ(hostile.bytesWritten(), text("start").size() + block.size() * repeats);
    // The list holds only the opening and "start", which also shows that the flood caused neither
    // an error nor a close.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "text"}));
}

}  // namespace websocket_test

