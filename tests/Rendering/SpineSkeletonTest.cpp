// Skeletal animation in the engine: the atlas written from a loaded sheet, the per-sheet cache
// of skeleton data, skeleton drawing into the sprite batch and the skeleton node, on a real
// GLES2 context with a real package in the test's storage. One process per test.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "External/spine/AnimationState.h"
#include "External/spine/Atlas.h"
#include "External/spine/Skeleton.h"
#include "External/spine/SkeletonData.h"
#include "Foundation/Core/Mat4.h"
#include "GLStateFixture.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/NodeSpine.h"
#include "Rendering/ZPSpineTextureLoader.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SpinePackage.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zptest::RGBA;

namespace pkg = zptest::spine_package;
const std::string& kSheetID = pkg::kSheetID;
// The ID is the package "Spine+Test" and the file name joined by "+", so it names the sheet that
// addSheetImage("golden.png") stores.
const std::string kGoldenID = "Spine+Test+golden.png";
// As a tint this multiplies every channel by 1, so tests that pass it see the colours of the image
// itself.
const zcore::Vec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Colours of the four quadrants of the sheet's "arrow" sprite, as the image shows them.
const RGBA kTopLeft = pkg::kTopLeft;
const RGBA kTopRight = pkg::kTopRight;
const RGBA kBottomLeft = pkg::kBottomLeft;
const RGBA kBottomRight = pkg::kBottomRight;

std::string fixture(const std::string& name)
{
    return pkg::fixture(name);
}

std::string readText(const std::string& path)
{
    return zptest::readFile(path);
}

// Writes a file of the test package into storage and records it in the file table.
void addPackageFile(const std::string& fileName, const std::string& content)
{
    // A failed ASSERT in a helper returns from the helper alone. The calling test runs on, so a
    // missing file can also show up as later failures there.
    ASSERT_TRUE(pkg::addPackageFile(fileName, content)) << fileName;
}

// A 256 x 128 sheet: "arrow" (16, 0) has four coloured quadrants, "white" (48, 0) is white.
void addSheetImage(const std::string& fileName)
{
    ASSERT_TRUE(pkg::addSheetImage(fileName)) << fileName;
}

// A skeleton of one root bone with one mesh slot per entry, each mesh a fan of the given
// number of vertices on the "white" sprite, its triangles repeated to the given index count.
json meshSkeleton(const std::vector<std::pair<int, int>>& meshes)
{
    // Slots and attachments are built side by side, one pair per entry. The order of the entries
    // becomes the order of the slots and so the order of drawing, which the batch tests depend on.
    json slots = json::array();
    json attachments = json::object();
    for (size_t m = 0; m < meshes.size(); ++m) {
        const auto [vertexCount, indexCount] = meshes[m];
        json uvs = json::array(), vertices = json::array(), triangles = json::array();
        for (int v = 0; v < vertexCount; ++v) {
            // All vertices sample the same point of the sprite, since these meshes are measured by
            // their counts and not by their picture. There are as many uv numbers as vertex
            // numbers, which is how Spine's JSON marks a mesh without bone weights.
            uvs.push_back(0.5);
            uvs.push_back(0.5);
            vertices.push_back(v % 7);
            vertices.push_back(v % 5);
        }
        // The modulo keeps every index inside the mesh however many are asked for: {4, 6} gives 0,
        // 1, 2, 3, 0, 1. Index counts should be multiples of three to make whole triangles.
        for (int i = 0; i < indexCount; ++i)
            triangles.push_back(i % vertexCount);
        // One name serves the slot, its key in the skin and the attachment, so the three must stay
        // equal for the slot to find its mesh. The sprite is chosen by "path" instead, which lets
        // all the meshes share "white".
        const std::string name = "mesh" + std::to_string(m);
        slots.push_back({{"name", name}, {"bone", "root"}, {"attachment", name}});
        attachments[name][name] = {{"type", "mesh"}, {"path", "white"},  {"uvs", uvs},
                                   {"triangles", triangles}, {"vertices", vertices}};
    }
    // The explicit json::array calls matter: a braced list of string-first pairs would become an
    // object, while "bones" and "skins" have to be lists holding one object.
    return {{"bones", json::array({{{"name", "root"}}})},
            {"slots", slots},
            {"skins", json::array({{{"name", "default"}, {"attachments", attachments}}})}};
}

// Surface 64 x 64 with one world unit per pixel (origin bottom left), the package "Spine+Test"
// in storage with its sheet loaded, an opaque black frame.
class SpineSkeletonTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in the base SetUp returns from that function alone, so the check
        // below is needed to stop this one from going on without a working context.
        GLStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        sprites = ZPSpriteManager::sharedManager();
        // The image and its sprite list have to be in storage before addSpritesWithResourceID
        // loads the sheet. "hero.json" is just stored here and is read when a test or node first
        // asks for its skeleton data.
        addSheetImage("sheet.png");
        addPackageFile("sheet.json", readText(fixture("sheet.json")));
        addPackageFile("hero.json", readText(fixture("hero.json")));
        ASSERT_NE(sprites->addSpritesWithResourceID(kSheetID, "Basic"), nullptr);

        usePixelProjection();
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the frame stays opaque: a source alpha of 0.5 over 1
        // gives 0.5 + 1 * (1 - 0.5) = 1. The pixel checks can therefore expect 255 in the alpha
        // channel.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // A posed skeleton of the fixture file at scale 1.
    std::shared_ptr<spine::Skeleton> hero()
    {
        // An ASSERT can't be used in a function that returns a value, so a failure is recorded
        // here and null is returned. Callers have to check the result before using it.
        auto data = sprites->getSkeletonDataForResource(kSheetID, "hero.json");
        EXPECT_TRUE(data);
        if (!data)
            return nullptr;
        // The skeleton below gets a raw pointer and does not own its data. Keeping the shared
        // pointer in the fixture makes the data outlive the skeleton, even when the sheet is
        // removed during a test.
        heldData = data;
        auto skeleton = std::make_shared<spine::Skeleton>(data.get());
        // The bones' world transforms are computed here. Without this step, and again after a bone
        // is changed, drawing would not use the current pose.
        skeleton->updateWorldTransform();
        return skeleton;
    }

    // Reads the queue on the CPU side, so it has to be called after drawing into the batch and
    // before executeDraw empties it. The index is not checked against the queued count.
    const ZPSpriteVertex& vertex(int index) const { return sprites->getVertexBuffer()[index]; }

    static void expectNear(const RGBA& actual, const RGBA& expected, const std::string& what)
    {
        // Two steps of tolerance per channel leave room for rounding in sampling and blending.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], 2) << what << " channel " << i;
    }

    // Set in SetUp from the shared manager and not owned by the fixture.
    ZPSpriteManager* sprites = nullptr;
    std::shared_ptr<spine::SkeletonData> heldData;
};

// ---- atlas and data cache ----

TEST_F(SpineSkeletonTest, AtlasTextOfASheetAndItsPage)
{
    addSheetImage("golden.png");
    addPackageFile("golden.json", readText(fixture("golden.json")));
    ASSERT_NE(sprites->addSpritesWithResourceID(kGoldenID, "Basic"), nullptr);

    // The whole text is compared, so a change of spacing, order or number format fails here. The
    // fractions are kept in the text and get lost when the atlas is read back, as the region
    // checks below show.
    EXPECT_EQ(sprites->createAtlasTextForResourceID(kGoldenID),
              "Spine+Test+golden.png\n"
              "size: 256,128\n"
              "format: RGBA8888\n"
              "filter: Linear,Linear\n"
              "repeat: none\n"
              "a\n"
              "  rotate:false\n"
              "  xy: 0.500000, 0.500000\n"
              "  size: 10.500000, 20.500000\n"
              "  orig: 10.500000, 20.500000\n"
              "  offset: 0, 0\n"
              "  index: -1\n");

    // The kit reads it back: one page named and sized after the sheet, carrying its ID.
    std::shared_ptr<spine::Atlas> atlas = sprites->getSpineAtlasForResource(kGoldenID);
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getPages().size(), 1u);
    const spine::AtlasPage& page = *atlas->getPages()[0];
    EXPECT_EQ(ZPSpineTextureLoader::resourceIDOfPage(page), kGoldenID);
    EXPECT_EQ(page.width, 256);
    EXPECT_EQ(page.height, 128);
    spine::AtlasRegion* region = atlas->findRegion("a");
    ASSERT_NE(region, nullptr);
    // The text says 10.5 x 20.5, but a region holds whole numbers, so the halves are cut off.
    EXPECT_EQ(region->width, 10);
    EXPECT_EQ(region->height, 20);
    // Compares the pointers: the second request has to return the same object and not an equal one
    // parsed again.
    EXPECT_EQ(sprites->getSpineAtlasForResource(kGoldenID), atlas) << "one atlas per sheet";
}

TEST_F(SpineSkeletonTest, SheetsThatAreNotLoadedGiveNothing)
{
    // All four requests share one captured log, so the checks after it prove that each message
    // appears, not which call wrote it.
    const std::string log = logOf([&] {
        EXPECT_EQ(sprites->getOrCreateSpineData("Spine+Test+none.png"), nullptr);
        EXPECT_FALSE(sprites->createAtlasForResourceID("Spine+Test+none.png"));
        EXPECT_FALSE(sprites->getSkeletonDataForResource("Spine+Test+none.png", "hero.json"));
        EXPECT_FALSE(sprites->getAnimationStateDataForResource("Spine+Test+none.png", "hero.json"));
    });
    EXPECT_TRUE(contains(log, "Attempted to get the spline data for a non loaded or non existing sprite map "
                              "Spine+Test+none.png"));
    EXPECT_TRUE(contains(log, "No sprite data when attempting to create atlas for Spine+Test+none.png"));
    EXPECT_TRUE(contains(log, "Failed to create spine atlas"));
}

TEST_F(SpineSkeletonTest, SkeletonFilesAreReadByNameAndCached)
{
    const std::string hero = readText(fixture("hero.json"));
    struct Case {
        const char* file;
        bool loads;
    };
    // ".json" anywhere in the name means JSON; anything else is the binary form, which this
    // build does not read (so the same JSON text under a binary name gives nothing).
    const std::vector<Case> cases = {{"hero.json", true}, {"hero.json.bak", true}, {"hero.skel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // "hero.json" is already in storage from SetUp. The other names get the same text, so a
        // different outcome can come from the file name alone.
        if (std::string(c.file) != "hero.json")
            addPackageFile(c.file, hero);
        auto data = sprites->getSkeletonDataForResource(kSheetID, c.file);
        EXPECT_EQ(static_cast<bool>(data), c.loads);
        // For a file that loads, this is the same object again. For "hero.skel" both answers are
        // empty, so it shows that asking again changes nothing.
        EXPECT_EQ(sprites->getSkeletonDataForResource(kSheetID, c.file), data) << "cached";
        EXPECT_EQ(static_cast<bool>(sprites->getAnimationStateDataForResource(kSheetID, c.file)), c.loads);
    }
    auto mixing = sprites->getAnimationStateDataForResource(kSheetID, "hero.json");
    ASSERT_TRUE(mixing);
    // The default mix is the cross-fade time in seconds for a change between two animations that
    // have no mix time of their own.
    EXPECT_FLOAT_EQ(mixing->getDefaultMix(), 0.5f);
    EXPECT_EQ(sprites->getAnimationStateDataForResource(kSheetID, "hero.json"), mixing);
    // The mixing data points at the cached skeleton data and has no copy, so a skeleton and an
    // animation state made from the two caches belong together.
    EXPECT_EQ(mixing->getSkeletonData(), sprites->getSkeletonDataForResource(kSheetID, "hero.json").get());
}

TEST_F(SpineSkeletonTest, UnreadableFilesAreReadOnceMissingFilesAgain)
{
    // Unreadable: cached as empty, so a repaired file is not seen.
    addPackageFile("broken.json", readText(fixture("broken.json")));
    EXPECT_FALSE(sprites->getSkeletonDataForResource(kSheetID, "broken.json"));
    addPackageFile("broken.json", readText(fixture("hero.json")));
    EXPECT_FALSE(sprites->getSkeletonDataForResource(kSheetID, "broken.json")) << "read once";
    ASSERT_NE(sprites->getOrCreateSpineData(kSheetID), nullptr);
    // The entry exists although its value is empty. That is how a file which was tried and could
    // not be read differs from one that was never found, and it is why the repaired text above is
    // not picked up.
    EXPECT_EQ(sprites->getOrCreateSpineData(kSheetID)->skeletonData.count("broken.json"), 1u);

    // Missing: reported and asked again next time.
    const std::string log = logOf([&] { EXPECT_FALSE(sprites->getSkeletonDataForResource(kSheetID, "later.json")); });
    EXPECT_TRUE(contains(log, "Unable to find path to resource for Spine skeleton for Spine+Test+later.json"));
    addPackageFile("later.json", readText(fixture("hero.json")));
    // The failed lookup must leave no entry behind, or the file added in the meantime would stay
    // unseen for as long as the cache lives.
    EXPECT_TRUE(sprites->getSkeletonDataForResource(kSheetID, "later.json"));
}

TEST_F(SpineSkeletonTest, ResourceIDsWithoutAPackageAreRefused)
{
    // A sheet loaded by path has no package to hold a skeleton file.
    const std::string path = ZPFileManager::getStoragePathForFile("Spine+Test+sheet.png");
    fs::copy_file(path, ZPPlatform::getNoBackupPath() + "/loose.png");
    fs::copy_file(fixture("sheet.json"), ZPPlatform::getNoBackupPath() + "/loose.json");
    // The path itself is the resource ID here. It loads as a sheet, but it has no package part
    // that "hero.json" could be appended to.
    const std::string looseID = ZPPlatform::getNoBackupPath() + "/loose.png";
    ASSERT_NE(sprites->addSpritesWithResourceID(looseID, "Basic"), nullptr);
    const std::string log = logOf([&] { EXPECT_FALSE(sprites->getSkeletonDataForResource(looseID, "hero.json")); });
    EXPECT_TRUE(contains(log, "Illegal resource ID to append"));
}

// ---- drawing ----

TEST_F(SpineSkeletonTest, RegionVerticesFollowTheBoneAndThePosition)
{
    // The flag is 16 x 16 and its centre lies 20 from the parent. Drawn at (32, 32), the centre is
    // (52, 32) at rest, giving x 44 to 60 and y 24 to 40. Turned by 90 degrees the centre is (32,
    // 52), and the right-bottom offset (8, -8) becomes (8, 8), giving (40, 60).
    auto skeleton = hero();
    ASSERT_TRUE(skeleton);
    struct Pose {
        const char* what;
        float parentRotation;
        // right-bottom, right-top, left-bottom, left-top
        float corners[4][2];
    };
    // The flag hangs 20 along the parent: turning the parent by 90 degrees carries it up.
    const std::vector<Pose> poses = {
        {"at rest", 0.0f, {{60, 24}, {60, 40}, {44, 24}, {44, 40}}},
        {"parent turned 90", 90.0f, {{40, 60}, {24, 60}, {40, 44}, {24, 44}}},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.what);
        skeleton->findBone("parent")->setRotation(pose.parentRotation);
        skeleton->updateWorldTransform();
        // Empties the queue so that the new vertices start at 0. Without it the second pose would
        // be queued behind the first and the checks would read the old corners.
        sprites->executeDraw();
        sprites->drawSkeleton(skeleton, zcore::Vec3(32, 32, 0.25f), kWhite);
        ASSERT_EQ(sprites->getQueuedVertexCount(), 8) << "a quad, then the mesh";
        ASSERT_EQ(sprites->getQueuedIndexCount(), 12);
        // "arrow" takes 16 x 16 pixels at (16, 0) of a 256 x 128 sheet, so u runs from 0.0625 to
        // 0.125 and v from 0 to 0.125. The image's top row has v = 0, so the bottom corners carry
        // the larger v.
        const float uv[4][2] = {{32.0f / 256, 16.0f / 128}, {32.0f / 256, 0}, {16.0f / 256, 16.0f / 128}, {16.0f / 256, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(vertex(i).x, pose.corners[i][0], 1e-4) << i;
            EXPECT_NEAR(vertex(i).y, pose.corners[i][1], 1e-4) << i;
            EXPECT_FLOAT_EQ(vertex(i).z, 0.25f);
            EXPECT_FLOAT_EQ(vertex(i).u, uv[i][0]) << i;
            EXPECT_FLOAT_EQ(vertex(i).v, uv[i][1]) << i;
            // The bone's turn is already in x and y. A rotation in the vertex as well would turn
            // the quad twice.
            EXPECT_EQ(vertex(i).rotation, 0.0f);
        }
        // With the corners in the order right-bottom, right-top, left-bottom, left-top, the two
        // triangles share the edge from 1 to 2 and together cover the quad.
        const uint16_t expected[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(sprites->getIndexBuffer()[i], expected[i]);
    }
}

TEST_F(SpineSkeletonTest, RegionAndMeshShowTheImageTheRightWayUp)
{
    auto skeleton = hero();
    ASSERT_TRUE(skeleton);
    // Drawing into the batch just queues vertices. The pixels exist after executeDraw, so it has
    // to come before the reads.
    sprites->drawSkeleton(skeleton, zcore::Vec3(32, 32, 0), kWhite);
    sprites->executeDraw();
    glFinish();
    // The flag covers 44..60 x 24..40; the mesh 28..36 x 28..36.
    expectNear(glPixel(48, 36), kTopLeft, "upper left of the flag");
    // The sample points are the centres of the 8 x 8 quadrants: the flag's middle is (52, 32), so
    // 48 and 56 lie halfway across in x, and 28 and 36 in y. An image flipped either way would
    // swap the colours.
    expectNear(glPixel(56, 36), kTopRight, "upper right of the flag");
    expectNear(glPixel(48, 28), kBottomLeft, "lower left of the flag");
    expectNear(glPixel(56, 28), kBottomRight, "lower right of the flag");
    expectNear(glPixel(32, 32), {255, 255, 255, 255}, "mesh");
    // x = 38 lies between the mesh's right edge at 36 and the flag's left edge at 44, so the
    // cleared background has to show.
    expectNear(glPixel(38, 32), {0, 0, 0, 255}, "nothing between");
    expectNear(glPixel(32, 38), {0, 0, 0, 255}, "nothing above the mesh");
}

TEST_F(SpineSkeletonTest, ColoursMultiplyAndStayInRange)
{
    auto skeleton = hero();
    ASSERT_TRUE(skeleton);
    struct Case {
        const char* what;
        spine::Color skeletonColor;
        zcore::Vec4 tint;
        unsigned char r, g, b, a;
    };
    // The product is scaled to 255 and cut, not rounded: 0.5 gives 127.5 and so 127, and 0.5 * 0.5
    // gives 63.75 and so 63. In the last case a tint of 4 ends at 255 and a red of -0.1 at 0.
    const std::vector<Case> cases = {
        {"half red tint", {1, 1, 1, 1}, {0.5f, 1, 1, 1}, 127, 255, 255, 255},
        {"skeleton times tint", {0.5f, 0.5f, 1, 1}, {1, 0.5f, 1, 0.5f}, 127, 63, 255, 127},
        // A tint above 1 or a colour below 0 must not wrap to another byte.
        {"out of range", {-0.1f, 1, 1, 1}, {1, 4, 1, 1}, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        skeleton->getColor() = c.skeletonColor;
        sprites->executeDraw();
        sprites->drawSkeleton(skeleton, zcore::Vec3(0, 0, 0), c.tint);
        // Vertices 0 to 3 are the region and 4 to 7 the mesh. Testing the first and last of both
        // covers the colours of either attachment kind.
        for (int i : {0, 3, 4, 7}) {  // region corners and mesh vertices
            EXPECT_EQ(vertex(i).r, c.r) << i;
            EXPECT_EQ(vertex(i).g, c.g) << i;
            EXPECT_EQ(vertex(i).b, c.b) << i;
            EXPECT_EQ(vertex(i).a, c.a) << i;
        }
    }
}

TEST_F(SpineSkeletonTest, FirstAttachmentAfterOtherQuadsTakesItsOwnBatchKeys)
{
    auto skeleton = hero();
    ASSERT_TRUE(skeleton);
    skeleton->getDrawOrder()[1]->setAttachment(nullptr);  // the flag only
    // Leaves a quad waiting that differs from the skeleton in both sheet and blend mode, so the
    // flag can't join its batch.
    sprites->drawSpriteNamed("1x1", "", "", static_cast<uint16_t>(BlendModeType::Add), 0, zcore::Mat4::IDENTITY,
                             kWhite, nullptr, zcore::Rect::ZERO);
    // Taken after the quad is queued, so the one extra draw call counted below is the quad's. The
    // flag itself stays queued, which the four vertices at the end confirm.
    const long before = sprites->getDrawCallCount();
    sprites->drawSkeleton(skeleton, zcore::Vec3(0, 0, 0), kWhite);
    EXPECT_EQ(sprites->getDrawCallCount(), before + 1) << "the other quads are drawn first";
    EXPECT_EQ(sprites->getCurrentMapID(), kSheetID);
    EXPECT_EQ(sprites->getCurrentBlendMode(), static_cast<uint16_t>(BlendModeType::Normal));
    EXPECT_EQ(sprites->getQueuedVertexCount(), 4);
}

TEST_F(SpineSkeletonTest, ReleasedSheetStopsTheSkeletonButKeepsItsData)
{
    auto skeleton = hero();
    ASSERT_TRUE(skeleton);
    // The skeleton is made first, while its sheet is still loaded. The removal then takes away the
    // texture, but not the data that heldData and the cache share.
    sprites->removeSpritesWithResourceID(kSheetID);
    const std::string log = logOf([&] { sprites->drawSkeleton(skeleton, zcore::Vec3(0, 0, 0), kWhite); });
    EXPECT_TRUE(contains(log, "ZPSpriteManager drawSkeleton ERROR: the map ID " + kSheetID + " does not exist."));
    EXPECT_EQ(sprites->getQueuedVertexCount(), 0);
    EXPECT_EQ(sprites->getQueuedIndexCount(), 0);
    // The cached data outlives the sheet.
    EXPECT_EQ(sprites->getSkeletonDataForResource(kSheetID, "hero.json"), heldData);
}

TEST_F(SpineSkeletonTest, MeshesNeverOverflowTheBatch)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> meshes;  // vertices, indices per slot
        long draws;                               // batches drawn while queueing
        int vertices, indices;                    // left queued
    };
    // The batch holds 800 vertices and 2400 indices. 500 + 500 vertices exceed it, so the first
    // mesh is drawn and the second stays queued; 2100 + 600 indices do the same with vertices to
    // spare. A mesh that is too big on its own, by vertices or by indices, is left out without a
    // draw, and the small mesh after it is still queued.
    const std::vector<Case> cases = {
        {"vertices full", {{500, 1500}, {500, 1500}}, 1, 500, 1500},
        {"indices full", {{300, 2100}, {300, 600}}, 1, 300, 600},
        {"exactly full", {{800, 2400}}, 0, 800, 2400},
        {"too many vertices", {{801, 3}, {4, 6}}, 0, 4, 6},
        {"too many indices", {{100, 2403}, {4, 6}}, 0, 4, 6},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        // Skeleton data is cached by file name, so every case needs its own file. Reusing a name
        // would return the meshes of an earlier case.
        const std::string file = "mesh" + std::to_string(n) + ".json";
        addPackageFile(file, meshSkeleton(c.meshes).dump());
        auto data = sprites->getSkeletonDataForResource(kSheetID, file);
        ASSERT_TRUE(data);
        auto skeleton = std::make_shared<spine::Skeleton>(data.get());
        skeleton->updateWorldTransform();
        // Draws what the previous case left queued before the counter is read, so those leftovers
        // are not counted as this case's draws.
        sprites->executeDraw();
        const long before = sprites->getDrawCallCount();
        logOf([&] { sprites->drawSkeleton(skeleton, zcore::Vec3(0, 0, 0), kWhite); });
        EXPECT_EQ(sprites->getDrawCallCount() - before, c.draws);
        EXPECT_EQ(sprites->getQueuedVertexCount(), c.vertices);
        EXPECT_EQ(sprites->getQueuedIndexCount(), c.indices);
        // Indices count from the start of the current batch. If a mesh queued after a draw kept
        // the offset of the meshes before it, its indices would point past the queued vertices.
        for (int i = 0; i < sprites->getQueuedIndexCount(); ++i)
            ASSERT_LT(sprites->getIndexBuffer()[i], sprites->getQueuedVertexCount()) << i;
    }
}

// ---- the node ----

// Counts the handlers the node runs for animation events.
class CountingSpine : public NodeSpine {
public:
    using NodeSpine::NodeSpine;
    // One "event:tag" entry per handler run, in the order they ran, so a test can compare both
    // number and sequence.
    std::vector<std::string> ran;

protected:
    void runEventHandler(const json& action, const std::string& eventName) override
    {
        // Recorded before the base class runs the action, so the entry is there whatever the
        // action does. An action without a "Tag" leaves the part after the colon empty.
        ran.push_back(eventName + ":" + action.value("Tag", ""));
        NodeSpine::runEventHandler(action, eventName);
    }
};

class SpineNodeTest : public SpineSkeletonTest {
protected:
    void SetUp() override
    {
        SpineSkeletonTest::SetUp();
        if (HasFatalFailure())
            return;
        controller = ZPNodeController::createNodeController();
    }

    void TearDown() override
    {
        // The node tree is released before the base fixture is taken down, so nodes that nobody
        // else holds end while the test's surroundings still exist.
        controller.reset();
        SpineSkeletonTest::TearDown();
    }

    std::shared_ptr<CountingSpine> load(json description)
    {
        std::weak_ptr<NodeBase> root = controller->getRootNode();
        auto node = ZPNodeFactory::create<CountingSpine>(description, "Hero", nullptr, kSheetID, "", root);
        // The node is added under the root and initialised before it is returned, so tests can
        // look at its skeleton and animation state at once. The controller and the test then both
        // hold it.
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        return node;
    }

    static json heroDescription()
    {
        // A node scale of 16 corresponds to a skeleton scale of 1, so the fixture's own measures
        // hold in the tests. "step" has a handler and "quiet" is left without one on purpose; the
        // event test needs both.
        return {{"SpineFile", "hero.json"},
                {"StartAnimation", "walk"},
                {"Scale", {{"X", 16}, {"Y", 16}, {"Z", 16}}},
                {"EventHandlers", {{"step", {{"ActionType", "Wait"}, {"Tag", "stepped"}}}}}};
    }

    std::shared_ptr<ZPNodeController> controller;
};

TEST_F(SpineNodeTest, KeysDefaultsAndType)
{
    auto node = load(json::object());
    EXPECT_EQ(node->getType(), "NodeSpine");
    EXPECT_TRUE(node->amIOfType("NodeSpine"));
    EXPECT_TRUE(node->amIOfType("NodeBase"));
    EXPECT_FALSE(node->amIOfType("NodePoint"));
    EXPECT_EQ(node->getSprite(), "1x1");
    EXPECT_TRUE(node->getEventHandlers().is_null());
    EXPECT_TRUE(node->getLoop());

    // Wrong types from a downloaded layout are refused, not thrown.
    logOf([&] {
        // setNodeValue returns true for a value it refuses too, so the result doesn't tell whether
        // the value was taken. The getters checked afterwards do.
        EXPECT_TRUE(node->setNodeValue(5, "Loop"));
        EXPECT_TRUE(node->setNodeValue(json::array(), "SpineFile"));
    });
    EXPECT_TRUE(node->getLoop());
    EXPECT_TRUE(node->getSpineFile().empty());
    EXPECT_TRUE(node->setNodeValue(false, "Loop"));
    EXPECT_TRUE(node->setNodeValue("x.json", "SpineFile"));
    EXPECT_TRUE(node->setNodeValue("run", "StartAnimation"));
    EXPECT_FALSE(node->getLoop());
    EXPECT_EQ(node->getSpineFile(), "x.json");
    EXPECT_EQ(node->getStartAnimation(), "run");
}

TEST_F(SpineNodeTest, WithoutSkeletonDataTheNodeNeitherAdvancesNorDraws)
{
    std::shared_ptr<CountingSpine> node;
    const std::string log = logOf([&] { node = load({{"SpineFile", "missing.json"}, {"StartAnimation", "walk"}}); });
    EXPECT_TRUE(contains(log, "Failed to find needed skeleton data for missing.json"));
    EXPECT_FALSE(node->getSkeleton());
    EXPECT_FALSE(node->getAnimationState());
    // Neither call may rely on a skeleton or an animation state, since both pointers are empty
    // after the failed load.
    node->advanceByTime(0.5f);
    node->render();
    EXPECT_EQ(sprites->getQueuedVertexCount(), 0);
}

TEST_F(SpineNodeTest, RegionAndMeshAreBothOffsetByTheNodePosition)
{
    json description = heroDescription();
    description["Position"] = {{"X", 30}, {"Y", 20}, {"Z", 0}};
    auto node = load(description);
    ASSERT_TRUE(node->getSkeleton());
    EXPECT_FLOAT_EQ(node->getSkeleton()->getScaleX(), 1.0f) << "a scale of 16 gives the skeleton its own size";
    // The corners are checked against the position the node really has, and that position against
    // the description first. With the node at (30, 20), region vertex 0 is expected at (58, 12)
    // and mesh vertex 4 at (26, 16).
    const zcore::Vec3 at = node->getTransformation().getRawPosition();
    ASSERT_NEAR(at.x, 30.0f, 1e-4);
    ASSERT_NEAR(at.y, 20.0f, 1e-4);

    node->render();
    ASSERT_EQ(sprites->getQueuedVertexCount(), 8);
    struct Corner {
        const char* what;
        int vertex;
        float x, y;
    };
    const std::vector<Corner> corners = {
        {"region right-bottom", 0, 28, -8}, {"region left-top", 3, 12, 8},
        {"mesh first", 4, -4, -4},          {"mesh third", 6, 4, 4},
    };
    for (const Corner& c : corners) {
        EXPECT_NEAR(vertex(c.vertex).x, at.x + c.x, 1e-4) << c.what;
        EXPECT_NEAR(vertex(c.vertex).y, at.y + c.y, 1e-4) << c.what;
    }

    // A transparent node draws nothing.
    sprites->executeDraw();
    // The queue was emptied just before, so a count of 0 after rendering shows that an alpha of 0
    // queues nothing.
    node->setColor(zcore::Vec4(1, 1, 1, 0));
    node->render();
    EXPECT_EQ(sprites->getQueuedVertexCount(), 0);
}

TEST_F(SpineNodeTest, EventsRunTheirHandlerOncePerOccurrence)
{
    struct Case {
        bool loop;
        int steps;  // "step" occurs twice per pass of the one-second animation
    };
    // Two seconds are two passes of the animation: looping gives 2 * 2 = 4 steps, while a single
    // run stops after the first pass with 2. "quiet" occurs once per pass, hence half as many
    // reports as steps.
    for (const Case& c : {Case{true, 4}, Case{false, 2}}) {
        SCOPED_TRACE(c.loop ? "looping" : "once");
        json description = heroDescription();
        description["Loop"] = c.loop;
        auto node = load(description);
        ASSERT_TRUE(node->getAnimationState());
        const std::string log = logOf([&] {
            for (int frame = 0; frame < 20; ++frame)  // two seconds
                node->advanceByTime(0.1f);
        });
        EXPECT_EQ(node->ran, std::vector<std::string>(static_cast<size_t>(c.steps), "step:stepped"));
        // "quiet" has no handler: reported once per pass.
        size_t reports = 0;
        // Each search starts one character after the last hit, so every report in the log is
        // counted and the loop ends when none is left.
        for (size_t at = log.find("No handler found for spline event: quiet"); at != std::string::npos;
             at = log.find("No handler found for spline event: quiet", at + 1))
            ++reports;
        EXPECT_EQ(reports, static_cast<size_t>(c.steps / 2));
        // Takes the node out of the tree before the next case loads its own, so the cases don't
        // run side by side.
        controller->removeNode(node);
    }
}

TEST_F(SpineNodeTest, OnlyUserEventsRunHandlers)
{
    auto node = load(heroDescription());
    spine::EventData stepData("step");
    spine::Event step(0.25f, stepData, stepData);
    // The same valid event goes in with every type, so the type alone decides that no handler
    // runs. The track entry is null, so the callback has to manage without one.
    for (spine::EventType type : {spine::EventType_Start, spine::EventType_Interrupt, spine::EventType_End,
                                  spine::EventType_Complete, spine::EventType_Dispose})
        node->callback(node->getAnimationState().get(), type, nullptr, &step);
    EXPECT_TRUE(node->ran.empty());
    node->callback(node->getAnimationState().get(), spine::EventType_Event, nullptr, &step);
    EXPECT_EQ(node->ran.size(), 1u);

    // Without its controller the node runs nothing.
    controller.reset();
    // The test still holds the node, so it outlives its controller. The event type is the one that
    // ran a handler a moment ago, and the count staying at 1 shows that the missing controller
    // stops it.
    node->callback(nullptr, spine::EventType_Event, nullptr, &step);
    EXPECT_EQ(node->ran.size(), 1u);
}

TEST_F(SpineNodeTest, KeysChangedAfterLoadDoNotReachTheAnimation)
{
    auto node = load(heroDescription());
    ASSERT_TRUE(node->getAnimationState());
    // Track 0 is where the node plays its start animation. The entry's address serves as its
    // identity: a restarted animation would put another entry there.
    spine::TrackEntry* playing = node->getAnimationState()->getCurrent(0);
    ASSERT_NE(playing, nullptr);
    node->setNodeValue(false, "Loop");
    node->setNodeValue("other.json", "SpineFile");
    EXPECT_EQ(node->getAnimationState()->getCurrent(0), playing);
    // The entry took its own loop flag when the animation was started, so the node's new value
    // doesn't change what is already playing.
    EXPECT_TRUE(playing->getLoop());
}

}  // namespace
