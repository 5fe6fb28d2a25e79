#pragma once

// The game server in process with two registered players, Alice and Bob, after their start-up
// batch (the starting collection comes with the card prices), and the signed requests they send.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"

namespace trading_server_kit {

using json = nlohmann::json;

inline const char* const kAlice = "A11CE000000000000000000000000001";
inline const char* const kAliceSecret = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
inline const char* const kBob = "B0B00000000000000000000000000002";
inline const char* const kBobSecret = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";

class TradingServerScene : public ::testing::Test {
protected:
    TradingServerScene() = default;
    // Serving another content folder than the shipped one.
    explicit TradingServerScene(const std::string& contentFolder) : server(contentFolder) {}

    void SetUp() override
    {
        for (const auto& [user, secret] : {std::pair{kAlice, kAliceSecret}, std::pair{kBob, kBobSecret}}) {
            json body = json::parse(R"({"commands":[{"command":"RegisterUser","index":0}],"platform":"linux"})");
            body["commands"][0]["UserID"] = user;
            body["commands"][0]["SharedSecret"] = secret;
            ASSERT_EQ(server.logic().handle(signedRequest(body.dump(), secret)).status, 200);
            command(user, secret, {{"command", "GetUserData"}});
            command(user, secret, {{"command", "GetGlobalCardCountAndPrice"}});
        }
    }

    static zpgameserver::ServerRequest signedRequest(const std::string& body, const std::string& secret)
    {
        return zpgameserver::ServerRequest{body, {{"checksum", zpgameserver::GameServerLogic::checksum(body, secret)}}};
    }
    // The whole reply of one command: its answer and the client commands that came with it.
    json send(const std::string& user, const std::string& secret, json command)
    {
        command["index"] = 0;
        const json body = {{"commands", {command}}, {"userID", user}};
        return json::parse(server.logic().handle(signedRequest(body.dump(), secret)).body, nullptr, false);
    }
    // The reply members of the one command, its error as {"error"}, or null without an answer.
    static json answerOf(const json& reply)
    {
        for (const json& answer : reply.value("commands", json::array()))
            if (answer.value("command", "") == "RespondToIndex")
                return answer.value("failed", false) ? json{{"error", answer["error"]}} : answer["response"];
        return nullptr;
    }
    json command(const std::string& user, const std::string& secret, json body)
    {
        return answerOf(send(user, secret, std::move(body)));
    }
    json alice(json body) { return command(kAlice, kAliceSecret, std::move(body)); }
    json sql(const std::string& statement, const std::vector<json>& parameters = {})
    {
        json rows;
        server.logic().withStore([&](zpgameserver::PlayerStore& store) { rows = store.query(statement, parameters); });
        return rows;
    }

    // The player holds 15,000 collection points more (fifteen copies of a card of 1,000 points
    // that no trade here names): a collector the game lets ask more than 2.5 times what it gives.
    void makeCollector(const std::string& player)
    {
        sql("INSERT INTO home_collectable_cards (player_id, card_key, count, row_json, date_modified) "
            "VALUES (?, 'FrontierThompsonCard', 15, '{}', 0)",
            {player});
    }

    zptest::InProcessGameServer server;
};

}  // namespace trading_server_kit
