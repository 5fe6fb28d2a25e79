#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LoopbackHttpsServer.h"

namespace zpgameserver {

class GameServerLogic;

// The clan chat service on the game server's WebSocket listener. A client sends the bare
// "GetConnection" and gets {"Type": "Authenticate", "ConnectionID"}; every later frame is
// "_" + the first ten hex digits of MD5(integrity text + connection ID + JSON) + the JSON,
// and a frame with a wrong tag closes the connection (1008). "ClientAuthenticate" must carry
// "Key" = MD5(connection ID + "_" + the account's shared secret) or the connection closes;
// the player then gets one "UpdateClan" with the clan, its last 50 messages, its members and
// who is online. "ClanText" goes to every connection of the clan as "AddChat", the sender's
// included. The handlers' pushes reach the clan's connections through push().
//
// Neither the integrity text nor a key or a frame is ever logged.
class ClanChatService {
public:
    static constexpr std::size_t kRecentMessages = 50;
    static constexpr std::size_t kKeptMessages = 1000;
    static constexpr std::size_t kMaxTextBytes = 1000;

    ClanChatService(GameServerLogic& logic, zploopback::LoopbackHttpsServer& listener, std::string integrityText);
    ClanChatService(const ClanChatService&) = delete;
    ClanChatService& operator=(const ClanChatService&) = delete;

    zploopback::LoopbackHttpsServer::WebSocketSessionHandler handler();

    // {"clan": ID, "message": {...}} to every connection of the clan; with "detach": a player
    // ID, that player's connections leave the clan afterwards.
    void push(const nlohmann::json& push);
    // Shuts every chat connection down at once, without a close frame.
    void dropConnections();
    // What the service saw, one line a frame: "GetConnection", "ClientAuthenticate <user>
    // key ok|key wrong", "<Type> tag ok", "tag wrong", "not JSON". Never a key or a text.
    std::vector<std::string> journal() const;

private:
    struct Connection {
        std::string connectionID;
        std::string playerID;  // once authenticated
        std::string clan;      // once the player's clan data went out
    };

    void opened(int id);
    void closed(int id);
    void received(int id, const std::string& frame);
    void authenticate(int id, const nlohmann::json& message);
    void clanText(int id, const nlohmann::json& message);
    void sendTo(int id, const nlohmann::json& message);
    void sendToClan(const std::string& clan, const nlohmann::json& message);
    void note(const std::string& line);
    std::vector<nlohmann::json>& messagesOf(const std::string& clan);  // mutex_ held
    std::set<std::string> onlineIn(const std::string& clan) const;   // mutex_ held

    GameServerLogic& logic_;
    zploopback::LoopbackHttpsServer& listener_;
    const std::string integrityText_;
    mutable std::mutex mutex_;
    std::map<int, Connection> connections_;
    std::map<std::string, std::vector<nlohmann::json>> messages_;
    std::vector<std::string> journal_;
};

}  // namespace zpgameserver
