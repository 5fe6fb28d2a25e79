#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// One player account: the user ID and the shared secret that signs its requests.
// Deliberately has no stream output: the secret must never reach a log.
class ZPUserObject {
public:
    ZPUserObject(std::string userID, std::string sharedSecret);
    // Reads "UserID" and "SharedSecret"; throws the JSON library's error when the value is
    // not an object or either member is missing or not a string.
    explicit ZPUserObject(const nlohmann::json& data);

    // {"SharedSecret": secret, "UserID": id}; dumped, the keys come in this (sorted) order.
    nlohmann::json flatten() const;

    bool operator==(const ZPUserObject& other) const;

    std::string UserID;
    std::string SharedSecret;
};
