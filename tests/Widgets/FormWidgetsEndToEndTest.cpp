// The form widgets end to end on a headless scene (real GLES2 on Mesa, the bundled fonts and
// menu packages): a text field opened by a tap replayed through the touch controller and typed
// into through the host's real text input (the accessory field), its frame read back in the
// pixels; and a price graph from a layout fixture, drawn into its frame buffer and read back,
// the same under two time zones.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPAppDelegateBase.h"
#include "WidgetSceneKit.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPiOSKeyboardBridge.h"
#include "Widgets/NodeGraph.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"

namespace {

using nlohmann::json;

// 1024 pixels wide, so that the field's frame (0.3 % of the view's width wider) shows a
// pixel and a half on each side.
class FormWidgetsEndToEnd : public zptest::widgets::WidgetScene {
protected:
    FormWidgetsEndToEnd() : WidgetScene(1024, 128) {}

    void SetUp() override
    {
        WidgetScene::SetUp();
        if (HasFatalFailure())
            return;
        ZPiOSKeyboardBridge::ActiveTextBox.reset();
        ZPiOSKeyboardBridge::keyboard_shown = false;
        ZPAppDelegateBase::connectEngineLayers();
        NodeGraph::resetGraphBufferCounterForTesting();
    }

    void TearDown() override
    {
        input.reset();
        WidgetScene::TearDown();
    }

    // The host's view with its text input, as the app makes it; the scene's context stays current.
    void makeHostTextInput()
    {
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        ZCEAGLView::setMainScreen(zcore::Rect(0, 0, 320, 480), 1.0f);
        view = ZCEAGLView::viewWithFrame(zcore::Rect(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0);
        ASSERT_NE(nullptr, view) << "no headless drawable";
        input = std::make_unique<ZCEAGLViewTextInput>(*view);
        ASSERT_TRUE(gl->makeCurrent());
    }

    // The frame's colour: the column just left of the 200-wide field, at its middle.
    std::array<uint8_t, 4> framePixel()
    {
        frame();
        return at(-101.0f, 0.0f);
    }

    zcore::AutoreleasePool pool;
    ZCEAGLView* view = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> input;
};

// A screen layout's graph: a month of prices from day 19000 on.
const char* const kGraphLayout = R"({
    "Dimensions": {"Width": 512, "Height": 256},
    "StartDate": 19000,
    "Prices": [120, 118, 121, 125, 131, 128, 126, 135, 140, 138, 137, 142, 150, 148, 151,
               149, 147, 152, 158, 160, 157, 155, 161, 166, 163, 170, 168, 172, 175, 171],
    "GraphColor": {"R": 0.2, "G": 0.9, "B": 0.3, "A": 1}
})";

} // namespace

TEST_F(FormWidgetsEndToEnd, ATappedFieldTakesFilteredTypingFromTheHostKeyboard)
{
    makeHostTextInput();
    auto field = add<NodeTextEdit>("TextEdit", "Code",
                                   R"({"Transformation": {"Scale": {"X": 19.2, "Y": 3.84}}, "TitleText": "Code",
                                       "UppercaseOnly": true, "AllowedCharacters": ["A", "B", "C"]})");
    ASSERT_NE(field, nullptr);
    // The plain sprite is 10.4 units per unit of scale: the field is 200 x 40.
    ASSERT_NEAR(field->getRenderBoundingRect().size.width, 200.0f, 0.1f);
    const auto idle = framePixel();
    EXPECT_NEAR(idle[0], 153, 4) << "a grey frame";
    EXPECT_NEAR(idle[2], 153, 4);
    EXPECT_GT(at(-50.0f, 15.0f)[1], 240) << "a white field";
    EXPECT_FALSE(input->isKeyboardShown());

    // The tap at the field's centre, replayed through the touch controller (pixel 512, 64).
    const std::shared_ptr<ZPTouchController> touches = controller->getTouchController();
    touches->touchBegin(512, 64, 1);
    touches->touchEnd(512, 64);
    EXPECT_EQ(screen->heard, (std::vector<std::string>{"touchEvent"})) << "the screen is offered the tap first";
    EXPECT_TRUE(input->isKeyboardShown()) << "the view opened the keyboard";
    EXPECT_TRUE(input->textField().isFirstResponder()) << "typing goes to the accessory field";
    const auto editing = framePixel();
    EXPECT_GT(editing[0], 150);
    EXPECT_LT(editing[1], 60) << "red while it is the keyboard's target";

    for (const char* key : {"a", "b", "c", "d"})
        input->typeText(key);
    EXPECT_EQ(field->text, "ABC");
    EXPECT_EQ(input->textField().text(), "ABC") << "the accessory field shows what the field kept";
    EXPECT_EQ(field->textNode->getText(), "ABC");
    EXPECT_EQ(field->titleNode->getText(), "");

    input->doneButtonPressed();
    EXPECT_FALSE(input->isKeyboardShown());
    const auto done = framePixel();
    EXPECT_NEAR(done[0], 153, 4) << "grey again after Done";
    EXPECT_NEAR(done[1], 153, 4);
    EXPECT_EQ(field->text, "ABC") << "the text stays as typed";
}

TEST_F(FormWidgetsEndToEnd, AGraphFromALayoutDrawsItsLineAndTheSameDatesInEveryZone)
{
    std::vector<std::vector<uint8_t>> buffers;
    for (const char* zone : {"UTC", "America/New_York"}) {
        setenv("TZ", zone, 1);
        tzset();
        auto graph = add<NodeGraph>("Graph", std::string("Graph_") + zone, kGraphLayout);
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->isGraphDrawn()) << zone;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "drawing the graph";
        EXPECT_EQ(graph->getDayStep(), 6);

        const int width = static_cast<int>(graph->getFrameBufferSize().width);
        const int height = static_cast<int>(graph->getFrameBufferSize().height);
        glManager->bindFrameBuffer(graph->getFrameBufferName());
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glManager->bindFrameBuffer("Front");
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // The value line is green; it runs through the plot from the first day to the last.
        int green = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i + 1] > 150 && pixels[i] < 100)
                ++green;
        EXPECT_GT(green, 300) << zone;

        // The first date label, under the first day.
        auto overlay = ZPNodeController::createNodeController();
        overlay->setTransform(std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 2.0f,
                                                                      false, false));
        graph->addDateNodes(overlay);
        ASSERT_FALSE(overlay->getRootNode()->getChildren().empty());
        const auto first = std::dynamic_pointer_cast<NodeTextLabel>(overlay->getRootNode()->getChildren().front());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getText(), "01/08") << zone;

        buffers.push_back(std::move(pixels));
    }
    unsetenv("TZ");
    tzset();
    EXPECT_TRUE(buffers[0] == buffers[1]) << "the drawn dates do not depend on the time zone";
}
