// The engine's application delegate: touches into the cache, the frame entry's order, the
// background rule, the launch step, the tilt debounce and the shader state it keeps.

#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "FakeProductHooks.h"
#include "FakeServices.h"
#include "MainThreadPump.h"
#include "Foundation/Core/Touch.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPTextureFile.h"
#include "ScreenTestKit.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPiOSKeyboardBridge.h"
#include "SceneGraph/ZPEffectPreloader.h"
#include "Skinning/ZPSkinningPackageHook.h"
#include "TextCount.h"

namespace {

using namespace zptest::screens;

// A game delegate that adds nothing of its own.
class PlainDelegate : public ZPAppDelegateBase {};

// Notes its resets into the screens' journal.
class JournalSystem : public ZPLifecycleManagerSystem {
public:
    void reset() override { journal().push_back("system:reset"); }
    bool startup() override { return true; }
};

// A screen whose touch handler leaves GL state behind (blending off) and whose drawing
// notes the state it finds.
class StateScreen : public JournalScreen {
public:
    bool touchBegin(float x, float y, long count) override
    {
        glDisable(GL_BLEND);
        return JournalScreen::touchBegin(x, y, count);
    }
    void render() override { note(std::string("render blend=") + (glIsEnabled(GL_BLEND) ? "on" : "off")); }
};

class AppDelegateBaseTest : public ScreenManagerFixture {
protected:
    void SetUp() override
    {
        ScreenManagerFixture::SetUp();
        clock = zhost::HostClock::createVirtual(1.7e9);
        zhost::HostClock::setCurrent(clock);
        delegate = std::make_unique<PlainDelegate>();
        lifecycle = ZPLifecycleManager::sharedManager();
        lifecycle->sessionTimer.Reset();
    }

    void TearDown() override
    {
        delegate.reset();
        ScreenManagerFixture::TearDown();
    }

    static std::vector<zcore::Touch*> touchesOf(std::vector<std::unique_ptr<zcore::Touch>>& owned,
                                                std::initializer_list<std::array<float, 3>> points)
    {
        std::vector<zcore::Touch*> touches;
        for (const auto& point : points) {
            owned.push_back(std::make_unique<zcore::Touch>());
            owned.back()->setTouchInfo(static_cast<int>(point[0]), point[1], point[2]);
            touches.push_back(owned.back().get());
        }
        return touches;
    }

    std::unique_ptr<PlainDelegate> delegate;
    ZPLifecycleManager* lifecycle = nullptr;
};

TEST_F(AppDelegateBaseTest, TouchesReachTheScreensByKindWithOneEntryPerFinger)
{
    make("T", 1.0f)->show();
    std::vector<std::unique_ptr<zcore::Touch>> owned;
    // Two reports of finger 1 in one event: the later location wins, and it stays one finger.
    EXPECT_EQ(delegate->touchMapFromVector(touchesOf(owned, {{{1, 3, 4}}, {{1, 7, 8}}})).size(), 1u);
    delegate->onTouchesBegan(touchesOf(owned, {{{1, 3, 4}}, {{1, 7, 8}}}));
    delegate->onTouchesMoved(touchesOf(owned, {{{1, 9, 9}}}));
    delegate->onTouchesEnded(touchesOf(owned, {{{1, 10, 11}}}));
    delegate->onTouchesBegan(touchesOf(owned, {{{2, 20, 21}}}));
    delegate->onTouchesCancelled(touchesOf(owned, {{{2, 22, 23}}}));
    EXPECT_EQ(ZPMultiTouchManager::sharedManager()->getCachedEventCount(), 5u);

    clock->advance(1.0 / 60.0);
    delegate->drawScreen();
    EXPECT_EQ(journalOf("T:touch"), (std::vector<std::string>{"T:touchBegin 7,8", "T:touchMove 9,9", "T:touchEnd 10,11",
                                                                "T:touchBegin 20,21", "T:touchCancelled 22,23"}));
    EXPECT_EQ(ZPMultiTouchManager::sharedManager()->getCachedEventCount(), 0u);
}

TEST_F(AppDelegateBaseTest, AFrameChecksResetsThenReplaysTouchesInACleanStateBeforeTheScreensDraw)
{
    JournalSystem system;
    lifecycle->systems = {&system};
    auto screen = std::make_shared<StateScreen>();
    screen->name = "S";
    screen->screenLayer = 1.0f;
    screens->registerScreen(screen, "S");
    screen->show();
    journal().clear();

    const GLuint basic = manager->getShaderConfig()["Basic"]["Program"].get<GLuint>();
    glUseProgram(basic);
    lifecycle->requestReset();
    std::vector<std::unique_ptr<zcore::Touch>> owned;
    delegate->onTouchesBegan(touchesOf(owned, {{{1, 5, 6}}}));
    clock->advance(1.0 / 60.0);
    delegate->drawScreen();
    EXPECT_EQ(journal(), (std::vector<std::string>{"system:reset", "S:touchBegin 5,6", "S:render blend=on"}))
        << "the touch handler's GL state is undone before the screens draw";
    EXPECT_EQ(lifecycle->currentStage, 0);

    // The frame hands GL back as it found it: the program, no array buffer, texture unit 0.
    GLint program = -1;
    GLint arrayBuffer = -1;
    GLint unit = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(program, static_cast<GLint>(basic));
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(unit, GL_TEXTURE0);

    // No reset pending and no touches: the screens just draw.
    journal().clear();
    clock->advance(1.0 / 60.0);
    delegate->drawScreen();
    EXPECT_EQ(journal(), (std::vector<std::string>{"S:render blend=on"}));
}

TEST_F(AppDelegateBaseTest, OnlyAFrameGapOverHalfASecondIsLoggedAndNeverTheFirstFrame)
{
    clock->advance(5.0);
    testing::internal::CaptureStdout();
    delegate->drawScreen();
    clock->advance(0.5);
    delegate->drawScreen();
    clock->advance(0.6);
    delegate->drawScreen();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zptest::countOf(log, "FRAME TOOK: "), 1u) << log;
    EXPECT_EQ(zptest::countOf(log, "FRAME TOOK: 0.600000"), 1u) << log;
}

TEST_F(AppDelegateBaseTest, OnlyMoreThanTwoMinutesInTheBackgroundRequestsAReset)
{
    struct Case {
        double away;
        bool viaBackground;
        bool reset;
    };
    const Case cases[] = {
        {120.0, true, false},
        {120.1, true, true},
        {10.0, true, false},
        // A return without a preceding background transition does not test the rule.
        {500.0, false, false},
    };
    for (const Case& c : cases) {
        lifecycle->resetRequested = false;
        testing::internal::CaptureStdout();
        if (c.viaBackground)
            delegate->applicationDidEnterBackground();
        EXPECT_EQ(ZPAppDelegateBase::inBackground(), c.viaBackground);
        clock->advance(c.away);
        delegate->applicationWillEnterForeground();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ZPAppDelegateBase::inBackground());
        EXPECT_EQ(lifecycle->resetRequested, c.reset) << c.away << " s away";
        EXPECT_EQ(zptest::countOf(log, "DidEnterBackground"), c.viaBackground ? 1u : 0u);
        EXPECT_EQ(zptest::countOf(log, "DidEnterForeground"), 1u);
        EXPECT_TRUE(zcore::Director::getInstance()->isAnimationRunning());
    }
}

TEST_F(AppDelegateBaseTest, TheLaunchRecordsTheInstallDateOnceAndSetsUpTheFrame)
{
    zptest::FakeServices services = zptest::FakeServices::install();
    zptest::FakePlatformHook platform;
    platform.install();
    ZPPlatform::deepStoreEraseKey(ZPAppDelegateBase::kInstallDateKey);
    ASSERT_EQ(ZPEffectPreloader::registeredPreloader(), nullptr);
    ASSERT_EQ(ZPPackageSkinHook::registeredHook(), nullptr);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(delegate->applicationDidFinishLaunching());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(ZPAppDelegateBase::kInstallDateKey), "1700000000");
    EXPECT_FLOAT_EQ(zcore::Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_TRUE(static_cast<bool>(screens->preRenderBlock)) << "the tilt and lighting block is installed";
    EXPECT_TRUE(services.motion->running()) << "the accelerometer is started";
    // The engine's connections across layers are in place.
    EXPECT_EQ(&ZPKeyboardBridge::shared(), &ZPiOSKeyboardBridge::sharedBridge());
    EXPECT_NE(ZPEffectPreloader::registeredPreloader(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ZPSkinningPackageHook>(ZPPackageSkinHook::registeredHook()), nullptr);

    // A later launch on the same device keeps the first date.
    clock->advance(86400.0);
    testing::internal::CaptureStdout();
    delegate->applicationDidFinishLaunching();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(ZPAppDelegateBase::kInstallDateKey), "1700000000");

    // Losing the focus lifts every finger: their up events may never come.
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    touches->addTouchEventToCache(ZPTouchEvent::Began, {{4, zcore::Vec2(1.0f, 1.0f)}, {5, zcore::Vec2(2.0f, 2.0f)}});
    touches->respondToTouchesInCache();
    ASSERT_GE(touches->getActiveTouchCount(), 2);
    zhost::HostApplication::handleEvent(zhost::HostEvent::BecomeActive);
    zhost::HostApplication::handleEvent(zhost::HostEvent::ResignActive);
    EXPECT_EQ(touches->getActiveTouchCount(), 0);
}

TEST_F(AppDelegateBaseTest, TheTiltFlipsOnlyAfterMoreThanTwoSecondsOnTheOtherSide)
{
    zptest::FakeServices services = zptest::FakeServices::install();
    delegate->setScreenPreRenderBlock();
    // A fresh motion manager takes its first sample whole.
    auto holdAt = [&](double x) {
        ZPPlatform::initializeAccelerometer();
        services.motion->deliver({x, 0.0, -0.5, 0.0});
    };
    auto framesFor = [&](double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1) {
            clock->advance(0.1);
            screens->manuallyRunPreRenderBlock();
        }
    };

    holdAt(0.5);
    screens->manuallyRunPreRenderBlock();
    EXPECT_NEAR(delegate->deviceRoll, -45.0f, 1e-3f);
    EXPECT_NEAR(delegate->devicePitch, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(delegate->lastGravity.x, 0.5f);

    framesFor(1.9);
    EXPECT_FALSE(delegate->tiltFlipped);
    // A brief swing back restarts the wait.
    holdAt(-0.5);
    framesFor(0.1);
    holdAt(0.5);
    framesFor(2.0);
    EXPECT_FALSE(delegate->tiltFlipped) << "exactly two seconds is not more than two";
    framesFor(0.1);
    EXPECT_TRUE(delegate->tiltFlipped);

    // Back at or above zero: the same wait the other way.
    holdAt(0.0);
    framesFor(2.0);
    EXPECT_TRUE(delegate->tiltFlipped);
    framesFor(0.1);
    EXPECT_FALSE(delegate->tiltFlipped);
}

// A uniform's current value in a named program of the manager.
std::vector<GLfloat> uniformOf(ZPOpenGLManager* gl, const std::string& program, const char* name, int count)
{
    const GLuint id = gl->getShaderConfig()[program]["Program"].get<GLuint>();
    std::vector<GLfloat> value(static_cast<std::size_t>(count), -99.0f);
    const GLint location = glGetUniformLocation(id, name);
    if (location >= 0)
        glGetUniformfv(id, location, value.data());
    return value;
}

TEST_F(AppDelegateBaseTest, TheShaderStateStartsFixedAndTheLightsMoveEveryFrame)
{
    testing::internal::CaptureStdout();
    delegate->setupInitialOpenGLState();
    testing::internal::GetCapturedStdout();
    const std::vector<GLfloat> identity(zcore::Mat4::IDENTITY.m, zcore::Mat4::IDENTITY.m + 16);
    for (const char* program : {"Basic", "Standard", "Holo"})
        EXPECT_EQ(uniformOf(manager, program, "textureMatrix", 16), identity) << program;
    EXPECT_EQ(uniformOf(manager, "Holo", "holoPositionOffset", 2), (std::vector<GLfloat>{0.0f, 0.0f}));
    const std::vector<GLfloat> screen{static_cast<GLfloat>(w), static_cast<GLfloat>(h)};
    EXPECT_EQ(uniformOf(manager, "Holo", "screenSize", 2), screen);

    // The holo colour map: the bundle's spectrum, sampled without smoothing.
    std::shared_ptr<ZPTextureFile> spectrum =
        manager->getCachedTextureWithPath(ZPFileManager::getBundlePathForFile("HoloSpectrum.png"));
    ASSERT_NE(spectrum, nullptr);
    ASSERT_NE(spectrum->textureName, 0u);
    glBindTexture(GL_TEXTURE_2D, spectrum->textureName);
    GLint magnify = 0;
    GLint minify = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
    EXPECT_EQ(magnify, GL_NEAREST);
    EXPECT_EQ(minify, GL_NEAREST);

    // The spectrum's time stays within 0..1 and wraps back near 0 about every 400 frames.
    delegate->setScreenPreRenderBlock();
    std::vector<int> wraps;
    float previous = 0.0f;
    for (int frame = 1; frame <= 850; ++frame) {
        screens->manuallyRunPreRenderBlock();
        const float offset = uniformOf(manager, "Spectrum", "timeOffset", 1)[0];
        ASSERT_GE(offset, 0.0f) << frame;
        ASSERT_LE(offset, 1.0f) << frame;
        ASSERT_EQ(uniformOf(manager, "DualSpectrum", "timeOffset", 1)[0], offset) << frame;
        if (offset < previous)
            wraps.push_back(frame);
        previous = offset;
    }
    ASSERT_EQ(wraps.size(), 2u);
    EXPECT_NEAR(wraps[0], 400, 1);
    EXPECT_NEAR(wraps[1], 800, 2);

    // The standard program's normal matrix turns about Y by 0.0004 a frame.
    const float angle = 850 * 0.0004f;
    const std::vector<GLfloat> normal = uniformOf(manager, "Standard", "normalMatrix", 9);
    if (normal[0] != -99.0f) {
        EXPECT_NEAR(normal[0], std::cos(angle), 1e-4f);
        EXPECT_NEAR(normal[2], std::sin(angle), 1e-4f);
        EXPECT_NEAR(normal[6], -std::sin(angle), 1e-4f);
    }
}

// Stored preview images draw through "Preview", the lit sprite program fed from their colour
// and normal files: it gets the same lights and colour factor as "Standard", or every preview
// on screen is drawn fully transparent.
TEST_F(AppDelegateBaseTest, StoredPreviewsAreLitLikeSprites)
{
    testing::internal::CaptureStdout();
    delegate->setupInitialOpenGLState();
    testing::internal::GetCapturedStdout();
    delegate->setScreenPreRenderBlock();
    for (int frame = 0; frame < 3; ++frame)
        screens->manuallyRunPreRenderBlock();

    struct Uniform {
        const char* name;
        std::vector<GLfloat> value;
    };
    const std::vector<Uniform> fed = {
        {"colorChange", {1.0f, 1.0f, 1.0f, 1.0f}},
        {"channelIntensities", {0.1f, 1.0f, 1.0f}},
        {"shine", {20.0f}},
        {"light1Intensity", {1.0f}},
        {"light2Intensity", {1.25f}},
        {"screenSize", {static_cast<GLfloat>(w), static_cast<GLfloat>(h)}},
    };
    for (const char* program : {"Standard", "Preview"})
        for (const Uniform& uniform : fed)
            EXPECT_EQ(uniformOf(manager, program, uniform.name, static_cast<int>(uniform.value.size())), uniform.value)
                << program << " " << uniform.name;
    // The moving terms follow the sprites' own.
    for (const auto& [name, count] : {std::pair{"light1Position", 3}, std::pair{"light2Position", 3},
                                      std::pair{"normalMatrix", 9}})
        EXPECT_EQ(uniformOf(manager, "Preview", name, count), uniformOf(manager, "Standard", name, count)) << name;
    EXPECT_NE(uniformOf(manager, "Preview", "light1Position", 3), std::vector<GLfloat>(3, 0.0f));
}

// A stored preview as the voting screen draws it: its colour and normal files through
// "Preview", lit by this delegate's pre-render step, under a screen's camera (1500 units high,
// about 1600 in front). Facing the viewer it shows its own colour, not the ambient tenth of it
// that came through while the light directions overflowed at medium precision.
TEST_F(AppDelegateBaseTest, AStoredPreviewDrawnOnAScreenShowsItsOwnColour)
{
    testing::internal::CaptureStdout();
    delegate->setupInitialOpenGLState();
    testing::internal::GetCapturedStdout();
    delegate->setScreenPreRenderBlock();
    screens->manuallyRunPreRenderBlock();

    const std::string folder = ZPPlatform::getNoBackupPath() + "/previews";
    std::filesystem::create_directories(folder);
    const zptest::RGBA own{180, 70, 40, 255};
    for (const auto& [postfix, fill] :
         {std::pair<const char*, zptest::RGBA>{"-Color", own}, {"-Normal", zptest::RGBA{128, 128, 255, 255}}}) {
        std::vector<uint8_t> pixels(16 * 16 * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            std::copy(fill.begin(), fill.end(), pixels.begin() + static_cast<long>(i));
        ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), folder + "/design" + postfix + ".png", 16, 16));
    }
    const std::string picture = folder + "/design.png";
    ZPDynamicTextureDrawer* drawer = ZPDynamicTextureDrawer::sharedManager();
    drawer->loadTextureAtPathIfNeeded(picture, "Preview", 50.0f, false, false);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(picture); }, std::chrono::seconds(5)));

    ZPOpenGLTransformation camera(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    camera.setViewportSize(zcore::Size(static_cast<float>(w), static_cast<float>(h)));
    manager->setStartThreadState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    camera.applyOpenGLTransformation();
    // 800 units square about the middle: about 34 pixels of the 64.
    drawer->drawTextureAtPath(picture, "Preview", 50.0f, nullptr, false, false, BlendModeType::Normal, false);
    drawer->executeQueue();
    glFinish();
    const zptest::RGBA drawn = glPixel(w / 2, h / 2);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_GE(drawn[c], own[c] * 9 / 10) << "channel " << c << ": " << int(drawn[c]);
        EXPECT_LE(drawn[c], own[c] * 5 / 4 + 30) << "channel " << c << ": " << int(drawn[c]);
    }
}

TEST_F(AppDelegateBaseTest, TheDesktopConfigurationTakesItsKnownKeysAndNeverAnAccount)
{
    struct Case {
        const char* key;
        const char* value;
        int32_t stage;
        float width;
        float notch;
    };
    const Case cases[] = {
        {"stage", "dev", 3, 1824.0f, 0.0f},
        {"stage", "staging", 3, 1824.0f, 0.0f},
        {"stage", "prod", 1, 1824.0f, 0.0f},
        {"screen_size", "ipadpro", 1, 2732.0f, 0.0f},
        {"screen_size", "nosuchdevice", 1, 2732.0f, 0.0f},
        {"notch_percent", "0.25", 1, 2732.0f, 0.25f},
        {"notch_percent", "wide", 1, 2732.0f, 0.25f},
        {"colour", "blue", 1, 2732.0f, 0.25f},
    };
    for (const Case& c : cases) {
        delegate->processMacConfigData(c.key, c.value);
        EXPECT_EQ(stage_flag, c.stage) << c.key << "=" << c.value;
        EXPECT_EQ(ScreenSize.width, c.width) << c.key << "=" << c.value;
        EXPECT_EQ(Global_MacNotchPercent, c.notch) << c.key << "=" << c.value;
    }

    testing::internal::CaptureStdout();
    delegate->processMacConfigData("user_id", "ABCDEF");
    delegate->processMacConfigData("user_secret", "s3cr3t");
    const std::string log = testing::internal::GetCapturedStdout();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    EXPECT_FALSE(environment->doesDataExistForKey("OSX_User_ID"));
    EXPECT_FALSE(environment->doesDataExistForKey("OSX_User_Secret"));
    EXPECT_EQ(zptest::countOf(log, "s3cr3t"), 0u);
}

TEST_F(AppDelegateBaseTest, TheEngineLaunchBlocksGoIntoTheirLists)
{
    delegate->setupLifecycleManager();
    EXPECT_EQ(lifecycle->appPreLaunchBlocks.size(), 1u);
    // The platform's set-up and the object store; the game's randomness is seeded by the host.
    EXPECT_EQ(lifecycle->appPreLaunchOnlyOnceBlocks.size(), 2u);
    ASSERT_EQ(lifecycle->appPreLaunchDoneChecks.size(), 1u);
    EXPECT_EQ(lifecycle->pauseSessionBlocks.size(), 1u);
    EXPECT_EQ(lifecycle->backgroundTaskBlocks.size(), 1u);
    // Start-up waits for the object store, which has not been started here.
    EXPECT_FALSE(lifecycle->appPreLaunchDoneChecks[0]());
}

}  // namespace
