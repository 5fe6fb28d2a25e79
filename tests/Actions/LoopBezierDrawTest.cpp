// A loop of a Bezier path moving a drawn square, end to end: the node controller's frames step
// the actions and the nodes, and the tree is drawn on a headless GLES2 surface of 128 x 128
// with one world unit per pixel (origin bottom left).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Actions/ActionLoop.h"
#include "Actions/ZPActionController.h"
#include "GLStateFixture.h"
#include "HeadlessGL.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace {

using nlohmann::json;

constexpr int kSurface = 128;

class LoopBezierDraw : public zptest::GLStateFixture {
protected:
    LoopBezierDraw() : GLStateFixture(kSurface, kSurface) {}

    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        manager->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        sprites = ZPSpriteManager::sharedManager();
        manager->setStartThreadState();
        usePixelProjection();
        controller = ZPNodeController::createNodeController();
        actions = controller->getActionController();

        auto node = ZPNodeFactory::create<NodeBase>(json::object(), "Dot", nullptr, "", "", controller->getRootNode());
        node->setSprite(ZPSpriteManager::BlankSpriteKey);
        node->setSpriteMapResourceID("Test+Map");
        node->setColor(zcore::Vec4(1, 1, 1, 1));
        node->getTransformation().scale = zcore::Vec3(8, 8, 1);
        node->getTransformation().position = zcore::Vec3(10, 10, 0);
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        dot = node;
    }

    void TearDown() override
    {
        controller.reset();
        GLStateFixture::TearDown();
    }

    // One frame: a step of 1/60 s, then the tree drawn on black.
    void frame()
    {
        controller->advanceByTime(1.0f / 60.0f);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        controller->render();
        sprites->executeDraw();
        glFinish();
    }

    struct Lit {
        int count = 0;
        float x = 0, y = 0;  // centre of the lit pixels, GL coordinates
    };
    static Lit litPixels()
    {
        const std::vector<uint8_t> rgba = zptest::readFramebufferRGBA(kSurface, kSurface);
        Lit lit;
        for (int row = 0; row < kSurface; ++row)
            for (int x = 0; x < kSurface; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(row) * kSurface + x) * 4];
                if (p[0] + p[1] + p[2] < 384)
                    continue;
                ++lit.count;
                lit.x += x + 0.5f;
                lit.y += (kSurface - 1 - row) + 0.5f;  // rows come top first
            }
        if (lit.count) {
            lit.x /= lit.count;
            lit.y /= lit.count;
        }
        return lit;
    }

    ZPSpriteManager* sprites = nullptr;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPActionController> actions;
    std::weak_ptr<NodeBase> dot;
};

TEST_F(LoopBezierDraw, TheSquareRunsThePathAndStopsWithItsNode)
{
    const json loop = json::parse(R"({"TargetNode":"@Dot","Loop":{"ActionType":"AnimateBezier","TargetNode":"@Dot",
        "Duration":1,"Start":[0,0],"P1":[0,100],"P2":[100,100],"End":[100,0]}})");
    auto running = actions->runAction(loop, controller->getRootNode(), "", 0.0f, false);
    ASSERT_NE(std::dynamic_pointer_cast<ActionLoop>(running), nullptr);
    // The start took the first 1/60 s; 29 frames more are the halfway time.
    for (int i = 0; i < 29; ++i)
        frame();
    Lit lit = litPixels();
    EXPECT_EQ(lit.count, 64) << "one square of 8 x 8";
    EXPECT_NEAR(lit.x, 50.0f, 0.6f);
    EXPECT_NEAR(lit.y, 75.0f, 0.6f);

    // Past the end of the first repetition the next one brings the square back along the path.
    for (int i = 0; i < 40; ++i)
        frame();
    lit = litPixels();
    EXPECT_LT(lit.x, 50.0f) << "a fresh repetition runs from the start again";
    EXPECT_TRUE(actions->getActiveActionFromID(running->getActionID()));

    controller->removeNode(dot.lock());
    frame();
    frame();
    lit = litPixels();
    EXPECT_EQ(lit.count, 0);
    const std::vector<uint8_t> before = zptest::readFramebufferRGBA(kSurface, kSurface);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(zptest::readFramebufferRGBA(kSurface, kSurface), before) << "no further change";
    EXPECT_TRUE(actions->getActiveActions().empty()) << "no action left running";
    EXPECT_TRUE(dot.expired()) << "nothing keeps the removed node";
}

}  // namespace
