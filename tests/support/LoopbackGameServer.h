#pragma once

#include <memory>
#include <string>
#include <vector>
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include "LocalGameServer.h"

namespace zptest {

// The local game server in this test process, in a fresh private folder removed afterwards.
// Its logic is at hand for the test switches.
class InProcessGameServer {
public:
    InProcessGameServer();
    // Serving another content folder than the shipped one.
    explicit InProcessGameServer(const std::string& contentFolder);
    ~InProcessGameServer();
    InProcessGameServer(const InProcessGameServer&) = delete;
    InProcessGameServer& operator=(const InProcessGameServer&) = delete;

    zpgameserver::LocalGameServer& server() { return *server_; }
    zpgameserver::GameServerLogic& logic() { return server_->logic(); }
    std::string descriptorPath() const { return server_->descriptorPath(); }
    // The commands named name of every request body so far, in order.
    std::vector<nlohmann::json> commandsSent(const std::string& name);

private:
    std::string parent_;
    std::unique_ptr<zpgameserver::LocalGameServer> server_;
};

// The real server program as a child process, in a fresh private folder. The constructor
// returns once the descriptor is written (throws when the program fails or takes over 30 s);
// the destructor stops it with SIGTERM and waits for it. Its output and errors go to log().
class GameServerProcess {
public:
    GameServerProcess();
    // Serving another content folder than the shipped one.
    explicit GameServerProcess(const std::string& contentFolder);
    // With more of the program's options ("--seed", "7").
    GameServerProcess(const std::string& contentFolder, const std::vector<std::string>& options);
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    std::string folder() const { return parent_ + "/server"; }
    std::string descriptorPath() const;
    // Everything the program wrote to its standard output and error so far.
    std::string log() const;
    pid_t pid() const { return pid_; }
    // Sends SIGTERM and waits; true when the program exited with status 0.
    bool stop();

private:
    std::string parent_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// The content set the tool ships with (tools/game_server/content).
std::string gameServerContentDir();
// A fresh copy of the shipped content (a folder named after `name`) in which a new player
// starts in no clan and gets no welcome reward and no triggered special offer.
std::string clanlessContentFolder(const std::string& name);

// A fresh copy (folder name) of the shipped content as it stands.
std::string gameServerContentCopy(const std::string& name);
// A fresh copy (folder name) of the shipped content whose new players get no welcome reward and
// no special offer from a trigger (start-up, new cards, set finishers; the event store's offers
// stay) and no demo trade declined by its partner (whose notice opens at start-up): for runs
// about another screen, which the welcome reward's reveal, an offer's popup or the notice
// would cover.
std::string contentWithoutWelcomeReward(const std::string& name);
// The same edits in a content folder already copied, one at a time.
void dropWelcomeReward(const std::string& contentFolder);
void dropTriggeredOffers(const std::string& contentFolder);
void dropRejectedTradeNotice(const std::string& contentFolder);

}  // namespace zptest
