// The screens end to end on a 256 x 192 headless surface: the bundled splash logo and intro
// layout and two layout packages installed by the start-up scan, the real screen manager,
// transitions through its frame buffer, the touch cache and the action runtime. Pixels are read
// back, and the replace transition half-way is captured as a PNG ($KALOVEX_TEST_OUTPUT, or the
// working folder).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <filesystem>

#include "../ObjectStore/ResourcePackageTestKit.h"
#include "ForwardingNodeFactory.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Foundation/HostClock.h"
#include "Rendering/ZPSpriteManager.h"
#include "Screens/ZPIntroScreen.h"
#include "Screens/ZPLogoSplashScreen.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPScreenManager.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Runs whole frames of the screen system on a real headless GL context and judges them by the
// pixels read back. Set-up fills a bundle folder with packages, shaders and the logo sheet before
// the shaders load and the start-up scan runs, since both read from it. A test then shows or
// replaces screens and calls frame(), which moves a virtual clock by 1/60 s, handles cached
// touches, renders and draws. The managers are shared singletons, so tear-down takes back the
// pointers that lead into the fixture.
constexpr int kWidth = 256;
constexpr int kHeight = 192;

// A screen of one layout package, seen through a camera of one world unit per pixel.
class LayoutScreen : public ZPScreen {
public:
    // The view rectangle starts at -128,-96, so world 0,0 falls in the middle of the surface. The
    // generated layout gives its nodes no position and relies on this to cover the whole screen.
    explicit LayoutScreen(const std::string& layout)
    {
        // A starting value; layoutScreen() overwrites it before it registers the screen.
        screenLayer = 5;
        baseResourceInfo = new ZPBaseResourceInfo(layout);
        cameraTransform = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kWidth / 2, -kHeight / 2, kWidth, kHeight), 0.0f, 0.0f, false, false);
        cameraTransform->setPPMOverride(1.0f);
    }
    // Records each activity and claims it as handled. The tap on the touch area is kept as "tapped
    // from Touch"; without a node the activity name stands alone.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData&) override
    {
        heard.push_back(activity + (node ? " from " + node->getName() : std::string()));
        return true;
    }
    std::vector<std::string> heard;
};

// A full-screen layout in one colour, with a touch area over all of it.
std::string layoutData(const std::string& color)
{
    // The indentation is part of the YAML, and the colour goes in as a flow map such as "{R: 1, G:
    // 0, B: 0, A: 1}". Scale 16 by 12 has the 4:3 shape of the surface. The touch area repeats 256
    // and 192 as literals, so a change to kWidth or kHeight has to be made here too.
    return "StartupCluster: Main\n"
           "Clusters:\n"
           "  Main:\n"
           "    Nodes:\n"
           "      - Name: Fill\n"
           "        Type: Base\n"
           "        Sprite: white\n"
           "        Color: " + color + "\n"
           "        Scale: {X: 16, Y: 12, Z: 1}\n"
           "      - Name: Touch\n"
           "        Type: Touch\n"
           "        Width: 256\n"
           "        Height: 192\n"
           "        GenerateActivity: tapped\n";
}

class ScreensEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock is current before the managers are fetched, so time stands still
        // during set-up and moves when frame() advances it.
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs, so
        // TearDown has to cope with a half-finished set-up.
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        // Without overwrite_existing the copy would throw on a file that is already in the folder.
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        // rfind with position 0 is a starts-with test: just the logo splash's loose files go into
        // the bundle root.
        for (const auto& file : fs::directory_iterator(zptest::builtBundleDir()))
            if (file.path().filename().string().rfind("KaloMenu+ZPLogoSplashScreen+", 0) == 0)
                fs::copy(file.path(), bundle.bundleDir(), fs::copy_options::overwrite_existing);
        // Two layouts drawn with the fixture sheet of the layout test.
        const fs::path sheet = fs::path(zptest::fixturesDir()) / "packages" / "KaloMenu+LayoutTest";
        // Each layout becomes a package of four files sharing its name as prefix, such as
        // "KaloMenu+RedLayout+Data.yaml". Both use the same sprite sheet and differ in the fill
        // colour, so a pixel's colour tells which screen drew it.
        for (const auto& [layout, color] : {std::pair<std::string, std::string>{"KaloMenu+RedLayout", "{R: 1, G: 0, B: 0, A: 1}"},
                                            {"KaloMenu+BlueLayout", "{R: 0, G: 0, B: 1, A: 1}"}}) {
            fs::copy_file(sheet / "KaloMenu+LayoutTest+SpriteMap@ZP1X.png", packages / (layout + "+SpriteMap@ZP1X.png"));
            fs::copy_file(sheet / "KaloMenu+LayoutTest+SpriteMap.json", packages / (layout + "+SpriteMap.json"));
            zptest::writeFile((packages / (layout + "+Data.yaml")).string(), layoutData(color));
            zptest::writeFile((packages / (layout + "+Package.yaml")).string(),
                              "Version: 1\nPixelsPerMillimeter: 1\nResolutions: [1]\nRow:\n  name: " + layout +
                                  "\n  isActive: yes\n  productTarget: 255\n");
        }
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        ZPSystem::resetDeviceValuesForTesting();
        // A fixed figure keeps the result independent of the host's memory; TearDown passes -1
        // when the test is over.
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kWidth), static_cast<float>(kHeight)));
        glManager = ZPOpenGLManager::sharedManager();
        // Scale 1 keeps touch positions and framebuffer pixels in the same units.
        glManager->UpdateHardwareScreenScale(1.0f, kWidth, kHeight);
        testing::internal::CaptureStdout();
        glManager->loadShaders();
        ZPZephrinObjectManager::sharedManager()->initialize();
        // The result is stored and the capture ended before the assertion, because a failing
        // ASSERT returns at once and would leave stdout captured.
        const bool scanned = zptest::packagetest::waitForInitialized();
        const std::string scanLog = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(scanned) << "the start-up scan did not finish";
        ZPProductManager::sharedManager()->menuPackageType = "KaloMenu";
        // Both singletons get a pointer to a member of this fixture, which TearDown must clear
        // before the member is destroyed.
        ZPProductNodeFactoryBase::setSharedManager(&factory);
        ZPProductManager::sharedManager()->productNodeFactory = &factory;

        screens = ZPScreenManager::sharedManager();
        // The app delegate's part: a black frame to draw on.
        screens->preRenderBlock = [] {
            // The block captures nothing, so it holds no pointer into the fixture.
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
    }

    void TearDown() override
    {
        // The factory pointers go first, while the factory still exists; the context is released
        // before the clock is taken away.
        ZPProductNodeFactoryBase::setSharedManager(nullptr);
        ZPProductManager::sharedManager()->productNodeFactory = nullptr;
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
        zhost::HostClock::setCurrent(nullptr);
    }

    // One frame as the app's frame entry runs it: touches first, then the screens.
    void frame()
    {
        // Time moves first, so touches and screens of one frame see the same new time.
        clock->advance(1.0 / 60.0);
        glManager->setStartThreadState();
        ZPMultiTouchManager::sharedManager()->respondToTouchesInCache();
        screens->render();
        ZPSpriteManager::sharedManager()->executeDraw();
        // glFinish returns once the GL commands are complete, so the frame is on the surface when
        // a test reads its pixels.
        glFinish();
    }

    std::array<uint8_t, 4> pixel(int x, int y) const { return gl->pixel(x, y); }

    static std::string outputDir()
    {
        // An unset and an empty variable both fall back to the working folder.
        const char* chosen = std::getenv("KALOVEX_TEST_OUTPUT");
        return chosen && *chosen ? std::string(chosen) : fs::current_path().string();
    }

    // The local shared pointer ends with this call, so the returned raw pointer is good for as
    // long as the manager keeps the registered screen.
    LayoutScreen* layoutScreen(const std::string& screenName, const std::string& layout, float layer)
    {
        auto screen = std::make_shared<LayoutScreen>(layout);
        screen->name = screenName;
        screen->screenLayer = layer;
        screens->registerScreen(screen, screenName);
        return screen.get();
    }

    zptest::ForwardingNodeFactory factory;
    std::shared_ptr<zhost::HostClock> clock;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
    ZPScreenManager* screens = nullptr;
};

TEST_F(ScreensEndToEnd, SplashThenASlideReplaceThenATapReachesTheNewScreen)
{
    // 1. Nothing shown: the splash draws the logo at the centre, fading in.
    frame();
    ZPLogoSplashScreen* splash = ZPLogoSplashScreen::screen();
    ASSERT_TRUE(splash->isScreenActive());
    ASSERT_TRUE(splash->spritesLoaded) << splash->spriteMapPath;
    for (int i = 0; i < 5; ++i)
        frame();
    // Six frames (0.1 s) have run here and fourteen (about 0.23 s) at the second sample. Over the
    // black clear colour a rising alpha shows as a rising red value.
    const auto early = pixel(kWidth / 2, kHeight / 2 - 8);
    for (int i = 0; i < 8; ++i)
        frame();
    const auto later = pixel(kWidth / 2, kHeight / 2 - 8);
    EXPECT_GT(later[0], early[0]) << "the logo's alpha rises";
    EXPECT_GT(later[0], 100);
    EXPECT_GT(later[0], later[2]) << "orange logo";
    EXPECT_LT(pixel(4, 4)[0], 10) << "the logo is small and centred";

    // 2. Blue shown, then red replaces it sliding in from the right.
    LayoutScreen* blue = layoutScreen("Blue", "KaloMenu+BlueLayout", 5);
    LayoutScreen* red = layoutScreen("Red", "KaloMenu+RedLayout", 4);
    // Takes the splash off the stack, so that blue is not drawn together with it.
    ZPScreen::hideAll();
    blue->show();
    frame();
    frame();
    ASSERT_TRUE(blue->isScreenLoaded());
    EXPECT_GT(pixel(kWidth / 2, kHeight / 2)[2], 200) << "blue fills the screen";
    red->addByReplacing(blue, ZPTransitionType::SlideLeftReplace);
    // Twelve frames are 0.2 s, which has to fall inside the transition; the assertion after the
    // loop stops the test if it has already ended.
    for (int i = 0; i < 12; ++i)
        frame();
    ASSERT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    const auto left = pixel(6, kHeight / 2);
    const auto right = pixel(kWidth - 6, kHeight / 2);
    EXPECT_GT(left[2], 200) << "the old screen still shows on the left";
    EXPECT_LT(left[0], 50);
    EXPECT_GT(right[0], 100) << "the new screen comes in on the right";
    EXPECT_LT(right[2], 50);
    const std::string capture = (fs::path(outputDir()) / "ScreensEndToEndTest.png").string();
    EXPECT_TRUE(glManager->writeCurrentFramebufferToPngAtPath(capture, true, 0));
    EXPECT_TRUE(fs::exists(capture)) << capture;

    // Ends with the transition or after 30 more frames, so a stuck transition fails the checks
    // below instead of hanging. The extra frame that follows is drawn with no transition running.
    for (int i = 0; i < 30 && screens->getTransitionType() != ZPTransitionType::None; ++i)
        frame();
    frame();
    EXPECT_FALSE(blue->isScreenActive());
    for (const auto& at : {pixel(6, kHeight / 2), pixel(kWidth / 2, kHeight / 2), pixel(kWidth - 6, kHeight / 2)}) {
        EXPECT_GT(at[0], 200) << "red everywhere at the end";
        EXPECT_LT(at[2], 50);
    }

    // 3. A tap through the touch cache reaches the new screen through its touch area.
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{1, zcore::Vec2(128, 96)}});
    // Began and Ended of touch 1 are both cached before the frame, so one pass over the cache has
    // to turn them into a tap.
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{1, zcore::Vec2(128, 96)}});
    frame();
    // Comparing the whole list also catches a tap delivered twice.
    EXPECT_EQ(red->heard, (std::vector<std::string>{"tapped from Touch"}));
    EXPECT_TRUE(blue->heard.empty());
}

TEST_F(ScreensEndToEnd, TheIntroBindsItsLayoutAndLeavesThroughItsExitSequence)
{
    ZPIntroScreen* intro = ZPIntroScreen::screen();
    int introDone = 0;
    // A counter rather than a flag, so that a second report would fail the check for exactly 1.
    intro->introFinishedBlock = [&] { ++introDone; };
    intro->show();
    ASSERT_TRUE(intro->isScreenLoaded());
    EXPECT_TRUE(intro->coversScreensBelow);
    EXPECT_NE(intro->progressBar, nullptr);
    EXPECT_NE(intro->tipIcon, nullptr);
    EXPECT_NE(intro->tipText, nullptr);
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_EQ(introDone, 1) << "the layout's own intro sequence reported its end";

    // Hiding is left to this block, so the intro goes away just when its exit sequence reports the
    // end. It is set before loadFinished() so that no early report is lost.
    intro->exitFinishedBlock = [intro] { intro->hide(); };

    intro->loadFinished();
    EXPECT_FALSE(intro->coversScreensBelow);
    for (int i = 0; i < 40 && intro->isScreenActive(); ++i)
        frame();
    EXPECT_FALSE(intro->isScreenActive()) << "the exit sequence ended with exitSequenceDidFinish";
    // The widget pointers belong to the loaded layout and must not be used once the screen has
    // stopped.
    EXPECT_EQ(intro->progressBar, nullptr) << "released by the unload on stop";
}

} // namespace
