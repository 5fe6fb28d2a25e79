#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ZPNetworkResult {
    long httpStatus = 0;                 // 0 when no reply arrived
    std::string body;                    // empty for downloads to a file
    std::string error;                   // transport error text, "" when a reply arrived
};

struct ZPNetworkRequest {
    std::string url;                     // https only; anything else fails at once
    std::string method = "GET";          // "GET" or "POST"
    std::vector<std::string> headers;    // "Name: value"
    std::string body;
    std::string downloadPath;            // non-empty: the body goes to this file (temporary file, renamed on success)
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    std::size_t maxResponseBytes = 8u << 20;
    // A transfer that moves under 1 byte/s for this many seconds fails: a peer that accepts
    // and then says nothing must not hold its slot until the total timeout.
    long stalledSeconds = 30;
    // Called on the network thread as body bytes arrive: the bytes so far and the length
    // the server announced (0 while unknown). Must be quick and must not call back in. In a
    // headless run (ordered hand-over) it runs on the main thread instead, just before the
    // reply's callback.
    std::function<void(std::uint64_t received, std::uint64_t expected)> onProgress;
    // Called on the network thread when a transfer it ran has ended (a download file is in
    // place or gone), just before the result goes to the main thread. Never called for a
    // request that ends before it starts (refused, cancelled while waiting, stopped). Must be
    // quick; may submit further requests.
    std::function<void(const ZPNetworkResult&)> onEnded;
};

// One worker thread drives every transfer through libcurl's multi interface.
class ZPNetworkThread {
public:
    using RequestID = std::uint64_t;

    static ZPNetworkThread& shared();

    // True when the URL starts with "https://" (in any case) and has more after it; the only
    // addresses submit() will fetch.
    static bool isHttpsURL(const std::string& url);

    // Runs on the one network thread; the callback runs exactly once, on the main thread
    // (through the scheduler's performFunctionInMainThread).
    RequestID submit(ZPNetworkRequest request, std::function<void(const ZPNetworkResult&)> onMainThread);

    // Ends a request early: its callback runs once with the error "Cancelled". Does nothing
    // for a request that has already finished.
    void cancel(RequestID id);

    // Trust store for peers: "" = the system store. Tests point it at their own CA; release
    // builds ignore it (with a log line) and always use the system store. Never set it from
    // outside input.
    static void setCAFile(const std::string& path);
    static std::string caFile();
    // Trust store for one origin only ("https://host:port", as originOf gives it), used in
    // place of the one above for requests to that origin; "" removes it. Like setCAFile, for
    // development builds only: a release build changes nothing and returns false.
    static bool setCAFileForOrigin(const std::string& origin, const std::string& path);
    // The URL's scheme and authority in lower case ("https://127.0.0.1:8443"); "" without a scheme.
    static std::string originOf(const std::string& url);
    // The trust store a connection to the URL uses: its origin's (setCAFileForOrigin), else
    // caFile(). For the WebSocket client, which takes its CA file from the caller.
    static std::string caFileForURL(const std::string& url);

    // Stops the worker; whatever is still waiting or in flight fails with a "Cancelled" error
    // (each callback is still queued once), and later submits fail at once. Called at process
    // exit; safe to call more than once.
    void shutdown();

    ZPNetworkThread(const ZPNetworkThread&) = delete;
    ZPNetworkThread& operator=(const ZPNetworkThread&) = delete;
    ~ZPNetworkThread();

    struct Impl;

private:
    ZPNetworkThread();
    std::unique_ptr<Impl> impl_;
};
