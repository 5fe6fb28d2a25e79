// The shell's own screens over their layouts on a 256 x 192 headless surface (a view 2000 units
// wide and 1500 high) with the real screen manager, its transitions and the virtual clock: the
// menu background (a stand-in layout from tests/fixtures), the how-to walkthrough, the app
// information page with the bundle's texts, and the collection viewer test screen.

#include "../Screens/BundledScreensKit.h"

#include <algorithm>
#include <filesystem>

#include "Home/AppInfoScreen.h"
#include "Product/BackgroundScreen.h"
#include "App/CollectHowToScreen.h"
#include "App/KaloLifecycleSetup.h"
#include "Home/TestScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPTextViewerScreen.h"
#include "TrainingConfigKit.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace shell_screens_test {
namespace fs = std::filesystem;
using nlohmann::json;

// The tutorial steps recorded since the last call.
std::vector<std::string> takeTutorialSteps()
{
    const json stats = ZPStatTrackingManager::sharedManager()->getStatsAndClear();
    std::vector<std::string> steps;
    if (stats["ToAppend"].contains("TutorialSteps"))
        for (const json& step : stats["ToAppend"]["TutorialSteps"])
            steps.push_back(step.get<std::string>());
    return steps;
}

bool isMarkRed(const uint8_t* c)
{
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}

// The mean x of the red pixels of one row; -1 when there are none.
float redColumnCentre(const std::vector<uint8_t>& rgba, int width, int row)
{
    float sum = 0.0f;
    int count = 0;
    for (int x = 0; x < width; ++x)
        if (isMarkRed(&rgba[(static_cast<size_t>(row) * width + x) * 4])) {
            sum += static_cast<float>(x);
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : -1.0f;
}

const char* const kBundleTexts[] = {"terms.txt", "privacy.txt", "third_party.txt", "subscription_ios.txt"};

class ShellScreens : public zptest::screens::EnginePopupsFixture {
protected:
    void addPackages(const std::string& packageDir) override
    {
        const fs::path fixture = fs::path(zptest::fixturesDir()) / "packages" / "BackgroundScreen";
        for (const auto& file : fs::directory_iterator(fixture))
            fs::copy_file(file.path(), fs::path(packageDir) / file.path().filename(),
                          fs::copy_options::overwrite_existing);
        // The app's own text files, as the bundle ships them.
        for (const char* text : kBundleTexts) {
            const fs::path shipped = fs::path(zptest::builtBundleDir()) / text;
            if (fs::exists(shipped))
                fs::copy_file(shipped, fs::path(bundleDir) / text, fs::copy_options::overwrite_existing);
        }
    }

    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        zptest::appshell::loadTrainingConfiguration("");
        takeTutorialSteps();
    }

    // Pixel column of a world x on this surface's 2000-unit-wide view.
    static float pixelX(float worldX) { return (worldX + 1000.0f) / 2000.0f * static_cast<float>(kWidth); }
};

// The same at 1024 x 768 (the same 4:3 view), where the text viewer's small print is legible.
class ShellScreensLarge : public ShellScreens {
protected:
    static constexpr int kLargeWidth = 1024;
    static constexpr int kLargeHeight = 768;

    void setUpDisplay() override
    {
        gl = std::make_unique<zptest::HeadlessGL>(kLargeWidth, kLargeHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
    }
    void attachGLView() override
    {
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kLargeWidth), static_cast<float>(kLargeHeight)));
    }
    void SetUp() override
    {
        ShellScreens::SetUp();
        if (HasFatalFailure())
            return;
        glManager->UpdateHardwareScreenScale(1.0f, kLargeWidth, kLargeHeight);
    }
};

}  // namespace shell_screens_test

using namespace shell_screens_test;

// ---- the menu background ----

// Shown as the fifth finish-launch block shows it: a 3000-unit background on the 2000-unit view
// pans between x 500 and -500, and the marked column is drawn where the pan puts it.
TEST_F(ShellScreens, BackgroundShownAtStartUpPansItsMarkedColumnOnScreen)
{
    KaloLifecycleSetup::finishMenuBackground();
    BackgroundScreen* background = BackgroundScreen::screen();
    ASSERT_TRUE(shown("BackgroundScreen"));
    settle();
    ASSERT_NE(background->backgroundNode, nullptr);
    EXPECT_FLOAT_EQ(background->minX, -500.0f);
    EXPECT_FLOAT_EQ(background->maxX, 500.0f);
    EXPECT_FLOAT_EQ(background->minY, 0.0f) << "three quarters of 2000 fill the 1500-unit view";
    EXPECT_FLOAT_EQ(background->backgroundNode->getTransformation().position.x, 500.0f) << "fraction 0";
    const int row = kHeight / 2;
    EXPECT_NEAR(redColumnCentre(gl->readPixels(), kWidth, row), pixelX(500.0f), 2.0f);

    background->setHorizontalPosition(0.75f);
    EXPECT_FLOAT_EQ(background->backgroundNode->getTransformation().position.x, -250.0f);
    frame();
    EXPECT_NEAR(redColumnCentre(gl->readPixels(), kWidth, row), pixelX(-250.0f), 2.0f) << "the column at x -250";
}

// A pan while a covering screen has the background unloaded is only stored; the reload applies it.
TEST_F(ShellScreens, BackgroundPanWhileUnloadedIsAppliedAtTheNextLoad)
{
    BackgroundScreen* background = BackgroundScreen::screen();
    background->show();
    settle();
    ASSERT_TRUE(background->isScreenLoaded());

    TestScreen::screen()->show();
    settle();
    EXPECT_FALSE(background->isScreenLoaded()) << "covered, so unloaded";
    EXPECT_EQ(background->backgroundNode, nullptr);
    background->setHorizontalPosition(1.0f);
    EXPECT_FLOAT_EQ(background->horizontalFraction, 1.0f);

    TestScreen::screen()->hide();
    settle();
    ASSERT_TRUE(background->isScreenLoaded());
    ASSERT_NE(background->backgroundNode, nullptr);
    EXPECT_FLOAT_EQ(background->backgroundNode->getTransformation().position.x, -500.0f) << "fraction 1: minX";
    EXPECT_NEAR(redColumnCentre(gl->readPixels(), kWidth, kHeight / 2), pixelX(-500.0f), 2.0f);
}

// A layout without "MenuBackground" stays as drawn, with a log line; a pan then only stores.
TEST_F(ShellScreens, BackgroundWithoutItsNodeKeepsTheLayoutAsDrawn)
{
    BackgroundScreen* background = BackgroundScreen::screen();
    delete background->baseResourceInfo;
    background->baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TestScreen");
    const std::string log = zptest::capturedStdout([&] {
        background->show();
        settle();
    });
    EXPECT_NE(log.find("BackgroundScreen: the layout has no MenuBackground"), std::string::npos) << log;
    ASSERT_TRUE(background->isScreenLoaded());
    EXPECT_EQ(background->backgroundNode, nullptr);
    background->setHorizontalPosition(0.5f);
    EXPECT_FLOAT_EQ(background->horizontalFraction, 0.5f);
    EXPECT_FLOAT_EQ(background->minX, 0.0f);
}

// ---- the how-to walkthrough ----

// Every page button records its step; the screen closes on button N = "TrainingSteps", or only
// on button 5 when the configuration has none. Each load records step 0.
TEST_F(ShellScreens, HowToClosesOnTheConfiguredStepAndRecordsEveryPage)
{
    struct Case {
        const char* name;
        const char* trainingExtra;
        int closesOn;
    };
    for (const Case& c : {Case{"TrainingSteps absent", "", 5}, Case{"TrainingSteps 2", R"(, "TrainingSteps": 2)", 2},
                          Case{"TrainingSteps 9", R"(, "TrainingSteps": 9)", 5}}) {
        SCOPED_TRACE(c.name);
        zptest::appshell::loadTrainingConfiguration(c.trainingExtra);
        CollectHowToScreen* howTo = CollectHowToScreen::screen();
        howTo->show();
        settle();
        std::vector<std::string> expected = {"HowToNextButton0Tapped"};
        for (int n = 1; n <= c.closesOn; ++n) {
            SCOPED_TRACE(n);
            const bool handled =
                howTo->handleNodeActivity("NextButton" + std::to_string(n) + "Tapped", nullptr, NodeActivityData());
            expected.push_back("HowToNextButton" + std::to_string(n) + "Tapped");
            if (n < c.closesOn) {
                EXPECT_FALSE(handled);
                EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None) << "stays open";
                EXPECT_TRUE(shown("CollectHowToScreen"));
            } else {
                EXPECT_EQ(handled, n != 5) << "button 5 closes by its own rule and declines";
                EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
            }
        }
        settle();
        EXPECT_FALSE(shown("CollectHowToScreen"));
        EXPECT_FALSE(howTo->isScreenLoaded()) << "unloads when hidden";
        EXPECT_EQ(takeTutorialSteps(), expected);
    }
    EXPECT_FALSE(CollectHowToScreen::screen()->handleNodeActivity("NextButton6Tapped", nullptr, NodeActivityData()));
    EXPECT_FALSE(CollectHowToScreen::screen()->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));
}

// The shipped layout: a tap on a page's button reports it and brings in the next page.
TEST_F(ShellScreens, HowToLayoutTurnsItsPagesOnTap)
{
    CollectHowToScreen* howTo = CollectHowToScreen::screen();
    howTo->show();
    settle();
    takeTutorialSteps();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        auto button = howTo->typedNodeNamed<NodeButton>("NextButton" + std::to_string(n), "test", true);
        ASSERT_NE(button, nullptr);
        button->buttonTapped();
        frames(2);
        EXPECT_EQ(howTo->nodeNamed("Page" + std::to_string(n), false, nullptr), nullptr);
        EXPECT_NE(howTo->nodeNamed("Page" + std::to_string(n + 1), false, nullptr), nullptr);
    }
    auto last = howTo->typedNodeNamed<NodeButton>("NextButton5", "test", true);
    ASSERT_NE(last, nullptr);
    last->buttonTapped();
    settle();
    EXPECT_FALSE(shown("CollectHowToScreen"));
    EXPECT_EQ(takeTutorialSteps(),
              (std::vector<std::string>{"HowToNextButton1Tapped", "HowToNextButton2Tapped", "HowToNextButton3Tapped",
                                        "HowToNextButton4Tapped", "HowToNextButton5Tapped"}));
}

// The eighth finish-launch block shows the how-to to a brand-new player only.
TEST_F(ShellScreens, HowToFinishBlockShowsTheScreenToANewPlayer)
{
    ZPProductUserManager::sharedManager()->points = 0;
    ZPEnvironmentManager::sharedManager()->setData(false, KaloKeys::IsNewUser, Temporary);
    KaloLifecycleSetup::finishFirstLaunchHowTo();
    EXPECT_FALSE(shown("CollectHowToScreen"));

    ZPEnvironmentManager::sharedManager()->setData(true, KaloKeys::IsNewUser, Temporary);
    KaloLifecycleSetup::finishFirstLaunchHowTo();
    EXPECT_TRUE(shown("CollectHowToScreen"));
    settle();
    EXPECT_EQ(takeTutorialSteps(), std::vector<std::string>{"HowToNextButton0Tapped"});
}

// ---- the app information page ----

// Each page opens its bundle file in the text viewer under its title; the back button picks
// the page up.
TEST_F(ShellScreens, AppInfoOpensEachBundleTextUnderItsTitle)
{
    struct Case {
        const char* activity;
        const char* fileName;
        const char* title;
    };
    AppInfoScreen* info = AppInfoScreen::screen();
    info->show();
    settle();
    ZPTextViewerScreen* viewer = ZPTextViewerScreen::screen();
    for (const Case& c :
         {Case{"termsTapped", "terms.txt", "TERMS"}, Case{"privacyTapped", "privacy.txt", "PRIVACY POLICY"},
          Case{"licensesTapped", "third_party.txt", "THIRD PARTY LICENSES"},
          Case{"subscriptionTapped", "subscription_ios.txt", "SUBSCRIPTION INFO"}}) {
        SCOPED_TRACE(c.activity);
        const std::string expected = zptest::readFile(bundleDir + "/" + c.fileName);
        ASSERT_FALSE(expected.empty()) << "the bundle ships " << c.fileName;
        EXPECT_TRUE(info->handleNodeActivity(c.activity, nullptr, NodeActivityData()));
        EXPECT_TRUE(shown("ZPTextViewerScreen"));
        EXPECT_EQ(viewer->viewerTitle, c.title);
        EXPECT_EQ(viewer->viewerText, expected);
        settle();
        viewer->hide();
        settle();
    }
    EXPECT_FALSE(info->handleNodeActivity("ButtonPressed", nullptr, NodeActivityData()));
    EXPECT_TRUE(info->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("AppInfoScreen"));
    EXPECT_FALSE(info->isScreenLoaded());
}

// A text the bundle lacks opens the viewer with its title and an empty body, and says so.
TEST_F(ShellScreens, AppInfoMissingTextOpensTheTitleWithAnEmptyBody)
{
    fs::remove(fs::path(bundleDir) / "privacy.txt");
    AppInfoScreen* info = AppInfoScreen::screen();
    info->show();
    settle();
    const std::string log = zptest::capturedStdout(
        [&] { EXPECT_TRUE(info->handleNodeActivity("privacyTapped", nullptr, NodeActivityData())); });
    EXPECT_NE(log.find("AppInfoScreen: privacy.txt is not in the app bundle"), std::string::npos) << log;
    ASSERT_TRUE(shown("ZPTextViewerScreen"));
    EXPECT_EQ(ZPTextViewerScreen::screen()->viewerTitle, "PRIVACY POLICY");
    EXPECT_EQ(ZPTextViewerScreen::screen()->viewerText, "");
}

// The terms from the bundle are drawn: the pixels that their first line alone puts on the viewer
// (against an empty body) are there, the same, when the whole terms are shown.
TEST_F(ShellScreensLarge, AppInfoDrawsTheFirstLineOfTheTerms)
{
    AppInfoScreen* info = AppInfoScreen::screen();
    info->show();
    settle();
    ZPTextViewerScreen* viewer = ZPTextViewerScreen::screen();
    ASSERT_TRUE(info->handleNodeActivity("termsTapped", nullptr, NodeActivityData()));
    settle();
    ASSERT_EQ(viewer->viewerText, zptest::readFile(zptest::builtBundleDir() + "/terms.txt")) << "the shipped terms";
    std::shared_ptr<NodeTextMultiLine> body;
    viewer->nodeNamed("ScrollBox", true, nullptr)->runBlockOnTree([&body](NodeBase& node) {
        if (auto* text = dynamic_cast<NodeTextMultiLine*>(&node))
            body = std::static_pointer_cast<NodeTextMultiLine>(text->shared_from_this());
    });
    ASSERT_NE(body, nullptr);
    ASSERT_FALSE(body->getLines().empty());
    const std::string firstLine = body->getLines().front();
    EXPECT_EQ(viewer->viewerText.rfind(firstLine, 0), 0u) << "the first line begins the terms";
    const std::vector<uint8_t> terms = gl->readPixels();

    const auto shownWithBody = [&](const std::string& text) {
        viewer->hide();
        settle();
        ZPTextViewerScreen::showPopup("TERMS", text);
        settle();
        return gl->readPixels();
    };
    const std::vector<uint8_t> lineAlone = shownWithBody(firstLine);
    const std::vector<uint8_t> empty = shownWithBody("");
    int linePixels = 0, sameInTerms = 0;
    for (size_t i = 0; i + 3 < lineAlone.size(); i += 4) {
        if (std::equal(&lineAlone[i], &lineAlone[i] + 3, &empty[i]))
            continue;
        ++linePixels;
        sameInTerms += std::equal(&lineAlone[i], &lineAlone[i] + 3, &terms[i]) ? 1 : 0;
    }
    EXPECT_GT(linePixels, 10) << "the first line draws";
    EXPECT_EQ(sameInTerms, linePixels) << "and is drawn the same with the whole terms";
}

// ---- the collection viewer test screen ----

// Two Text sections and one Image section show three one-item sections; clearing empties the
// viewer. The sections outlive a hide and show, and the labels show the viewer's figures.
TEST_F(ShellScreens, TestScreenButtonsBuildAndClearSections)
{
    TestScreen* test = TestScreen::screen();
    test->show();
    settle();
    ASSERT_NE(test->collectionViewer, nullptr);
    for (const char* activity : {"button1Pressed", "button1Pressed", "button2Pressed"})
        EXPECT_TRUE(test->handleNodeActivity(activity, nullptr, NodeActivityData()));
    frames(2);
    ASSERT_EQ(test->sections.size(), 3u);
    const char* types[] = {"Text", "Text", "Image"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(test->sections[i].cellType, types[i]);
        EXPECT_EQ(test->sections[i].title, "");
        EXPECT_EQ(test->sections[i].itemCount, 1);
    }
    EXPECT_EQ(test->allNodesNamed("TextMessage").size(), 2u);
    EXPECT_EQ(test->allNodesNamed("ImageMessage").size(), 1u);
    auto stat = test->typedNodeNamed<NodeTextLabel>("StatLabel3", "test", true);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->getText(), "NodeHeight:" + std::to_string(test->collectionViewer->nodeHeight));
    EXPECT_EQ(test->typedNodeNamed<NodeTextLabel>("StatLabel1", "test", true)->getText().rfind("Pos:", 0), 0u);

    EXPECT_TRUE(test->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(test->isScreenLoaded());
    EXPECT_EQ(test->collectionViewer, nullptr);
    test->show();
    settle();
    EXPECT_EQ(test->allNodesNamed("TextMessage").size(), 2u) << "the sections stayed with the screen";

    EXPECT_TRUE(test->handleNodeActivity("button3Pressed", nullptr, NodeActivityData()));
    frames(2);
    EXPECT_TRUE(test->sections.empty());
    EXPECT_TRUE(test->allNodesNamed("TextMessage").empty() && test->allNodesNamed("ImageMessage").empty());
    EXPECT_FALSE(test->handleNodeActivity("button4Pressed", nullptr, NodeActivityData()));
}

// The delegate names one node per cell type and leaves the title map alone; without a viewer the
// buttons still keep the sections.
TEST_F(ShellScreens, TestScreenDescribesItsCellsAndWorksWithoutAViewer)
{
    TestScreen* test = TestScreen::screen();
    test->sections = {NodeCollectionSection{"Image", "", 1}};
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cells, titles = {{"Keep", {"Me"}}};
    test->getCollectionDetails(sections, cells, titles, nullptr);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].cellType, "Image");
    EXPECT_EQ(cells, (NodeNameLists{{"Image", {"ImageMessage"}}, {"Text", {"TextMessage"}}}));
    EXPECT_EQ(titles, (NodeNameLists{{"Keep", {"Me"}}}));
    test->getCollectionDetails(test->sections, cells, titles, nullptr);
    EXPECT_EQ(test->sections.size(), 1u) << "its own list is left as it is";

    ASSERT_EQ(test->collectionViewer, nullptr) << "not loaded";
    EXPECT_TRUE(test->handleNodeActivity("button1Pressed", nullptr, NodeActivityData()));
    EXPECT_EQ(test->sections.size(), 2u);
    EXPECT_TRUE(test->handleNodeActivity("button3Pressed", nullptr, NodeActivityData()));
    EXPECT_TRUE(test->sections.empty());
}
