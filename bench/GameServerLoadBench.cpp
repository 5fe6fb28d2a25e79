// The game server under load, in this process on its real listener.
//
// Games: 200 games (argument) each hold an authenticated clan chat socket for the whole run
// while all send 4 requests at once, each over its own connection. Counters: the faults (a
// refused or reset connection among them; goal 0) and the requests answered (goal 800).
//
// Longest batches: how long the largest batches the server takes hold its state lock, which
// every other player's request waits behind: 8 logins with a password digest each (the cost
// bound) and 100 "GetUserData" (the command bound). Goal: well under a second each.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "GameServerLoad.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"

namespace game_server_load_bench {

using json = nlohmann::json;
using zpgameserver::GameServerLogic;

void BM_GamesWithChatSockets(benchmark::State& state)
{
    const int games = static_cast<int>(state.range(0));
    zptest::GameServerLoad load;
    for (auto _ : state) {
        zptest::InProcessGameServer server;
        load = zptest::runGameServerLoad(server, games, 4);
        state.SetIterationTime(load.seconds);
    }
    state.counters["faults"] = static_cast<double>(load.faults.size());
    state.counters["answered"] = load.requestsAnswered;
    state.counters["chats"] = load.chatsAuthenticated;
}
BENCHMARK(BM_GamesWithChatSockets)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A batch of the player's, signed.
zpgameserver::ServerRequest batchOf(const std::string& player, const std::string& secret, json commands)
{
    for (std::size_t i = 0; i < commands.size(); ++i)
        commands[i]["index"] = i;
    const std::string body = json{{"commands", commands}, {"userID", player}}.dump();
    return zpgameserver::ServerRequest{body, {{"checksum", GameServerLogic::checksum(body, secret)}}};
}

void BM_LongestBatch(benchmark::State& state)
{
    const bool logins = state.range(0) == 0;
    GameServerLogic logic(zpgameserver::ReplyPhrases::random(), GameServerLogic::loadContent(zptest::gameServerContentDir()));
    const std::string player = "BE7C4000000000000000000000000001";
    const std::string secret = player + player;
    const std::string registration =
        json{{"commands", {{{"command", "RegisterUser"}, {"index", 0}, {"UserID", player}, {"SharedSecret", secret}}}}}.dump();
    logic.handle({registration, {{"checksum", GameServerLogic::checksum(registration, secret)}}});
    logic.handle(batchOf(player, secret,
                         json::array({{{"command", "AuthenticateUser"}, {"email", "bench@example.test"}, {"password", "Bench4242"}}})));
    json commands = json::array();
    if (logins) {
        // The right password: every login digests it, and none is locked.
        for (int cost = 0; cost + zpgameserver::CommandTable::kPasswordCost <= GameServerLogic::kMaxBatchCost;
             cost += zpgameserver::CommandTable::kPasswordCost)
            commands.push_back({{"command", "Login"}, {"email", "bench@example.test"}, {"password", "Bench4242"}, {"device", "d"}});
    } else {
        for (std::size_t i = 0; i < GameServerLogic::kMaxCommandsPerBatch; ++i)
            commands.push_back({{"command", "GetUserData"}});
    }
    const zpgameserver::ServerRequest request = batchOf(player, secret, commands);
    for (auto _ : state) {
        const zpgameserver::ServerReply reply = logic.handle(request);
        if (reply.body.find("zephrinError") != std::string::npos)
            state.SkipWithError("the batch was refused");
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.counters["commands"] = static_cast<double>(commands.size());
}
BENCHMARK(BM_LongestBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace game_server_load_bench
