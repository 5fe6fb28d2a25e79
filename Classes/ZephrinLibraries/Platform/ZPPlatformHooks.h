#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPRegisteredHook.h"

class ZPNodeFactory;

// How the platform facade reaches the layers above it. Each is registered by the layer that
// implements it when the engine library loads; with none registered the caller logs one line
// and does without.

// The saved user's record: the networking layer's user object reads it.
class ZPStoredUserHook : public ZPRegisteredHook<ZPStoredUserHook> {
public:
    struct User {
        std::string userID;
        std::string sharedSecret;
        std::string flattened;  // the record as it is stored: {"SharedSecret": ..., "UserID": ...}
    };

    virtual ~ZPStoredUserHook() = default;
    // The user held in data; throws the JSON library's error when data holds none.
    virtual User readUser(const nlohmann::json& data) = 0;
};

// The engine's own node factory: the scene graph's.
class ZPDefaultNodeFactoryHook : public ZPRegisteredHook<ZPDefaultNodeFactoryHook> {
public:
    virtual ~ZPDefaultNodeFactoryHook() = default;
    virtual ZPNodeFactory* defaultNodeFactory() = 0;
};
