// The challenges popup over its bundled layout: which tasks and set reward groups it lists and
// in which order (a tenth of a group's cards at least, most complete first, equal ratios in
// their listed order), what each row shows, what a tap on a row does, its place behind the
// home screen's challenges tap, and the list without a season pass.

#include "CardScreensKit.h"

#include <cmath>
#include <map>
#include <set>

#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/ChallengesPopupScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloStyleHelper.h"
#include "FixedSeasonTasks.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

namespace challenges_popup_test {

using card_screens_kit::Columns;
using zptest::FixedSeasonTasks;

class ChallengesPopupScreenTest : public card_screens_kit::CardScreensScene {
protected:
    void SetUp() override
    {
        CardScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        KaloSeasonPassTasksHook::registerHook(tasks);
    }
    void TearDown() override
    {
        KaloSeasonPassTasksHook::registerHook(nullptr);
        CardScreensScene::TearDown();
    }

    // count cards of the group in set "Frontier", variant "Base", the first `owned` of them owned.
    static void putGroup(const std::string& group, int count, int owned, const std::string& set = "Frontier",
                         const std::string& variant = "Base")
    {
        for (int i = 1; i <= count; ++i) {
            const std::string key = set + group + "_" + std::to_string(i);
            putCard(key, {{"groupKey", group}, {"setKey", set}, {"variantKey", variant}});
            if (i <= owned)
                putOwned(key, "1");
        }
    }
    // The set reward groups: G1 1 of 12 (under a tenth), G2 2 of 20 (exactly a tenth), G3 all
    // of 3, and a finished group of a set whose row is missing.
    static void putRewardGroups()
    {
        put("KaloCollectableSetVariant", {{"key", "Base"},
                                          {"name", "Base Variant"},
                                          {"setKey", "Frontier"},
                                          {"rewards", R"({"G1": {}, "G2": {}, "G3": {}})"}});
        put("KaloCollectableSetVariant",
            {{"key", "LostV"}, {"name", "Lost Variant"}, {"setKey", "Lost"}, {"rewards", R"({"L1": {}})"}});
        putGroup("G1", 12, 1);
        putGroup("G2", 20, 2);
        putGroup("G3", 3, 3);
        putGroup("L1", 1, 1, "Lost", "LostV");
        ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    }

    static ChallengesPopupScreen* popup() { return ChallengesPopupScreen::screen(); }
    void showPopup()
    {
        popup()->showWithTransition(ZPTransitionType::LayDown);
        settle();
        ASSERT_TRUE(shown("ChallengesPopupScreen"));
        ASSERT_TRUE(popup()->viewer);
    }
    static std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (const ChallengeEntry& entry : popup()->challenges)
            names.push_back((entry.isCollection ? entry.groupKey : entry.taskKey) + " " + std::to_string(entry.progress) +
                            "/" + std::to_string(entry.goal));
        return names;
    }
    // The nodes of row i's cell: the root, icon, label, button and bar.
    static const NodeVector* cell(int row)
    {
        const auto& cells = popup()->viewer->activeCells;
        const auto found = cells.find(row);
        return found == cells.end() || found->second.nodes.size() != 5 ? nullptr : &found->second.nodes;
    }

    // A finger down and up on the middle of the node, as the player taps it.
    void tapNode(const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        popup()->cameraTransform->inverseTransformTouchPoints(x, y);
        for (int event : {int(ZPTouchEvent::Began), int(ZPTouchEvent::Ended)}) {
            ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(x, y)}});
            frame();
        }
    }

    std::shared_ptr<FixedSeasonTasks> tasks = std::make_shared<FixedSeasonTasks>();
};

// Weekly, daily, completed groups and open groups before the sort; the sort puts the higher
// ratio first and keeps that order among equals. A goal of 0 counts as complete.
TEST_F(ChallengesPopupScreenTest, TheListHoldsOpenTasksAndStartedGroupsMostCompleteFirst)
{
    tasks->weekly = {FixedSeasonTasks::task("W1", 2, 10), FixedSeasonTasks::task("W2", 5, 5)};
    tasks->daily = {FixedSeasonTasks::task("D1", 7, 5), FixedSeasonTasks::task("D0", 0, 0)};
    putRewardGroups();
    std::string log;
    log = zptest::capturedStdout([&] { showPopup(); });

    EXPECT_EQ(rowNames(), (std::vector<std::string>{"D1 7/5", "W2 5/5", "D0 0/0", "G3 3/3", "L1 1/1", "W1 2/10",
                                                    "G2 2/20"}))
        << "1 of 12 is under a tenth; 2 of 20 is exactly a tenth";
    EXPECT_EQ(tasks->weeklyAskedDone, std::vector<bool>{false}) << "the weekly tasks not yet done";

    const std::vector<ChallengeEntry>& rows = popup()->challenges;
    EXPECT_EQ(rows[3].label, "Collect All Base Variant Frontier Set (G3) Cards") << "G2 is of the same variant";
    EXPECT_EQ(rows[3].iconSprite, "collection");
    EXPECT_EQ(rows[3].setKey, "Frontier");
    EXPECT_EQ(rows[3].variantKey, "Base");
    EXPECT_TRUE(rows[3].taskKey.empty());
    EXPECT_EQ(rows[4].label, "Collect All Cards") << "the set row is missing";
    EXPECT_NE(log.find("Set or variant row not found"), std::string::npos) << log;
    EXPECT_EQ(rows[1].label, "W2 description");
    EXPECT_EQ(rows[1].iconSprite, "W2Icon");
    EXPECT_FALSE(rows[1].isCollection);
    EXPECT_TRUE(rows[1].setKey.empty());
    for (const ChallengeEntry& entry : rows)
        EXPECT_TRUE(std::isfinite(entry.completionRatio())) << entry.taskKey << entry.groupKey;
}

// Two listed groups of one set and variant would read the same ("Collect All Gold Base 2021
// Cards" once with CLAIM, once with 1/2): each names its group after the set. A group left out
// (under a tenth) does not count, and a variant with one listed group reads as before.
TEST_F(ChallengesPopupScreenTest, GroupsOfOneVariantThatWouldReadTheSameNameTheirGroups)
{
    put("KaloCollectableSetVariant", {{"key", "Base"},
                                      {"name", "Base Variant"},
                                      {"setKey", "Frontier"},
                                      {"rewards", R"({"Series 1": {}, "Series 2": {}, "Series 3": {}})"}});
    put("KaloCollectableSetVariant",
        {{"key", "Gold"}, {"name", "Gold Variant"}, {"setKey", "Frontier"}, {"rewards", R"({"Series 1": {}})"}});
    putGroup("Series 1", 3, 3);
    putGroup("Series 2", 2, 1);
    putGroup("Series 3", 20, 1);
    putCard("GoldOne", {{"groupKey", "Series 1"}, {"setKey", "Frontier"}, {"variantKey", "Gold"}});
    putCard("GoldTwo", {{"groupKey", "Series 1"}, {"setKey", "Frontier"}, {"variantKey", "Gold"}});
    putOwned("GoldOne", "1");
    ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    showPopup();

    std::map<std::string, std::string> labels;
    for (const ChallengeEntry& entry : popup()->challenges)
        labels[entry.variantKey + "/" + entry.groupKey] = entry.label;
    EXPECT_EQ(labels, (std::map<std::string, std::string>{
                          {"Base/Series 1", "Collect All Base Variant Frontier Set (Series 1) Cards"},
                          {"Base/Series 2", "Collect All Base Variant Frontier Set (Series 2) Cards"},
                          {"Gold/Series 1", "Collect All Gold Variant Frontier Set Cards"}}));
}

// What a row shows: its icon, text, a bar at its ratio (full past the goal), and a claim
// button in the active look or the count in the inactive one.
TEST_F(ChallengesPopupScreenTest, RowsShowTheirIconTextBarAndButton)
{
    tasks->weekly = {FixedSeasonTasks::task("Open", 2, 10)};
    tasks->daily = {FixedSeasonTasks::task("Done", 5, 5), FixedSeasonTasks::task("Over", 7, 5),
                    FixedSeasonTasks::task("Empty", 0, 0)};
    showPopup();
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"Over 7/5", "Done 5/5", "Empty 0/0", "Open 2/10"}));

    struct Case {
        int row;
        const char* label;
        const char* button;
        bool active;
        float bar;
    };
    for (const Case& c : {Case{0, "Over description", "CLAIM", true, 1.0f},
                          Case{1, "Done description", "CLAIM", true, 1.0f},
                          Case{2, "Empty description", "CLAIM", true, 1.0f},
                          Case{3, "Open description", "2/10", false, 0.2f}}) {
        SCOPED_TRACE(c.label);
        const NodeVector* nodes = cell(c.row);
        ASSERT_NE(nodes, nullptr) << "the row has a cell with its four nodes";
        EXPECT_EQ((*nodes)[1]->getSprite(), popup()->challenges[c.row].taskKey + "Icon");
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>((*nodes)[2]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getText(), c.label);
        const auto button = std::dynamic_pointer_cast<NodeButton>((*nodes)[3]);
        ASSERT_TRUE(button && button->getTextNode());
        EXPECT_EQ(button->getText(), c.button);
        EXPECT_EQ(button->getTextNode()->getColor(),
                  c.active ? KaloStyleHelper::ButtonTextColor : KaloStyleHelper::ButtonDisabledColor);
        const auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>((*nodes)[4]);
        ASSERT_TRUE(bar);
        EXPECT_FLOAT_EQ(bar->getProgressPercent(), c.bar);
    }
}

// An unfinished row only says so; a finished task goes to the season pass through the home
// screen with the popup as the screen to leave.
TEST_F(ChallengesPopupScreenTest, AnUnfinishedRowOnlySaysSoAndAFinishedTaskGoesToTheSeasonPass)
{
    tasks->weekly = {FixedSeasonTasks::task("Done", 5, 5), FixedSeasonTasks::task("Open", 2, 10)};
    showPopup();
    // The popup reaches the season pass through the hub; the claim and the pass bar are stood in.
    HomeLinksSetup::install();
    std::function<void(int)> claimed;
    ZPScreen* leaving = nullptr;
    HomeScreenV2::links().claimSeasonTasks =
        [&](std::function<void(int)> onClaimed, std::function<void(const nlohmann::json&, const std::string&)>) {
            claimed = std::move(onClaimed);
        };
    HomeScreenV2::links().showPassBar = [&](int, ZPScreen*, ZPScreen* caller) { leaving = caller; };
    popup()->itemWasTapped(1, 0, 1, popup()->viewer.get());
    settle();
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "You Have Not Completed This Challenge");
    EXPECT_TRUE(shown("ChallengesPopupScreen"));
    EXPECT_FALSE(claimed);
    EXPECT_EQ(spinnerCount(), 0);

    popup()->itemWasTapped(0, 0, 0, popup()->viewer.get());
    ASSERT_TRUE(claimed) << "the season pass claims the tasks";
    EXPECT_EQ(spinnerCount(), 1) << "the spinner stays until the season pass answers";
    claimed(3);
    EXPECT_EQ(leaving, popup()) << "the pass bar takes the popup out with the home screen";
    EXPECT_EQ(spinnerCount(), 0);
    HomeScreenV2::links() = HomeLinks();

    // A row past the list does nothing.
    popup()->itemWasTapped(7, 0, 7, popup()->viewer.get());
    EXPECT_TRUE(shown("ChallengesPopupScreen"));
}

// A finished collection row opens the set details of its set, group and variant in place of
// the popup; an unfinished one leaves the popup up.
TEST_F(ChallengesPopupScreenTest, AFinishedCollectionRowOpensTheSetDetailsInPlaceOfThePopup)
{
    putRewardGroups();
    showPopup();
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"G3 3/3", "L1 1/1", "G2 2/20"}));
    // Real taps, on the rows' buttons: the button takes no touch of its own.
    ASSERT_TRUE(cell(2) && cell(0));
    tapNode((*cell(2))[3]);
    settle();
    EXPECT_TRUE(shown("ChallengesPopupScreen"));
    EXPECT_FALSE(shown("CardGroupAndSetDetailsScreen"));
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "You Have Not Completed This Challenge");

    tapNode((*cell(0))[3]);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideUpReplace);
    settle();
    EXPECT_TRUE(shown("CardGroupAndSetDetailsScreen"));
    EXPECT_FALSE(shown("ChallengesPopupScreen"));
    const CardGroupAndSetDetailsScreen* details = CardGroupAndSetDetailsScreen::screen();
    EXPECT_EQ(details->listedSetKey, "Frontier");
    EXPECT_EQ(details->listedGroupKey, "G3");
    EXPECT_EQ(details->listedVariantKey, "Base");
}

// Without a season pass the list holds only the groups, with one line each for the two task
// lists; without started groups either, the section is empty. The back button closes.
TEST_F(ChallengesPopupScreenTest, WithoutTheSeasonPassOnlyTheGroupsAreListed)
{
    KaloSeasonPassTasksHook::registerHook(nullptr);
    std::string log = zptest::capturedStdout([&] { showPopup(); });
    EXPECT_TRUE(popup()->challenges.empty());
    EXPECT_NE(log.find("KaloSeasonPassTasks: no hook is registered for the season pass; no weekly tasks"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("KaloSeasonPassTasks: no hook is registered for the season pass; no daily tasks"),
              std::string::npos)
        << log;
    EXPECT_TRUE(popup()->viewer->activeCells.empty());
    EXPECT_FALSE(activity(popup(), "closeTapped"));
    EXPECT_TRUE(activity(popup(), "backButtonTapped"));
    settle();
    EXPECT_FALSE(shown("ChallengesPopupScreen"));

    // The next showing rebuilds: the groups started since are there.
    putRewardGroups();
    showPopup();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"G3 3/3", "L1 1/1", "G2 2/20"}));
}

// The home screen's challenges tap lays the popup down once the launch has installed it.
TEST_F(ChallengesPopupScreenTest, TheHomeScreensChallengesTapOpensThePopup)
{
    HomeScreenV2* home = HomeScreenV2::screen();
    std::string log = zptest::capturedStdout([&] { activity(home, "challengesTapped"); });
    EXPECT_NE(log.find("HomeScreenV2: no link is installed for the challenges popup; nothing happens."), std::string::npos)
        << log;
    settle();
    EXPECT_FALSE(shown("ChallengesPopupScreen"));

    HomeLinksSetup::install();
    EXPECT_TRUE(activity(home, "challengesTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    settle();
    EXPECT_TRUE(shown("ChallengesPopupScreen"));
    EXPECT_EQ(popup()->screenLayer, 52.0f);
    EXPECT_FALSE(popup()->passesTouchesThrough);
}

}  // namespace challenges_popup_test

// Every season task of the shipped content has its icon on the challenges sheet, which the
// popup's rows and the season pass's challenge tiles draw it from.
TEST(ChallengesPopupIcons, EveryShippedTaskIconIsOnTheChallengesSheet)
{
    const nlohmann::json sheet = nlohmann::json::parse(zptest::readFile(
        zptest::builtBundleDir() + "/Packages/KaloMenu+V11_ChallengesPopupScreen+SpriteMap.json"));
    std::set<std::string> frames;
    for (const nlohmann::json& frame : sheet["frames"])
        frames.insert(frame.value("filename", ""));
    const nlohmann::json season =
        nlohmann::json::parse(zptest::readFile(zptest::sourceDir() + "/tools/game_server/content/season.json"));
    int tasks = 0;
    for (const nlohmann::json& task : season["tables"]["KaloSeasonTask"]) {
        ++tasks;
        EXPECT_TRUE(frames.count(task.value("imageKey", "") + ".png")) << task.value("key", "") << " "
                                                                       << task.value("imageKey", "");
    }
    EXPECT_GT(tasks, 10);
}
