// The start-up popups that the engine's own popups show, on the headless surface with their
// bundled layouts: the subscription notice with the bundle's text, and the feedback surveys
// (the strict day window, once each, key order, the link of the feedback button, bad survey
// data).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../Screens/BundledScreensKit.h"
#include "Product/KaloPopupManager.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostShell.h"
#include "Platform/ZPEnvironmentManager.h"
#include "RecordingPopupSteps.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPTextViewerPopup.h"
#include "ShellServicesTestKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace popup_screens_test {

using zptest::shell::kServerNow;

// Shows the subscription notice and the feedback surveys on real engine popups and reads the
// result from their nodes, the saved environment and the journal of opened links. A test loads a
// configuration, sets the player's age and calls the manager; recording steps stand in for the
// other subsystems. Frames move server time on, so a test that depends on a survey's day window
// pins the time again right before the call. Popups are shared screens, so one has to be closed
// and settled before the next is judged.
class PopupManagerScreensTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only; without this check
        // the set-up would go on with half a fixture.
        if (HasFatalFailure())
            return;
        journal = std::make_shared<zptest::FakeJournal>();
        zhost::HostShell::Config shell;
        // Neither interactive nor writing mail, so a pressed link leaves its trace in the journal,
        // where the tests look for it.
        shell.interactive = false;
        shell.mailOutbox = false;
        zhost::installForTest({.journal = journal, .urlOpener = std::make_shared<zhost::HostShell>(shell)});
        manager = KaloPopupManager::sharedManager();
        // Replaces the manager's steps with recording ones, so it has to follow the line that
        // fetches the manager.
        steps.install(*manager);
    }
    // Adds the notice's text file to the test bundle; the notice test compares the popup with the
    // same text in the source tree.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, KaloPopupManager::kSubscriptionEndingFile);
    }

    // Server time exactly kServerNow from here until the next frame.
    static void pinServerTime() { ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kServerNow); }
    static void createdDaysAgo(double days)
    {
        // Seconds are turned into milliseconds at the end: 5 days is 432000 seconds before
        // kServerNow, then times 1000.
        ZPProductUserManager::sharedManager()->dateCreated = (kServerNow - days * 86400.0) * 1000.0;
    }
    // A null node gives null back, so a missing window ends as a failed comparison in labelText
    // and not as a crash.
    static std::shared_ptr<NodeBase> under(const std::shared_ptr<NodeBase>& node, const std::string& name)
    {
        return node ? node->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
    }
    // Labels come in two unrelated node types, so both are tried. The marker text at the end makes
    // a missing node readable in the failure message.
    static std::string labelText(const std::shared_ptr<NodeBase>& node)
    {
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
            return label->getText();
        if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(node))
            return text->getText();
        return "<no text node>";
    }
    // Presses button i of the easy popup once it takes input.
    void pressSurveyButton(int i)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        frames(20);
        // Stops the helper if the popup is not ready; the calling test continues with its own
        // checks.
        ASSERT_TRUE(popup->readyForInput);
        // Button 0 is NOT NOW and button 1 opens the survey's link.
        auto button = under(popup->currentWindow, "PopupButton" + std::to_string(i));
        ASSERT_NE(button, nullptr);
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
        // Lets the press take effect and the popup close. This runs frames, so server time is no
        // longer pinned afterwards.
        settle();
    }

    std::shared_ptr<zptest::FakeJournal> journal;
    KaloPopupManager* manager = nullptr;
    zptest::RecordingPopupSteps steps;
};

TEST_F(PopupManagerScreensTest, ANewSubscribedPlayerSeesTheNoticeOnceAndNothingAfterIt)
{
    zptest::shell::loadConfiguration();
    ZPEnvironmentManager::sharedManager()->setData(true, "IsNewUser", Temporary);
    ZPProductUserManager::sharedManager()->isSubscribed = true;
    // The result is false although the notice appears: the notice does not count as a popup of the
    // walk, and a new user gets nothing further.
    EXPECT_FALSE(manager->showPopupIfNeeded());
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"trade", "offer:startup", "social"}));

    ZPTextViewerPopup* viewer = ZPTextViewerPopup::screen();
    ASSERT_TRUE(shown("ZPTextViewerPopup"));
    EXPECT_EQ(labelText(viewer->nodeNamed("Title", false, nullptr)), "SUBSCRIPTIONS ARE ENDING");
    const std::string text = zptest::readFile(zptest::sourceDir() + "/Resources/SubscriptionEnding.txt");
    // An empty file would equal an empty label, and the comparison below would prove nothing.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(labelText(viewer->nodeNamed("Details", false, nullptr)), text);
    // A newly built manager reads what was stored, not what the shared one holds in memory.
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey("HasShownSubWarning"), true) << "saved at once";

    settle();
    viewer->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_FALSE(shown("ZPTextViewerPopup"));
    manager->showPopupIfNeeded();
    // Gives a popup that was put off to a later frame time to appear.
    frames(2);
    EXPECT_FALSE(shown("ZPTextViewerPopup")) << "never shown again";
}

TEST_F(PopupManagerScreensTest, ASurveyIsOfferedOnlyInsideItsStrictDayWindowAndOnlyOnce)
{
    // B is written before A on purpose, so that offering A first shows the order by key.
    zptest::shell::loadConfiguration("{}", R"({
      "B": {"MinDays": 3, "MaxDays": 10, "Prompt": "Second?", "URL": "https://survey.kalovex.example/b"},
      "A": {"MinDays": 3, "MaxDays": 10, "Prompt": "How do you like the guns?",
            "URL": "https://survey.kalovex.example/a?player=7"}})");
    // Both limits are exclusive: with MinDays 3 and MaxDays 10, exactly 3.0 and exactly 10.0 days
    // are outside, as are 2.5 and 11. The time is pinned per pass because a moment more would push
    // 3.0 into the window.
    for (const double days : {3.0, 10.0, 2.5, 11.0}) {
        SCOPED_TRACE(days);
        createdDaysAgo(days);
        pinServerTime();
        EXPECT_FALSE(manager->showSurveyIfNeeded());
    }
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));

    createdDaysAgo(5);
    pinServerTime();
    EXPECT_TRUE(manager->showPopupIfNeeded()) << "the chooser ends on a survey";
    // The card step is missing from the record: the survey comes right after the social bonus and
    // ends the walk there.
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"trade", "offer:startup", "social"}));
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    EXPECT_EQ(labelText(under(popup->currentWindow, "TitleLabel")), "GIVE US FEEDBACK");
    EXPECT_EQ(labelText(under(popup->currentWindow, "ContentText")), "How do you like the guns?") << "key order: A";
    EXPECT_EQ(ZPEnvironmentManager().getDataForKey("SurveySeen_A"), true) << "marked and saved before it shows";
    pressSurveyButton(1);
    const std::vector<nlohmann::json> opened = journal->events("openURL");
    ASSERT_EQ(opened.size(), 1u);
    // The configured link ends in ?player=7, but the journal entry carries it without the query.
    EXPECT_EQ(opened[0]["url"], "https://survey.kalovex.example/a");

    pinServerTime();
    EXPECT_TRUE(manager->showSurveyIfNeeded()) << "A was offered; B is next";
    EXPECT_EQ(labelText(under(popup->currentWindow, "ContentText")), "Second?");
    pressSurveyButton(0);
    // The journal keeps its events, so the count still includes the link of survey A.
    EXPECT_EQ(journal->events("openURL").size(), 1u) << "NOT NOW opens nothing";
    pinServerTime();
    EXPECT_FALSE(manager->showSurveyIfNeeded()) << "each is offered once";
}

TEST_F(PopupManagerScreensTest, BadSurveyDataRaisesTheSurveyErrorAndShowsNothing)
{
    struct Case {
        const char* name;
        const char* surveys;
        const char* markedSeen;  // "" for none
    };
    // The day window is read before a survey is marked seen, prompt and link after it. A bad
    // MinDays therefore leaves no mark to check, while a missing URL uses the survey up. C and D
    // have keys of their own, so neither can be passed over as already seen.
    const Case cases[] = {
        {"not a container", "5", ""},
        {"no MinDays", R"({"A": {"MaxDays": 10, "Prompt": "p", "URL": "https://x.example"}})", ""},
        {"MaxDays as text", R"({"A": {"MinDays": 1, "MaxDays": "10", "Prompt": "p", "URL": "https://x.example"}})", ""},
        {"a survey that is not an object", R"({"A": [1, 10]})", ""},
        {"no URL: marked seen all the same", R"({"C": {"MinDays": 1, "MaxDays": 10, "Prompt": "p"}})", "SurveySeen_C"},
        {"a prompt that is not text", R"({"D": {"MinDays": 1, "MaxDays": 10, "Prompt": 4, "URL": "https://x"}})",
         "SurveySeen_D"},
    };
    // Five days lies inside the 1 to 10 window of the cases that get as far as the prompt.
    createdDaysAgo(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::shell::loadConfiguration("{}", c.surveys);
        pinServerTime();
        // Starts true, so the false below has to come from the call.
        bool offered = true;
        const std::string log = zptest::capturedStdout([&] { offered = manager->showSurveyIfNeeded(); });
        EXPECT_FALSE(offered);
        EXPECT_NE(log.find("Error getting surveys"), std::string::npos) << log;
        // Tests the first character: an empty text has nothing to check.
        if (*c.markedSeen) {
            EXPECT_EQ(ZPEnvironmentManager().getDataForKey(c.markedSeen), true);
        }
    }
    frames(2);
    EXPECT_FALSE(shown("ZPEasyPopupScreen"));
}

}  // namespace popup_screens_test
