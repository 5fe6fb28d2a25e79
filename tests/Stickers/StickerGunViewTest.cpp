// The sticker editor's gun view: the reductions of the picks on windows of known pixels, and
// the view itself on the headless surface with the fixture gun and its red dot (the two zones),
// the real preview manager, skinner and node preview.

#include "../Collection/GunCardScreenKit.h"

#include <chrono>
#include <cmath>
#include <set>
#include <vector>

#include "MainThreadPump.h"
#include "Items/ZPItem.h"
#include "Rendering/NodeLight.h"
#include "Rendering/NodeShaderSettings.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPPreviewManager.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Stickers/StickerEditorGunView.h"
#include "TwoZoneGunFixture.h"

namespace gun_view_test {

using GV = StickerEditorGunView;
constexpr int kN = 81;

// A 9 x 9 window: count pixels of red value[i] for each i, the rest red 0.
std::vector<uint8_t> windowOfReds(std::initializer_list<std::pair<int, int>> counts)
{
    std::vector<uint8_t> pixels;
    for (const auto& [value, count] : counts)
        for (int i = 0; i < count; ++i)
            pixels.insert(pixels.end(), {uint8_t(value), 0, 0, 255});
    pixels.resize(kN * 4, 0);
    return pixels;
}

// The offset code of a position, as the preview's two-byte pass writes it.
std::array<uint8_t, 2> encodeCoordinate(double t)
{
    const double scaled = t * 256.0;
    const int high = std::min(255, int(std::floor(scaled)));
    int low = std::min(255, int(std::floor((scaled - high) * 256.0)));
    if (high % 2)
        low = 255 - low;
    return {uint8_t(low), uint8_t(high)};
}

void putOffset(std::vector<uint8_t>& pixels, int index, double u, double v)
{
    const auto cu = encodeCoordinate(u);
    const auto cv = encodeCoordinate(v);
    pixels[index * 4 + 0] = cu[0];
    pixels[index * 4 + 1] = cu[1];
    pixels[index * 4 + 2] = cv[0];
    pixels[index * 4 + 3] = cv[1];
}

// A width x height read-back with zone 1 over the given row runs [x0, x1) and 0 elsewhere,
// under a part index of 5 everywhere.
struct Run {
    int y, x0, x1;
};
std::vector<uint8_t> zoneBuffer(int width, int height, std::initializer_list<Run> runs)
{
    std::vector<uint8_t> buffer(std::size_t(width) * height * 4, 0);
    for (std::size_t i = 0; i < buffer.size(); i += 4)
        buffer[i] = 5;
    for (const Run& run : runs)
        for (int x = run.x0; x < run.x1; ++x)
            buffer[(std::size_t(run.y) * width + x) * 4 + GV::kZoneByte] = 1;
    return buffer;
}

}  // namespace gun_view_test

using namespace gun_view_test;

TEST(StickerGunViewReductionTest, DominantValueNeedsTwoThirdsIgnoresHighValuesAndPrefersTheSmallest)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
        int expected;
    };
    const Case cases[] = {
        {"53 of 81 is not enough", windowOfReds({{2, 53}}), 0},
        {"54 of 81 is", windowOfReds({{2, 54}}), 2},
        {"all one value", windowOfReds({{5, 81}}), 5},
        {"63 is the largest value counted", windowOfReds({{63, 60}}), 63},
        {"values above 63 never count", windowOfReds({{64, 60}, {200, 21}}), 0},
        {"a high value does not dilute a dominant one", windowOfReds({{3, 54}, {250, 27}}), 3},
        {"mostly no zone", windowOfReds({{0, 60}, {1, 21}}), 0},
        {"a window too short for its radius", std::vector<uint8_t>(80 * 4, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GV::dominantValue(c.pixels, 4), c.expected);
    }
    // Two values can only tie below the bar (2 x 54 > 81): a tie answers 0.
    EXPECT_EQ(GV::dominantValue(windowOfReds({{9, 40}, {4, 40}, {0, 1}}), 4), 0);
    // Radius 0 is one pixel.
    EXPECT_EQ(GV::dominantValue({7, 0, 0, 255}, 0), 7);
    // A skin-info window: the zone is its blue byte, whatever gun part (red) lies there.
    std::vector<uint8_t> skinInfo;
    for (int i = 0; i < kN; ++i)
        skinInfo.insert(skinInfo.end(), {uint8_t(i < 60 ? 3 : 0), 0, uint8_t(i < 60 ? 1 : 2), 255});
    EXPECT_EQ(GV::dominantValue(skinInfo, 4, GV::kZoneByte), 1);
    EXPECT_EQ(GV::dominantValue(skinInfo, 4), 3);
}

TEST(StickerGunViewReductionTest, OffsetPixelsDecodeWithTheLowByteReversedUnderAnOddHighByte)
{
    struct Case {
        const char* name;
        std::array<uint8_t, 4> pixel;
        float u, v;
    };
    const Case cases[] = {
        {"nothing", {0, 0, 0, 0}, 0.0f, 0.0f},
        {"red 0, green 1: odd high byte", {0, 1, 0, 0}, float(4.0 + 3.984375) / 1024.0f, 0.0f},
        {"red 255, green 1", {255, 1, 0, 0}, 4.0f / 1024.0f, 0.0f},
        {"red 64, green 2: even high byte", {64, 2, 0, 0}, 9.0f / 1024.0f, 0.0f},
        {"v in blue and alpha", {0, 0, 128, 128}, 0.0f, 514.0f / 1024.0f},
        {"the top", {0, 255, 0, 255}, float(1020.0 + 3.984375) / 1024.0f, float(1020.0 + 3.984375) / 1024.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StickerSkinPosition p = GV::decodeOffsetPixel(c.pixel.data());
        EXPECT_FLOAT_EQ(p.u, c.u);
        EXPECT_FLOAT_EQ(p.v, c.v);
    }
    // Every code the encoder writes comes back within its step.
    for (double t = 0.0005; t < 1.0; t += 0.0137) {
        std::vector<uint8_t> pixel(4, 0);
        putOffset(pixel, 0, t, 1.0 - t);
        const StickerSkinPosition p = GV::decodeOffsetPixel(pixel.data());
        EXPECT_NEAR(p.u, t, 1.0 / 65536.0 + 1e-6) << t;
        EXPECT_NEAR(p.v, 1.0 - t, 1.0 / 65536.0 + 1e-6) << t;
    }
}

TEST(StickerGunViewReductionTest, OffsetAveragingNeedsFortyOneSamplesAndTakesTheFifthNearestTheReference)
{
    // 40 gun pixels at u = 0.3: too few.
    std::vector<uint8_t> pixels(kN * 4, 0);
    for (int i = 0; i < 40; ++i)
        putOffset(pixels, i, 0.3, 0.3);
    StickerSkinPosition p = GV::averageOffsetSamples(pixels, 4, {});
    EXPECT_EQ(p.u, 0.0f);
    EXPECT_EQ(p.v, 0.0f);

    // 41: 8 of them (41 / 5) near 0.6, the rest at 0.3. With the reference 0.6 the mean of the
    // 8 near ones; without it the mean of all lies nearer 0.3, and the 8 nearest that are 0.3.
    for (int i = 0; i < 41; ++i)
        putOffset(pixels, i, i < 8 ? 0.6 + i * 0.001 : 0.3, 0.5);
    p = GV::averageOffsetSamples(pixels, 4, {0.6f, 0.5f});
    EXPECT_NEAR(p.u, 0.6035, 1e-4);
    EXPECT_NEAR(p.v, 0.5, 1e-4);
    p = GV::averageOffsetSamples(pixels, 4, {});
    EXPECT_NEAR(p.u, 0.3, 1e-4);

    // A pixel with red 0 and green 0 is no sample, whatever its blue and alpha say.
    std::vector<uint8_t> holes(kN * 4, 0);
    for (int i = 0; i < 41; ++i)
        putOffset(holes, i, 0.5, 0.5);
    holes[0] = holes[1] = 0;  // 40 left
    p = GV::averageOffsetSamples(holes, 4, {});
    EXPECT_EQ(p.u, 0.0f);
}

TEST(StickerGunViewReductionTest, SampleWindowsStayInsideTheScreen)
{
    struct Case {
        int px, py;
        int x, y;
    };
    for (const Case& c : {Case{100, 50, 96, 46}, Case{0, 0, 0, 0}, Case{3, 2, 0, 0}, Case{255, 191, 247, 183},
                          Case{252, 188, 247, 183}, Case{-40, 500, 0, 183}}) {
        SCOPED_TRACE(std::to_string(c.px) + ", " + std::to_string(c.py));
        const GV::WindowOrigin o = GV::sampleWindowOrigin(c.px, c.py, 4, 256, 192);
        EXPECT_EQ(o.x, c.x);
        EXPECT_EQ(o.y, c.y);
    }
    // A screen narrower than the window: the origin stays at 0, never negative.
    EXPECT_EQ(GV::sampleWindowOrigin(3, 3, 4, 5, 5).x, 0);
}

TEST(StickerGunViewReductionTest, PlaceForANewStickerIsTheCentreOfTheWidestClosedRunOfZoneOne)
{
    struct Case {
        const char* name;
        int width, height;
        std::vector<uint8_t> buffer;
        float x, y;
    };
    const Case cases[] = {
        // Rows 0 and 2 are scanned (every hundredth of 200 rows). Row 2's run is the longer.
        {"the widest run, centred", 100, 200, zoneBuffer(100, 200, {{0, 10, 20}, {2, 40, 70}}), 54.0f, 2.0f},
        // A run open at the row's end never counts, however long. (Row 0's run is one row
        // high: the column centring, bounded by 1 on the bottom row, lands on row 1.)
        {"open at the right edge", 100, 200, zoneBuffer(100, 200, {{0, 10, 20}, {2, 30, 100}}), 15.0f, 1.0f},
        // Equal runs: the first found, bottom row first, then leftmost.
        {"equal runs", 100, 200, zoneBuffer(100, 200, {{4, 60, 70}, {2, 70, 80}, {2, 20, 30}}), 24.0f, 2.0f},
        {"no zone 1", 100, 200, zoneBuffer(100, 200, {}), 0.0f, 0.0f},
        // 90 rows: the hundredth is 0; every row is scanned and the scan ends (the top row's
        // bound is H - 2).
        {"under 100 rows", 64, 90, zoneBuffer(64, 90, {{89, 5, 25}}), 15.0f, 88.0f},
        {"no rows", 64, 0, {}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StickerScreenPixel place = GV::placeInZoneOne(c.buffer, c.width, c.height);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.y, c.y);
    }
    // The centring moves the place into the middle of a 20 x 11 block whose widest scanned run
    // is its bottom row: the bounds are the pixels beside the stretch (29 and 50, row 11), a
    // stretch reaching the bottom row gets 2.
    std::vector<uint8_t> block = zoneBuffer(100, 200, {});
    for (int y = 0; y <= 10; ++y)
        for (int x = 30; x < 50; ++x)
            block[(std::size_t(y) * 100 + x) * 4 + GV::kZoneByte] = 1;
    const StickerScreenPixel centre = GV::placeInZoneOne(block, 100, 200);
    EXPECT_EQ(centre.x, 39.0f);  // (29 + 50) / 2
    EXPECT_EQ(centre.y, 6.0f);   // (2 + 11) / 2
}

// ---- the view on the headless surface ----

using zptest::twoZoneGun;

class StickerGunViewScene : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void addPackages(const std::string& packages) override
    {
        GunCardScreenScene::addPackages(packages);
        ASSERT_EQ(zptest::addTwoZoneGunPackages(packages), "");
    }
    // Builds and starts the view on the two-zone gun and waits for the preview.
    bool load()
    {
        view = std::make_unique<StickerEditorGunView>();
        if (!view->build(twoZoneGun()))
            return false;
        owner = std::make_unique<ZPScreen>();
        view->start(*owner, nullptr, [this] { ++loadedCalls; });
        EXPECT_TRUE(shown("ZPQuickStatusScreen")) << "the quick status stands for the preview's spinner";
        for (int i = 0; i < 600 && !(view->isLoaded() && !shown("ZPQuickStatusScreen")); ++i) {
            frameWithView();
            zptest::runSchedulerFor(std::chrono::milliseconds(5));
        }
        // The editor draws the view every frame; its picture reaches the drawer in a few.
        for (int i = 0; i < 600 && view->isLoaded() && !gunDrawn(); ++i) {
            frameWithView();
            zptest::runSchedulerFor(std::chrono::milliseconds(5));
        }
        // The picture fades in; the picks read fully drawn pixels.
        for (int i = 0; i < 60; ++i)
            frameWithView();
        return view->isLoaded() && gunDrawn();
    }
    // A frame of the scene, then the gun view as the editor advances and draws it.
    void frameWithView()
    {
        frame();
        view->advanceByTime(1.0f / 60.0f);
        glManager->bindFrameBuffer("Front");
        glManager->setFullScreenViewport();
        view->render();
        ZPSpriteManager::sharedManager()->executeDraw();
        glFinish();
    }
    // The view alone drawn over a cleared screen, the rectangle's RGBA pixels read back.
    std::vector<uint8_t> viewPixels(int x, int y, int width, int height)
    {
        glManager->bindFrameBuffer("Front");
        glManager->setFullScreenViewport();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        view->render();
        ZPSpriteManager::sharedManager()->executeDraw();
        glFinish();
        ZPPixelBlock block;
        glManager->readPixels("Front", x, y, width, height, block);
        return std::vector<uint8_t>(block.rgba.begin(), block.rgba.end());
    }
    // Whether the view alone draws any pixel.
    bool gunDrawn()
    {
        const std::vector<uint8_t> pixels = viewPixels(0, 0, kWidth, kHeight);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            if (pixels[i] != 0)
                return true;
        return false;
    }
    // The full-screen zone read-back's zone at (x, y).
    static int zoneAt(const std::vector<uint8_t>& buffer, int x, int y)
    {
        return buffer[(std::size_t(y) * kWidth + x) * 4 + GV::kZoneByte];
    }
    // The 9 x 9 window of the read-back that a pick at (x, y) samples.
    static std::vector<uint8_t> windowOf(const std::vector<uint8_t>& buffer, int x, int y)
    {
        const GV::WindowOrigin o = GV::sampleWindowOrigin(x, y, 4, kWidth, kHeight);
        std::vector<uint8_t> window;
        for (int row = o.y; row < o.y + 9; ++row)
            for (int column = o.x; column < o.x + 9; ++column) {
                const uint8_t* p = &buffer[(std::size_t(row) * kWidth + column) * 4];
                window.insert(window.end(), p, p + 4);
            }
        return window;
    }

    // Made after the scene: a screen made earlier would make the engine's managers before it.
    std::unique_ptr<ZPScreen> owner;
    std::unique_ptr<StickerEditorGunView> view;
    int loadedCalls = 0;
};

TEST_F(StickerGunViewScene, LoadingShowsTheGunWithItsLightsAndASkinnerOnThePreviewGroup)
{
    ASSERT_TRUE(load());
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_FALSE(shown("ZPQuickStatusScreen"));
    EXPECT_EQ(view->textureGroupName(),
              ZPPreviewManager::getFileNameForForType("FullScreenSkinning", twoZoneGun(), "FullSceen2"));
    ASSERT_TRUE(view->skinner());
    EXPECT_TRUE(view->skinner()->showChangesInRender());
    EXPECT_TRUE(view->baseSkin());
    // The preview node, then the two lights and the shader settings, in that order.
    std::vector<std::string> names;
    for (const auto& child : view->gunNodeController()->getRootNode()->getChildren())
        names.push_back(child->getName());
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"MyLight", "MyLight2", "ShaderSettings"}));
    auto lights = view->gunNodeController()->getNodesWithName("MyLight2");
    ASSERT_FALSE(lights.empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<NodeLight>(lights.front().lock()));
    EXPECT_TRUE(std::dynamic_pointer_cast<NodeShaderSettings>(
        view->gunNodeController()->getNodesWithName("ShaderSettings").front().lock()));
}

TEST_F(StickerGunViewScene, ZonePicksAgreeWithTheFullScreenReadBackAndFindBothZones)
{
    ASSERT_TRUE(load());
    const std::vector<uint8_t> screen = view->readSkinInfoScreen();
    ASSERT_EQ(screen.size(), std::size_t(kWidth) * kHeight * 4);
    std::set<int> zones;
    for (std::size_t i = 0; i < screen.size(); i += 4)
        zones.insert(screen[i + GV::kZoneByte]);
    EXPECT_TRUE(zones.count(1)) << "the gun";
    EXPECT_TRUE(zones.count(2)) << "the red dot";

    // A pixel deep inside each zone, the screen's corners, and pixels across a border: each
    // pick answers what the same window of the read-back holds.
    std::vector<std::pair<int, int>> points{{0, 0}, {kWidth - 1, kHeight - 1}, {2, kHeight - 2}};
    int inside1 = 0, inside2 = 0;
    for (int y = 4; y < kHeight - 4; y += 3)
        for (int x = 4; x < kWidth - 4; x += 3) {
            const int dominant = GV::dominantValue(windowOf(screen, x, y), 4, GV::kZoneByte);
            if (dominant == 1 && inside1++ % 40 == 0)
                points.push_back({x, y});
            if (dominant == 2 && inside2++ % 10 == 0)
                points.push_back({x, y});
            if (zoneAt(screen, x, y) != zoneAt(screen, x + 3, y) && points.size() < 60)
                points.push_back({x, y});
        }
    ASSERT_GT(inside1, 0);
    ASSERT_GT(inside2, 0);
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_EQ(view->pickZoneAt(x, y), GV::dominantValue(windowOf(screen, x, y), 4, GV::kZoneByte));
    }
    EXPECT_EQ(view->pickZoneAt(0, 0), 0);

    // The place for a new sticker lies on the gun.
    const StickerScreenPixel place = view->findPlaceForNewSticker();
    ASSERT_GT(place.x, 0.0f);
    ASSERT_GT(place.y, 0.0f);
    EXPECT_EQ(zoneAt(screen, int(place.x), int(place.y)), 1);
    EXPECT_EQ(view->pickZoneAt(int(place.x), int(place.y)), 1);
}

TEST_F(StickerGunViewScene, SkinPositionsArePicturePositionsAndThePicksKeepTheSkinShown)
{
    ASSERT_TRUE(load());
    const StickerScreenPixel place = view->findPlaceForNewSticker();
    ASSERT_GT(place.x, 0.0f);
    const int x = int(place.x), y = int(place.y);
    ASSERT_EQ(view->pickZoneAt(x, y), 1);
    const StickerSkinPosition here = view->readSkinPositionAt(x, y, {});
    EXPECT_GT(here.u, 0.0f);
    EXPECT_LT(here.u, 1.0f);
    EXPECT_GT(here.v, 0.0f);
    EXPECT_LT(here.v, 1.0f);
    // The positions are the preview picture's, whose v runs from its top row as an image's
    // does: further right on screen is further along u, higher up is less far along v; with the
    // first position as the reference the same point answers (nearly) the same.
    view->pickZoneAt(x + 3, y);
    const StickerSkinPosition along = view->readSkinPositionAt(x + 3, y, {});
    EXPECT_GT(along.u, here.u);
    EXPECT_NEAR(along.v, here.v, 0.01);
    view->pickZoneAt(x, y + 2);
    const StickerSkinPosition above = view->readSkinPositionAt(x, y + 2, {});
    EXPECT_LT(above.v, here.v);
    EXPECT_NEAR(above.u, here.u, 0.01);
    view->pickZoneAt(x, y);
    const StickerSkinPosition again = view->readSkinPositionAt(x, y, here);
    EXPECT_NEAR(again.u, here.u, 0.01);
    EXPECT_NEAR(again.v, here.v, 0.01);
    // Off the gun: none.
    view->pickZoneAt(0, 0);
    const StickerSkinPosition off = view->readSkinPositionAt(0, 0, {});
    EXPECT_EQ(off.u, 0.0f);
    EXPECT_EQ(off.v, 0.0f);

    // A skin without stickers has none under any finger.
    EXPECT_EQ(view->pickStickerIndexAt(std::make_shared<ItemSkinValue>(), x, y), 0);
    // After the picks the group still shows the skinner's picture.
    EXPECT_TRUE(view->skinner()->showChangesInRender());
}

TEST_F(StickerGunViewScene, AStickerPlacedFromThePicksIsDrawnUnderTheFingerAndPickedThere)
{
    ASSERT_TRUE(load());
    // What the editor does with a finger: the zone and the skin position under it make the
    // sticker; the skinner then draws it there, and the sticker-index pass finds it there.
    const StickerScreenPixel place = view->findPlaceForNewSticker();
    ASSERT_GT(place.x, 0.0f);
    const int x = int(place.x), y = int(place.y);
    const int zone = view->pickZoneAt(x, y);
    ASSERT_EQ(zone, 1);
    const StickerSkinPosition at = view->readSkinPositionAt(x, y, {});
    ASSERT_GT(at.u, 0.0f);
    auto skin = std::make_shared<ItemSkinValue>(nlohmann::json::parse(
        R"({"S": {")" + std::to_string(zone) + R"(": [{"K": ")" + std::string(zptest::kTwoZoneGunSticker) +
        R"(", "X": )" + std::to_string(at.u) + R"(, "Y": )" + std::to_string(at.v) + "}]}}"),
        nullptr);
    const std::vector<uint8_t> before = viewPixels(x, y, 1, 1);
    view->skinner()->setNewSkin(skin, "", ZPTextureGroupSkinner::ZPSkinModeNormal);
    for (int i = 0; i < 30; ++i) {
        frameWithView();
        zptest::runSchedulerFor(std::chrono::milliseconds(5));
    }
    const std::vector<uint8_t> after = viewPixels(x, y, 1, 1);
    ASSERT_EQ(after.size(), 4u);
    SCOPED_TRACE("before " + std::to_string(before[0]) + " " + std::to_string(before[1]) + " " +
                 std::to_string(before[2]) + ", after " + std::to_string(after[0]) + " " + std::to_string(after[1]) +
                 " " + std::to_string(after[2]));
    // The sticker is yellow: red and green well above blue, where the gun was grey or white.
    EXPECT_GT(int(after[0]) - int(after[2]), 60);
    EXPECT_GT(int(after[1]) - int(after[2]), 60);
    EXPECT_LT(int(before[0]) - int(before[2]), 30);
    view->pickZoneAt(x, y);
    EXPECT_EQ(view->pickStickerIndexAt(skin, x, y), 1);
}

TEST_F(StickerGunViewScene, StickerIndexPicksNumberTheStickersOfTheSkinUnderTheFinger)
{
    ASSERT_TRUE(load());
    // One sticker on the gun's zone 1, then the same sticker twice at one place: the pass
    // answers its position in the zone's list, the one drawn last (on top) where they overlap.
    const std::string key = zptest::kTwoZoneGunSticker;
    const std::string one = R"({"K": ")" + key + R"(", "X": 0.5, "Y": 0.5})";
    auto single = std::make_shared<ItemSkinValue>(nlohmann::json::parse(R"({"S": {"1": [)" + one + "]}}"), nullptr);
    auto twice =
        std::make_shared<ItemSkinValue>(nlohmann::json::parse(R"({"S": {"1": [)" + one + "," + one + "]}}"), nullptr);
    const std::vector<uint8_t> screen = view->readSkinInfoScreen();
    ASSERT_FALSE(screen.empty());
    std::set<int> underSingle, underTwice;
    for (int y = 6; y < kHeight - 6; y += 7)
        for (int x = 6; x < kWidth - 6; x += 7) {
            if (GV::dominantValue(windowOf(screen, x, y), 4, GV::kZoneByte) != 1)
                continue;
            view->pickZoneAt(x, y);
            underSingle.insert(view->pickStickerIndexAt(single, x, y));
            view->pickZoneAt(x, y);
            underTwice.insert(view->pickStickerIndexAt(twice, x, y));
        }
    EXPECT_TRUE(underSingle.count(1)) << "the sticker";
    EXPECT_FALSE(underSingle.count(2));
    EXPECT_TRUE(underTwice.count(2)) << "the second sticker lies on top";
    EXPECT_FALSE(underTwice.count(1));
    view->pickZoneAt(0, 0);
    EXPECT_EQ(view->pickStickerIndexAt(single, 0, 0), 0) << "off the gun";
}

TEST_F(StickerGunViewScene, AGunWithoutAUsableSizeGetsNoViewAndNothingDividesByZero)
{
    struct Case {
        const char* name;
        const char* width;
        const char* height;
    };
    for (const Case& c : {Case{"zero", "0", "90"}, Case{"negative", "110", "-5"}, Case{"not a number", "wide", "90"},
                          Case{"NaN", "nan", "90"}, Case{"infinite", "110", "inf"}, Case{"empty", "", ""}}) {
        SCOPED_TRACE(c.name);
        put("KaloGun", {{"key", "Odd"}, {"name", "Odd"}, {"isActive", "1"}, {"productTarget", "128"},
                        {"dateModified", "1"}, {"widthInMM", c.width}, {"heightInMM", c.height}});
        services.messageBox->shown.clear();
        StickerEditorGunView odd;
        EXPECT_FALSE(odd.build(std::make_shared<ZPItem>("KaloGun", "Odd")));
        EXPECT_FALSE(odd.isBuilt());
        ASSERT_EQ(services.messageBox->shown.size(), 1u);
        EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Failed to load preview");
        EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error");
        owner = std::make_unique<ZPScreen>();
        odd.start(*owner, nullptr, [] { ADD_FAILURE() << "nothing to load"; });
        EXPECT_FALSE(shown("ZPQuickStatusScreen"));
        frames(2);
        EXPECT_EQ(odd.pickZoneAt(10, 10), 0);
        EXPECT_EQ(odd.pickStickerIndexAt(std::make_shared<ItemSkinValue>(), 10, 10), 0);
        EXPECT_EQ(odd.readSkinPositionAt(10, 10, {}).u, 0.0f);
        EXPECT_TRUE(odd.readSkinInfoScreen().empty());
        EXPECT_EQ(odd.findPlaceForNewSticker().x, 0.0f);
    }
    // No row at all.
    StickerEditorGunView missing;
    EXPECT_FALSE(missing.build(std::make_shared<ZPItem>("KaloGun", "NoSuchGun")));
}

TEST_F(StickerGunViewScene, TouchPositionsTurnIntoPixelsCountedFromTheBottom)
{
    struct Case {
        float x, y;
        float px, py;
    };
    // The hardware size and the screen size are both 256 x 192 here.
    for (const Case& c : {Case{0, 0, 0, 192}, Case{256, 192, 256, 0}, Case{64, 48, 64, 144}, Case{10.5f, 96, 10.5f, 96}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const StickerScreenPixel p = GV::screenToPixel(c.x, c.y);
        EXPECT_FLOAT_EQ(p.x, c.px);
        EXPECT_FLOAT_EQ(p.y, c.py);
    }
}

// The same scene whose preview configuration has no full-screen type: the preview cannot be
// made.
class StickerGunViewWithoutPreviewScene : public StickerGunViewScene {
protected:
    void addPackages(const std::string& packages) override
    {
        StickerGunViewScene::addPackages(packages);
        zptest::writeFile(bundleDir + "/ZephrinPreviewConfig.yaml",
                          "PreviewTypes:\n  StoreCard: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}\n");
    }
};

TEST_F(StickerGunViewWithoutPreviewScene, AFailedPreviewSaysSoOnceAndLeavesNothingToPick)
{
    view = std::make_unique<StickerEditorGunView>();
    ASSERT_TRUE(view->build(twoZoneGun()));
    owner = std::make_unique<ZPScreen>();
    services.messageBox->shown.clear();
    view->start(*owner, nullptr, [this] { ++loadedCalls; });
    for (int i = 0; i < 300 && services.messageBox->shown.empty(); ++i) {
        frameWithView();
        zptest::runSchedulerFor(std::chrono::milliseconds(5));
    }
    frames(5);
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Failed to load preview");
    EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error");
    EXPECT_FALSE(shown("ZPQuickStatusScreen"));
    EXPECT_EQ(loadedCalls, 0);
    EXPECT_FALSE(view->isLoaded());
    EXPECT_FALSE(view->skinner());
    EXPECT_EQ(view->pickZoneAt(kWidth / 2, kHeight / 2), 0);
    EXPECT_EQ(view->pickStickerIndexAt(std::make_shared<ItemSkinValue>(), kWidth / 2, kHeight / 2), 0);
    EXPECT_TRUE(view->readSkinInfoScreen().empty());
}
