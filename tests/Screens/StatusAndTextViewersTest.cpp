// The progress status popup (its animated bar, tips, tip icon and one-time cancel, and the
// package installer's view of it) and the two text viewers over their bundled layouts.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "BundledScreensKit.h"
#include "ObjectStore/ZPInstallProgressScreen.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPProgressStatusScreen.h"
#include "Screens/ZPTextViewerPopup.h"
#include "Screens/ZPTextViewerScreen.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace {

// Opens the progress popup and the text viewers over their layouts and checks the nodes, actions
// and logs that result. The popups are shared screens reached through static calls, so the tests
// show, settle and hide the same object repeatedly and look for state left over from the previous
// show. Progress and icon changes travel as actions through the node controller, so they need
// frames to take effect, while the popup's own fields change at once. A second fixture further
// down feeds the same popups layouts with nodes of the wrong type.
class StatusAndTextViewers : public zptest::screens::EnginePopupsFixture {
protected:
    // The guide goes into the bundle root and not into the package folder, because the popup is
    // later asked for it by its bare file name.
    void addPackages(const std::string&) override
    {
        std::filesystem::copy_file(std::filesystem::path(zptest::fixturesDir()) / "texts" / "LeaderGuide.txt",
                                   std::filesystem::path(bundleDir) / "LeaderGuide.txt",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Gives null for a screen without a node controller. The tests use the result unchecked, so
    // they call this while the popup is loaded.
    static std::shared_ptr<ZPActionController> actionsOf(ZPScreen* screen)
    {
        return screen->nodeController ? screen->nodeController->getActionController() : nullptr;
    }
};

TEST_F(StatusAndTextViewers, ProgressOpensWithItsMessageAndAnimatesTheBarInOneAppendedGroup)
{
    int cancels = 0;
    ZPProgressStatusScreen* popup =
        ZPProgressStatusScreen::addProgressStatusScreenWithMessage("Downloading", 0.0f, [&] { ++cancels; });
    ASSERT_EQ(popup, ZPProgressStatusScreen::screen());
    ASSERT_TRUE(shown("ZPProgressStatusScreen"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    ASSERT_NE(popup->titleText, nullptr);
    EXPECT_EQ(popup->titleText->getText(), "Downloading");
    ASSERT_NE(popup->progressIndicator, nullptr);
    ASSERT_NE(popup->tipText, nullptr);
    // Which tip comes up depends on earlier calls, so the check is that it is one of the list.
    EXPECT_NE(std::find(ZPProgressStatusScreen::Tips.begin(), ZPProgressStatusScreen::Tips.end(),
                        popup->tipText->getText()),
              ZPProgressStatusScreen::Tips.end());
    std::shared_ptr<ZPAction> first = actionsOf(popup)->getActiveActionInGroup("PercentComplete");
    ASSERT_NE(first, nullptr) << "the opening fraction animates too";
    settle();

    // The three calls come without a frame between them, so their actions queue up behind each
    // other. At 0.05 s each they need 0.15 s, about nine frames of 1/60 s, and the 20 frames below
    // leave room.
    for (float p : {0.25f, 0.5f, 0.75f})
        popup->setPercentComplete(p);
    // The field holds the latest target at once, while the bar is still on its way there.
    EXPECT_FLOAT_EQ(popup->percentComplete, 0.75f);
    EXPECT_NE(actionsOf(popup)->getActiveActionInGroup("PercentComplete"), nullptr);
    frames(20);
    EXPECT_NEAR(popup->progressIndicator->getProgressPercent(), 0.75f, 1e-4f) << "appended steps end on the last";
    EXPECT_EQ(actionsOf(popup)->getActiveActionInGroup("PercentComplete"), nullptr);
    EXPECT_EQ(cancels, 0);
}

TEST_F(StatusAndTextViewers, ProgressActionsCarryTheirKeys)
{
    // JSON objects compare without regard to key order, but numbers must match exactly. 0.5 is
    // exact as a float; a duration stored from a float 0.05 would become a slightly different
    // double and fail against the parsed 0.05.
    const nlohmann::json percent = ZPProgressStatusScreen::percentAction("17", "KaloMenu+ZPProgressStatusScreen", 0.5f);
    EXPECT_EQ(percent, nlohmann::json::parse(R"({"ActionType": "AnimateProperty", "Group": "PercentComplete",
        "Append": true, "Property": "ProgressPercent", "Duration": 0.05, "Nodes": ["17"],
        "BaseResourceID": "KaloMenu+ZPProgressStatusScreen", "End": 0.5})"));
    // With no Start key the action names no starting value, so an appended step does not fix one
    // before its turn comes.
    EXPECT_FALSE(percent.contains("Start"));

    struct Case {
        const char* resourceID;
        const char* expected;
    };
    // With a resource ID the action gains a SpriteResourceID key; without one the key must be
    // absent, not present with an empty value.
    for (const Case& c : {Case{"", R"({"ActionType": "SetSprite", "Nodes": ["3"], "Sprite": "Crate"})"},
                          Case{"KaloMenu+Default", R"({"ActionType": "SetSprite", "Nodes": ["3"], "Sprite": "Crate",
                                                       "SpriteResourceID": "KaloMenu+Default"})"}}) {
        SCOPED_TRACE(c.resourceID);
        EXPECT_EQ(ZPProgressStatusScreen::tipIconAction("3", "Crate", c.resourceID), nlohmann::json::parse(c.expected));
    }

    // On the live popup the icon's sprite changes through the action.
    ZPProgressStatusScreen* popup = ZPProgressStatusScreen::addProgressStatusScreenWithMessage("m", 0.0f, nullptr);
    settle();
    ASSERT_NE(popup->tipIcon, nullptr);
    popup->setTipIcon("CheckMark", "KaloMenu+Default");
    // The new sprite reaches the node when the action runs, so frames must pass before it is read.
    frames(2);
    EXPECT_EQ(popup->tipIcon->getSprite(), "CheckMark");
    EXPECT_EQ(popup->tipIconSprite, "CheckMark");
    EXPECT_EQ(popup->tipIconResourceID, "KaloMenu+Default");
}

TEST_F(StatusAndTextViewers, CancelRunsTheBlockOnceAndTipsRepeatEverySeven)
{
    int cancels = 0;
    ZPProgressStatusScreen* popup =
        ZPProgressStatusScreen::addProgressStatusScreenWithMessage("Downloading", 0.0f, [&] { ++cancels; });
    settle();
    // The return value says that the activity was recognised, not that the block ran, so it stays
    // true for the repeated tap.
    EXPECT_TRUE(popup->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData()));
    EXPECT_FALSE(shown("ZPProgressStatusScreen")) << "hidden at once, no transition";
    EXPECT_TRUE(popup->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData())) << "still handled";
    // The direct call takes the same one-time path as the button, so the count stays at 1 after
    // three cancels.
    popup->cancelButtonTapped();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(popup->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));

    // The next show takes a cancel again.
    ZPProgressStatusScreen::addProgressStatusScreenWithMessage("Downloading", 0.0f, [&] { cancels += 10; });
    EXPECT_FALSE(popup->isCancelled);
    popup->cancelButtonTapped();
    EXPECT_EQ(cancels, 11);

    std::vector<std::string> tips;
    // Eight draws are one more than the seven tips, so the last must equal the first.
    for (int i = 0; i < 8; ++i)
        tips.push_back(popup->getRandomTip());
    EXPECT_EQ(tips[7], tips[0]);
    EXPECT_EQ(std::set<std::string>(tips.begin(), tips.begin() + 7).size(), 7u) << "the seven tips in turn";
    const auto at = std::find(ZPProgressStatusScreen::Tips.begin(), ZPProgressStatusScreen::Tips.end(), tips[0]);
    ASSERT_NE(at, ZPProgressStatusScreen::Tips.end());
    const size_t start = static_cast<size_t>(at - ZPProgressStatusScreen::Tips.begin());
    // The turn can begin anywhere in the list and wraps round: with a start of 5, tips[2] must be
    // Tips[(5 + 2) % 7], which is Tips[0].
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(tips[i], ZPProgressStatusScreen::Tips[(start + i) % 7]) << i;
}

TEST_F(StatusAndTextViewers, TextViewerBuildsOneTextNodeInTheScrollBoxAtEveryShow)
{
    const std::string text = "First line of the referral help.\nSecond line.\nThird line.\nFourth line.";
    ZPTextViewerScreen::showPopup("REFERRALS", text);
    ZPTextViewerScreen* viewer = ZPTextViewerScreen::screen();
    ASSERT_TRUE(shown("ZPTextViewerScreen"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::LayDown);
    std::shared_ptr<NodeBase> box = viewer->nodeNamed("ScrollBox", false, nullptr);
    ASSERT_NE(box, nullptr);
    // The box is captured by reference on purpose: after the second show the variable is given the
    // new box, and the same lambda then searches that one.
    auto textNodes = [&box] {
        // The scroll box keeps what is put under it in its own scrolling panel.
        std::vector<std::shared_ptr<NodeTextMultiLine>> found;
        box->runBlockOnTree([&found](NodeBase& node) {
            // The dynamic_cast picks out the text nodes, which makes the static cast of the shared
            // pointer on the next line valid.
            if (auto* multi = dynamic_cast<NodeTextMultiLine*>(&node))
                found.push_back(std::static_pointer_cast<NodeTextMultiLine>(multi->shared_from_this()));
        });
        return found;
    };
    ASSERT_EQ(textNodes().size(), 1u);
    std::shared_ptr<NodeTextMultiLine> first = textNodes().front();
    EXPECT_EQ(first->getText(), text);
    EXPECT_EQ(first->getName(), text);
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(viewer->nodeNamed("TitleText", false, nullptr));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "REFERRALS");
    settle();

    EXPECT_TRUE(viewer->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    // The back button merely starts the closing transition; the viewer leaves the stack and
    // unloads once that has settled.
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("ZPTextViewerScreen"));
    EXPECT_FALSE(viewer->isScreenLoaded());

    ZPTextViewerScreen::showPopup("ABOUT", "Version 1");
    box = viewer->nodeNamed("ScrollBox", false, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(textNodes().size(), 1u);
    // The old node is still held by first, so its address cannot have been reused and a different
    // pointer really means a new node.
    EXPECT_NE(textNodes().front(), first) << "a fresh node";
    EXPECT_EQ(textNodes().front()->getText(), "Version 1");
    EXPECT_FALSE(viewer->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));
}

TEST_F(StatusAndTextViewers, ASecondShowWhileTheViewerIsUpShowsTheLatestTitleAndText)
{
    ZPTextViewerScreen* viewer = ZPTextViewerScreen::screen();
    ZPTextViewerPopup* popup = ZPTextViewerPopup::screen();
    // An absent or wrongly typed node gives a placeholder such as "<no Title>", so the comparison
    // fails with a readable message instead of a null access.
    auto label = [](ZPScreen* screen, const char* name) {
        auto node = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return node ? node->getText() : std::string("<no ") + name + ">";
    };
    // Returns the texts of the whole tree under the box, so one comparison with {"two"} checks
    // both that a single node is there and that it is the latest.
    auto viewerTexts = [viewer] {
        std::vector<std::string> texts;
        if (std::shared_ptr<NodeBase> box = viewer->nodeNamed("ScrollBox", false, nullptr))
            box->runBlockOnTree([&texts](NodeBase& node) {
                if (auto* multi = dynamic_cast<NodeTextMultiLine*>(&node))
                    texts.push_back(multi->getText());
            });
        return texts;
    };
    auto popupText = [popup] {
        auto details = std::dynamic_pointer_cast<NodeTextMultiLine>(popup->nodeNamed("Details", false, nullptr));
        return details ? details->getText() : std::string("<no Details>");
    };

    // The second call comes while the first still lays down, or once it has settled.
    for (bool settledFirst : {false, true}) {
        SCOPED_TRACE(settledFirst ? "after the first settled" : "during the first's transition");
        ZPTextViewerScreen::showPopup("First", "one");
        if (settledFirst)
            settle();
        ZPTextViewerScreen::showPopup("Second", "two");
        ASSERT_TRUE(shown("ZPTextViewerScreen"));
        EXPECT_EQ(label(viewer, "TitleText"), "Second");
        EXPECT_EQ(viewerTexts(), std::vector<std::string>{"two"}) << "one text node, the latest";
        settle();
        EXPECT_EQ(viewerTexts(), std::vector<std::string>{"two"});

        ZPTextViewerPopup::showPopup("First", "one");
        if (settledFirst)
            settle();
        ZPTextViewerPopup::showPopup("Second", "two");
        ASSERT_TRUE(shown("ZPTextViewerPopup"));
        EXPECT_EQ(label(popup, "Title"), "Second");
        EXPECT_EQ(popupText(), "two");

        // Both are hidden and settled before the next round, so that its first show starts from a
        // closed viewer again.
        viewer->hide();
        popup->hide();
        settle();
    }
}

TEST_F(StatusAndTextViewers, TextPopupShowsAResourceFileAndReadsNothingOutsideTheBundle)
{
    const std::string guide = zptest::readFile(zptest::fixturesDir() + "/texts/LeaderGuide.txt");
    // An empty guide would make the comparison below pass for a popup that had read nothing.
    ASSERT_FALSE(guide.empty());
    ZPTextViewerPopup::showPopupWithFile("CLAN LEADER GUIDE", "LeaderGuide.txt");
    ZPTextViewerPopup* popup = ZPTextViewerPopup::screen();
    ASSERT_TRUE(shown("ZPTextViewerPopup"));
    auto details = std::dynamic_pointer_cast<NodeTextMultiLine>(popup->nodeNamed("Details", false, nullptr));
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(popup->nodeNamed("Title", false, nullptr));
    ASSERT_NE(details, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(details->getText(), guide);
    EXPECT_EQ(title->getText(), "CLAN LEADER GUIDE");
    settle();
    EXPECT_TRUE(popup->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("ZPTextViewerPopup"));

    // A file outside the bundle, by absolute path or by climbing out, gives no text.
    const std::string outside = zptest::freshFolder("outside") + "/Secret.txt";
    zptest::writeFile(outside, "not a resource");
    // The same outside file expressed from the bundle folder: from /t/bundle to
    // /t/outside/Secret.txt this is "../outside/Secret.txt". The assertion after it makes sure
    // that the path really climbs.
    const std::string climbing = std::filesystem::relative(outside, bundleDir).string();
    ASSERT_EQ(climbing.rfind("..", 0), 0u) << climbing;
    // The first two names lead to a file that exists and has text, so an empty popup means that it
    // was refused. The third is simply not there and must end the same way.
    for (const std::string& name : {outside, climbing, std::string("NoSuchFile.txt")}) {
        SCOPED_TRACE(name);
        // A file that gives no text is reported in the log, yet the popup still opens, with empty
        // details.
        const std::string log = zptest::capturedStdout([&] { ZPTextViewerPopup::showPopupWithFile("T", name); });
        EXPECT_NE(log.find("ZPTextViewerPopup showPopupWithFile"), std::string::npos) << log;
        ASSERT_TRUE(shown("ZPTextViewerPopup"));
        // Looked up again for each show, since a node found before the popup was hidden may belong
        // to a layout that has been unloaded.
        details = std::dynamic_pointer_cast<NodeTextMultiLine>(popup->nodeNamed("Details", false, nullptr));
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->getText(), "");
        popup->hide();
    }

    // After the refused files an ordinary show must bring its own text and not the empty one.
    ZPTextViewerPopup::showPopup("SUBSCRIPTIONS ARE ENDING", "Renew soon.");
    details = std::dynamic_pointer_cast<NodeTextMultiLine>(popup->nodeNamed("Details", false, nullptr));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->getText(), "Renew soon.");
}

}  // namespace

namespace {

// Layouts whose named nodes are of the wrong kind (they come from the content server too).
class WrongLayoutNodes : public zptest::screens::EnginePopupsFixture {
protected:
    void addPackages(const std::string& packageDir) override
    {
        // The popup works with Details as multi-line text and Title as a label, so a label and a
        // plain base node under those names exist but have the wrong type.
        zptest::writeFile(packageDir + "/KaloMenu+ZPTextViewerPopup+Data.yaml",
                          "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n"
                          "      - {Name: Details, Type: TextLabel, Text: layout}\n"
                          "      - {Name: Title, Type: Base}\n");
        // Progress, TitleText and TipText each get a text type other than the one the popup uses.
        // No tip icon node is given at all, which covers the plainly absent case beside the
        // wrongly typed ones.
        zptest::writeFile(packageDir + "/KaloMenu+ZPProgressStatusScreen+Data.yaml",
                          "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n"
                          "      - {Name: Progress, Type: TextLabel, Text: \"\"}\n"
                          "      - {Name: TitleText, Type: TextMultiLine, Text: \"\"}\n"
                          "      - {Name: TipText, Type: TextLabel, Text: \"\"}\n");
    }
};

TEST_F(WrongLayoutNodes, ANodeOfTheWrongKindCountsAsMissingAndIsReported)
{
    // The nodes are bound during the show, so the show itself has to run inside the capture for
    // its reports to be seen.
    const std::string viewerLog =
        zptest::capturedStdout([] { ZPTextViewerPopup::showPopup("TITLE", "Some text"); });
    ASSERT_TRUE(shown("ZPTextViewerPopup"));
    EXPECT_NE(viewerLog.find("node Details of screen ZPTextViewerPopup is not of the expected type"), std::string::npos)
        << viewerLog;
    EXPECT_NE(viewerLog.find("node Title of screen ZPTextViewerPopup is not of the expected type"), std::string::npos);
    // Cast to the type that the layout really gives the node. The text "layout" shows that "Some
    // text" was not written into a node of the wrong kind.
    auto details = std::dynamic_pointer_cast<NodeTextLabel>(
        ZPTextViewerPopup::screen()->nodeNamed("Details", false, nullptr));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->getText(), "layout") << "left as the layout has it";
    ZPTextViewerPopup::screen()->hide();

    ZPProgressStatusScreen* popup = nullptr;
    // The setters run inside the lambda with no bar and no icon bound, so they have to cope with
    // null widgets.
    const std::string progressLog = zptest::capturedStdout([&] {
        popup = ZPProgressStatusScreen::addProgressStatusScreenWithMessage("Downloading", 0.0f, nullptr);
        popup->setPercentComplete(0.5f);
        popup->setTipIcon("CheckMark", "");
    });
    ASSERT_TRUE(shown("ZPProgressStatusScreen"));
    // The absent tip icon is left out of this list: the report checked here is about a wrong type.
    for (const char* nodeName : {"Progress", "TitleText", "TipText"})
        EXPECT_NE(progressLog.find(std::string("node ") + nodeName + " of screen ZPProgressStatusScreen is not of"),
                  std::string::npos)
            << nodeName << "\n" << progressLog;
    EXPECT_EQ(popup->progressIndicator, nullptr);
    EXPECT_EQ(popup->titleText, nullptr);
    EXPECT_EQ(popup->tipText, nullptr);
    EXPECT_EQ(popup->tipIcon, nullptr) << "absent from this layout";
    // The setters keep their values even though no widget can show them.
    EXPECT_FLOAT_EQ(popup->percentComplete, 0.5f) << "stored all the same";
    EXPECT_EQ(popup->statusMessage, "Downloading");
    EXPECT_EQ(popup->tipIconSprite, "CheckMark");
    // A popup without its widgets must also get through ordinary frames, not just through the
    // show.
    frames(5);
}

}  // namespace
