// The list popups and the confirmations over their bundled layouts: the one-choice picker,
// the multi-select list that stays open, the do-not-ask-again popup with its persisted
// answer, and the review invitation.

#include <nlohmann/json.hpp>

#include "BundledScreensKit.h"
#include "ChildProcess.h"
#include "FakeProductHooks.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPAskForAppReviewScreen.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPMultiSelectScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeCustomTableView.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

using zptest::screens::BundledScreensFixture;

// Adds typed lookups of layout nodes by name, so the tests read what the loaded screen holds and
// not the arguments they passed to it.
class PickerPopups : public zptest::screens::EnginePopupsFixture {
protected:
    // Gives null both for a name the layout does not hold and for a node of another widget type,
    // since dynamic_pointer_cast of either is null. A check for null therefore covers the node's
    // presence and its type together.
    template <class T>
    static std::shared_ptr<T> node(ZPScreen* screen, const std::string& nodeName)
    {
        return std::dynamic_pointer_cast<T>(screen->nodeNamed(nodeName, false, nullptr));
    }

    // A missing label comes back as a text such as "<no HeaderText>", so a comparison fails with
    // the name of the missing node where a null pointer would crash the test.
    static std::string labelText(ZPScreen* screen, const std::string& nodeName)
    {
        auto label = node<NodeTextLabel>(screen, nodeName);
        return label ? label->getText() : "<no " + nodeName + ">";
    }
};

// The picker keeps two forms of each text: the row shows it in upper case, while the callback gets
// it exactly as the caller passed it. The list mixes cases on purpose, so that a mix-up of the two
// forms fails the test.
TEST_F(PickerPopups, PickerRowsReadInUpperCaseAlternateAndATapSlidesItOut)
{
    // Each entry joins text and index, as in "sAtIn 2", so one comparison checks both arguments
    // and also how often the callback ran.
    std::vector<std::string> heard;
    ZPOptionSelectScreen::ShowWithTitles("PICK A FINISH", {"matte", "Gloss", "sAtIn"}, {1}, false,
                                         [&](std::string text, int index) {
                                             heard.push_back(text + " " + std::to_string(index));
                                         });
    // The pointer is used on after the picker has been hidden and unloaded, so it has to stay
    // valid beyond a single show.
    ZPOptionSelectScreen* picker = ZPOptionSelectScreen::screen();
    ASSERT_TRUE(shown("ZPOptionSelectScreen"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::QuickSlideInBottom);
    EXPECT_EQ(picker->markedIndices, (std::set<int>{1})) << "kept for the caller, not drawn";
    // The header is read before any frame has run, so the show itself must fill it in; the table's
    // cells are read only after the popup has settled.
    EXPECT_EQ(labelText(picker, "HeaderText"), "PICK A FINISH");
    settle();

    auto table = node<NodeCustomTableView>(picker, "PickerTable");
    ASSERT_NE(table, nullptr);
    // This has to be an assertion that ends the test, because the loop below reads cells with
    // at(), which throws for a row that is not there.
    ASSERT_EQ(table->activeCells.size(), 3u);
    const struct {
        int row;
        const char* text;
        float alpha;
    } rows[] = {{0, "MATTE", 0.02f}, {1, "GLOSS", 0.06f}, {2, "SATIN", 0.02f}};
    // Even rows have the fainter background of 0.02 and odd rows 0.06. The label keeps an alpha of
    // 1.0, so the tint belongs to the cell alone and must not dim the text drawn on it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        std::shared_ptr<NodeBase> cell = table->activeCells.at(row.row);
        EXPECT_FLOAT_EQ(cell->getColor().w, row.alpha);
        auto name = std::dynamic_pointer_cast<NodeTextLabel>(cell->getFirstDescendantMatching("", "", "", "Name", "", ""));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->getText(), row.text);
        EXPECT_FLOAT_EQ(name->getColor().w, 1.0f);
    }

    // Back is not allowed: the arrow is hidden and its activity does nothing.
    auto arrow = picker->nodeNamed("BackArrow", false, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FALSE(arrow->getRenderEnabled());
    EXPECT_FALSE(picker->handleNodeActivity("backTouched", arrow, NodeActivityData()));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(shown("ZPOptionSelectScreen"));

    // The tap is handed straight to the picker, without a touch, which keeps this test to the
    // answer and the closing. The way from a touch to a row has its own test below.
    picker->itemWasTapped(2, table);
    EXPECT_EQ(heard, (std::vector<std::string>{"sAtIn 2"})) << "the text as the caller gave it";
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::QuickSlideOutTop);
    settle();
    EXPECT_FALSE(shown("ZPOptionSelectScreen"));
    EXPECT_FALSE(picker->isScreenLoaded()) << "rebuilt at every show";
}

// One picker is shown three times and closed in three ways: by the back arrow, by a choice without
// a callback, and by "removeSelf". The same list of heard calls runs through all of them, so a
// call from the wrong closing would be seen at the end.
TEST_F(PickerPopups, PickerBackGivesBackPressedAndATapOffTheListIsIgnored)
{
    std::vector<std::string> heard;
    auto record = [&](std::string text, int index) { heard.push_back(text + " " + std::to_string(index)); };
    ZPOptionSelectScreen::ShowWithTitles("T", {"one"}, {}, true, record);
    ZPOptionSelectScreen* picker = ZPOptionSelectScreen::screen();
    settle();
    auto arrow = picker->nodeNamed("BackArrow", false, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->getRenderEnabled());

    // An index the list does not hold (a stale tap) is reported, not read.
    picker->itemWasTapped(5, node<NodeCustomTableView>(picker, "PickerTable"));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(shown("ZPOptionSelectScreen"));

    EXPECT_TRUE(picker->handleNodeActivity("backTouched", arrow, NodeActivityData()));
    // Back uses the same callback as a choice. Rows count from 0, so the index -1 cannot belong to
    // a row, and a caller can tell the two apart even if a row had this very text.
    EXPECT_EQ(heard, (std::vector<std::string>{"BACK_PRESSED -1"}));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::QuickSlideOutTop);
    settle();
    EXPECT_FALSE(shown("ZPOptionSelectScreen"));

    // Without a callback a choice still closes the picker; "removeSelf" hides it at once.
    ZPOptionSelectScreen::ShowWithTitles("T", {"one"}, {}, true, nullptr);
    settle();
    picker->itemWasTapped(0, node<NodeCustomTableView>(picker, "PickerTable"));
    settle();
    EXPECT_FALSE(shown("ZPOptionSelectScreen"));
    ZPOptionSelectScreen::ShowWithTitles("T", {"one"}, {}, true, record);
    settle();
    // Nothing settles between the activity and the check: this way out plays no closing
    // transition, unlike back and a choice.
    EXPECT_TRUE(picker->handleNodeActivity("removeSelf", nullptr, NodeActivityData()));
    EXPECT_FALSE(shown("ZPOptionSelectScreen"));
    // Only the back arrow has called back. The choice had no callback to call, and "removeSelf"
    // closes the picker without an answer although one was given.
    EXPECT_EQ(heard.size(), 1u);
}

// Here the tap takes the whole way through the touch cache, the camera and the table, so a change
// to the bundled layout's table position or row height can make it miss the row.
TEST_F(PickerPopups, APlayersTapOnARowOfTheBundledLayoutPicksIt)
{
    std::vector<std::string> heard;
    ZPOptionSelectScreen::ShowWithTitles("PICK", {"one", "two", "three"}, {}, false, [&](std::string text, int index) {
        heard.push_back(text + " " + std::to_string(index));
    });
    settle();
    // The table's top edge is at y 450 of the 1500-unit camera and its rows are 130 high:
    // the third row's middle is 125 above the centre of the 192-pixel surface.
    const float thirdRow = kHeight / 2.0f - 125.0f * kHeight / 1500.0f;
    // Began and Ended carry the same touch number and the same point, which makes them one tap
    // without movement. Both are queued before the single frame that handles them.
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{3, zcore::Vec2(kWidth / 2.0f, thirdRow)}});
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{3, zcore::Vec2(kWidth / 2.0f, thirdRow)}});
    frame();
    EXPECT_EQ(heard, std::vector<std::string>{"three 2"});
    settle();
    EXPECT_FALSE(shown("ZPOptionSelectScreen"));
}

// The labels of the list's placed cells, by item.
std::map<int, std::string> multiSelectRows(ZPMultiSelectScreen* list)
{
    std::map<int, std::string> rows;
    // Without the viewer the result is an empty map, which fails the callers' comparisons without
    // a crash.
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(list->nodeNamed("CollectionViewer", false, nullptr));
    if (!viewer)
        return rows;
    // A cell counts only if it holds exactly two nodes with the label as the second. A cell built
    // otherwise is left out, so it shows up as a missing row. The map sorts by item, so the order
    // in which the viewer placed its cells does not matter.
    for (const auto& [index, placed] : viewer->activeCells)
        if (placed.nodes.size() == 2)
            if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(placed.nodes[1]))
                rows[index] = label->getText();
    return rows;
}

TEST_F(PickerPopups, MultiSelectStaysOpenOverTapsAndASecondShowReplacesItsRowsInPlace)
{
    std::vector<int> taps;
    ZPMultiSelectScreen::showPopup("DEBUG MENU", {"Reset tutorials", "unlock all", "Crash"},
                                   [&](int index) { taps.push_back(index); });
    ZPMultiSelectScreen* list = ZPMultiSelectScreen::screen();
    ASSERT_TRUE(shown("ZPMultiSelectScreen"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    settle();
    EXPECT_EQ(labelText(list, "HeaderText"), "DEBUG MENU");
    EXPECT_EQ(multiSelectRows(list),
              (std::map<int, std::string>{{0, "Reset tutorials"}, {1, "unlock all"}, {2, "Crash"}}))
        << "texts as given, no change of case";

    // The order differs from that of the rows, so the callback is shown to follow the taps one by
    // one.
    for (int index : {2, 0, 1})
        list->itemWasTapped(index, 0, index, nullptr);
    EXPECT_EQ(taps, (std::vector<int>{2, 0, 1}));
    // The frames give a closing that a tap might have started the time to finish before the list
    // is checked.
    frames(10);
    EXPECT_TRUE(shown("ZPMultiSelectScreen")) << "the list stays for more choices";

    // The new callback adds 100, so the value 100 heard later can only come from it; the callback
    // of the first show would have added 0 for the same tap.
    ZPMultiSelectScreen::showPopup("SECOND", {"only"}, [&](int index) { taps.push_back(100 + index); });
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "no second LayDown";
    EXPECT_EQ(labelText(list, "HeaderText"), "SECOND");
    // The header changes with the call, but the rows are checked after two frames, once the viewer
    // has placed its cells anew. Two of the three old rows must be gone by then.
    frames(2);
    EXPECT_EQ(multiSelectRows(list), (std::map<int, std::string>{{0, "only"}}));
    list->itemWasTapped(0, 0, 0, nullptr);
    EXPECT_EQ(taps.back(), 100);

    EXPECT_TRUE(list->handleNodeActivity("backTouched", nullptr, NodeActivityData()));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("ZPMultiSelectScreen"));
    EXPECT_TRUE(list->isScreenLoaded()) << "hiding keeps the list loaded";
    EXPECT_FALSE(list->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));
}

// Each test here uses keys of its own, because a silenced key keeps its popup from showing again.
class DoNotAskAgain : public PickerPopups {
protected:
    // Reads the stored value itself and does not ask the popup, so the two can be checked against
    // each other. The type is tested first because get<bool>() throws on a value that is not a
    // boolean, such as the null of a key without an entry.
    static bool silenced(const std::string& key)
    {
        const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey("ZPDoNotAsk__" + key);
        return value.is_boolean() && value.get<bool>();
    }
};

TEST_F(DoNotAskAgain, OnlyContinueWithTheBoxTickedSilencesTheKey)
{
    struct Case {
        const char* key;
        bool tick;
        const char* activity;
        bool answer;
        bool silences;
    };
    // The four cases are every pairing of box and button. The last one leaves its key silenced,
    // and the loop after the cases relies on that.
    const Case cases[] = {
        {"ClearContinue", false, "continueButtonTapped", true, false},
        {"TickedCancel", true, "cancelButtonTapped", false, false},
        {"ClearCancel", false, "cancelButtonTapped", false, false},
        {"TickedContinue", true, "continueButtonTapped", true, true},
    };
    ZPDoNotAskAgainPopupScreen* popup = ZPDoNotAskAgainPopupScreen::screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<bool> answers;
        ZPDoNotAskAgainPopupScreen::showPopup(c.key, "HIDE NOTIFICATIONS?", "You will not be told.", "CANCEL", "HIDE",
                                              [&](bool proceed) { answers.push_back(proceed); });
        ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
        settle();
        EXPECT_EQ(labelText(popup, "Title_Label"), "HIDE NOTIFICATIONS?");
        auto content = node<NodeTextMultiLine>(popup, "ContentText");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getText(), "You will not be told.");
        EXPECT_EQ(node<NodeButton>(popup, "ContinueButton")->getText(), "HIDE");
        EXPECT_EQ(node<NodeButton>(popup, "CancelButton")->getText(), "CANCEL");
        auto check = node<NodeCheckbox>(popup, "DontAskCheck");
        ASSERT_NE(check, nullptr);
        // The second case ticks the box and cancels, so in the third this also shows that a tick
        // does not carry over to the next popup.
        EXPECT_FALSE(check->currentStatus) << "the box starts as the layout has it";
        check->setCurrentStatus(c.tick);

        popup->handleNodeActivity(c.activity, nullptr, NodeActivityData());
        // Comparing the whole list also checks that the callback ran exactly once.
        EXPECT_EQ(answers, std::vector<bool>{c.answer});
        EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
        settle();
        EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
        EXPECT_EQ(silenced(c.key), c.silences);
        EXPECT_EQ(ZPDoNotAskAgainPopupScreen::shouldNotAskAgain(c.key), c.silences);
    }

    // A silenced key and an empty key answer continue at once and show nothing.
    for (const char* key : {"TickedContinue", ""}) {
        SCOPED_TRACE(key);
        std::vector<bool> answers;
        ZPDoNotAskAgainPopupScreen::showPopup(key, "t", "m", "c", "k", [&](bool proceed) { answers.push_back(proceed); });
        EXPECT_EQ(answers, std::vector<bool>{true});
        EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
    }
    EXPECT_FALSE(ZPDoNotAskAgainPopupScreen::shouldNotAskAgain("")) << "the empty key is never stored";
}

TEST_F(DoNotAskAgain, AMissingCallbackIsReportedInsteadOfCalled)
{
    // An empty key answers inside showPopup, so that is where the missing callback has to be
    // noticed. With a real key, as below, it is only noticed when a button is tapped.
    const std::string atOnce = zptest::capturedStdout([] {
        ZPDoNotAskAgainPopupScreen::showPopup("", "t", "m", "c", "k", nullptr);
    });
    EXPECT_NE(atOnce.find("ZPDoNotAskAgainPopupScreen showPopup: no callback"), std::string::npos) << atOnce;

    ZPDoNotAskAgainPopupScreen::showPopup("NoListener", "t", "m", "c", "k", nullptr);
    settle();
    ZPDoNotAskAgainPopupScreen* popup = ZPDoNotAskAgainPopupScreen::screen();
    node<NodeCheckbox>(popup, "DontAskCheck")->setCurrentStatus(true);
    const std::string tapped = zptest::capturedStdout([&] {
        popup->handleNodeActivity("continueButtonTapped", nullptr, NodeActivityData());
    });
    EXPECT_NE(tapped.find("no callback for key (NoListener)"), std::string::npos) << tapped;
    settle();
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen")) << "the popup still closes";
    EXPECT_TRUE(ZPDoNotAskAgainPopupScreen::shouldNotAskAgain("NoListener")) << "and the box still counts";
}

// The platform hook records the request to open the review page, so the test can count the
// requests.
TEST_F(PickerPopups, ReviewConfirmOpensTheReviewPageOnceAndPicksTheScreenUp)
{
    zptest::FakePlatformHook platform;
    platform.install();
    ZPAskForAppReviewScreen* review = ZPAskForAppReviewScreen::screen();
    review->show();
    ASSERT_TRUE(shown("ZPAskForAppReviewScreen"));
    // The activity reports false although it has acted, so its result does not tell whether the
    // button did anything.
    EXPECT_FALSE(review->handleNodeActivity("confirmButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(platform.calls, std::vector<std::string>{"openWriteReviewPage"});
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("ZPAskForAppReviewScreen"));

    review->show();
    EXPECT_FALSE(review->handleNodeActivity("dismissButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("ZPAskForAppReviewScreen"));
    EXPECT_EQ(platform.calls.size(), 1u) << "dismiss opens nothing";
}

// One launch of the app over the home the test process made: the bundled screens come up and
// the body runs; the child's result says what happened.
class LaunchOverBundle : public BundledScreensFixture {
public:
    // testing::Test leaves TestBody pure, so an empty one is needed to create the fixture by hand.
    // No test runner drives this object; run() makes the SetUp and TearDown calls around the body.
    void TestBody() override {}
    std::string run(const std::function<std::string(LaunchOverBundle&)>& body)
    {
        SetUp();
        // A failed ASSERT in SetUp only returns from SetUp, so it has to be asked for here before
        // the body uses screens that may not be up.
        if (::testing::Test::HasFatalFailure())
            return "set-up failed";
        std::string result = body(*this);
        TearDown();
        return result;
    }
    using BundledScreensFixture::frames;
    using BundledScreensFixture::shown;
};

// The question of buying for a clan; the answers are appended.
void askWhetherTheClanOwns(std::vector<bool>& answers)
{
    // Both launches ask through this one function, so they use the same key and the second finds
    // what the first stored.
    ZPDoNotAskAgainPopupScreen::showPopup("LeaderOwns", "CLANS OWN CONTENT", "Buy it for the whole clan?", "CANCEL",
                                          "BUY FOR CLAN", [&answers](bool proceed) { answers.push_back(proceed); });
}

// Each launch is a process of its own, so nothing in memory passes from one to the other. The
// answer can only travel through the store's file in the home they share.
TEST(DoNotAskAgainEndToEnd, ContinueWithTheBoxTickedIsRememberedByTheNextLaunch)
{
    const zptest::ChildRun first = zptest::runInChildProcess([] {
        LaunchOverBundle launch;
        return launch.run([](LaunchOverBundle& app) -> std::string {
            std::vector<bool> answers;
            askWhetherTheClanOwns(answers);
            if (!app.shown("ZPDoNotAskAgainPopupScreen"))
                return "not shown";
            // The popup gets time to finish coming in before its button is used.
            app.frames(40);
            ZPDoNotAskAgainPopupScreen* popup = ZPDoNotAskAgainPopupScreen::screen();
            auto check = std::dynamic_pointer_cast<NodeCheckbox>(popup->nodeNamed("DontAskCheck", false, nullptr));
            auto button = std::dynamic_pointer_cast<NodeButton>(popup->nodeNamed("ContinueButton", false, nullptr));
            if (!check || !button)
                return "layout nodes missing";
            check->setCurrentStatus(true);
            // The button's own tap: the screen hears "ButtonPressed" and then its activity.
            button->buttonTapped();
            app.frames(40);
            if (answers != std::vector<bool>{true})
                return "answers " + std::to_string(answers.size());
            return std::string(app.shown("ZPDoNotAskAgainPopupScreen") ? "still shown" : "closed");
        });
    });
    ASSERT_TRUE(first.exitedNormally) << first.result << first.output;
    EXPECT_EQ(first.result, "closed");

    const std::string saved =
        zptest::readFile(ZPFileManager::getBackedUpStoragePathForFile("Persistent_data_store-SecureDict.json"));
    EXPECT_NE(saved.find("ZPDoNotAsk__LeaderOwns"), std::string::npos) << saved;
    // A store read afresh from that file holds the answer.
    ZPEnvironmentManager fresh;
    // The manager is a new object and not sharedManager(), so values already held by this process
    // cannot stand in for the file's content.
    EXPECT_EQ(fresh.getDataForKey("ZPDoNotAsk__LeaderOwns"), nlohmann::json(true));

    const zptest::ChildRun second = zptest::runInChildProcess([] {
        LaunchOverBundle launch;
        return launch.run([](LaunchOverBundle& app) -> std::string {
            std::vector<bool> answers;
            askWhetherTheClanOwns(answers);
            if (app.shown("ZPDoNotAskAgainPopupScreen"))
                return "shown again";
            // The callback must still run with true although no popup came up; otherwise a player
            // who silenced the question could no longer buy.
            return answers == std::vector<bool>{true} ? "answered at once" : "no answer";
        });
    });
    ASSERT_TRUE(second.exitedNormally) << second.result << second.output;
    EXPECT_EQ(second.result, "answered at once");
}

}  // namespace
