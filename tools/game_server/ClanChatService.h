#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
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
// A connection that has not authenticated within authenticateWithinMs of its upgrade is
// closed (1008), so idle sockets cannot hold the chat's places. A member's texts past
// kMaxTextsPerWindow in kTextWindowMs are dropped, and so are a muted member's.
//
// Neither the integrity text nor a key or a frame is ever logged.
class ClanChatService {
public:
    static constexpr std::size_t kRecentMessages = 50;
    static constexpr std::size_t kKeptMessages = 1000;
    static constexpr std::size_t kMaxTextBytes = 1000;
    static constexpr int kDefaultAuthenticateWithinMs = 10000;
    static constexpr std::size_t kMaxTextsPerWindow = 60;
    static constexpr std::int64_t kTextWindowMs = 60000;
    // journal() keeps the newest lines only.
    static constexpr std::size_t kJournalLines = 1000;

    ClanChatService(GameServerLogic& logic, zploopback::LoopbackHttpsServer& listener, std::string integrityText,
                    int authenticateWithinMs = kDefaultAuthenticateWithinMs);
    ~ClanChatService();
    ClanChatService(const ClanChatService&) = delete;
    ClanChatService& operator=(const ClanChatService&) = delete;

    zploopback::LoopbackHttpsServer::WebSocketSessionHandler handler();

    // {"clan": ID, "message": {...}} to every connection of the clan; with "detach": a player
    // ID, that player's connections leave the clan afterwards. {"disconnect": a player ID}
    // closes that player's connections (its account or its secret is gone).
    void push(const nlohmann::json& push);
    // Shuts every chat connection down at once, without a close frame.
    void dropConnections();
    // What the service saw, one line a frame: "GetConnection", "ClientAuthenticate <user>
    // key ok|key wrong", "<Type> tag ok", "tag wrong", "not JSON", "ClanText over the rate",
    // "ClanText muted". Never a key or a text.
    std::vector<std::string> journal() const;

private:
    struct Connection {
        std::string connectionID;
        std::string playerID;  // once authenticated
        std::string clan;      // once the player's clan data went out
        std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
        bool closing = false;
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
    void closeUnauthenticated();
    void closePlayer(const std::string& playerID);

    GameServerLogic& logic_;
    zploopback::LoopbackHttpsServer& listener_;
    const std::string integrityText_;
    mutable std::mutex mutex_;
    std::map<int, Connection> connections_;
    std::map<std::string, std::vector<nlohmann::json>> messages_;
    std::deque<std::string> journal_;
    // Per member with a connection: the times of its texts of the last kTextWindowMs.
    std::map<std::string, std::deque<std::int64_t>> textTimes_;
    const std::chrono::milliseconds authenticateWithin_;
    bool stopping_ = false;
    std::condition_variable stopSignal_;
    std::thread watchdog_;  // closes the connections that did not authenticate in time
};

}  // namespace zpgameserver
