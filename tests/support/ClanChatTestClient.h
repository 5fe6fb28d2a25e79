#pragma once

// One clan chat connection of the loopback game server's chat service as the game's client
// sees it: the engine's WebSocket, the handshake and every frame that arrived.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPCrypto.h"
#include "MainThreadPump.h"
#include "Networking/WebSocket.h"

namespace zptest {

// One chat connection as the client sees it: the engine's socket and what arrived on it.
class ChatClient : public zcore::network::WebSocket::Delegate {
public:
    ChatClient(const std::string& url, const std::string& caFile) { socket.init(this, url, {}, caFile); }
    void onOpen(zcore::network::WebSocket*) override { opened = true; }
    void onMessage(zcore::network::WebSocket*, const zcore::network::WebSocket::Data& data) override
    {
        received.push_back(nlohmann::json::parse(std::string(data.bytes, data.len), nullptr, false));
    }
    void onClose(zcore::network::WebSocket*) override { closed = true; }
    void onError(zcore::network::WebSocket*, const zcore::network::WebSocket::ErrorCode&) override { errored = true; }

    // A tagged frame for this connection, with the integrity text given.
    void sendTagged(nlohmann::json message, const std::string& integrity)
    {
        message["Time"] = 1.0e12;
        const std::string text = message.dump();
        socket.send("_" + ZPCrypto::MD5(integrity + connectionID + text).substr(0, 10) + text);
    }
    bool waitFor(std::size_t count) { return zptest::pumpMainThreadUntil([&] { return received.size() >= count || closed; }, std::chrono::milliseconds(10000)) && received.size() >= count; }
    // The handshake up to the clan data.
    void authenticate(const std::string& user, const std::string& secret, const std::string& integrity)
    {
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return opened || closed; }, std::chrono::milliseconds(10000)));
        ASSERT_TRUE(opened);
        socket.send("GetConnection");
        ASSERT_TRUE(waitFor(1));
        ASSERT_EQ(received[0]["Type"], "Authenticate");
        connectionID = received[0]["ConnectionID"].get<std::string>();
        sendTagged({{"Type", "ClientAuthenticate"}, {"User", user}, {"Key", ZPCrypto::MD5(connectionID + "_" + secret)}},
                   integrity);
    }

    zcore::network::WebSocket socket;
    std::string connectionID;
    std::vector<nlohmann::json> received;
    bool opened = false, closed = false, errored = false;
};

}  // namespace zptest
