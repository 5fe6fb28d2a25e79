#pragma once

#include "Profile/LeaderboardScreen.h"

// The players ranked by skill, in the server's order: place, avatar, name and skill per row; a
// row closes the board and opens that player's profile. Registered as "TopSkillScreen" and kept
// for the process; modal, shown only once "GetTopSkillUsers" has answered, and every showing
// rebuilds its rows from the last reply. Main thread only.
class TopSkillScreen : public LeaderboardScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TopSkillScreen";

    TopSkillScreen();

    static TopSkillScreen* screen();
    // Asks for the board under the spinner and shows it with LayDown when the reply arrives; a
    // failure shows its text under "Error" and the board stays hidden. The list is empty
    // while the request is out.
    static void loadAndShow();
};
