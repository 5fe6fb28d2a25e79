/*
 * Repeats WebSocket client and loopback server lifetimes as often as the PROBE_N environment
 * variable says, with an optional PROBE_CA value handed to the client.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "LoopbackPort.h"
#include "LoopbackWebSocketServer.h"
#include "MainThreadPump.h"
#include "Networking/WebSocket.h"
namespace probe_tmp {
struct D : zcore::network::WebSocket::Delegate {
    bool closed = false;
    void onOpen(zcore::network::WebSocket*) override {}
    void onMessage(zcore::network::WebSocket*, const zcore::network::WebSocket::Data&) override {}
    void onClose(zcore::network::WebSocket*) override { closed = true; }
    void onError(zcore::network::WebSocket*, const zcore::network::WebSocket::ErrorCode&) override {}
};
TEST(ZZProbe, Clients) {
    int n = std::atoi(getenv("PROBE_N"));
    std::string ca = getenv("PROBE_CA") ? getenv("PROBE_CA") : "";
    for (int i = 0; i < n; ++i) {
        // The delegate is declared before the socket and so destroyed after it, which keeps the
        // pointer given to init valid for the socket's whole life.
        D d; zcore::network::WebSocket ws;
        ws.init(&d, "wss://127.0.0.1:" + std::to_string(zptest::closedLoopbackPort()) + "/", {}, ca);
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return d.closed; }));
    }
}
TEST(ZZProbe, Servers) {
    int n = std::atoi(getenv("PROBE_N"));
    // Each server is destroyed before the next is constructed.
    for (int i = 0; i < n; ++i) { zptest::LoopbackWebSocketServer s; }
}
}
