// The belt-fed fixture gun end to end on a 256 x 192 headless surface: installed by the start-up
// scan with its link map package, built by the real item generation through the game's node
// factory, its belt emitted by the magazine's stored action and drawn in its three passes.

#include "../Screens/BundledScreensKit.h"

#include <array>
#include <functional>

#include "Actions/ZPActionController.h"
#include "BeltFedFixture.h"
#include "GunParts/NodeAmmoBelt.h"
#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFrame.h"
#include "Items/ZPItem.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneFrame.h"
#include "SceneGraph/NodeRenderProxy.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPResourcePackage.h"

namespace ammo_belt_render_detail {

using Pixel = std::function<bool(const uint8_t*)>;

int countPixels(const std::vector<uint8_t>& rgba, const Pixel& test)
{
    int count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        count += test(&rgba[i]) ? 1 : 0;
    return count;
}

const Pixel kWhite = [](const uint8_t* c) { return c[0] > 220 && c[1] > 220 && c[2] > 220; };
// Half white, half green: the cross-fade of the middle and the last frame.
const Pixel kPaleGreen = [](const uint8_t* c) {
    return c[0] > 100 && c[0] < 160 && c[1] > 220 && c[2] > 100 && c[2] < 160;
};
const Pixel kGreen = [](const uint8_t* c) { return c[0] < 40 && c[1] > 220 && c[2] < 40; };
const Pixel kBluish = [](const uint8_t* c) { return c[2] > 100 && c[2] > c[0] + 50 && c[2] > c[1] + 50; };

class AmmoBeltRender : public zptest::screens::BundledScreensFixture {
protected:
    void addPackages(const std::string& packageDir) override { zptest::guns::copyBeltFedFixture(packageDir); }

    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        controller = ZPNodeController::createNodeController();
        // The feed below the gun's magazine and the first rounds of the hanging belt, 5 pixels a
        // millimetre.
        camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-25.6f, -36.0f, 51.2f, 38.4f), 0.0f, 0.0f, true,
                                                          false);
        camera->setViewportSize(zcore::Size(kWidth, kHeight));
        controller->setTransform(camera);
        std::make_shared<ZPItem>("KaloGun", "TestBelt")->generateInNodeController(controller, nullptr, true, "");
        // The generation frames the gun; the belt hangs below it.
        camera->goToRect(zcore::Rect(-25.6f, -36.0f, 51.2f, 38.4f), 0.0f, 0.0f);
        step();
        gun = std::dynamic_pointer_cast<NodeFrame>(
            controller->getRootNode()->getFirstDescendantMatching("NodeFrameOpenBolt", "", "", "", "", ""));
        ASSERT_NE(gun, nullptr) << "the design is built";
        ASSERT_NE(gun->getMagazine(), nullptr);
        belt = gun->getMagazine()->getAmmoBelt();
        ASSERT_NE(belt, nullptr) << "the magazine emitted its belt";
    }

    // One frame of the game: the tree advanced, drawn and read back.
    std::vector<uint8_t> step(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            clock->advance(1.0 / 60.0);
            controller->getActionController()->advanceByTime(1.0f / 60.0f);
            zptest::drawSceneFrame(*glManager, *camera, *controller);
        }
        return gl->readPixels();
    }

    // Draws as it stands (nothing advanced): the whole tree, or only the given draws.
    std::vector<uint8_t> drawOnly(const std::function<void()>& draws = nullptr)
    {
        glManager->setStartThreadState();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        camera->applyOpenGLTransformation();
        if (draws)
            draws();
        else
            controller->render();
        glManager->flushSpriteBatch();
        glFinish();
        return gl->readPixels();
    }

    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeFrame> gun;
    std::shared_ptr<NodeAmmoBelt> belt;
};
} // namespace ammo_belt_render_detail

using namespace ammo_belt_render_detail;

TEST_F(AmmoBeltRender, TheFixtureBeltComesWithItsRoundsItsLinkMapAndBothProxies)
{
    EXPECT_EQ(belt->getShells().size(), 150u);
    EXPECT_EQ(belt->getShells().back()->name, "150_Shell");
    auto links = controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloShell+TestBeltLinks");
    ASSERT_NE(links, nullptr) << "installed as the gun's dependency";
    EXPECT_FALSE(belt->getLinkMapResourceID().empty());
    EXPECT_EQ(belt->getLinkMapResourceID(), links->getLoadedSpriteResourceID());
    EXPECT_EQ(belt->getLinkPixelsPerMillimeter(), 8.0f);
    ASSERT_NE(belt->getLinksRenderProxy(), nullptr);
    ASSERT_NE(belt->getSubsequentShellRenderProxy(), nullptr);
    EXPECT_EQ(belt->getLinksRenderProxy()->getName(), "Belt_LinksRenderProxy");
    EXPECT_EQ(belt->getSubsequentShellRenderProxy()->getParent().lock(), belt);
}

TEST_F(AmmoBeltRender, TheBeltDrawsItsFirstRoundsItselfAndTheRestThroughItsProxy)
{
    const int whole = countPixels(step(), kWhite);
    const int own = countPixels(drawOnly([this] { belt->render(); }), kWhite);
    auto proxy = belt->getSubsequentShellRenderProxy();
    const int later = countPixels(drawOnly([&proxy] { proxy->render(); }), kWhite);
    ASSERT_GT(own, 0) << "the two initial rounds";
    EXPECT_GT(later, 2 * own) << "the hanging rounds in view";
    EXPECT_NEAR(own + later, whole, whole / 20);
    // A proxy of another name draws nothing of the belt.
    EXPECT_EQ(countPixels(drawOnly([this] { belt->renderProxy(0.0f, std::make_shared<NodeRenderProxy>()); }), kWhite),
              0);
}

TEST_F(AmmoBeltRender, BetweenTwoFramesTheUpperIsDrawnAtTheFractionAndIndexesStayInTheList)
{
    const auto atRest = step();
    EXPECT_EQ(countPixels(atRest, kPaleGreen), 0);
    const int greenAtRest = countPixels(atRest, kGreen);
    const auto& shells = belt->getShells();
    for (size_t i = 2; i < 8; ++i)
        shells[i]->currentFrame = 1.5f;  // white, with green at alpha 0.5 over it
    const auto faded = drawOnly();
    EXPECT_GT(countPixels(faded, kPaleGreen), 4 * 6) << "six rounds half way to their last frame";

    // Frame indexes beyond the list are held to it; a round without frames is left out.
    shells[2]->currentFrame = 7.0f;
    shells[3]->currentFrame = -3.0f;
    shells[4]->frames.clear();
    const auto held = drawOnly();
    EXPECT_GT(countPixels(held, kGreen), greenAtRest) << "frame 7 of three shows the last";
    EXPECT_LT(countPixels(held, kPaleGreen), countPixels(faded, kPaleGreen));
}

TEST_F(AmmoBeltRender, ShotsMoveTheBeltOnAndTheSecondLeavesALinkFromTheLinkMap)
{
    step(2);
    EXPECT_EQ(countPixels(step(), kBluish), 0) << "no link yet";
    auto magazine = gun->getMagazine();
    const auto second = belt->getShells()[1];
    magazine->useRound();
    step(3);
    EXPECT_EQ(belt->getShells().front(), second);
    EXPECT_EQ(second->transformation.position, zcore::Vec3(0.0f, 0.0f, 0.0f)) << "in the front round's place";
    EXPECT_TRUE(belt->getLinks().empty());
    magazine->useRound();
    ASSERT_EQ(belt->getLinks().size(), 1u);
    EXPECT_GT(countPixels(step(3), kBluish), 0) << "the link draws its quadrants through the links proxy";
}

TEST_F(AmmoBeltRender, TheBoundingRectangleSpansTheDrawnBeltFromTheMiddleRippleFrame)
{
    // The middle ripple frame is a 2 mm sprite centred on the belt at (-6, -8) in the world.
    const zcore::Rect fromFrame = belt->getRenderBoundingRect();
    EXPECT_NEAR(fromFrame.origin.x, -7.0f, 1e-4f);
    EXPECT_NEAR(fromFrame.size.width, 2.0f, 1e-4f);
    EXPECT_EQ(fromFrame.origin.y, 0.0f) << "the belt's own layout y";
    EXPECT_EQ(fromFrame.size.height, -2.5f * 100.0f) << "offset times the drawn rounds";

    belt->setOverrideDimensions(zcore::Size(6.0f, 1.0f));
    const zcore::Rect overridden = belt->getRenderBoundingRect();
    EXPECT_NEAR(overridden.origin.x, -6.0f - 3.0f * 0.125f, 1e-4f) << "override dimensions in the belt's units";
    EXPECT_NEAR(overridden.size.width, 6.0f * 0.125f, 1e-4f);
}
