// A WebSocket in a headless run: every delegate call comes at the refresh of the request it
// answers (the connect, a send, the close) plus the network latency, however long the server
// took in wall time. The process's main run loop on a virtual clock, a real loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostClock.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRunLoop.h"
#include "LoopbackPort.h"
#include "LoopbackWebSocketServer.h"
#include "Networking/WebSocket.h"

namespace websocket_hand_over_test {

using namespace std::chrono_literals;
using zcore::network::WebSocket;
using zhost::HostHandOver;
using zhost::HostRunLoop;
using zptest::LoopbackWebSocketServer;

// Notes each delegate call as "<what>@<refresh>".
struct RefreshDelegate : WebSocket::Delegate {
    std::vector<std::string> events;
    std::function<void(WebSocket*, const std::string&)> afterMessage;
    std::function<void(WebSocket*)> afterOpen;

    static std::uint64_t now() { return HostRunLoop::main().currentRefresh(); }
    void note(const std::string& what) { events.push_back(what + "@" + std::to_string(now())); }
    void onOpen(WebSocket* ws) override
    {
        note("open");
        if (afterOpen)
            afterOpen(ws);
    }
    void onMessage(WebSocket* ws, const WebSocket::Data& data) override
    {
        const std::string text(data.bytes, data.len);
        note("text:" + text);
        if (afterMessage)
            afterMessage(ws, text);
    }
    void onClose(WebSocket*) override
    {
        note("close");
        closed = true;
    }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { note("error"); }
    bool closed = false;
};

class WebSocketHandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        loop().reset();
        loop().addDisplayLink(1, [](double) { zcore::Director::getInstance()->getScheduler()->update(0.0f); });
        HostHandOver::instance().enable(4);
    }
    void TearDown() override
    {
        HostHandOver::instance().disable();
        loop().reset();
        zhost::HostClock::setCurrent(nullptr);
    }
    static HostRunLoop& loop() { return HostRunLoop::main(); }
    // Runs refreshes until the socket closed (or a bound that only a fault reaches); each
    // refresh takes at least `pace` of wall time.
    static void runUntilClosed(const RefreshDelegate& delegate, std::chrono::milliseconds pace)
    {
        while (!delegate.closed && loop().refreshCount() < 200) {
            loop().runOnce();
            std::this_thread::sleep_for(pace);
        }
    }
};

TEST_F(WebSocketHandOverTest, RepliesComeAtTheRefreshOfTheirSendHoweverSlowTheServerIs)
{
    // A server that answers at once while the run races ahead, one that takes a quarter second
    // a message, and a run that dawdles so every answer is in long before its refresh.
    struct Case {
        const char* name;
        std::chrono::milliseconds serverDelay;
        std::chrono::milliseconds pace;
    };
    for (const Case& c : {Case{"quick server", 0ms, 0ms}, Case{"slow server", 250ms, 0ms},
                          Case{"slow run", 0ms, 40ms}}) {
        SCOPED_TRACE(c.name);
        LoopbackWebSocketServer server;
        server.setResponder([delay = c.serverDelay](const LoopbackWebSocketServer::Frame& frame) {
            std::this_thread::sleep_for(delay);
            return std::vector<LoopbackWebSocketServer::Frame>{frame};
        });
        loop().reset();
        loop().addDisplayLink(1, [](double) { zcore::Director::getInstance()->getScheduler()->update(0.0f); });
        RefreshDelegate delegate;
        delegate.afterOpen = [](WebSocket* ws) { ws->send("one"); };
        delegate.afterMessage = [](WebSocket* ws, const std::string& text) {
            if (text == "one") {
                ws->send("two");
                ws->send("three");
            } else if (text == "three") {
                ws->closeAsync();
            }
        };
        while (loop().refreshCount() < 3)
            loop().runOnce();
        WebSocket ws;
        ASSERT_TRUE(ws.init(&delegate, server.url("/chat"), {}, server.caFile()));  // asked at refresh 3
        runUntilClosed(delegate, c.pace);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"open@7", "text:one@11", "text:two@15", "text:three@15",
                                                              "close@19"}));
        EXPECT_EQ(HostHandOver::instance().heldCount(), 0u);
    }
}

TEST_F(WebSocketHandOverTest, AFailedConnectionAndAServersOwnMessagesKeepTheirOrder)
{
    // Nothing listening: the error and the close answer the connect.
    {
        RefreshDelegate delegate;
        WebSocket ws;
        loop().runOnce();
        ASSERT_TRUE(ws.init(&delegate, "wss://127.0.0.1:" + std::to_string(zptest::closedLoopbackPort()) + "/", {}, ""));
        const std::uint64_t asked = loop().currentRefresh();
        runUntilClosed(delegate, 0ms);
        const std::string due = std::to_string(asked + 4);
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"error@" + due, "close@" + due}));
    }

    // Messages the server sends unprompted come in order, each at least the latency after the
    // refresh it was pushed at; the close asked after them still comes at its own refresh.
    LoopbackWebSocketServer server;
    RefreshDelegate delegate;
    WebSocket ws;
    ASSERT_TRUE(ws.init(&delegate, server.url("/chat"), {}, server.caFile()));
    while (delegate.events.empty() && loop().refreshCount() < 100)
        loop().runOnce();
    ASSERT_EQ(delegate.events.size(), 1u);
    const std::uint64_t pushed = loop().currentRefresh();
    for (const char* news : {"first", "second", "third"})
        server.push({news, false});
    // Unprompted messages come when they arrive: wait on the wall clock, with room for a busy
    // machine.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (delegate.events.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        loop().runOnce();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(delegate.events.size(), 4u);
    std::uint64_t previous = pushed + 4;
    for (std::size_t i = 1; i < 4; ++i) {
        const std::string& event = delegate.events[i];
        const std::size_t at = event.find('@');
        EXPECT_EQ(event.substr(0, at), std::string("text:") + (i == 1 ? "first" : i == 2 ? "second" : "third"));
        const std::uint64_t refresh = std::stoull(event.substr(at + 1));
        EXPECT_GE(refresh, previous) << event;
        previous = refresh;
    }
    ws.closeAsync();
    const std::uint64_t closing = loop().currentRefresh();
    runUntilClosed(delegate, 0ms);
    EXPECT_EQ(delegate.events.back(), "close@" + std::to_string(closing + 4));
}

}  // namespace websocket_hand_over_test
