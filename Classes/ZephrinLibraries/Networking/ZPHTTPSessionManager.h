#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

class ZPErr;

// The game server's transport: signed JSON posts and fire-and-forget form posts, both over
// the network thread. Callbacks run on the main thread.
class ZPHTTPSessionManager {
public:
    ZPHTTPSessionManager() = delete;

    // Gives the key that signs a request body; the game installs it (the key is the current
    // user's secret, or the one being registered). Called on the caller's thread of POSTToURL.
    using ChecksumKeyProvider = std::function<std::string(const std::string& body)>;
    static void setChecksumKeyProvider(ChecksumKeyProvider provider);

    struct Limits {
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 60000;
        std::size_t maxResponseBytes = 8u << 20;
    };
    static void setLimits(const Limits& limits);
    static Limits limits();

    // Posts the body as compact JSON (keys sorted) with the "Checksum" header, the HMAC-SHA1
    // hex of exactly the bytes sent, and returns at once. Later, on the main thread, exactly
    // one callback runs: onSuccess with the reply text for status 200, else onFailure with
    // the transport's error text (or the reply body when that is empty) and the status.
    // Without a key provider nothing is sent and onFailure gets "The request could not be signed".
    static void POSTToURL(std::string url, nlohmann::json& body, std::function<void(std::string)> onSuccess,
                          std::function<void(ZPErr&)> onFailure);

    // Posts the fields form-encoded (names and values percent-encoded, in name order) with
    // "application/x-www-form-urlencoded; charset=utf-8". A failure is logged with its status
    // only. onSent, when given, runs later on the main thread only if the post succeeded (a 2xx
    // status): a caller that must not lose what it sends keeps it until then.
    static void POSTToURLString(std::string url, std::unordered_map<std::string, std::string> fields,
                                std::function<void()> onSent = {});

    // The form body POSTToURLString sends.
    static std::string formEncode(const std::unordered_map<std::string, std::string>& fields);
};
