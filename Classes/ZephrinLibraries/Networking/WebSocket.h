#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zcore::network {

// A client WebSocket over TLS ("wss://" only), with a network thread of its own.
//
// The server's certificate is always checked against the CA file given to init and nothing
// else (the system store only when it is ""), host name included. Every delegate call runs on the main thread,
// through the director's scheduler, in the order the network thread saw the events:
// onOpen at most once, then messages, then at most one onError, then exactly one onClose
// (for every socket whose init returned true). A socket is used from the main thread only.
// In a headless run each event comes at a refresh fixed by the request it answers (the
// connect, a send, the close; docs/formats/scripted-runs.md), not by when it arrived.
//
// A server that breaks the protocol is failed: the socket sends a close frame with the
// matching status (1002, 1007, 1008 or 1009), reports onError and then onClose. A clean close
// from either side gives onClose alone.
class WebSocket {
public:
    // Larger incoming messages end the connection: onError(MessageTooLarge), then onClose.
    static constexpr std::size_t kMaxMessageBytes = 1u << 20;
    // Received bytes waiting for the main thread (a message counts a little more than its
    // bytes, so a flood of empty ones is held too). Past this the socket stops reading until
    // the main thread has taken half of them; the server then waits in TCP's flow control.
    static constexpr std::size_t kMaxBacklogBytes = 8u << 20;

    enum class ErrorCode {
        InvalidURL,         // not "wss://host[:port][/path]"
        ConnectionFailure,  // no route, refused, certificate refused, handshake refused
        TimedOut,           // no open connection within the connect timeout
        MessageTooLarge,    // an incoming message over kMaxMessageBytes (close 1009)
        ProtocolError,      // a malformed or masked frame, or a bad close frame (close 1002)
        InvalidText,        // a text message that is not UTF-8 (close 1007)
        BacklogOverflow,    // input kept coming while reading was stopped (close 1008)
    };

    // One whole received message (fragments joined). Valid during onMessage only.
    struct Data {
        char* bytes = nullptr;  // a text message ends with a NUL byte that len does not count
        std::size_t len = 0;
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        // The last call for this socket; the delegate may delete the socket inside it.
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Unconnected until init.
    WebSocket();
    // Stops the network thread (closing any connection) and waits for it; no delegate call
    // runs for this socket afterwards. Main thread; allowed inside the socket's own onClose.
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting on the socket's own thread and returns at once. False (and no call
    // at all) for an empty address or a second init; an address that is not wss:// returns
    // true and ends in onError(InvalidURL), then onClose. protocols: the sub-protocols
    // offered, none when empty. caFilePath: the PEM file of trusted CAs.
    bool init(Delegate* delegate, const std::string& url, const std::vector<std::string>& protocols = {},
              const std::string& caFilePath = "");

    // Queues one text frame. Dropped (with a log line, never the text) unless the socket is open.
    void send(const std::string& text);

    // Asks for a close and returns at once; onClose follows once (a connection still being
    // made is abandoned, without onError). Does nothing once closing or closed.
    void closeAsync();

    // How long connecting (TCP, TLS and the upgrade) may take before onError(TimedOut);
    // 10 s unless changed. Takes effect at init.
    void setConnectTimeout(std::chrono::milliseconds timeout);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace zcore::network
