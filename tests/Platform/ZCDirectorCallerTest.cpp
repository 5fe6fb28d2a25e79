/*
 * Steps the display-link driver and the application object through a virtual clock and a run loop
 * advanced by hand, so that frame counts and delta times come out exact. In the DisplayLinkTest
 * fixture a refresh travels from HostRunLoop::runOnce through ZCDirectorCaller and the Director to
 * FrameApp::drawScreen, which records it for the test to compare. The clock, run loop, host
 * application state, driver and Director are shared by the whole process, so SetUp and TearDown
 * bring them to a known state around each of these tests. The ApplicationTest cases need no
 * fixture and cover language, platform, version, URL opening and the shared application pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "FakeGLView.h"
#include "FakeServices.h"
#include "HeadlessGL.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "Platform/Application.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostSurface.h"
#include "Platform/ZCDirectorCaller.h"
#include "Platform/ZCEAGLView.h"

namespace {

using zcore::Director;
using zhost::HostApplication;
using zhost::HostEvent;
using zhost::HostRunLoop;
using zptest::FakeGLView;

// The game's delegate with the engine's own rate handling, so rate requests reach the
// display-link driver. Records each frame: the refresh it came in and its delta time.
class FrameApp : public zcore::Application {
public:
    struct Frame {
        std::uint64_t refresh;
        float dt;
    };

    bool applicationDidFinishLaunching() override
    {
        ++launches;
        // With launchInterval empty the launch asks for no rate, so a link can then come only from
        // run() itself.
        if (launchInterval)
            Director::getInstance()->setAnimationInterval(*launchInterval);
        return launchResult;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void drawScreen() override
    {
        // refreshCount() already includes the refresh in progress, so one is taken off to get a
        // zero-based index: the first runOnce after a reset records 0.
        frames.push_back({HostRunLoop::main().refreshCount() - 1, Director::getInstance()->getDeltaTime()});
        if (onDraw)
            onDraw();
    }

    bool launchResult = true;
    std::optional<float> launchInterval;
    int launches = 0;
    std::vector<Frame> frames;
    // Runs inside the frame, after it has been recorded, so a test can issue its own GL calls
    // there.
    std::function<void()> onDraw;
};

class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On the virtual clock, time moves with refreshes and explicit advance() calls instead of
        // the wall clock, which lets the tests compare deltas with multiples of 1/60 second.
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        HostRunLoop::main().reset();
        // Start inactive, whatever an earlier test left.
        HostApplication::handleEvent(HostEvent::EnterForeground);
        // An earlier test may have left the application active or in the background. Entering the
        // foreground first and resigning second is meant to end in Inactive from both, and the
        // assertion below confirms it.
        HostApplication::handleEvent(HostEvent::ResignActive);
        ASSERT_EQ(HostApplication::applicationState(), zhost::ApplicationState::Inactive);

        app_ = std::make_unique<FrameApp>();
        view_ = FakeGLView::create();
        // The fixture's own reference keeps the view readable after the Director has let go of it,
        // as when a test checks view_->ends after end(). TearDown gives it back.
        view_->retain();
        Director::getInstance()->setOpenGLView(view_);
    }

    void TearDown() override
    {
        // The driver goes first so that no link is left to tick a Director that is being taken
        // down. The application goes after the Director and the view, since frames are drawn
        // through it.
        ZCDirectorCaller::destroy();
        HostRunLoop::main().reset();
        HostApplication::handleEvent(HostEvent::ResignActive);
        // The pointer is tested because a test may already have ended the Director, as
        // PurgeInsideATickEndsTheDriverSafely does.
        if (zcore::s_SharedDirector) {
            zcore::s_SharedDirector->setOpenGLView(nullptr);
            zcore::s_SharedDirector->release();
        }
        view_->release();
        app_.reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    // Activation arrives through the loop, as the launch's did-become-active does.
    void postActivate() { HostRunLoop::main().post([] { HostApplication::handleEvent(HostEvent::BecomeActive); }); }
    // A posted event is handled in the next runOnce before that refresh's tick: five refreshes
    // after postActivate() give five frames, and none arrives once postResign() has been posted.
    void postResign() { HostRunLoop::main().post([] { HostApplication::handleEvent(HostEvent::ResignActive); }); }

    void runRefreshes(int count)
    {
        for (int i = 0; i < count; ++i)
            HostRunLoop::main().runOnce();
    }

    std::vector<std::uint64_t> frameRefreshes() const
    {
        std::vector<std::uint64_t> refreshes;
        for (const auto& frame : app_->frames)
            refreshes.push_back(frame.refresh);
        return refreshes;
    }

    std::unique_ptr<FrameApp> app_;
    FakeGLView* view_ = nullptr;
};

// The driver's interval is the seconds times 60, cut to a whole number: 0.25 gives 15, 0.9/60
// gives 0 and -1 gives -60. Results below 1 tick on every refresh, yet interval() still reports
// the raw value.
TEST_F(DisplayLinkTest, IntervalFromSecondsAndTicksOnThatManyRefreshes)
{
    struct Case {
        double seconds;
        int interval;       // the driver's frame interval
        int refreshesApart; // refreshes between ticks
    };
    const std::vector<Case> cases = {
        {1.0 / 60.0, 1, 1},
        {1.0 / 30.0, 2, 2},
        {0.25, 15, 15},
        {0.9 / 60.0, 0, 1},  // truncates to 0, which ticks on every refresh
        {0.0, 0, 1},
        {-1.0, -60, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seconds " + std::to_string(c.seconds));
        // A new driver and a reset loop for each case put the first tick at refresh 0, which is
        // where the expected list starts counting.
        ZCDirectorCaller::destroy();
        HostRunLoop::main().reset();
        app_->frames.clear();

        ZCDirectorCaller* caller = ZCDirectorCaller::sharedDirectorCaller();
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.interval);
        EXPECT_TRUE(caller->isRunning());
        postActivate();
        runRefreshes(60);

        std::vector<std::uint64_t> expected;
        // For ticks 15 refreshes apart this yields 0, 15, 30 and 45.
        for (int refresh = 0; refresh < 60; refresh += c.refreshesApart)
            expected.push_back(static_cast<std::uint64_t>(refresh));
        EXPECT_EQ(frameRefreshes(), expected);
        // Every tick after the first measures exactly its refreshes on the virtual clock.
        for (std::size_t i = 1; i < app_->frames.size(); ++i)
            EXPECT_FLOAT_EQ(app_->frames[i].dt, static_cast<float>(c.refreshesApart / 60.0)) << "tick " << i;
        // Puts the application back to inactive, so the next case starts from the state SetUp left
        // and its activation is a real change.
        HostApplication::handleEvent(HostEvent::ResignActive);
    }
}

// Inactivity holds ticks back without stopping the link. Over the four phases the frame count goes
// 0, 5, 5 and 7, while isRunning() stays true.
TEST_F(DisplayLinkTest, NoTickReachesTheDirectorWhileInactive)
{
    ZCDirectorCaller* caller = ZCDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 60.0);
    runRefreshes(5);
    EXPECT_TRUE(app_->frames.empty()) << "frames before the application became active";

    postActivate();
    runRefreshes(5);
    EXPECT_EQ(app_->frames.size(), 5u);

    postResign();
    runRefreshes(30);
    EXPECT_EQ(app_->frames.size(), 5u);
    EXPECT_TRUE(caller->isRunning()) << "the link keeps firing while inactive";
    EXPECT_FALSE(caller->isAppActive());

    postActivate();
    runRefreshes(2);
    // Must be an ASSERT: with fewer frames the indexing of entries 5 and 6 below would run past
    // the end of the vector.
    ASSERT_EQ(app_->frames.size(), 7u);
    // About one frame, not the half second spent inactive.
    EXPECT_NEAR(app_->frames[5].dt, 1.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(app_->frames[6].dt, 1.0f / 60.0f, 1e-5f);
}

// The first frame after an activation gets the nominal interval as its delta, not the time
// measured since the last tick, so a long stay in the background cannot cause a jump.
TEST_F(DisplayLinkTest, FirstDeltaAfterActivationIsTheInterval)
{
    ZCDirectorCaller* caller = ZCDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(0.25);
    postActivate();
    runRefreshes(16);  // ticks at refreshes 0 and 15
    ASSERT_EQ(app_->frames.size(), 2u);
    EXPECT_NEAR(app_->frames[0].dt, 0.25f, 1e-5f);

    // Inactive for a long time, active again on a tick refresh (30).
    postResign();
    // Refreshes 16 to 29 pass here, which leaves 30, the next multiple of 15, for the single
    // refresh after reactivation.
    runRefreshes(14);
    zhost::HostClock::current()->advance(100.0 / 60.0);  // time runs 100 refreshes ahead
    postActivate();
    runRefreshes(1);
    ASSERT_EQ(app_->frames.size(), 3u);
    EXPECT_EQ(app_->frames[2].refresh, 30u);
    // A measured delta would include the advance of 100/60 second, so it would be at least 1.67
    // instead of 0.25.
    EXPECT_NEAR(app_->frames[2].dt, 0.25f, 1e-5f);
}

// The rate is requested through the Director here, so it reaches the driver by way of the
// application's rate handling. Pausing slows the link to 15 refreshes, a quarter of a second, and
// resuming restores the earlier interval; one link exists after both.
TEST_F(DisplayLinkTest, DirectorPauseAndResumeReprogramTheLink)
{
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0f / 60.0f);
    ZCDirectorCaller* caller = ZCDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 1);
    postActivate();
    runRefreshes(3);
    ASSERT_EQ(app_->frames.size(), 3u);
    // Exactly zero, whereas FirstDeltaAfterActivationIsTheInterval sees the full interval in its
    // first frame: that test sets the rate on the driver, this one goes through the Director.
    EXPECT_EQ(app_->frames[0].dt, 0.0f) << "first frame after starting the animation";

    director->pause();
    EXPECT_EQ(caller->interval(), 15);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    app_->frames.clear();
    runRefreshes(30);  // refreshes 3 .. 32
    // Ticks fall on multiples of 15 counted from the loop's refresh 0. Counting from the refresh
    // at which pause() took effect would have given 3 and 18.
    EXPECT_EQ(frameRefreshes(), (std::vector<std::uint64_t>{15, 30}));

    director->resume();
    EXPECT_EQ(caller->interval(), 1);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    app_->frames.clear();
    runRefreshes(2);
    ASSERT_EQ(app_->frames.size(), 2u);
    EXPECT_EQ(app_->frames[0].dt, 0.0f) << "first frame after resume";
    EXPECT_NEAR(app_->frames[1].dt, 1.0f / 60.0f, 1e-6f);
}

// Two starts and a rate change must leave a single link. The link count shows this directly, and
// the frame count shows it again, since a second link would draw twice per refresh.
TEST_F(DisplayLinkTest, StartStopAndIntervalChangesRecreateOneLink)
{
    ZCDirectorCaller* caller = ZCDirectorCaller::sharedDirectorCaller();
    // A new driver has an interval of 1 and no link until it is started or given a rate.
    EXPECT_EQ(caller->interval(), 1);
    EXPECT_FALSE(caller->isRunning());
    caller->startMainLoop();
    caller->startMainLoop();
    caller->setAnimationInterval(1.0 / 60.0);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    postActivate();
    runRefreshes(3);
    EXPECT_EQ(app_->frames.size(), 3u) << "more than one tick per refresh";

    caller->stopMainLoop();
    EXPECT_FALSE(caller->isRunning());
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 0u);
    runRefreshes(3);
    EXPECT_EQ(app_->frames.size(), 3u);

    // setInterval only stores; the next start uses it.
    caller->setInterval(2);
    caller->startMainLoop();
    runRefreshes(4);
    // Refreshes 6 to 9 pass after the restart. With an interval of 2 the ticks are 6 and 8, which
    // takes the count from 3 to 5.
    EXPECT_EQ(app_->frames.size(), 5u);
}

TEST_F(DisplayLinkTest, PurgeInsideATickEndsTheDriverSafely)
{
    // The hook runs while the Director is ending its view, so the driver is destroyed in the
    // middle of the purge and nothing after that point may rely on it.
    view_->onEnd = [] { ZCDirectorCaller::destroy(); };
    Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
    postActivate();
    runRefreshes(2);
    ASSERT_EQ(app_->frames.size(), 2u);

    // The three refreshes after end() draw nothing more: the frame count stays at 2 and no link
    // remains on the loop.
    Director::getInstance()->end();
    runRefreshes(3);
    EXPECT_EQ(zcore::s_SharedDirector, nullptr);
    EXPECT_EQ(view_->ends, 1);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 0u);
    EXPECT_EQ(app_->frames.size(), 2u);
}

// The pixels tell which context the frame was drawn in. The red clear reaches the view's surface
// only if the tick made the view's context current again after the other one had taken its place.
TEST_F(DisplayLinkTest, TickMakesTheViewsContextCurrentAgain)
{
    ZCEAGLView* eaglview = ZCEAGLView::viewWithFrame(zcore::Rect(0.0f, 0.0f, 16.0f, 8.0f), kEAGLColorFormatRGBA8,
                                                     zhost::SurfaceAttributes::kDepth24Stencil8);
    ASSERT_NE(eaglview, nullptr) << "no headless OpenGL ES 2 context";
    eaglview->retain();  // the window's reference
    Director::getInstance()->setOpenGLView(zcore::GLViewImpl::createWithEAGLView(eaglview));
    ZCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60.0);
    postActivate();
    app_->onDraw = [] {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };

    // Between ticks another context (the preview thread's kind) becomes current.
    std::unique_ptr<zhost::HostSurface::ThreadContext> other = zhost::HostSurface::createThreadContext();
    ASSERT_NE(other, nullptr);
    runRefreshes(1);
    ASSERT_EQ(app_->frames.size(), 1u);

    // Bound explicitly, so the readback below reads the view's surface whatever context is current
    // after the tick.
    ASSERT_TRUE(eaglview->context()->makeCurrent());
    const int width = eaglview->getWidth();
    const int height = eaglview->getHeight();
    const std::vector<uint8_t> pixels = zptest::readFramebufferRGBA(width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height * 4));
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);

    // The Director gives up the GL view before the window's reference to the ZCEAGLView is
    // returned, so it does not hold on to a GL view whose underlying view may be gone.
    Director::getInstance()->setOpenGLView(nullptr);
    other.reset();
    eaglview->release();
}

// run() returns 0 whether the launch succeeded or failed, so the number of links is what tells the
// two outcomes apart.
TEST_F(DisplayLinkTest, RunStartsTheLoopOnlyAfterASuccessfulLaunch)
{
    struct Case {
        bool launchResult;
        std::size_t links;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.launchResult ? "launch succeeds" : "launch fails");
        ZCDirectorCaller::destroy();
        HostRunLoop::main().reset();
        app_->launchResult = c.launchResult;
        app_->launchInterval.reset();
        EXPECT_EQ(app_->run(), 0);
        EXPECT_EQ(HostRunLoop::main().displayLinkCount(), c.links);
    }

    // A launch that sets the rate makes a link; run() replaces it by one of the same rate.
    ZCDirectorCaller::destroy();
    HostRunLoop::main().reset();
    app_->launchInterval = 1.0f / 60.0f;
    EXPECT_EQ(app_->run(), 0);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    EXPECT_EQ(ZCDirectorCaller::sharedDirectorCaller()->interval(), 1);
}

// ---------------------------------------------------------------------------------------
// The application object's platform facts.

class MinimalApp : public zcore::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt, apart from an empty one, so the destructor
            // can unset it again instead of leaving an empty string behind.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~LocaleEnvironment()
    {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    // A null argument unsets its variable, while an empty string sets it to empty; the language
    // cases need both forms.
    void set(const char* all, const char* messages, const char* lang)
    {
        const char* values[] = {all, messages, lang};
        for (std::size_t i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // The order matters: saved_ and the arguments of set() are matched to these names by index.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

// LC_ALL wins over LC_MESSAGES, which wins over LANG, and empty values are passed over. Language
// and code are separate results: sv_SE has no language value of its own and reports ENGLISH, yet
// its code stays "sv". "C" or no locale at all gives "en".
TEST(ApplicationTest, LanguageFromThePreferredLocale)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        zcore::AppLanguage language;
        std::string code;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, "pt_BR.UTF-8", zcore::AppLanguage::PORTUGUESE, "pt"},
        {nullptr, nullptr, "sv_SE.UTF-8", zcore::AppLanguage::ENGLISH, "sv"},
        {nullptr, nullptr, "zh-Hans-CN", zcore::AppLanguage::CHINESE, "zh"},
        {nullptr, nullptr, "bg_BG", zcore::AppLanguage::BULGARIAN, "bg"},
        {nullptr, nullptr, "nb_NO@euro", zcore::AppLanguage::NORWEGIAN, "nb"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", zcore::AppLanguage::FRENCH, "fr"},
        {"ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", zcore::AppLanguage::JAPANESE, "ja"},
        {"", "", "uk_UA", zcore::AppLanguage::UKRAINIAN, "uk"},
        {nullptr, nullptr, "C", zcore::AppLanguage::ENGLISH, "en"},
        {nullptr, nullptr, nullptr, zcore::AppLanguage::ENGLISH, "en"},
        {nullptr, nullptr, "fil_PH", zcore::AppLanguage::ENGLISH, "fi"},  // three letters keep two
    };
    LocaleEnvironment environment;
    MinimalApp app;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANG=") + (c.lang ? c.lang : "(unset)"));
        environment.set(c.all, c.messages, c.lang);
        EXPECT_EQ(app.getCurrentLanguage(), c.language);
        EXPECT_EQ(std::string(app.getCurrentLanguageCode()), c.code);
    }
}

// Both calls return the same pointer, so the second one overwrites what the first returned. A
// caller that wants to keep a code must copy it before asking again.
TEST(ApplicationTest, LanguageCodeIsOneBufferWithTheThirdByteZero)
{
    LocaleEnvironment environment;
    MinimalApp app;
    environment.set(nullptr, nullptr, "de_DE");
    const char* first = app.getCurrentLanguageCode();
    // A three-letter language shows the cut: "haw" is stored as "ha" with the zero in the third
    // byte.
    environment.set(nullptr, nullptr, "haw_US");
    const char* second = app.getCurrentLanguageCode();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second[2], '\0');
    EXPECT_STREQ(second, "ha");
}

// Only the tablet idiom gives the iPad platform. A device that reports no idiom, or an unknown one
// such as 7, counts as an iPhone.
TEST(ApplicationTest, TargetPlatformFromTheDeviceIdiom)
{
    struct Case {
        std::optional<int> idiom;
        int platform;
    };
    const std::vector<Case> cases = {
        {zhost::kIdiomTablet, zcore::kPlatformIPad},
        {zhost::kIdiomPhone, zcore::kPlatformIPhone},
        {std::nullopt, zcore::kPlatformIPhone},
        {7, zcore::kPlatformIPhone},
    };
    auto device = std::make_shared<zptest::FakeDeviceInfo>();
    zhost::Services replacement;
    replacement.deviceInfo = device;
    zhost::installForTest(std::move(replacement));
    MinimalApp app;
    for (const auto& c : cases) {
        // The same application object serves all cases while the idiom changes beneath it, so the
        // platform has to be looked up on each call and not remembered from the first.
        device->idiom = c.idiom;
        EXPECT_EQ(app.getTargetPlatform(), c.platform);
    }
}

TEST(ApplicationTest, VersionAndURLOpening)
{
    MinimalApp app;
    EXPECT_EQ(app.getVersion(), ZP_APP_VERSION);
    EXPECT_FALSE(app.getVersion().empty());

    EXPECT_FALSE(app.openURL("https://example.com/")) << "nothing can open a URL yet";
    std::vector<std::string> opened;
    zcore::Application::setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The opener receives the string unchanged, with its space neither escaped nor cut.
    EXPECT_TRUE(app.openURL("https://example.com/a b"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a b"}));
    // The opener is held statically and captures the local vector by reference, so it has to be
    // removed before that vector goes out of scope.
    zcore::Application::setURLOpener(nullptr);
}

TEST(ApplicationTest, SharedPointerFollowsTheApplicationsLife)
{
    // Holds only if applications made by earlier tests have been destroyed, since the pointer is
    // shared by the process.
    EXPECT_EQ(zcore::Application::getInstance(), nullptr);
    bool drained = false;
    {
        MinimalApp app;
        EXPECT_EQ(zcore::Application::getInstance(), &app);
        EXPECT_EQ(zcore::Application::sharedApplication(), &app);

        // autorelease() hands the only reference to the pool, so the flag turns true exactly when
        // the pool lets the object go. Nothing else in the block drains the pool, which leaves the
        // application's destructor as the cause.
        struct Probe : zcore::Ref {
            explicit Probe(bool* flag) : flag(flag) {}
            ~Probe() override { *flag = true; }
            bool* flag;
        };
        (new Probe(&drained))->autorelease();
    }
    EXPECT_EQ(zcore::Application::getInstance(), nullptr);
    EXPECT_TRUE(drained) << "the application's end tears down the autorelease pools";
}

}  // namespace
