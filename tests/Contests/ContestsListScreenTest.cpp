// The contest list over its bundled layout: the rows built from the store, the countdowns and
// the rebuild when a contest closes, the entry checks in their order, and the close.

#include "ContestHubKit.h"

#include "../Crates/LoggedLines.h"
#include "Product/BackgroundScreen.h"
#include "Contests/ContestsListScreen.h"
#include "Contests/ContestsLinks.h"
#include "Widgets/NodeScrollContainer.h"

namespace contests_list_test {

using namespace contest_hub_kit;

// The tests fill the store with contests and entries, show the list through openList, then read
// its row nodes or send it the activity text that a tap would carry. The vectors contestRows and
// contestRowKeys run in step, so index 0 is the top row in both. Showing the list builds its rows,
// so a test that needs rows fills the store before openList. Calls that leave the list pass
// through contestsLinks(), which a test may replace and TearDown resets.
class ContestsListScreenTest : public ContestHubScene {
protected:
    void TearDown() override
    {
        // The links outlive a test, and the entry test stores a lambda there that refers to its
        // own local vector. That vector is gone by now, so the links are reset before the scene is
        // torn down.
        contestsLinks() = ContestsLinks();
        ContestHubScene::TearDown();
    }
    ContestsListScreen* openList()
    {
        ContestsListScreen* list = ContestsListScreen::screen();
        show(list);
        return list;
    }
    static std::vector<std::string> rowTitles(ContestsListScreen* list)
    {
        std::vector<std::string> titles;
        for (const auto& row : list->contestRows)
            titles.push_back(nodeText(child(row, "title")));
        return titles;
    }
};

TEST_F(ContestsListScreenTest, RowsFollowTheJudgingEndOrderAndMarkTheEnteredContest)
{
    // Late is stored first and has less time left than Early (7200 s against 90000 s), yet Early
    // must come first: its last number, 1000, is below 3000. Neither storing order nor time left
    // decides.
    putContest("Late", "2000", "entering", 7200.0, 3000);
    putContest("Early", "1000", "entering", 90000.0, 1000);
    // Still entering, but 299 s is too little time to be listed; the next test shows that 302.5 s
    // is enough. Judged has time left and drops out by its status.
    putContest("Closing", "1500", "entering", 299.0, 1500);
    putContest("Judged", "1700", "judging", 7200.0, 1200);
    // The entry's second value is the number that ends the key Late-2000, which is how that row
    // comes to read ENTERED.
    putPlayerEntry("E1", "2000");

    ContestsListScreen* list = openList();
    ASSERT_TRUE(list->scrollBox);
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Early title", "Late title"}));
    EXPECT_EQ(list->contestRowKeys, (std::vector<std::string>{"Early-1000", "Late-2000"}));
    ASSERT_EQ(list->contestRows.size(), 2u);

    const auto early = list->contestRows[0];
    EXPECT_EQ(nodeText(child(early, "description")), "Early description");
    EXPECT_EQ(nodeText(child(early, "button")), "ENTER");
    // 90000 s is one day (86400 s) and one hour, so a day figure leads; the 7200 s row has none.
    EXPECT_EQ(nodeText(child(early, "time_remaining")), "1:01:00:00");
    EXPECT_EQ(child(early, "button")->getNodeData()["TouchHandler"], "Delegate('enterContestWithKey--Early-1000')");
    EXPECT_EQ(nodeText(child(list->contestRows[1], "button")), "ENTERED");
    EXPECT_EQ(nodeText(child(list->contestRows[1], "time_remaining")), "02:00:00");

    // Stacked downwards from one padding below the box's top, one padding apart.
    const float padding = std::dynamic_pointer_cast<NodeScrollContainer>(list->scrollBox)->boxPadding.height;
    const float height = list->contestRows[0]->getNodeData()["NineSpriteHeight"].get<float>();
    EXPECT_GT(height, 0.0f);
    // Positions count from the middle of the box, so its top is half its height up. With rows 100
    // high and a padding of 10, the two centres would lie 60 and 170 below the top.
    const float top = list->scrollBox->getSpriteSize().height * 0.5f;
    EXPECT_FLOAT_EQ(early->getNodeData()["Transformation"]["Position"]["Y"].get<float>(),
                    top - (height * 0.5f + padding));
    EXPECT_FLOAT_EQ(list->contestRows[1]->getNodeData()["Transformation"]["Position"]["Y"].get<float>(),
                    top - (height * 1.5f + 2.0f * padding));
    EXPECT_FALSE(child(list->scrollBox, "for_measurment"));
}

TEST_F(ContestsListScreenTest, CountdownsTickEachSecondAndAClosingContestRebuildsTheList)
{
    // Starts just above the closing limit: after 1.25 s about 301.25 s remain and the row stays;
    // after 3 s more about 298.25 s remain and it goes.
    putContest("Soon", "1000", "entering", 302.5, 1000);
    putContest("Later", "2000", "entering", 7200.0, 2000);
    ContestsListScreen* list = openList();
    ASSERT_EQ(rowTitles(list), (std::vector<std::string>{"Soon title", "Later title"}));
    const std::string first = nodeText(child(list->contestRows[0], "time_remaining"));

    run(1.25);
    EXPECT_NE(nodeText(child(list->contestRows[0], "time_remaining")), first);
    EXPECT_EQ(rowTitles(list).size(), 2u);
    run(3.0);
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Later title"}));
    EXPECT_EQ(list->contestRowKeys, (std::vector<std::string>{"Later-2000"}));
}

TEST_F(ContestsListScreenTest, NoContestTakingEntriesLeavesTheBoxEmpty)
{
    putContest("Judged", "1700", "judging", 7200.0, 1200);
    ContestsListScreen* list = openList();
    EXPECT_TRUE(list->contestRows.empty());
    EXPECT_EQ(zptest::easyPopupTitle(), "");
}

TEST_F(ContestsListScreenTest, AKeyThatWouldBreakItsButtonTextGetsNoRow)
{
    // The key becomes Odd')-1000, and its quote and bracket would end the button's Delegate('...')
    // text too early. That row is skipped and logged, and the other contest still gets its row.
    putContest("Odd')", "1000", "entering", 7200.0, 1000);
    putContest("Fine", "2000", "entering", 7200.0, 2000);
    std::vector<std::string> lines;
    ContestsListScreen* list = nullptr;
    // The rows are built while the list opens, so it has to open inside the capture for the
    // message to be caught.
    lines = zptest::rewards::loggedLines([&] { list = openList(); });
    EXPECT_EQ(list->contestRowKeys, (std::vector<std::string>{"Fine-2000"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ContestsListScreen buildContestRows: contest key Odd')-1000 cannot name its button; the "
                        "contest is not listed."),
              lines.end());
}

TEST_F(ContestsListScreenTest, EntryChecksRunInOrderAndTheFirstFailureAnswers)
{
    putContest("Open", "1000", "entering", 7200.0, 1000);
    putContest("Entered", "2000", "entering", 7200.0, 2000);
    putContest("NoGun", "3000", "entering", 7200.0, 3000, "key = 'NoSuchGun'");
    putPlayerEntry("E2", "2000");
    putPlayerEntry("J1", "11");
    putPlayerEntry("J2", "12");
    putPlayerEntry("J3", "13");
    const json freeSlots = json::parse(R"([{"status": "Judging", "contest": "A-11"}, {"status": "Empty"}])");
    const json fullSlots = json::parse(
        R"([{"status": "Judging", "contest": "A-11"}, {"status": "Judging", "contest": "B-12"}, {"status": "Judging", "contest": "C-13"}])");
    std::vector<std::string> started;
    contestsLinks().showContestStart = [&](const std::string& key) { started.push_back(key); };
    ContestsListScreen* list = openList();

    struct Case {
        const char* name;
        const char* key;
        bool polite;
        bool slotFree;
        const char* popup;
        const char* fading;
        bool starts;
        bool answer;
    };
    // Entered-2000 serves three cases that ease one condition at a time: in the first, reputation
    // is low, the slots are full and an entry exists, and reputation alone answers. Only that case
    // returns true; even opening the start screen returns false.
    const Case cases[] = {
        {"reputation first", "Entered-2000", false, false, "REPUTATION TOO LOW", "", false, true},
        {"no free slot, also when entered", "Entered-2000", true, false, "NO FREE RESULTS SLOTS", "", false, false},
        {"already entered", "Entered-2000", true, true, "", "You have already entered this contest", false, false},
        {"no usable gun", "NoGun-3000", true, true, "", "This contest requires a gun you do not own!", false, false},
        {"contest gone from the store", "Gone-4000", true, true, "", "This contest requires a gun you do not own!",
         false, false},
        {"opens the start screen", "Open-1000", true, true, "", "", true, false},
    };
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->tradePoliteScore = c.polite ? 1.0e9 : -1.0e9;
        user->crateSlotsEarned = c.slotFree ? freeSlots : fullSlots;
        // The cases share one list and one vector, so keys and fading text left by the case before
        // must go first, or they would be read again.
        started.clear();
        ZPFadingTextPopup::node.reset();
        EXPECT_EQ(activity(list, std::string("enterContestWithKey--") + c.key), c.answer);
        frames(2);
        EXPECT_EQ(zptest::easyPopupTitle(), c.popup);
        EXPECT_EQ(fadingText(), c.fading);
        EXPECT_EQ(started, c.starts ? std::vector<std::string>{c.key} : std::vector<std::string>{});
        if (*c.popup)
            ZPEasyPopupScreen::screen()->removeCurrentPopup();
        settle();
    }
}

TEST_F(ContestsListScreenTest, ClosingWithoutAnOpenerBringsTheHubBackAndSlidesTheBackgroundHome)
{
    struct Hub : ZPScreen {
        Hub() { screenLayer = 6.0f; }
    };
    auto hub = std::make_shared<Hub>();
    hub->name = "ContestsMyEntriesScreen";
    screens->registerScreen(hub, "ContestsMyEntriesScreen");
    ContestsListScreen* list = openList();
    // With no opener to return to, the list has to find the hub by its registered name and add it
    // here itself, as the check on this vector below shows.
    list->screensToShowOnClose.clear();
    BackgroundScreen::screen()->setHorizontalPosition(0.75f);

    EXPECT_TRUE(activity(list, "closeButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideRightReplace);
    EXPECT_EQ(list->screensToShowOnClose, (std::vector<ZPScreen*>{hub.get()}));
    ASSERT_TRUE(screens->transitionProgressBlock);
    settle();
    EXPECT_TRUE(shown("ContestsMyEntriesScreen"));
    EXPECT_FALSE(shown("ContestsListScreen"));
    EXPECT_NEAR(BackgroundScreen::screen()->horizontalFraction, 0.0f, 1e-4f);
}

}  // namespace contests_list_test
