#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zptest {

// How HostileWebSocketServer::frame writes a frame.
struct HostileFrameOptions {
    bool fin = true;
    std::uint8_t rsv = 0;          // the three reserved bits, 0-7
    bool masked = false;           // a server must never mask
    int lengthBytes = -1;          // -1: the shortest length form; 0, 2 or 8: that form
    std::uint64_t length = ~0ull;  // the length written in the header; ~0: the payload's
};

// A hostile WSS peer for the WebSocket client's tests: 127.0.0.1 only, a port the OS picks,
// the test CA's certificates (in a temp folder of its own). It answers the upgrade as a
// server should, then writes exactly the bytes the test gave it (frames made by hand, which
// may be masked, fragmented or malformed) and records what the client sends back. One
// connection at a time, each on the server's one thread.
class HostileWebSocketServer {
public:
    using FrameOptions = HostileFrameOptions;
    // One frame's bytes: header and payload (masked with a fixed key when asked).
    static std::string frame(std::uint8_t opcode, std::string_view payload, FrameOptions options = {});
    static std::string frame(std::uint8_t opcode, std::string_view payload, bool fin)
    {
        FrameOptions options;
        options.fin = fin;
        return frame(opcode, payload, options);
    }
    // A close frame with a status code and a reason.
    static std::string closeFrame(std::uint16_t code, std::string_view reason = {});

    // What the client sent after the upgrade, unmasked.
    struct ClientFrame {
        std::uint8_t opcode = 0;
        bool fin = true;
        bool masked = false;
        std::string payload;
        // Close frames: the status code, -1 for none.
        int closeCode() const;
    };

    HostileWebSocketServer();
    ~HostileWebSocketServer();
    HostileWebSocketServer(const HostileWebSocketServer&) = delete;
    HostileWebSocketServer& operator=(const HostileWebSocketServer&) = delete;

    // "wss://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "/") const;
    std::string caFile() const;

    // Written once after the answer to each upgrade, then `repeat` written `repeatCount` times.
    // Takes effect for the next connection.
    void setScript(std::string bytes, std::string repeat = {}, std::size_t repeatCount = 0);
    // The answer to the upgrade, head with its blank line, "{accept}" standing for the key the
    // client expects; "" for the right answer. Takes effect for the next connection.
    void setUpgradeAnswer(std::string head);
    // Bytes of the script written on the current (or last) connection so far.
    std::size_t bytesWritten() const;
    // The frames the client sent on the current (or last) connection.
    std::vector<ClientFrame> clientFrames() const;
    // Whether the current (or last) connection was closed by the client (or broke).
    bool clientHungUp() const;
    int connections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zptest
