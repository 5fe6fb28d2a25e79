// A headless screen of widgets drawn end to end: the bundled fonts and menu packages installed
// by the start-up scan, real GLES2 on Mesa, the real touch controller, action runtime and
// audio manager (OpenAL Soft, loopback output). A tap replayed through the touch controller
// runs the button's action and its pixels change; the screen hears "ButtonPressed"; the tap
// sound is mixed; labels and text blocks draw where the layout puts them. The frame is
// captured as a PNG ($KALOVEX_TEST_OUTPUT, or the working folder).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "SceneFrame.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Actions/ZPAction.h"
#include "Actions/ZPActionFactory.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTab.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPAudioSceneHooks.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The camera puts the origin at the centre, so world x runs from -128 to 128 and y from -96 to 96,
// while touch points count from the top left. The tests write positions, sample points and touch
// points as plain numbers worked out from this size, so changing it means working them all out
// again.
constexpr int kLayoutWidth = 256;
constexpr int kLayoutHeight = 192;

// Tints the calling node red: the button's "Action" in this layout.
class TintAction : public ZPAction {
public:
    using ZPAction::ZPAction;
    std::string getType() const override { return "TintAction"; }
    // The base class goes first because it decides which action really starts. The tint is applied
    // only when it hands back this very object. The calling node is held weakly, so a node that is
    // already gone is skipped, and the base's answer is returned unchanged either way.
    std::shared_ptr<ZPAction> willStart() override
    {
        std::shared_ptr<ZPAction> started = ZPAction::willStart();
        if (auto node = getCallingNode().lock(); node && started.get() == this)
            node->setColor(zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        return started;
    }
};

// Until the sound action type is built, a stand-in that plays through the audio manager as it
// will; the real type is used as soon as it exists.
class SoundStandIn : public ZPAction {
public:
    using ZPAction::ZPAction;
    std::string getType() const override { return "SoundStandIn"; }
    std::shared_ptr<ZPAction> willStart() override
    {
        std::shared_ptr<ZPAction> started = ZPAction::willStart();
        const json data = getSourceInformation();
        // The order of these checks matters: operator[] on a const json object must not be asked
        // for a key that is absent, so the object and key tests come before it. An action whose
        // "Sound" is missing or not a string still starts, but plays nothing.
        if (started.get() == this && data.is_object() && data.contains("Sound") && data["Sound"].is_string())
            ZPAudioManager::sharedManager()->playEffectWithResourceID(data["Sound"].get<std::string>(), 1.0f, 1.0f,
                                                                      false);
        return started;
    }
};

class WidgetScreen final : public NodeDelegate {
public:
    // Records the activity and answers false, which leaves it unconsumed. One tap can therefore
    // leave several entries, in the order they were heard.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&) override
    {
        heard.push_back(activity);
        return false;
    }
    // Grows over the whole test. A check on the exact list has to start from an empty one, so
    // clear it between taps.
    std::vector<std::string> heard;
};

class WidgetsLayoutRender : public ::testing::Test {
protected:
    // The order carries the set-up: the GL context exists before the scene is started, the
    // packages are in the bundle before the scan reads them, and the action types are registered
    // before a node can name them. A failed ASSERT here ends SetUp and skips the test body, but
    // TearDown still runs and so must cope with members that are still null.
    void SetUp() override
    {
        zptest::LoopbackOutput::install();
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kLayoutWidth, kLayoutHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        // The folder has to exist before the copying: when the target is a directory, fs::copy
        // puts each file inside it under its own name. With overwrite_existing alone and no
        // recursive option, a subfolder would not be copied.
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        std::string scanLog;
        glManager = zptest::startHeadlessScene(kLayoutWidth, kLayoutHeight, scanLog);
        ASSERT_NE(glManager, nullptr) << "the start-up scan did not finish";

        setupProductManager();
        ZPAppDelegateBase::connectEngineLayers();
        // The lookup is static and captures this fixture, so it must not outlive it; TearDown
        // takes it out again. It also serves the further controllers that a test makes for itself.
        ZPNodeController::setDelegateLookup(
            [this](const ZPNodeController&) { return std::static_pointer_cast<NodeDelegate>(screen); });
        const auto makeTint = [](const json& data, std::weak_ptr<NodeBase> caller, std::vector<std::string> ids,
                                 std::string base, float percent) {
            return std::make_shared<TintAction>(data, std::move(caller), std::move(ids), std::move(base), percent);
        };
        // TearDown does not take the action types out again. That does no harm to later tests
        // because the makers capture nothing, neither the fixture nor any local of SetUp.
        ZPActionFactory::registerActionType("Tint", makeTint);
        // Registers only when the type is absent, so that an existing "PlaySound" is not replaced.
        if (!ZPActionFactory::isActionTypeBuilt("PlaySound"))
            ZPActionFactory::registerActionType(
                "PlaySound", [](const json& data, std::weak_ptr<NodeBase> caller, std::vector<std::string> ids,
                                std::string base, float percent) {
                    return std::make_shared<SoundStandIn>(data, std::move(caller), std::move(ids), std::move(base),
                                                          percent);
                });

        controller = ZPNodeController::createNodeController();
        // The rectangle starts at (-128, -96) and is 256 x 192, the same size as the viewport.
        // With the override of 1 a world unit is one pixel, which the sampling in at() and the
        // touch points depend on.
        camera = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(-kLayoutWidth / 2, -kLayoutHeight / 2, kLayoutWidth, kLayoutHeight), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(kLayoutWidth, kLayoutHeight));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
    }

    // The controller goes first and the GL context last, so whatever the nodes release while being
    // destroyed still finds a context. Resetting a pointer that SetUp never filled is harmless.
    void TearDown() override
    {
        controller.reset();
        ZPNodeController::setDelegateLookup(nullptr);
        ZPAudioSceneHooks::uninstall();
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // Gives null both when the factory makes no node and when the node is not a T, so one null
    // check in the test covers a wrong type name as well. The node's parent is the current
    // controller's root, which is why some tests can ignore the returned pointer. Malformed JSON
    // throws from parse and fails the test.
    template <class T>
    std::shared_ptr<T> add(const std::string& type, const std::string& name, const std::string& data)
    {
        std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
            type, json::parse(data), name, nullptr, "", "", controller->getRootNode());
        if (node)
            node->onClusterLoaded();
        return std::dynamic_pointer_cast<T>(node);
    }

    void frame()
    {
        zptest::drawSceneFrame(*glManager, *camera, *controller);
    }

    // The pixel at a world point (y up, origin at the centre).
    std::array<uint8_t, 4> at(float x, float y) const
    {
        // World y points up and pixel rows count down, hence the minus. World (-64, 68) becomes
        // pixel (128 - 64, 96 - 68) = (64, 28).
        return gl->pixel(static_cast<int>(kLayoutWidth / 2 + x), static_cast<int>(kLayoutHeight / 2 - y));
    }

    // Lit (bright) pixels inside a world rectangle.
    int litIn(float left, float bottom, float width, float height) const
    {
        // The right and top sides are left out: litIn(122, -20, 6, 40) reads x from 122 to 127,
        // and 127 is pixel column 255, the last one. All three channels must be above 128, so
        // white text counts while pure red, green or yellow does not.
        int lit = 0;
        for (float x = left; x < left + width; x += 1.0f)
            for (float y = bottom; y < bottom + height; y += 1.0f) {
                const auto p = at(x, y);
                if (p[0] > 128 && p[1] > 128 && p[2] > 128)
                    ++lit;
            }
        return lit;
    }

    static std::string outputDir()
    {
        // A variable that is set but empty counts as unset; the path would otherwise be relative
        // to nothing the user chose.
        const char* chosen = std::getenv("KALOVEX_TEST_OUTPUT");
        return chosen && *chosen ? std::string(chosen) : fs::current_path().string();
    }

    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<WidgetScreen> screen = std::make_shared<WidgetScreen>();
};

} // namespace

// Builds one widget of each kind, draws a frame, taps, and draws again. The sample points and the
// boxes given to litIn are derived from the positions, sizes and leading in the JSON below, so the
// two must be changed together.
TEST_F(WidgetsLayoutRender, ATappedButtonChangesAndTheWidgetsDrawWhereTheLayoutSays)
{
    std::shared_ptr<NodeButton> button;
    std::shared_ptr<NodeCheckbox> checkbox;
    std::shared_ptr<NodeTab> tabs;
    std::shared_ptr<NodeProgressIndicator> progress;
    std::shared_ptr<NodeTextLabel> label;
    std::shared_ptr<NodeTextMultiLine> block;
    // The widgets are built inside outputOf so that what the engine prints meanwhile ends up in
    // buildLog, which the checks below show when they fail. The pointers are declared outside
    // because the rest of the test needs them.
    const std::string buildLog = zptest::resourcepackage::outputOf([&] {
        button = add<NodeButton>("Button", "Play", R"({"NineSpriteName": "Button", "NineSpriteWidth": 96,
            "NineSpriteHeight": 32, "Text": "PLAY", "Font": "Standard", "TextColor": [0, 0, 0, 1],
            "Action": {"ActionType": "Tint", "TargetNode": "Self"},
            "Transformation": {"Position": {"X": -64, "Y": 56}}})");
        checkbox = add<NodeCheckbox>("Checkbox", "Music", R"({"Sprite": "CheckBox",
            "SpriteMapBaseResourceID": "KaloMenu+Default", "CheckedSprite": "CheckMark", "Text": "",
            "Transformation": {"Position": {"X": 100, "Y": 56}}})");
        label = add<NodeTextLabel>("TextLabel", "Score", R"({"Text": "SCORE 42", "FontSize": 10.67,
            "TextAlignment": 1, "Transformation": {"Position": {"X": 40, "Y": 20}}})");
        block = add<NodeTextMultiLine>("TextMultiLine", "Story", R"({"Text": "First line\nSecond line",
            "FontSize": 8.53, "Leading": 20, "MaxLength": 100, "Transformation": {"Position": {"X": -120, "Y": 20}}})");
        progress = add<NodeProgressIndicator>("ProgressIndicator", "Loading", R"({"Width": 200, "Height": 12,
            "SpriteFill": "ProgressFill", "BackgroundSpriteLeft": "ProgressLeft",
            "BackgroundSpriteCenter": "ProgressCenter", "BackgroundSpriteRight": "ProgressRight",
            "ProgressPercent": 0.5, "FillColor": [0, 1, 0, 1], "Transformation": {"Position": {"Y": -40}}})");
        tabs = add<NodeTab>("Tab", "Tabs", R"({"Titles": ["A", "B", "C"], "Dimensions": {"Width": 240, "Height": 24},
            "Transformation": {"Position": {"Y": -75}}})");
    });
    ASSERT_NE(button, nullptr);
    ASSERT_NE(checkbox, nullptr);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(button->getBackgroundNode(), nullptr) << buildLog;
    ASSERT_TRUE(label->getFont()->hasFontData()) << "the bundled standard font: " << buildLog;
    ASSERT_TRUE(ZPAudioManager::sharedManager()->isEffectLoaded("KaloMenu+Default+ButtonTouch.wav"))
        << "the menu package preloads the tap sound: " << buildLog;

    std::string log = zptest::resourcepackage::outputOf([&] { frame(); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << log;
    // The button is 32 high around y 56, so it reaches up to 72. A sample at 68 is still on its
    // face but clear of the black text in the middle, and the same point is read again after the
    // tap.
    const auto before = at(-64, 68);
    EXPECT_GT(before[1], 150) << "the button's light slice above its text";
    EXPECT_GT(litIn(-120, 13, 110, 14), 20) << "the first line of the block";
    // This is the box of the first line moved down by the leading: 13 - 20 = -7.
    EXPECT_GT(litIn(-120, -7, 110, 14), 20) << "the second line, one leading below";
    EXPECT_GT(litIn(0, 10, 80, 20), 20) << "the label around its position";
    // The block starts at x -120 and may be 100 wide, so it must end by -20. A single lit pixel
    // between there and 0 means that text ran past its maximum length or that the label is out of
    // place.
    EXPECT_EQ(litIn(-20, 0, 20, 30), 0) << "nothing between the block and the label";
    // The bar is 200 wide around x 0, from -100 to 100, and 0.5 fills it up to 0. The samples at
    // -50 and 50 lie in the middle of each half, well away from the boundary and the end pieces.
    const auto filled = at(-50, -40);
    const auto empty = at(50, -40);
    EXPECT_GT(filled[1], 200) << "the green fill on the left half";
    EXPECT_LT(filled[0], 60);
    EXPECT_LT(empty[1], 100) << "the dark bar on the right half";

    // The tap, replayed through the touch controller at the button's place (pixel 64, 40).
    zptest::LoopbackOutput::render(4410);
    const std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
    log = zptest::resourcepackage::outputOf([&] {
        touches->touchBegin(64, 40, 1);
        touches->touchEnd(64, 40);
    });
    // Compares the whole list, so an extra, missing or reordered activity fails too. The widgets
    // before this point must not have sent any.
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"touchEvent", "ButtonPressed"})) << log;
    zptest::LoopbackOutput::render(256);
    EXPECT_GT(zptest::rms(zptest::LoopbackOutput::render(2205), 0), 500.0) << "the tap sound is mixed";

    frame();
    const auto after = at(-64, 68);
    EXPECT_GT(after[0], 150);
    EXPECT_LT(after[1], 40) << "the action tinted the button red";

    // A tap on the second tab and on the checkbox.
    screen->heard.clear();
    // The tabs are centred on x 0 at y -75, and pixel 128 is world x 0, the middle one of three
    // titles. Pixel y is 96 + 75 = 171. The selection counts from 0, so the second tab is 1.
    touches->touchBegin(128, 96 + 75, 2);
    touches->touchEnd(128, 96 + 75);
    EXPECT_EQ(tabs->getSelected(), 1);
    touches->touchBegin(128 + 100, 96 - 56, 3);
    touches->touchEnd(128 + 100, 96 - 56);
    EXPECT_TRUE(checkbox->currentStatus);
    EXPECT_TRUE(checkbox->checkedNode->getRenderEnabled());

    frame();
    const std::string capture = (fs::path(outputDir()) / "WidgetsLayoutRenderTest.png").string();
    EXPECT_TRUE(glManager->writeCurrentFramebufferToPngAtPath(capture, true, 0));
    EXPECT_TRUE(fs::exists(capture)) << capture;
}

// Each part swaps in a fresh controller under the same camera, so that only the newest label is in
// the drawn tree. The expected number of red pixels is not fixed, only compared between cases,
// which keeps the test independent of the exact glyph shapes.
TEST_F(WidgetsLayoutRender, LabelShadowsAlphaAndBlendModes)
{
    // Red-only pixels: shadow copies of a white text.
    const auto redPixels = [&] {
        int red = 0;
        for (int x = -100; x < 100; ++x)
            for (int y = -60; y < 60; ++y) {
                const auto p = at(static_cast<float>(x), static_cast<float>(y));
                // White text has a high green value and fails the second test, so only shadow not
                // covered by the text is counted.
                if (p[0] > 128 && p[1] < 64)
                    ++red;
            }
        return red;
    };
    struct Case {
        std::string keys;
        const char* what;
    };
    // Each string is pasted in before the closing brace and brings its own leading comma, so the
    // empty one still gives valid JSON. The first case has a shadow colour but no length and must
    // show no shadow. The last sets both flags and expects the four copies to win over the two.
    const std::vector<Case> cases = {{"", "none"},
                                     {R"(, "ShadowLength": 6)", "one"},
                                     {R"(, "ShadowLength": 6, "DualShadow": true)", "two"},
                                     {R"(, "ShadowLength": 6, "QuadShadow": true, "DualShadow": true)", "four"}};
    std::vector<int> counts;
    for (const Case& c : cases) {
        controller = ZPNodeController::createNodeController();
        controller->setTransform(camera);
        auto label = add<NodeTextLabel>("TextLabel", "Shadowed", R"({"Text": "HHH", "FontSize": 40, "TextAlignment": 1,
            "ShadowColor": [1, 0, 0, 1])" + c.keys + "}");
        ASSERT_NE(label, nullptr);
        frame();
        counts.push_back(redPixels());
    }
    EXPECT_EQ(counts[0], 0) << "no shadow";
    EXPECT_GT(counts[1], 20) << "one copy";
    EXPECT_GT(counts[2], counts[1]) << "two copies";
    EXPECT_GT(counts[3], counts[2]) << "four copies";

    // Alpha 0 draws nothing, shadows included.
    controller = ZPNodeController::createNodeController();
    controller->setTransform(camera);
    // The shadow colour has its own alpha of 1, so the shadow disappears only if the alpha of the
    // text is applied to it as well.
    add<NodeTextLabel>("TextLabel", "Hidden", R"({"Text": "HHH", "FontSize": 40, "Color": [1, 1, 1, 0],
        "ShadowLength": 6, "ShadowColor": [1, 0, 0, 1]})");
    frame();
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(litIn(-100, -60, 200, 120), 0);

    // A blend mode is undone after the label, even when it draws no text.
    for (const char* text : {"", "HHH"}) {
        // The empty text matters because a label with nothing to draw could leave early, after
        // setting its blend mode and before restoring it.
        controller = ZPNodeController::createNodeController();
        controller->setTransform(camera);
        add<NodeTextLabel>("TextLabel", "Added", std::string(R"({"BlendMode": "Add", "Text": ")") + text + "\"}");
        frame();
        GLint sourceRGB = 0, destinationRGB = 0, sourceAlpha = 0, destinationAlpha = 0;
        // Asks GL itself after the whole frame, so a mode left behind by the label shows up here.
        // Colour and alpha have separate factors and are checked separately.
        glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &destinationRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha);
        EXPECT_EQ(sourceRGB, GL_SRC_ALPHA) << "text '" << text << "'";
        EXPECT_EQ(destinationRGB, GL_ONE_MINUS_SRC_ALPHA);
        // With a source factor of one, drawing alpha 0.5 over an opaque pixel gives 0.5 + 1 x 0.5
        // = 1, and the surface stays opaque. The colour factor GL_SRC_ALPHA would give 0.25 + 0.5
        // = 0.75 instead.
        EXPECT_EQ(sourceAlpha, GL_ONE);
        EXPECT_EQ(destinationAlpha, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// Text of one glyph texture is drawn a run at a time. A page of overlapping labels in two faces
// and three colours (shadows, ellipses, boxes drawn under labels, an additive one) and a
// block with a bold line draws in a few calls, with exactly the pixels it has when every
// node's drawing is flushed on its own.
TEST_F(WidgetsLayoutRender, APageOfLabelsDrawsInFewCallsAndAsEachNodeAlone)
{
    // The index picks colour, face, shadow and ellipsis with periods of 3, 6, 5 and 7, so the
    // features meet in changing combinations. Every sixth label is Bold, which also gives it the
    // first colour.
    const char* const colours[] = {"[1, 0.2, 0.2, 1]", "[0.2, 1, 0.2, 0.8]", "[1, 1, 1, 1]"};
    constexpr int kLabels = 48;
    for (int i = 0; i < kLabels; ++i) {
        // Four labels to a row, 55 apart, with rows 11 apart: label 21 is at x -100 + 1 x 55 = -45
        // and y 84 - 5 x 11 = 29. The two braces at the end close only Position and
        // Transformation. The outer object stays open for the optional keys, and add() gets the
        // last brace.
        std::string data = R"({"Text": "Label )" + std::to_string(i) + R"( word", "FontSize": 14, "Color": )" +
                           colours[i % 3] + R"(, "Font": ")" + (i % 6 == 0 ? "Bold" : "Standard") +
                           R"(", "Transformation": {"Position": {"X": )" + std::to_string(-100 + (i % 4) * 55) +
                           R"(, "Y": )" + std::to_string(84 - (i / 4) * 11) + "}}";
        if (i % 5 == 0)
            data += R"(, "ShadowLength": 1, "ShadowColor": [0, 0, 1, 1])";
        if (i % 7 == 0)
            data += R"(, "UseEllipsis": true, "MaxLength": 40)";
        if (i == 21)
            data += R"(, "RenderBackgroundBoxEnabled": true, "BackgroundColor": [0.3, 0.3, 1, 1])";
        if (i == 30)
            data += R"(, "BlendMode": "Add", "RenderBackgroundBoxEnabled": true, "BackgroundColor": [0, 0, 1, 1])";
        ASSERT_NE(add<NodeTextLabel>("TextLabel", "Label" + std::to_string(i), data + "}"), nullptr) << i;
    }
    ASSERT_NE(add<NodeTextMultiLine>("TextMultiLine", "Block", R"({"Text": "**Heading**\nand a body of words that wraps",
        "FontSize": 14, "Leading": 14, "MaxLength": 120, "UseLineModifiers": true, "Color": [1, 1, 0, 1],
        "Transformation": {"Position": {"X": -60, "Y": -50}}})"), nullptr);

    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    // The counters run on from frame to frame, so a frame's cost is the difference between after
    // and before. Text and sprite calls are added together, since boxes and glyphs are counted by
    // different classes.
    const auto drawFrame = [&](long& draws) {
        const long text = ZPFont::getDrawCallCount();
        const long quads = sprites->getDrawCallCount();
        frame();
        draws = ZPFont::getDrawCallCount() - text + sprites->getDrawCallCount() - quads;
        return gl->readPixels();
    };
    long batchedDraws = 0, aloneDraws = 0;
    // An unmeasured frame comes first, so that anything done only on the first draw is in neither
    // count and both measured frames start alike.
    frame();
    const std::vector<uint8_t> batched = drawFrame(batchedDraws);
    // Running the queue after every node stops text from being gathered across nodes, which gives
    // the reference picture. The block is removed afterwards so that later frames gather again.
    controller->setPostNodeDrawBlock([sprites](NodeBase&) { sprites->executeDraw(); });
    const std::vector<uint8_t> alone = drawFrame(aloneDraws);
    controller->setPostNodeDrawBlock(nullptr);

    ASSERT_EQ(batched.size(), alone.size());
    std::size_t differing = 0;
    // Steps by four bytes, one RGBA pixel, so a pixel that differs in several channels counts
    // once.
    for (std::size_t i = 0; i < batched.size(); i += 4)
        differing += std::equal(batched.begin() + i, batched.begin() + i + 4, alone.begin() + i) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "pixels that differ from drawing each node on its own";
    EXPECT_GT(litIn(-110, -70, 220, 160), 500) << "the page is drawn";
    // Only the additive label's red text over its blue box makes magenta.
    int magenta = 0;
    // Label 30 has the colour (1, 0.2, 0.2) and its box is (0, 0, 1). Added and clamped they give
    // (1, 0.2, 1), about (255, 51, 255). Ordinary blending would replace the blue under opaque
    // text, and the pixel would fail the last condition.
    for (std::size_t i = 0; i < batched.size(); i += 4)
        magenta += batched[i] > 200 && batched[i + 1] < 150 && batched[i + 2] > 200 ? 1 : 0;
    EXPECT_GT(magenta, 10) << "the additive label's text is added to its box";
    // One call per change of face (16 among the labels, 2 in the block), one for each box and
    // one for the additive label.
    EXPECT_LE(batchedDraws, 21) << "alone: " << aloneDraws;
    // Guards the comparison itself: if the block did not flush each node, both frames would be
    // drawn the same way and their equality would prove nothing.
    EXPECT_GE(aloneDraws, kLabels) << "every node drew on its own";
}

// Text wholly outside the surface or a node's clipping box never reaches GL, and leaving it out
// changes no pixel: lines across an edge still draw their inside part. A grid of labels in two
// faces runs past every edge, with a block across the bottom edge. Drawn plainly, the frame
// equals the same frame flushed after every node. Clipped to a box, the pixels inside the box
// equal the plain frame's, outside it nothing is drawn, and more lines are left out.
TEST_F(WidgetsLayoutRender, TextOutsideTheSurfaceOrTheClipIsLeftOutAndNoPixelChanges)
{
    // The edges are at x ±128 and y ±96. Labels at ±130 and ±98 are centred just 2 units beyond
    // them and still reach inside, while those at ±300 and ±200 are wholly off the surface.
    const int columns[] = {-300, -130, -60, 0, 60, 130, 300};
    const int rows[] = {-200, -98, -40, 0, 40, 98, 200};
    std::vector<std::shared_ptr<NodeBase>> nodes;
    int outside = 0;
    for (int row : rows)
        for (int column : columns) {
            const std::string data = R"({"Text": "Edge )" + std::to_string(column) + R"(", "FontSize": 14, "TextAlignment": 1, "Font": ")" +
                                     ((row + column) % 3 == 0 ? "Bold" : "Standard") +
                                     R"(", "Transformation": {"Position": {"X": )" + std::to_string(column) +
                                     R"(, "Y": )" + std::to_string(row) + "}}}";
            const std::string name = "Edge" + std::to_string(nodes.size());
            nodes.push_back(add<NodeTextLabel>("TextLabel", name, data));
            ASSERT_NE(nodes.back(), nullptr) << name;
            // Counts labels in an outermost row or column: 49 in the grid less the inner 5 x 5
            // gives 24. Those at ±130 and ±98 must not be counted, as part of them is visible.
            outside += std::abs(row) == 200 || std::abs(column) == 300 ? 1 : 0;
        }
    // With a leading of 16 the lines sit at y -70, -86, -102 and so on, so the block crosses the
    // bottom edge at -96 and has lines on both sides of it.
    nodes.push_back(add<NodeTextMultiLine>("TextMultiLine", "Block", R"({"Text": "**Across**\nthe bottom edge of the surface and on below it",
        "FontSize": 14, "Leading": 16, "MaxLength": 120, "UseLineModifiers": true, "Color": [1, 1, 0, 1],
        "Transformation": {"Position": {"X": -110, "Y": -70}}})"));
    ASSERT_NE(nodes.back(), nullptr);

    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    const auto drawFrame = [&](long& culled, long& glyphs) {
        const long culledBefore = ZPFont::getCulledLineCount();
        const long glyphsBefore = ZPFont::getDrawnGlyphCount();
        frame();
        culled = ZPFont::getCulledLineCount() - culledBefore;
        glyphs = ZPFont::getDrawnGlyphCount() - glyphsBefore;
        return gl->readPixels();
    };
    long plainCulled = 0, plainGlyphs = 0, aloneCulled = 0, aloneGlyphs = 0, clippedCulled = 0, clippedGlyphs = 0;
    frame();
    const std::vector<uint8_t> plain = drawFrame(plainCulled, plainGlyphs);
    controller->setPostNodeDrawBlock([sprites](NodeBase&) { sprites->executeDraw(); });
    const std::vector<uint8_t> alone = drawFrame(aloneCulled, aloneGlyphs);
    controller->setPostNodeDrawBlock(nullptr);
    // At least, not exactly: lines of the block below the surface are left out as well and add to
    // the count.
    EXPECT_GE(plainCulled, outside) << "every label off the surface is left out";
    EXPECT_EQ(plain, alone) << "queued text draws as each node alone";
    // Equal pixels alone could hide glyphs drawn off the surface. Equal glyph counts show that
    // both ways of drawing leave out the same text.
    EXPECT_EQ(plainGlyphs, aloneGlyphs);

    // Labels across each edge draw their inside part.
    EXPECT_GT(litIn(-128, -20, 6, 40), 0) << "left edge";
    EXPECT_GT(litIn(122, -20, 6, 40), 0) << "right edge";
    EXPECT_GT(litIn(-80, 90, 160, 6), 0) << "top edge";
    EXPECT_GT(litIn(-80, -96, 160, 6), 0) << "bottom edge";

    // A clipping box in window pixels (origin bottom left): x 60..180, y 50..140.
    const zcore::Rect clip(60, 50, 120, 90);
    for (const auto& node : nodes)
        node->setClippingPlane(clip);
    const std::vector<uint8_t> clipped = drawFrame(clippedCulled, clippedGlyphs);
    EXPECT_GT(clippedCulled, plainCulled) << "lines outside the box are left out";
    EXPECT_LT(clippedGlyphs, plainGlyphs);
    ASSERT_EQ(clipped.size(), plain.size());
    int inside = 0, differing = 0, outsideLit = 0;
    for (int row = 0; row < kLayoutHeight; ++row)
        for (int x = 0; x < kLayoutWidth; ++x) {
            // The pixels are stored from the top row down, while the box counts from the bottom:
            // row 52 is y 139, the highest row in the box. Without the flip, the wrong band would
            // be compared.
            const int y = kLayoutHeight - 1 - row;
            const std::size_t at = (static_cast<std::size_t>(row) * kLayoutWidth + x) * 4;
            const bool inBox = x >= 60 && x < 180 && y >= 50 && y < 140;
            const bool same = std::equal(clipped.begin() + at, clipped.begin() + at + 4, plain.begin() + at);
            if (inBox) {
                // Red is enough to find text here, since the white labels and the yellow block
                // both have it. The count is taken from the plain frame, so that the comparison
                // cannot pass merely because the box is empty.
                inside += plain[at] > 0 ? 1 : 0;
                differing += same ? 0 : 1;
            } else {
                outsideLit += clipped[at] || clipped[at + 1] || clipped[at + 2] ? 1 : 0;
            }
        }
    EXPECT_GT(inside, 100) << "the box holds text";
    EXPECT_EQ(differing, 0) << "pixels inside the box differ from the unclipped frame";
    EXPECT_EQ(outsideLit, 0) << "nothing is drawn outside the box";
}
