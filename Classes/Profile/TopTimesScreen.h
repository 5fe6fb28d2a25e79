#pragma once

#include <string>

#include "Profile/LeaderboardScreen.h"

// The players who claimed a card chart first, in claim order: "Claimed 1st", avatar, name and
// points per row under the title the caller gives; a row opens that player's profile above the
// board, which stays. Registered as "TopTimesScreen" and kept for the process; shown only once
// "GetTopUsersForChart" has answered. Main thread only.
class TopTimesScreen : public LeaderboardScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TopTimesScreen";

    TopTimesScreen();

    static TopTimesScreen* screen();
    // chart: "<set>-<group>-<variant>"; the title shows in "TitleText". Shows the board with
    // LayDown when the reply arrives; a failure shows its text under "Error". The last list
    // stays while the request is out.
    static void loadAndShow(const std::string& chart, const std::string& title);

    void didLoadAll() override;

    std::string title;
};
