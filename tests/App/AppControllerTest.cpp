// The application controller and its view controller: the link table, the device token and
// where it goes, the two open-URL entries, the landscape-only orientations and the size
// report after a rotation, and the push client handing a configured token to the delegate.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppController.h"
#include "Product/KaloPopupManager.h"
#include "App/RootViewController.h"
#include "Product/ZPProductUserManager.h"
#include "FakeCommandQueue.h"
#include "FakeServices.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Platform/Application.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostPushClient.h"
#include "Platform/ZCEAGLView.h"
#include "RunHostMain.h"
#include "TestFiles.h"

namespace app_controller_test {

using ClanLink = std::pair<std::string, std::string>;

// Records the clan links the controller hands on instead of opening the clan popups.
class LinkRecordingController : public AppController {
public:
    // Overriding here cuts off the hand-over to the main thread, so a test can read the result as
    // soon as processURL returns, without pumping the scheduler.
    void handleOpenClanWithClanTag(const std::string& clanTag, const std::string& inviteCode) override
    {
        handed.emplace_back(clanTag, inviteCode);
    }
    std::vector<ClanLink> handed;
};

// Each row checks two outputs, the pairs handed on and the log. Scheme and host are matched by
// exact case, a link without a usable clan tag hands on nothing, and a missing invite code becomes
// an empty string.
TEST(AppControllerLinkTest, OnlyKalovexOpenClanLinksWithAClanTagAreHandedOn)
{
    struct Case {
        const char* url;
        std::vector<ClanLink> handed;
        const char* logLine;  // "" = no unknown-link line
    };
    // The query rows fix the parsing rules. A repeated key keeps its last value (A then B gives
    // B), unknown keys and key order do not matter, "%E2%9C%93" decodes to three UTF-8 bytes and
    // "#top" is not part of the tag. The cut-off escape in "bad%2" drops the link without an
    // unknown-link line, because its scheme and host are known.
    const Case cases[] = {
        {"kalovex://OpenClan?ClanTag=AB%20C&InviteCode=XY", {{"AB C", "XY"}}, ""},
        {"kalovex://OpenClan?InviteCode=XY", {}, ""},
        {"kalovex://OpenClan", {}, ""},
        {"kalovex://OpenClan?ClanTag=A&ClanTag=B", {{"B", ""}}, ""},
        {"kalovex://OpenClan?InviteCode=X1&Other=1&ClanTag=T", {{"T", "X1"}}, ""},
        {"kalovex://OpenClan?ClanTag=%E2%9C%93#top", {{"\xE2\x9C\x93", ""}}, ""},
        {"kalovex://OpenClan?ClanTag=bad%2", {}, ""},
        {"other://OpenClan?ClanTag=A", {}, "Unknown scheme: other"},
        {"KALOVEX://OpenClan?ClanTag=A", {}, "Unknown scheme: KALOVEX"},
        {"kalovex://Join?ClanTag=A", {}, "Unknown host: Join"},
        {"kalovex://openclan?ClanTag=A", {}, "Unknown host: openclan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new controller for each row, so pairs from earlier rows cannot add up in the list.
        LinkRecordingController controller;
        const std::string log = zptest::capturedStdout([&] { controller.processURL(c.url); });
        EXPECT_EQ(controller.handed, c.handed);
        // The first character tells an expected line from "". The newline added to the search text
        // makes the name end the line, so "Unknown host: Join" would not match a longer host.
        if (*c.logLine != '\0')
            EXPECT_NE(log.find(std::string(c.logLine) + "\n"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Unknown"), std::string::npos) << log;
    }
}

// The return value depends on the entry alone and not on the link: the https address, which hands
// on nothing, gets the same no and yes as the clan links.
TEST(AppControllerLinkTest, TheOlderOpenURLEntryAnswersNoAndTheNewerYesForTheSameHandling)
{
    LinkRecordingController controller;
    EXPECT_FALSE(controller.openURLFromSourceApplication("kalovex://OpenClan?ClanTag=A", "com.example.mail"));
    EXPECT_TRUE(controller.openURL("kalovex://OpenClan?ClanTag=B&InviteCode=C"));
    EXPECT_FALSE(controller.openURLFromSourceApplication("https://example.com/", ""));
    EXPECT_TRUE(controller.openURL("https://example.com/"));
    EXPECT_EQ(controller.handed, (std::vector<ClanLink>{{"A", ""}, {"B", "C"}}));
}

TEST(AppControllerLinkTest, ClanLinksReachTheStartupPopupsAtTheNextSchedulerPass)
{
    // The plain controller is used here, so the real hand-over to the popup manager runs.
    AppController controller;
    KaloPopupManager* popups = KaloPopupManager::sharedManager();
    controller.processURL("kalovex://OpenClan?ClanTag=AB%20C&InviteCode=X%2F..");
    // The popup manager is shared by the whole process, so this also relies on no earlier test
    // having left a tag waiting.
    EXPECT_EQ(popups->pendingClanTag, "") << "handed over on the main thread, not at once";
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !popups->pendingClanTag.empty(); }));
    // Start-up has not finished in this process, so the pair waits for the chooser.
    EXPECT_EQ(popups->pendingClanTag, "AB C");
    EXPECT_EQ(popups->pendingInviteCode, "X/..");
}

// Every byte gives exactly two digits with its leading zero kept, so 0x0A becomes "0a" and not
// "a", and no bytes give an empty string.
TEST(AppControllerTokenTest, DeviceTokenBytesBecomeLowerCaseHex)
{
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {{0x0A, 0xFF}, "0aff"},
        {{}, ""},
        {{0x00, 0x10, 0xAB, 0x9C}, "0010ab9c"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(AppController::getHexStringFromData(bytes), text);
}

class AppControllerPushTokenTest : public ::testing::Test {
protected:
    void SetUp() override { services = zptest::FakeServices::install(); }
    // The identity manager outlives the fixture, so a user left signed in would change how later
    // tests' tokens are treated.
    void TearDown() override { ZPIdentityManager::sharedManager()->currentUser = nullptr; }

    zptest::FakeServices services;
    // Constructing the fake puts it in place of the shared command queue, which is why it is never
    // passed to the controller.
    zptest::FakeCommandQueue queue;
    AppController controller;
};

TEST_F(AppControllerPushTokenTest, ATokenWaitsForAUserAndOneWithAUserIsSentAtOnce)
{
    ZPIdentityManager::sharedManager()->currentUser = nullptr;
    controller.didRegisterForRemoteNotifications({0x0A, 0xFF});
    EXPECT_EQ(ZPProductUserManager::sharedManager()->pendingPushToken, "0aff");
    controller.didRegisterForRemoteNotifications({0x01, 0x02});
    EXPECT_EQ(ZPProductUserManager::sharedManager()->pendingPushToken, "0102") << "a later token replaces the earlier";
    EXPECT_TRUE(queue.commands.empty()) << "nothing is sent without a user";

    // Drops the waiting "0102", so the empty check at the end shows that a token sent at once is
    // not stored as well.
    ZPProductUserManager::sharedManager()->pendingPushToken.clear();
    ZPIdentityManager::sharedManager()->currentUser = std::make_shared<ZPUserObject>("user-1", "secret-1");
    controller.didRegisterForRemoteNotifications({0x0A, 0xFF});
    // Stops the test when nothing was queued, since the next line indexes the first command.
    ASSERT_EQ(queue.commandNames(), std::vector<std::string>{"SetPushToken"});
    EXPECT_EQ(queue.commands[0]->parameters, nlohmann::json::parse(R"({"tokenID": "0aff"})"));
    EXPECT_EQ(ZPProductUserManager::sharedManager()->pendingPushToken, "");
    // Its callbacks do nothing either way.
    EXPECT_TRUE(queue.succeed(0, nlohmann::json::object()));
}

TEST(AppControllerNotificationTest, ALocalNotificationClearsTheIconBadge)
{
    const zptest::FakeServices services = zptest::FakeServices::install();
    // This makes the first of the two badge events counted below; the second, with number 0, comes
    // from the notification.
    zhost::HostApplication::setApplicationIconBadgeNumber(3);
    AppController controller;
    controller.didReceiveLocalNotification("offer-1");
    EXPECT_EQ(zhost::HostApplication::applicationIconBadgeNumber(), 0);
    const std::vector<nlohmann::json> badges = services.journal->events("badge");
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges.back().at("number"), 0);
}

// Records the size reports of a rotation.
class SizeRecordingApplication : public zcore::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void applicationScreenSizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
    std::vector<std::pair<int, int>> sizes;
};

TEST(RootViewControllerTest, LandscapeOnlyAndARotationReportsTheGLViewsPixelSize)
{
    RootViewController controller;
    // Orientation n has bit 1 << n, so the landscape values 3 and 4 give 8 + 16 = 24, and the
    // portrait values 1 and 2 would give the 2 and 4 tested next.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 24);
    EXPECT_EQ(controller.supportedInterfaceOrientations() & (2 | 4), 0) << "no portrait orientation";
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_TRUE(controller.prefersStatusBarHidden());
    EXPECT_TRUE(controller.prefersHomeIndicatorAutoHidden());

    // The application outlives the pool: its end takes the pool manager with it.
    SizeRecordingApplication application;
    zcore::AutoreleasePool pool;
    application.initGLContextAttrs();
    zcore::GLViewImpl::convertAttrs();
    // The main screen's size and scale are static and shared with other tests, so they are saved
    // here and put back at the end.
    const zcore::Rect savedBounds = ZCEAGLView::getMainScreenBounds();
    const float savedScale = ZCEAGLView::getMainScreenScale();
    ZCEAGLView::setMainScreen(zcore::Rect(0, 0, 160, 90), 2.0f);

    // A rotation can come before the director has a GL view; there is no size to report then, so
    // the application must hear nothing.
    controller.didRotateFromInterfaceOrientation(3);
    EXPECT_TRUE(application.sizes.empty()) << "no GL view yet";

    ASSERT_TRUE(controller.loadView());
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_TRUE(controller.view()->isMultipleTouchEnabled());
    EXPECT_NE(controller.textInput(), nullptr);
    // From here on the director has a view whose pixel size a rotation can report.
    zcore::Director::getInstance()->setOpenGLView(zcore::GLViewImpl::createWithEAGLView(controller.view()));

    controller.didRotateFromInterfaceOrientation(3);
    controller.didRotateFromInterfaceOrientation(4);
    // 160 x 90 points at scale 2 make 320 x 180 pixels. Each rotation reports, even when the size
    // has not changed.
    EXPECT_EQ(application.sizes, (std::vector<std::pair<int, int>>{{320, 180}, {320, 180}}));

    // The director is purged while the pool and the application are still alive, as both go only
    // at the end of the scope.
    zcore::Director::getInstance()->purgeDirector();
    ZCEAGLView::setMainScreen(savedBounds, savedScale);
}

// A delegate that starts the push client as the application controller does.
class PushStartingDelegate : public zhost::HostAppDelegate {
public:
    // The run takes ownership of the delegate, so the tokens go into the test's own vector, which
    // has to outlive the run.
    explicit PushStartingDelegate(std::vector<std::vector<std::uint8_t>>& tokens) : tokens_(tokens) {}
    bool didFinishLaunching(const zhost::LaunchOptions& options) override
    {
        zhost::HostPushClient::start("app-id", options);
        return true;
    }
    void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token) override
    {
        tokens_.push_back(token);
    }

private:
    std::vector<std::vector<std::uint8_t>>& tokens_;
};

TEST(HostPushClientTest, AConfiguredTokenReachesTheDelegateAndABadOneIsReported)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::vector<std::uint8_t>> tokens;
        bool reported;
    };
    // Digits are read in pairs and in either case, so "0AfF10" gives 0A FF 10. An odd count or a
    // non-hex digit gives one log line and no call to the delegate; no argument gives neither.
    const Case cases[] = {
        {{"--push-token", "0aff"}, {{0x0A, 0xFF}}, false},
        {{"--push-token", "0AfF10"}, {{0x0A, 0xFF, 0x10}}, false},
        {{}, {}, false},
        {{"--push-token", "0af"}, {}, true},
        {{"--push-token", "zz"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::vector<std::uint8_t>> tokens;
        std::vector<std::string> arguments = {"--headless", "--frames", "3"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // Starts at a value the check below rejects, so 0 can only come from the run itself.
        int exitCode = -1;
        const std::string log = zptest::capturedStdout(
            [&] { exitCode = zptest::runHostMain(arguments, std::make_unique<PushStartingDelegate>(tokens)); });
        // Holds for the bad tokens too: they are reported, but do not fail the run.
        EXPECT_EQ(exitCode, 0) << log;
        EXPECT_EQ(tokens, c.tokens);
        // Compared in both directions, so a row with a good token or none fails if the message
        // appears.
        EXPECT_EQ(log.find("the device token is not hex bytes") != std::string::npos, c.reported) << log;
    }
}

}  // namespace app_controller_test
