// The chart popup: a choice reaches the home screen's showcase at once, and the popup leaves
// through its layout's closing action.

#include <gtest/gtest.h>

#include <string>

#include "HomeScreenKit.h"

namespace home_sort_screen_test {

class HomeSortScreenTest : public zptest::home::HomeScreenFixture {};

} // namespace home_sort_screen_test

using namespace home_sort_screen_test;

// A choice reaches the home screen before the popup's closing action starts, and the popup leaves
// only when that action sends "removeSelf"; "backTouched" and a choice while the home screen is
// not shown change no chart.
TEST_F(HomeSortScreenTest, SortPopupChoiceReachesTheHomeScreenBeforeTheClosingAction)
{
    HomeScreenV2* home = showHome();
    HomeSortScreen* popup = HomeSortScreen::screen();
    EXPECT_TRUE(activity(*home, "dropdownTouched"));
    settle();
    ASSERT_TRUE(shown("HomeSortScreen"));
    EXPECT_EQ(textOf(*home, "SelectionText"), "HOT");

    EXPECT_TRUE(activity(*popup, "topContestButtonTapped"));
    EXPECT_EQ(textOf(*home, "SelectionText"), "CONTEST WINNERS") << "the home screen changed at once";
    EXPECT_TRUE(shown("HomeSortScreen")) << "still there while the closing action runs";
    for (int i = 0; i < 60 && shown("HomeSortScreen"); ++i)
        frame();
    EXPECT_FALSE(shown("HomeSortScreen")) << "the closing action ended with removeSelf";
    EXPECT_FALSE(popup->isScreenLoaded()) << "it unloads when hidden";

    for (const char* unchanged : {"backTouched", "hotButtonTapped"}) {
        SCOPED_TRACE(unchanged);
        if (std::string(unchanged) == "hotButtonTapped") {
            home->hide();
            settle();
        }
        popup->show();
        settle();
        EXPECT_TRUE(activity(*popup, unchanged));
        for (int i = 0; i < 60 && shown("HomeSortScreen"); ++i)
            frame();
        EXPECT_FALSE(shown("HomeSortScreen"));
        EXPECT_EQ(textOf(*home, "SelectionText"), "CONTEST WINNERS");
    }
    EXPECT_FALSE(activity(*popup, "somethingElse"));
}
