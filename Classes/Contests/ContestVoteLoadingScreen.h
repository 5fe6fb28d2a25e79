#pragma once

#include <memory>

#include "Screens/ZPScreen.h"

class KaloBallot;

// The intermission before voting: the contest's title and criteria over the voting screen for
// five seconds, then the voting instructions, and the screen lifts away. Keeps every touch
// while up. Registered as "ContestVoteLoadingScreen" on first use; unloads when hidden, so each
// showing starts the wait again. Main thread only.
class ContestVoteLoadingScreen : public ZPScreen {
public:
    ContestVoteLoadingScreen();
    ~ContestVoteLoadingScreen() override;

    static ContestVoteLoadingScreen* screen();
    // Hands the ballot to this screen and the voting screen and lays both down together.
    static ContestVoteLoadingScreen* showWithBallot(std::shared_ptr<KaloBallot> ballot);

    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    std::shared_ptr<KaloBallot> ballot;
    // 0 waiting, 1 wait over, 2 instructions shown and leaving.
    int phase = 0;
    float waitSeconds = 0.0f;
    float elapsedSeconds = 0.0f;
};
