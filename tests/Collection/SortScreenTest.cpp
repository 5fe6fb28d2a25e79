// The collection's sort picker over its bundled layout: its sixteen rows, a choice reaching the
// collection before the picker animates away, the back and closing activities, and the wall row.

#include <algorithm>
#include <string>
#include <vector>

#include "PickerScreensKit.h"
#include "StandInWallScreen.h"
#include "TestFiles.h"

namespace sort_screen_test {

class SortScreenTest : public picker_screens_kit::PickerScreensFixture {
protected:
    SortScreen* openPicker(CollectionScreen& collection)
    {
        return PickerScreensFixture::openPicker<SortScreen>(collection, "sortTouched", "SortScreen");
    }
    static int rowOf(SortScreen& picker, const std::string& option)
    {
        auto found = std::find(picker.options.begin(), picker.options.end(), option);
        EXPECT_NE(found, picker.options.end()) << option;
        return static_cast<int>(found - picker.options.begin());
    }
    void tapRow(SortScreen& picker, const std::string& option)
    {
        picker.itemWasTapped(rowOf(picker, option), table(picker, "PickerTable"));
    }
};

} // namespace sort_screen_test

using namespace sort_screen_test;

// Every row of the scrolled list: the option in capitals, white, on a faint row whose alpha
// alternates from 0.02 at the top.
TEST_F(SortScreenTest, SixteenRowsWithCardRaritySecondWallLastAndAlternatingAlphas)
{
    SortScreen* picker = openPicker(*showCollection());
    const std::vector<std::string> expected = {"Name", "COLLECTED CARD RARITY", "Action", "Barrel Length (mm)", "Caliber",
                            "Country of Origin", "Feed System", "Length (mm)", "Manufacturer", "Prod Start Year",
                            "Rate Of Fire (RPM)", "Service Start", "Type", "Velocity (m/s)", "Weight (kg)", "WALL"};
    EXPECT_EQ(picker->options, expected);
    std::shared_ptr<NodeCustomTableView> view = table(*picker, "PickerTable");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->cachedItemCount, 16);

    std::vector<bool> checked(expected.size(), false);
    for (float offset : {0.0f, view->maxOffset}) {
        view->scrollOffset = offset;
        view->layoutCellsForCurrentOffset();
        for (const auto& row : rowsOf(view)) {
            SCOPED_TRACE(row.index);
            std::string upper = expected[static_cast<size_t>(row.index)];
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            EXPECT_EQ(row.text, upper);
            EXPECT_FLOAT_EQ(row.cellColor.w, row.index % 2 == 0 ? 0.02f : 0.06f);
            EXPECT_FLOAT_EQ(row.cellColor.x, 1.0f);
            EXPECT_FLOAT_EQ(row.labelColor.w, 1.0f);
            EXPECT_FLOAT_EQ(row.labelColor.y, 1.0f);
            checked[static_cast<size_t>(row.index)] = true;
        }
    }
    EXPECT_EQ(std::count(checked.begin(), checked.end(), true), 16) << "both ends of the list seen";
}

// The collection has the choice, as the picker lists it, while the picker is still closing; then
// the closing action's "removeSelf" hides the picker, which unloads.
TEST_F(SortScreenTest, AChoiceReachesTheCollectionBeforeThePickerCloses)
{
    CollectionScreen* collection = showCollection();
    struct Case {
        const char* option;
        const char* label;
    };
    for (const Case& c : {Case{"Type", "TYPE"}, Case{"Barrel Length (mm)", "BARREL LENGTH (MM)"},
                          Case{"COLLECTED CARD RARITY", "COLLECTED CARD RARITY"}}) {
        SCOPED_TRACE(c.option);
        SortScreen* picker = openPicker(*collection);
        tapRow(*picker, c.option);
        EXPECT_EQ(collection->pendingState.sortKey, c.option) << "passed in its own letter case";
        EXPECT_EQ(textOf(*collection, "SortText"), c.label);
        EXPECT_TRUE(shown("SortScreen")) << "still closing";
        untilHidden("SortScreen");
        EXPECT_FALSE(shown("SortScreen"));
        EXPECT_FALSE(picker->isScreenLoaded()) << "it unloads when hidden";
        EXPECT_TRUE(shown("CollectionScreen"));
    }
}

// "backTouched" closes without a choice and is left to the engine; "removeSelf" hides at once.
TEST_F(SortScreenTest, BackClosesWithoutAChoiceAndIsReportedNotHandled)
{
    CollectionScreen* collection = showCollection();
    const std::string sortKey = collection->pendingState.sortKey;
    SortScreen* picker = openPicker(*collection);
    EXPECT_FALSE(activity(*picker, "somethingElse"));
    EXPECT_TRUE(shown("SortScreen"));
    EXPECT_FALSE(activity(*picker, "backTouched"));
    untilHidden("SortScreen");
    EXPECT_FALSE(shown("SortScreen"));
    EXPECT_EQ(collection->pendingState.sortKey, sortKey);

    picker = openPicker(*collection);
    EXPECT_TRUE(activity(*picker, "removeSelf"));
    frame();
    EXPECT_FALSE(shown("SortScreen"));
}

// "WALL" leaves the sort key alone: without the wall nothing happens; with it the sort and the
// collection screens leave behind a fade and the wall is shown.
TEST_F(SortScreenTest, WallRowSwapsSortAndCollectionForTheWallBehindAFade)
{
    CollectionScreen* collection = showCollection();
    const std::string sortKey = collection->pendingState.sortKey;
    SortScreen* picker = openPicker(*collection);
    const std::string log = zptest::capturedStdout([&] {
        tapRow(*picker, "WALL");
        frames(30);
    });
    EXPECT_NE(log.find("SortScreen: no link is installed for the gun wall; nothing happens."), std::string::npos)
        << log;
    EXPECT_TRUE(shown("SortScreen"));
    EXPECT_TRUE(shown("CollectionScreen"));

    SortScreen::links().gunWallScreen = [] { return zptest::StandInWallScreen::screen(); };
    tapRow(*picker, "WALL");
    EXPECT_TRUE(shown("SortScreen")) << "nothing changes before the display has faded";
    EXPECT_TRUE(shown("CollectionScreen"));
    for (int i = 0; i < 120 && !shown("StandInWallScreen"); ++i)
        frame();
    EXPECT_TRUE(shown("StandInWallScreen"));
    EXPECT_FALSE(shown("SortScreen"));
    EXPECT_FALSE(shown("CollectionScreen"));
    EXPECT_EQ(collection->pendingState.sortKey, sortKey);
}

// A tap on the collection's card-size switch reaches it while no picker is shown, and neither
// while the sort picker nor while the filter picker lies over the collection.
TEST_F(SortScreenTest, NeitherPickerLetsTouchesThroughToTheCollection)
{
    CollectionScreen* collection = showCollection();
    std::shared_ptr<NodeBase> sizeSwitch = collection->nodeNamed("CardSizeTouch", false, nullptr);
    ASSERT_TRUE(sizeSwitch);
    const zcore::Vec2 at = screenPointOf(*collection, sizeSwitch);
    const std::string small = collection->pendingState.cellType;
    tapAt(at);
    ASSERT_NE(collection->pendingState.cellType, small) << "the tap reaches the switch";
    const std::string large = collection->pendingState.cellType;

    struct Case {
        const char* button;
        const char* picker;
    };
    for (const Case& c : {Case{"sortTouched", "SortScreen"}, Case{"filterTouched", "FilterScreen"}}) {
        SCOPED_TRACE(c.picker);
        EXPECT_TRUE(activity(*collection, c.button));
        settle();
        ASSERT_TRUE(shown(c.picker));
        tapAt(at);
        EXPECT_EQ(collection->pendingState.cellType, large);
        EXPECT_TRUE(shown(c.picker));
        screens->getScreenWithName(c.picker)->hide();
        frame();
    }
}

// Both pickers' back arrows are drawn button-sized beside their titles (the arrow sprite is 128
// units square), and their touch areas cover them.
TEST_F(SortScreenTest, BothPickersBackArrowsAreButtonSizedAndTouchable)
{
    struct Case {
        const char* buttonActivity;
        const char* picker;
    };
    for (const Case& c : {Case{"sortTouched", "SortScreen"}, Case{"filterTouched", "FilterScreen"}}) {
        SCOPED_TRACE(c.picker);
        CollectionScreen* collection = showCollection();
        ZPScreen* picker = c.picker == std::string("SortScreen")
                               ? static_cast<ZPScreen*>(PickerScreensFixture::openPicker<SortScreen>(
                                     *collection, c.buttonActivity, c.picker))
                               : static_cast<ZPScreen*>(PickerScreensFixture::openPicker<FilterScreen>(
                                     *collection, c.buttonActivity, c.picker));
        ASSERT_NE(picker, nullptr);
        const std::shared_ptr<NodeBase> arrow = picker->nodeNamed("BackArrow", false, nullptr);
        const std::shared_ptr<NodeBase> touch = picker->nodeNamed("BackArrowTouch", false, nullptr);
        ASSERT_TRUE(arrow && touch);
        const zcore::Rect drawn = arrow->getRenderBoundingRect();
        EXPECT_LE(drawn.size.height, 150.0f);
        EXPECT_GE(drawn.size.height, 60.0f);
        const zcore::Rect area = touch->getRenderBoundingRect();
        EXPECT_GE(area.size.height, drawn.size.height * 0.9f) << "the touch area covers the arrow";
        EXPECT_LE(area.size.height, 200.0f);
        EXPECT_TRUE(activity(*picker, "removeSelf"));
        frame();
        collection->hide();
        settle();
    }
}
