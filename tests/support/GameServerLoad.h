#pragma once

// Many games at once against the loopback game server: each registers, opens its clan chat
// socket and authenticates there, and once every game holds its socket, all send their
// requests together, each over a connection of its own as the game's client does.

#include <string>
#include <vector>

#include "LoopbackGameServer.h"

namespace zptest {

struct GameServerLoad {
    std::vector<std::string> faults;  // "<game>: what went wrong", a refused connection among them
    int chatsAuthenticated = 0;
    int requestsAnswered = 0;         // a signed 200 reply without an envelope error
    int votesKept = 0;                // each game's first request votes once
    double seconds = 0.0;             // from the first registration to the last answer
};

// `games` games of `requests` requests each: the first a survey vote, the rest "GetUserData".
GameServerLoad runGameServerLoad(InProcessGameServer& server, int games, int requests);

}  // namespace zptest
