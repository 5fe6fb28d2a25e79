#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackHttpsServer.h"

namespace zptest {

// A loopback WSS server for the WebSocket tests, on libwebsockets' server side: 127.0.0.1
// only, a port the OS picks, its certificates made by the loopback HTTPS server's
// certificate maker in a temp folder of its own. It runs one service thread; every message
// it receives is recorded and answered by the responder (an echo unless replaced).
class LoopbackWebSocketServer {
public:
    using Certificate = zploopback::LoopbackHttpsServer::Certificate;

    struct Frame {
        std::string payload;
        bool isBinary = false;
    };
    // Runs on the server's thread for every whole message; what it returns goes back to
    // that connection, in order.
    using Responder = std::function<std::vector<Frame>(const Frame&)>;

    explicit LoopbackWebSocketServer(Certificate certificate = Certificate::TestCA);
    ~LoopbackWebSocketServer();
    LoopbackWebSocketServer(const LoopbackWebSocketServer&) = delete;
    LoopbackWebSocketServer& operator=(const LoopbackWebSocketServer&) = delete;

    int port() const;
    // "wss://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "/") const;
    // The test CA that signed the server's certificate (OtherCA: a CA the server does not use).
    std::string caFile() const;

    void setResponder(Responder responder);
    // Sends to every open connection. fragmentBytes > 0 splits the message into frames of
    // at most that many bytes (continuation frames).
    void push(Frame frame, std::size_t fragmentBytes = 0);
    // While on, nothing goes out (pushes and replies wait) and nothing is read, so a close
    // frame is never answered. Turning it off sends what waited. Returns once the service
    // thread has taken the change.
    void setHoldBack(bool hold);
    // While on, every WebSocket upgrade request waits for its answer (the whole service thread
    // waits with it), so a client stays connecting until the test turns it off. setHoldBack
    // cannot be taken while a handshake is held: release the handshakes first.
    void setHoldHandshakes(bool hold);
    // Upgrade requests waiting for their answer now.
    int heldHandshakes() const;
    // Shuts every open connection down at once, without a close frame.
    void dropConnections();

    // Every message from every client, in the order received.
    std::vector<Frame> received() const;
    // WebSocket upgrades completed so far, and connections open now.
    int connectionCount() const;
    int openConnections() const;
    // The Sec-WebSocket-Protocol header of the last upgrade ("" when none was sent).
    std::string lastRequestedProtocols() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zptest
