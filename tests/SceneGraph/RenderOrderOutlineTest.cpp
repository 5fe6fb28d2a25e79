// The tree's bounding outline, drawn through the sprite batch on a real GLES2 context. Each
// test runs in a process of its own (the managers are process-wide).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Mat4.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "GLStateFixture.h"

namespace {

// One unit per pixel, origin bottom left, an opaque black frame, a 20 x 10 node about (32, 32).
class RenderOrderOutlineTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        sprites = ZPSpriteManager::sharedManager();
        usePixelProjection();
        glDisable(GL_BLEND);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        node = std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, "Box", nullptr, "", "");
        node->setOverrideDimensions({20.0f, 10.0f});
        node->getTransformation().position = zcore::Vec3(32.0f, 32.0f, 0.0f);
        // The root's own unit square at the origin would count too.
        controller->getRootNode()->setIncludeInMaxBoundingRect(false);
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
    }

    ZPSpriteManager* sprites = nullptr;
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<NodeBase> node;
};

} // namespace

TEST_F(RenderOrderOutlineTest, OutlineFillsTheTreesBoundingRectangleUnderTheNodes)
{
    const zcore::Rect r = controller->getBoundingRectForRootTree();
    ASSERT_GT(r.size.width, 4.0f);
    ASSERT_GT(r.size.height, 4.0f);
    ASSERT_GT(r.getMinX(), 2.0f);
    ASSERT_LT(r.getMaxX(), 62.0f);
    ASSERT_LT(r.getMaxY(), 62.0f);

    // Off: nothing is queued.
    controller->render();
    EXPECT_EQ(sprites->getQueuedVertexCount(), 0);

    std::vector<int> drawnBeforeOutline;
    controller->setPreNodeDrawBlock([&](NodeBase&) {
        drawnBeforeOutline.push_back(sprites->getQueuedVertexCount());
        return true;
    });
    controller->setBoundingRectRenderEnabled(true);
    controller->render();
    // One quad, queued before the first node's turn.
    EXPECT_EQ(drawnBeforeOutline, std::vector<int>{4});
    sprites->executeDraw();

    const auto inside = glPixel(static_cast<int>(r.getMidX()), static_cast<int>(r.getMidY()));
    EXPECT_EQ(inside[0], 255);
    EXPECT_NEAR(inside[1], 99, 1);
    EXPECT_NEAR(inside[2], 71, 1);
    const auto outside = glPixel(static_cast<int>(r.getMaxX()) + 2, static_cast<int>(r.getMidY()));
    EXPECT_EQ(outside[0], 0);
}

// With no node that renders the rectangle is empty: a zero-sized quad that colours nothing.
TEST_F(RenderOrderOutlineTest, EmptyTreeOutlineColoursNothing)
{
    controller->removeAllNodes();
    controller->setBoundingRectRenderEnabled(true);
    controller->render();
    sprites->executeDraw();
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8)
            ASSERT_EQ(glPixel(x, y)[0], 0) << x << "," << y;
}
