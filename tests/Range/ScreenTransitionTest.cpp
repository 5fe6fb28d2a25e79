// The free transition helper with the real screen manager over bundled layouts: two screens in
// and out together, and the manager's refusal of a list that does not fit the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../Screens/BundledScreensKit.h"
#include "Range/KaloScreenTransition.h"
#include "Range/TargetRangeOptionsPopupScreen.h"
#include "StandInStoreScreen.h"
#include "StandInWallScreen.h"

namespace screen_transition_test {

class ScreenTransitionTest : public zptest::screens::BundledScreensFixture {};

} // namespace screen_transition_test

using namespace screen_transition_test;

// As the leaderboards' back button does: nothing in, two out with PickUp, and the screen below
// is what is left. Taking out a screen that is not shown starts no transition.
TEST_F(ScreenTransitionTest, TwoScreensLeaveTogetherAndTheOneBelowStays)
{
    ZPScreen* below = zptest::StandInStoreScreen::screen();
    ZPScreen* wall = zptest::StandInWallScreen::screen();
    ZPScreen* popup = TargetRangeOptionsPopupScreen::screen();
    below->showWithTransition(ZPTransitionType::None);
    settle();
    transitionScreens(ZPTransitionType::LayDown, {wall, popup}, {});
    settle();
    std::vector<std::string> names = stackNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"StandInStoreScreen", "StandInWallScreen", "TargetRangeOptionsPopupScreen"}));

    transitionScreens(ZPTransitionType::PickUp, {}, {wall, popup});
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"StandInStoreScreen"}));
    EXPECT_FALSE(popup->isScreenLoaded());

    transitionScreens(ZPTransitionType::PickUp, {}, {popup});
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
    settle();
    EXPECT_EQ(stackNames(), (std::vector<std::string>{"StandInStoreScreen"}));
}
