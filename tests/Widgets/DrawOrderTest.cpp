// Texts and sprites draw in the order of the tree and of the screens: a label over the sprite it
// lies on shows, and a label of a lower screen does not show through the sprite of a popup drawn
// after it. Real GLES2 on Mesa; the two trees are drawn in one frame lowest first, as the screen
// manager draws its stack, the text of the lower one still queued when the popup's sprite comes.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "WidgetSceneKit.h"
#include "Widgets/NodeTextLabel.h"

namespace {

using zptest::widgets::WidgetScene;

class DrawOrder : public WidgetScene {
protected:
    DrawOrder() : WidgetScene(256, 128) {}

    // An opaque sprite over the whole scene with a label on it, in the tree.
    void addBackdropWithLabel(const std::shared_ptr<ZPNodeController>& tree, const std::string& name,
                              const std::string& backdropColour, const std::string& labelColour)
    {
        const std::string backdrop = R"({"Sprite": "1x1", "Color": )" + backdropColour +
                                     R"(, "Transformation": {"Scale": {"X": 60, "Y": 60, "Z": 1}}})";
        std::shared_ptr<NodeBase> sprite = ZPNodeFactory::sharedManager()->createNode(
            "Base", nlohmann::json::parse(backdrop), name + "Backdrop", nullptr, "", "", tree->getRootNode());
        ASSERT_NE(sprite, nullptr);
        sprite->updatePosition();
        sprite->onClusterLoaded();
        const nlohmann::json label = nlohmann::json::parse(
            R"({"Text": "HELLO", "Font": "Bold", "FontSize": 70, "TextAlignment": 1, "Color": )" + labelColour + "}");
        ASSERT_NE(ZPNodeFactory::createAndLoad<NodeTextLabel>(name + "Label", sprite, label), nullptr);
    }

    // Pixels of the scene whose colour the test asks for.
    template <class Test>
    int count(Test test) const
    {
        int found = 0;
        for (int y = 0; y < sceneHeight; ++y)
            for (int x = 0; x < sceneWidth; ++x) {
                const auto p = gl->pixel(x, y);
                found += test(p[0], p[1], p[2]) ? 1 : 0;
            }
        return found;
    }

    static bool white(int r, int g, int b) { return r > 160 && g > 160 && b > 160; }
    static bool yellow(int r, int g, int b) { return r > 160 && g > 160 && b < 80; }
};

TEST_F(DrawOrder, ALabelShowsOverItsSpriteAndALowerScreensLabelStaysUnderAPopup)
{
    const auto popup = ZPNodeController::createNodeController();
    popup->setTransform(camera);
    addBackdropWithLabel(controller, "Screen", R"({"R": 0.8, "G": 0, "B": 0, "A": 1})", R"({"R": 1, "G": 1, "B": 1, "A": 1})");
    addBackdropWithLabel(popup, "Popup", R"({"R": 0, "G": 0, "B": 0.8, "A": 1})", R"({"R": 1, "G": 1, "B": 0, "A": 1})");

    // The lower screen alone: its white label over its red backdrop.
    frame();
    EXPECT_GT(count(white), 100) << "the label is hidden by the sprite it lies on";
    EXPECT_GT(count([](int r, int g, int b) { return r > 160 && g < 40 && b < 40; }), 10000) << "the backdrop";

    // The popup drawn after it in the same frame: its blue backdrop covers the lower label, and
    // its own yellow label shows over the backdrop.
    glManager->setStartThreadState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    camera->applyOpenGLTransformation();
    controller->advanceByTime(1.0f / 60.0f);
    popup->advanceByTime(1.0f / 60.0f);
    controller->render();
    popup->render();
    glManager->flushSpriteBatch();
    glFinish();
    EXPECT_EQ(count(white), 0) << "the lower screen's label shows through the popup";
    EXPECT_GT(count(yellow), 100) << "the popup's label is hidden by its own backdrop";
    EXPECT_EQ(count([](int r, int g, int b) { return r > 160 && g < 40 && b < 40; }), 0)
        << "the lower screen's backdrop shows through the popup";
}

}  // namespace
