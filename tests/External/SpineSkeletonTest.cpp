/*
 * Checks the poses and vertices of a loaded skeleton against values worked out by hand. A typical
 * test loads the fixture, sometimes after editing its JSON text, changes bones locally, calls
 * updateWorldTransform and then reads bone matrices or computes attachment vertices. The order
 * matters, because local changes reach the world values only through that update.
 */
#include <cmath>

#include "SpineTestFixture.h"

using namespace spinetest;

namespace {
// For results that pass through sine and cosine, where a turn of 90 degrees need not give an exact
// 0.
constexpr float kTolerance = 1e-4f;
}

TEST(SpineSkeleton, FixtureSetupPose)
{
    auto hero = loadHero();
    ASSERT_NE(hero->data, nullptr);
    spine::Skeleton& skeleton = *hero->skeleton;
    ASSERT_EQ(skeleton.getSlots().size(), 2u);
    ASSERT_EQ(skeleton.getDrawOrder().size(), 2u);
    EXPECT_EQ(skeleton.getDrawOrder()[0], skeleton.getSlots()[0]);

    spine::Slot& body = hero->slot("body");
    spine::Slot& hand = hero->slot("hand");
    EXPECT_EQ(&hand.getBone(), &hero->bone("arm"));
    EXPECT_EQ(body.getData().getBlendMode(), spine::BlendMode_Normal);
    EXPECT_EQ(hand.getData().getBlendMode(), spine::BlendMode_Additive);
    EXPECT_FLOAT_EQ(hand.getColor().r, 1.0f);
    // A colour byte of 128 becomes 128 / 255, about 0.502, so that 255 maps to exactly 1.
    EXPECT_FLOAT_EQ(hand.getColor().g, 128.0f / 255);
    EXPECT_FLOAT_EQ(hand.getColor().b, 0.0f);
    EXPECT_FLOAT_EQ(hand.getColor().a, 128.0f / 255);

    ASSERT_NE(body.getAttachment(), nullptr);
    ASSERT_NE(hand.getAttachment(), nullptr);
    // isExactly compares the concrete type and not its bases, which is why the mesh below fails
    // against VertexAttachment.
    EXPECT_TRUE(body.getAttachment()->getRTTI().isExactly(spine::RegionAttachment::rtti));
    EXPECT_FALSE(body.getAttachment()->getRTTI().isExactly(spine::MeshAttachment::rtti));
    EXPECT_TRUE(hand.getAttachment()->getRTTI().isExactly(spine::MeshAttachment::rtti));
    EXPECT_FALSE(hand.getAttachment()->getRTTI().isExactly(spine::VertexAttachment::rtti));

    // Attachment -> atlas region -> page -> the sheet's resource ID.
    for (spine::Slot* slot : skeleton.getDrawOrder()) {
        // Both renderer objects are untyped pointers, so these casts are unchecked. The page's one
        // is the std::string that RecordingLoader::load allocated.
        auto* region = static_cast<spine::AtlasRegion*>(slot->getAttachment()->getRendererObject());
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(*static_cast<std::string*>(region->page->getRendererObject()), "Type+Key+hero.png");
    }
}

TEST(SpineSkeleton, WorldTransformsMatchTheAnalyticValues)
{
    // The arm's matrix takes a local point to x' = a * x + b * y + worldX and y' = c * x + d * y +
    // worldY, so a and c are where its x axis points, b and d its y axis.
    struct Case {
        const char* label;
        float rootRotation, rootX, rootY, rootScaleX, armRotation, skeletonScaleX, skeletonScaleY;
        float a, b, c, d, worldX, worldY;  // of the arm
    };
    const float h = std::sqrt(0.5f);
    // The arm sits at (20, 10) on the root. Moved and stretched: 5 + 2 * 20 = 45 and 7 + 10 = 17.
    // Stretched, then turned 90: (20, 10) becomes (40, 10) and then (-10, 40). The arm's own
    // rotation changes its matrix but not its position.
    const std::vector<Case> cases = {
        {"setup", 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 20, 10},
        {"parent turned 90 moves the child", 90, 0, 0, 1, 0, 1, 1, 0, -1, 1, 0, -10, 20},
        {"both turned 90", 90, 0, 0, 1, 90, 1, 1, -1, 0, 0, -1, -10, 20},
        {"child turned 45", 0, 0, 0, 1, 45, 1, 1, h, -h, h, h, 20, 10},
        {"skeleton scaled and flipped", 0, 0, 0, 1, 0, 2, -1, 2, 0, 0, -1, 40, -10},
        {"parent moved and stretched", 0, 5, 7, 2, 0, 1, 1, 2, 0, 0, 1, 45, 17},
        {"stretched parent turned 90", 90, 0, 0, 2, 0, 1, 1, 0, -1, 2, 0, -10, 40},
    };
    auto hero = loadHero();
    ASSERT_NE(hero->data, nullptr);
    for (const Case& c : cases) {
        spine::Bone& root = hero->bone("root");
        spine::Bone& arm = hero->bone("arm");
        root.setRotation(c.rootRotation);
        root.setX(c.rootX);
        root.setY(c.rootY);
        root.setScaleX(c.rootScaleX);
        arm.setRotation(c.armRotation);
        hero->skeleton->setScaleX(c.skeletonScaleX);
        hero->skeleton->setScaleY(c.skeletonScaleY);
        hero->skeleton->updateWorldTransform();
        EXPECT_NEAR(arm.getA(), c.a, kTolerance) << c.label;
        EXPECT_NEAR(arm.getB(), c.b, kTolerance) << c.label;
        EXPECT_NEAR(arm.getC(), c.c, kTolerance) << c.label;
        EXPECT_NEAR(arm.getD(), c.d, kTolerance) << c.label;
        EXPECT_NEAR(arm.getWorldX(), c.worldX, kTolerance) << c.label;
        EXPECT_NEAR(arm.getWorldY(), c.worldY, kTolerance) << c.label;
        // Each case also sets all seven of its inputs itself, so nothing carries over from the
        // case before.
        hero->skeleton->setToSetupPose();
    }
}

TEST(SpineSkeleton, RegionCornersAndTextureCoordinatesPairUpForTheSpriteBatch)
{
    auto hero = loadHero();
    ASSERT_NE(hero->data, nullptr);
    auto& region = *static_cast<spine::RegionAttachment*>(hero->slot("body").getAttachment());
    // 16 x 8 centred on (5, 0): pairs bottom-left, upper-left, upper-right, bottom-right.
    const std::vector<float> offsets = {-3, -4, -3, 4, 13, 4, 13, -4};
    // Region "a": u 0.125..0.375, v (top) 0.5, v2 (bottom) 0.75.
    const std::vector<float> uvs = {0.375f, 0.75f, 0.125f, 0.75f, 0.125f, 0.5f, 0.375f, 0.5f};
    // The two arrays start at different corners: offsets at bottom-left, texture coordinates at
    // bottom-right. Offset pair k therefore belongs to uv pair (k + 1) % 4, for example
    // bottom-left is offset pair 0 and uv pair 1. Pairing them by equal index would turn the image
    // by a corner.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(region.getOffset()[i], offsets[i], kTolerance) << i;
        EXPECT_FLOAT_EQ(region.getUVs()[i], uvs[i]) << i;
    }
    // The batch writes right-bottom, right-top, left-bottom, left-top from these pairs: the
    // corner's side must match the texture's side (bottom is v2 in the image).
    const int offsetPair[4] = {3, 2, 0, 1}, uvPair[4] = {0, 3, 1, 2};
    const bool right[4] = {true, true, false, false}, top[4] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        const float x = region.getOffset()[2 * offsetPair[i]], y = region.getOffset()[2 * offsetPair[i] + 1];
        const float u = region.getUVs()[2 * uvPair[i]], v = region.getUVs()[2 * uvPair[i] + 1];
        // The limits are the centres: x 5, y 0, u 0.25 and v 0.625. v grows downwards in the
        // image, so the top is the smaller v while it is the larger y.
        EXPECT_EQ(x > 5, right[i]) << i;
        EXPECT_EQ(y > 0, top[i]) << i;
        EXPECT_EQ(u > 0.25f, right[i]) << i;
        EXPECT_EQ(v < 0.625f, top[i]) << i;
    }
    // Through a bone turned 90 at (-10, 20).
    hero->bone("root").setRotation(90);
    hero->skeleton->updateWorldTransform();
    float world[8];
    // The root stays at the origin, so the corners only turn: (-3, -4) becomes (4, -3). Offset 0
    // and stride 2 pack the four pairs tightly into the eight floats.
    region.computeWorldVertices(hero->bone("root"), world, 0, 2);
    const float expected[8] = {4, -3, -4, -3, -4, 13, 4, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(world[i], expected[i], kTolerance) << i;
}

TEST(SpineSkeleton, RotatedAndScaledRegionAttachment)
{
    std::string json = readFixture("hero.json");
    const std::string plain = R"("body": { "x": 5, "y": 0, "width": 16, "height": 8, "path": "a" })";
    // The text must match the fixture exactly; if it is not found, replace throws
    // std::out_of_range and the test fails instead of checking an unedited skeleton.
    json.replace(json.find(plain), plain.size(),
                 R"("body": { "x": 1, "y": 2, "rotation": 90, "scaleX": 2, "width": 16, "height": 8, "path": "a" })");
    auto hero = loadHero(json);
    ASSERT_NE(hero->data, nullptr);
    auto& region = *static_cast<spine::RegionAttachment*>(hero->slot("body").getAttachment());
    // Local corners (-16, -4) .. (16, 4) turned 90: (x, y) -> (-y, x), then moved by (1, 2).
    const float expected[8] = {5, -14, -3, -14, -3, 18, 5, 18};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(region.getOffset()[i], expected[i], kTolerance) << i;
}

TEST(SpineSkeleton, MeshWorldVerticesLandAtTheStrideAndLeaveTheRestAlone)
{
    auto hero = loadHero();
    ASSERT_NE(hero->data, nullptr);
    spine::Slot& hand = hero->slot("hand");
    auto& mesh = *static_cast<spine::MeshAttachment*>(hand.getAttachment());
    ASSERT_EQ(mesh.getWorldVerticesLength(), 8u);
    EXPECT_EQ(std::vector<unsigned short>(mesh.getTriangles().begin(), mesh.getTriangles().end()),
              (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));
    // Region "b" spans u 0.5..1 and v 0..1.
    const std::vector<float> uvs = {0.5f, 1, 1, 1, 1, 0, 0.5f, 0};
    ASSERT_EQ(mesh.getUVs().size(), uvs.size());
    for (std::size_t i = 0; i < uvs.size(); ++i)
        EXPECT_FLOAT_EQ(mesh.getUVs()[i], uvs[i]) << i;

    struct Case {
        float rootRotation;
        float expected[8];
    };
    const std::vector<Case> cases = {
        {0, {20, 5, 30, 5, 30, 15, 20, 15}},
        // The arm sits at (-10, 20) and is turned 90: (x, y) -> (-y, x).
        {90, {-5, 20, -5, 30, -15, 30, -15, 20}},
    };
    for (const Case& c : cases) {
        hero->bone("root").setRotation(c.rootRotation);
        hero->skeleton->updateWorldTransform();
        // Seven floats per sprite vertex, position at float 2.
        std::vector<float> batch(7 * 4 + 3, -99.0f);
        // The buffer has 31 floats, filled with a marker no expected vertex contains. Writing
        // starts at float 2 and steps by 7, so vertex 1 lands in floats 9 and 10 and vertex 3 in
        // 23 and 24. The checks below look for the marker around the positions and at the very
        // end.
        mesh.computeWorldVertices(hand, 0, mesh.getWorldVerticesLength(), batch.data() + 2, 0, 7);
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(batch[2 + 7 * v], c.expected[2 * v], kTolerance) << c.rootRotation << " vertex " << v;
            EXPECT_NEAR(batch[3 + 7 * v], c.expected[2 * v + 1], kTolerance) << c.rootRotation << " vertex " << v;
            EXPECT_EQ(batch[7 * v], -99.0f);
            EXPECT_EQ(batch[4 + 7 * v], -99.0f);
        }
        EXPECT_EQ(batch[30], -99.0f);
    }
    // A range past the end is cut short rather than read beyond the mesh.
    hero->bone("root").setRotation(0);
    hero->skeleton->updateWorldTransform();
    std::vector<float> out(4, -99.0f);
    // Float 6 is the x of vertex 3, the last one, so a single pair is written however large the
    // count.
    mesh.computeWorldVertices(hand, 6, 100, out.data(), 0, 2);
    EXPECT_NEAR(out[0], 20, kTolerance);
    EXPECT_NEAR(out[1], 15, kTolerance);
    EXPECT_EQ(out[2], -99.0f);
}

TEST(SpineSkeleton, WeightedMeshBlendsItsBones)
{
    std::string json = readFixture("hero.json");
    const std::string plain = R"("vertices": [ 0, -5, 10, -5, 10, 5, 0, 5 ])";
    // Vertex 0 halfway between the root and arm origins; 1 on the arm; 2 on the root; 3 on
    // the arm offset by (10, 0).
    json.replace(json.find(plain), plain.size(),
                 R"("vertices": [ 2, 0, 0, 0, 0.5, 1, 0, 0, 0.5,  1, 1, 0, 0, 1,  1, 0, 3, 4, 1,  1, 1, 10, 0, 1 ])");
    // The list now holds 24 numbers where four unweighted vertices need 8, so it is read as
    // weighted. Each vertex gives its bone count, then bone, x, y and weight per bone.
    auto hero = loadHero(json);
    ASSERT_NE(hero->data, nullptr);
    spine::Slot& hand = hero->slot("hand");
    ASSERT_NE(hand.getAttachment(), nullptr);
    auto& mesh = *static_cast<spine::MeshAttachment*>(hand.getAttachment());
    hero->bone("arm").setRotation(90);
    hero->skeleton->updateWorldTransform();
    float out[8];
    mesh.computeWorldVertices(hand, 0, 8, out, 0, 2);
    // Vertex 0 is 0.5 * (0, 0) + 0.5 * (20, 10) = (10, 5). Vertex 3 turns with the arm: (10, 0)
    // becomes (0, 10), and adding (20, 10) gives (20, 20).
    const float expected[8] = {10, 5, 20, 10, 3, 4, 20, 20};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], expected[i], kTolerance) << i;
}
