#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// Asks the player to judge other players' designs: how many votes are still asked for and a
// vote-now button that fetches a ballot and opens the voting flow. Modal over the screens
// below, which stay visible. Registered as "ContestTimeToVoteScreen"; unloads when hidden.
// Main thread only.
class ContestTimeToVoteScreen : public ZPScreen {
public:
    ContestTimeToVoteScreen();
    ~ContestTimeToVoteScreen() override;

    static ContestTimeToVoteScreen* screen();
    // A negative count takes the configured "VotesAfterEntry" (0 when absent).
    static void showWithVotesRemaining(int count);

    void didLoadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    // Read by the voting screen to decide whether to come back here.
    int votesRemaining = 1;
};
