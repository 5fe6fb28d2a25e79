// A ring-spawner level end to end: a layout package installed by the start-up scan, loaded through
// the controller's package cache and the game's node factory, drawn on a headless GLES2 surface
// and read back. The level's layout follows the controller's seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SceneFrame.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "GunParts/NodeRingSpawn.h"
#include "App/ZPProductNodeFactory.h"
#include "SceneGraph/NodeRoot.h"

namespace ring_spawn_render_detail {

namespace fs = std::filesystem;

// The surface has the size of the camera's rectangle in capture(). At one pixel per unit, the 256
// by 192 world units around the origin fill it exactly.
constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr const char* kLevel = "KaloMenu+RingRange";

class RingSpawnRender : public ::testing::Test {
protected:
    // The order matters: the packages, configuration and shaders must lie in the bundle directory
    // before the scene starts, because the start-up scan looks for them there.
    void SetUp() override
    {
        // The game's factory is installed before anything reads the hook, as at launch.
        ZPProductNodeFactory::sharedManager();
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";

        const std::string fixture = zptest::fixturesDir() + "/packages";
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName));
        const fs::path packages = fs::path(bundle.bundleDir()) / "Packages";
        fs::create_directories(packages);
        // Takes the top-level files only. The iterator does not descend, and fs::copy without the
        // recursive option leaves a subdirectory out when other options are given.
        for (const auto& file : fs::directory_iterator(fs::path(fixture) / "RingRange"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "ZephrinEngineShaderConfig.yaml");
        zptest::resourcepackage::copyFromBuiltBundle(bundle.bundleDir(), "Shaders");

        std::string scanLog;
        glManager = zptest::startHeadlessScene(kWidth, kHeight, scanLog);
        ASSERT_NE(glManager, nullptr) << "the start-up scan did not finish: " << scanLog;
    }

    void TearDown() override
    {
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // The level loaded in a fresh controller with the given seed, drawn once and read back.
    std::vector<std::uint8_t> capture(std::uint32_t seed)
    {
        auto controller = ZPNodeController::createNodeController();
        auto camera =
            std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-128, -96, 256, 192), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(kWidth, kHeight));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
        // The seed has to be set before the level is loaded, since the spawner takes it from the
        // controller when it lays out its rings.
        controller->setRandomSeed(seed);
        controller->addDefaultClusterForBaseResourceID(kLevel);
        auto spawners = controller->getNodesWithName("Range");
        EXPECT_EQ(spawners.size(), 1u);
        // The function returns a value, so the fatal ASSERT macros cannot be used here. The
        // explicit guards keep a failed expectation from turning into a bad access.
        if (!spawners.empty()) {
            auto spawner = std::dynamic_pointer_cast<NodeRingSpawn>(spawners.front().lock());
            EXPECT_NE(spawner, nullptr) << "the level's spawner comes from the game's factory";
            if (spawner && !spawner->getRingNodes().empty()) {
                EXPECT_EQ(spawner->getRingNodes()[0]->getChildren().size(), 7u);
            }
        }
        zptest::drawSceneFrame(*glManager, *camera, *controller);
        return gl->readPixels();
    }

    // Counts the pixels whose red or green exceeds 128; blue and alpha are ignored. A pixel of
    // (200, 0, 0, 255) counts, one of (0, 0, 255, 255) does not. The i + 3 bound keeps a trailing
    // partial pixel from being read.
    static int litPixels(const std::vector<std::uint8_t>& rgba)
    {
        int lit = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            lit += (rgba[i] > 128 || rgba[i + 1] > 128) ? 1 : 0;
        return lit;
    }

    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
};

TEST_F(RingSpawnRender, TheSameSeedDrawsTheSameRangeAndAnotherSeedAnother)
{
    const auto first = capture(20240611);
    // The threshold is 448 lit pixels, or 64 for each of the seven posts. The check is fatal
    // because two blank pictures would also be equal and would satisfy the comparison of the same
    // seed.
    ASSERT_GT(litPixels(first), 7 * 16 * 4) << "the posts are drawn";
    const auto again = capture(20240611);
    const auto other = capture(977);
    // The comparison is byte for byte, so both the layout and the drawing have to repeat exactly.
    EXPECT_TRUE(first == again) << "same seed, same picture";
    EXPECT_FALSE(first == other) << "another seed moves the posts";
    // Without this an empty second picture would pass as a different one.
    EXPECT_GT(litPixels(other), 7 * 16 * 4);
}

} // namespace ring_spawn_render_detail
