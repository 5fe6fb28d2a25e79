#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"

// The waiting screen of range matchmaking: asks the game server to queue the player with the
// lobby's choice, polls every two seconds until a reply names a match server, then hands the
// reply to the range screen. The back button leaves the queue.
//
// Registered as "MultiplayerFindOpponentsScreen" and kept for the process, so the lobby's
// choice and the debug flag outlive each showing; modal, unloads when hidden. Main thread only.
class MultiplayerFindOpponentsScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+MultiplayerFindOpponents";

    MultiplayerFindOpponentsScreen();
    ~MultiplayerFindOpponentsScreen() override;

    static MultiplayerFindOpponentsScreen* screen();
    // Fills the lobby's find-match and results links.
    static void install();
    // A reply that names a match server (an "ip" longer than 6 characters).
    static bool replyHasMatch(const nlohmann::json& reply);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float dt) override;

    const float pollInterval = 2.0f;
    bool searching = false;
    float pollElapsed = 0.0f;
    bool matchFound = false;
    bool cancelling = false;
    std::string card;
    std::string reticle;
    std::string range;
    std::string matchType;
    nlohmann::json statusReply;
    bool debug = false;

private:
    void sendPoll();
    void takeMatch(const nlohmann::json& reply);
};
