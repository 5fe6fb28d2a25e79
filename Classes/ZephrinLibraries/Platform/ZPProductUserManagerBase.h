#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductHook.h"

// The game's keeper of the player's record. The engine reads only userData (crash records
// start from a copy of it); the game fills the members whenever it ingests a server reply.
class ZPProductUserManagerBase : public ZPProductHook<ZPProductUserManagerBase> {
public:
    // The game calls this with the user record of server replies. The caller's record may
    // gain members on the way (the game adds a missing "subscribedUntil" as null).
    virtual void ingestNewUserData(nlohmann::json& data) = 0;
    // The same for a record that nobody reads afterwards.
    void ingestNewUserData(nlohmann::json&& data) { ingestNewUserData(data); }

    std::string name;
    std::string unconfirmedEmail;
    std::string email;
    double dateCreated = 0;
    // The player's summary record, rebuilt by the game after every ingest.
    nlohmann::json userData;

protected:
    ZPProductUserManagerBase() = default;
    ZPProductUserManagerBase(const ZPProductUserManagerBase&) = default;
    ZPProductUserManagerBase& operator=(const ZPProductUserManagerBase&) = default;
    // Instances live until the process ends and are never deleted through the hook.
    ~ZPProductUserManagerBase() = default;
};
