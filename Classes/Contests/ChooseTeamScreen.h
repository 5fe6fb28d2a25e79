#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// Makes a player without a team join one: offers two of the three teams, never the one most
// players joined this month, and sends the choice with "JoinTeam". The team itself lives on the
// server; nothing is written here. Registered as "ChooseTeamScreen"; unloads when hidden.
// Main thread only.
class ChooseTeamScreen : public ZPScreen {
public:
    ChooseTeamScreen();
    ~ChooseTeamScreen() override;

    static ChooseTeamScreen* screen();
    // completion(true) at once when the player has a team (or a chat-service identifier longer
    // than 4 characters); otherwise shows the picker and keeps the callback (replacing a pending
    // one) for the "JoinTeam" answer: true joined, false failed. Called at most once.
    static void showIfNeeded(std::function<void(bool)> completion);

    void didLoadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    // Team 1-3.
    void selectTeam(int team);

    std::function<void(bool)> completion;
    std::array<std::shared_ptr<NodeBase>, 2> patchNodes{};
    std::array<std::shared_ptr<NodeBase>, 2> nameNodes{};
    // Team list index (0-2) offered in slot 1 and slot 2.
    std::array<int, 2> slotTeams{0, 1};
};
