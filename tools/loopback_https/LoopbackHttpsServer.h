#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zploopback {

// A loopback HTTPS/1.1 server for tests and local play: 127.0.0.1 only, a port the OS picks,
// its own CA and server certificate made at construction with the `openssl` command in a
// folder of its own (a fresh temp folder, removed at the end, unless one is given).
// Each connection is served on its own thread; one request per connection (the reply
// carries "Connection: close") unless Options::keepAlive is on. Everything it saw is recorded
// for the test to inspect.
class LoopbackHttpsServer {
public:
    // The certificate the server presents. caFile() is always the trusted test CA, so
    // OtherCA proves that a peer from an unknown CA is refused, and WrongHost (signed by the
    // test CA, but for "wrong.example" only) that the host name is checked.
    enum class Certificate { TestCA, OtherCA, WrongHost };

    struct Request {
        std::string method;
        std::string path;                           // with the query, as sent
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
        std::string header(const std::string& name) const;  // "" when missing; name in any case
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // extra "Name: value" lines
        int delayBeforeHeadersMs = 0;
        int delayBeforeBodyMs = 0;
        bool closeDelimited = false;       // no Content-Length: the body ends when the connection closes
    };

    struct FileOptions {
        int delayMs = 0;                  // before the headers, every request
        int failStatus = 0;               // non-zero: answer this status (empty body) instead of the file
        int failFirst = -1;               // with failStatus: only the first N requests fail; -1 = all
        std::size_t truncateAfter = static_cast<std::size_t>(-1);  // close after this many body bytes
    };

    using Handler = std::function<Reply(const Request&)>;

    // One whole WebSocket message (fragments joined).
    struct WebSocketMessage {
        std::string payload;
        bool isBinary = false;
    };
    // Runs on the connection's thread for every whole message a client sends; what it returns
    // goes back to that client, in order.
    using WebSocketHandler = std::function<std::vector<WebSocketMessage>(const WebSocketMessage&)>;
    // A WebSocket endpoint whose connections the owner reaches from any thread by ID (from 1,
    // never reused). On the connection's thread: `opened` after the upgrade, `message` for
    // every whole message (what it returns goes back to that client, in order), `closed` at
    // the end, however it came. Any member may be empty.
    struct WebSocketSessionHandler {
        std::function<void(int id)> opened;
        std::function<std::vector<WebSocketMessage>(int id, const WebSocketMessage&)> message;
        std::function<void(int id)> closed;
    };
    // Larger messages from a client end its connection (close 1009).
    static constexpr std::size_t kMaxWebSocketMessageBytes = 1u << 20;

    // Makes, with the `openssl` command, the test CA ("ca.pem") and the server's certificate
    // and key ("server.pem", "server.key") of the given kind in an existing folder; throws
    // std::runtime_error on failure. Other loopback servers of the tests share it.
    static void makeCertificates(const std::string& folder, Certificate certificate);

    // Reads an application/x-www-form-urlencoded body as web servers do ("+" is a blank,
    // %XX a byte); a later field of the same name wins.
    static std::map<std::string, std::string> parseForm(const std::string& body);

    struct Options {
        Certificate certificate = Certificate::TestCA;
        // Where the certificates go; it must exist and is kept. "" = a fresh temp folder,
        // removed by the destructor.
        std::string folder;
        // Larger requests are dropped unanswered.
        std::size_t maxRequestBytes = 64u << 20;
        // Off for a long-running server: requests() then stays empty.
        bool recordRequests = true;
        // > 0: a connection that has not completed its TLS handshake and request head this
        // long after it was accepted is closed, and so is one whose body stalls that long.
        int headTimeoutMs = 0;
        // > 0: at most this many connections are served at once; the next ones wait in the
        // listen backlog until one ends, so idle peers cannot hold threads without bound and
        // no peer is refused. Upgraded WebSocket connections count here unless
        // maxWebSocketSessions sets them a cap of their own.
        int maxConnections = 0;
        // > 0: WebSocket connections leave maxConnections once upgraded and at most this many
        // are open at once; an upgrade past it is answered 503.
        int maxWebSocketSessions = 0;
        // On: an HTTP/1.1 connection stays open after a whole reply and serves the client's
        // next request, as a content server does, until the client closes it or asks
        // "Connection: close". Off: every reply closes its connection.
        bool keepAlive = false;
    };

    explicit LoopbackHttpsServer(Certificate certificate = Certificate::TestCA);
    explicit LoopbackHttpsServer(const Options& options);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>" + path (path starts with '/').
    std::string url(const std::string& path) const;
    // PEM file of the trusted test CA.
    std::string caFile() const;
    // The folder holding the certificates; tests may put files to serve in it.
    std::string folder() const;

    // Routes match the path without its query. An unknown path answers 404.
    void setReply(const std::string& path, Reply reply);
    void setHandler(const std::string& path, Handler handler);
    void serveFile(const std::string& path, const std::string& filePath);
    void serveFile(const std::string& path, const std::string& filePath, FileOptions options);
    // Reads the request, then never answers (until the server stops).
    void setNeverAnswer(const std::string& path);
    // A WebSocket endpoint: answers the upgrade (choosing the first sub-protocol offered),
    // then hands each message to the handler until either side closes. Client frames must be
    // masked; protocol faults end the connection with close 1002. No read timeout applies
    // after the upgrade.
    void setWebSocketHandler(const std::string& path, WebSocketHandler handler);
    void setWebSocketSessionHandler(const std::string& path, WebSocketSessionHandler handler);
    // Queues a message for the open connection; false when none has that ID. Any thread.
    bool sendWebSocket(int id, WebSocketMessage message);
    // Ends the connection with a close frame of that status, after what was queued before.
    bool closeWebSocket(int id, unsigned status);
    // Shuts the connection down at once, without a close frame.
    bool dropWebSocket(int id);
    // When on, new connections are accepted and never spoken to: no TLS handshake at all.
    // They stay open (and counted as current) until the server stops.
    void setSilent(bool silent);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    std::size_t requestCount(const std::string& path) const;
    int maxConcurrentConnections() const;
    // The most requests read and not yet answered at one time: unlike connections, a request
    // leaves this count before its answer is written, so a client's next request cannot race it.
    int maxConcurrentRequests() const;
    int currentConnections() const;
    // Of those, the upgraded WebSocket connections.
    int currentWebSocketSessions() const;
    // Upgrades answered 503 because maxWebSocketSessions were open.
    int refusedWebSocketUpgrades() const;
    // Handshakes that resumed an earlier TLS session instead of a full one.
    int resumedSessions() const;
    // Connections accepted since the start.
    int acceptedConnections() const;

    // Closes the listener and every open connection; called by the destructor.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zploopback
