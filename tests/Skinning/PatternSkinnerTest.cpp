// The pattern skinner on real GLES2, and the gradient stops both skinners send.

#include "SkinnerTestKit.h"
#include "Skinning/ZPSkinnerPass.h"
#include "Skinning/ZPTexturePatternSkinner.h"

using namespace skinnertest;
using nlohmann::json;

namespace {

// Checks how zone values written as JSON become gradient stops and painted pattern pictures. The
// gradient tests call the stop conversion directly and need no fixture. The pattern tests install
// striped patterns, let the skinner's constructor do the drawing, and read pixels back from the
// frame buffer it names. The last test goes through the item skinner instead, so patterns and
// gradients are seen in place on an item.
std::shared_ptr<ZoneSkinValue> zoneOf(const char* text)
{
    return std::make_shared<ZoneSkinValue>(json::parse(text), nullptr);
}

const RGBA kRed{255, 0, 0, 255};
const RGBA kGreen{0, 255, 0, 255};

}  // namespace

TEST(GradientStops, MissingOrWrongStopsAreWhiteAndLoopsRepeatTheFirst)
{
    using Stops = std::vector<std::array<float, 4>>;
    const std::array<float, 4> white{1, 1, 1, 1};
    const std::array<float, 4> red{1, 0, 0, 1};
    const std::array<float, 4> blue{0, 0, 1, 1};
    struct Case {
        const char* zone;
        Stops stops;
    };
    // The number of entries sets the number of stops, and the stops are then looked up by index.
    // Keys 0, 1 and 3 make three stops: 0 is red, 1 is blue, 2 is missing and so white, and key 3
    // is never reached. Looping appends the first stop, giving four, but adds nothing to an empty
    // gradient. The alpha 127 is expected as 127 / 255 because the comparison is exact.
    const Case cases[] = {
        {R"({"sT": 1, "Z": {"0": [255, 0, 0], "1": [0, 0, 255], "3": [0, 255, 0]}})", {red, blue, white}},
        {R"({"sT": 1, "L": 1, "Z": {"0": [255, 0, 0], "1": [0, 0, 255], "3": [0, 255, 0]}})", {red, blue, white, red}},
        {R"({"sT": 1, "Z": {"0": [255, 0, 0], "1": {"P": "x"}}})", {red, white}},
        {R"({"sT": 1, "L": 1})", {}},
        {R"({"sT": 1, "Z": {"0": [255, 0, 0, 127]}})", {{1, 0, 0, 127.0f / 255.0f}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPSkinnerPass::gradientStops(*zoneOf(c.zone)), c.stops) << c.zone;
}

TEST(GradientStops, LongGradientsAreCutToTheProgramsCapacity)
{
    ZoneSkinValue gradient;
    gradient.subtype = PatternSubtype::Gradient;
    // The red value equals the index, so every stop differs and a wrong one in the last slot would
    // show.
    for (int i = 0; i < 25; ++i)
        gradient.subZones[std::to_string(i)] = std::make_shared<ZoneSkinValue>(json::array({i, 0, 0}), nullptr);
    std::vector<std::array<float, 4>> stops;
    const std::string log = zptest::capturedStdout([&] { stops = ZPSkinnerPass::gradientStops(gradient); });
    EXPECT_EQ(stops.size(), 20u);
    EXPECT_NE(log.find("Gradient of 25 stops cut to 20"), std::string::npos);
    // The repeated first colour counts towards the 20, so a looping gradient keeps at most 19
    // colours of its own. Slot 19 must hold stop 0, with red 0, and not stop 19, with red 19 /
    // 255.
    gradient.loops = true;
    stops = ZPSkinnerPass::gradientStops(gradient);
    ASSERT_EQ(stops.size(), 20u);
    EXPECT_EQ(stops[19], stops[0]);
}

class PatternSkinnerTest : public SkinnerTest {
protected:
    void SetUp() override
    {
        SkinnerTest::SetUp();
        // The same stripes under two names let one pattern be nested in another as a separate
        // resource.
        putStripesPattern("stripes");
        putStripesPattern("inner");
    }
};

TEST_F(PatternSkinnerTest, SubZonesArePaintedIntoItsOwnFrameBuffer)
{
    ZPTexturePatternSkinner skinner(zoneOf(R"({"P": "stripes", "Z": {"1": [255, 0, 0], "2": [0, 255, 0]}})"), kPPM,
                                    false);
    EXPECT_TRUE(skinner.didDraw());
    // The number is the skinner's tag, so this name holds only if no tag was taken earlier in the
    // test.
    EXPECT_EQ(skinner.frameBufferName(), "ZPTexturePatternSkinner-1-RenderFrameBuffer");
    // The buffer is 8 pixels wide, with zone 1 on the left and zone 2 on the right; x = 1 and x =
    // 6 lie inside the stripes, away from where they meet.
    EXPECT_EQ(manager->getFramebufferSize(skinner.frameBufferName()).width, 8);
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 1, 3), kRed)) << show(pixelOf(skinner.frameBufferName(), 1, 3));
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 6, 3), kGreen));
    // Only the result stays: the step buffer and the pattern image are given back.
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("ZPTexturePatternSkinner-1-DrawFrameBuffer"));
    EXPECT_FALSE(manager->textureGroupExists("ZPTexturePatternSkinner-1-"));
}

TEST_F(PatternSkinnerTest, RemoveKeepsAZoneAndOtherTypesAreSkipped)
{
    ZPTexturePatternSkinner empty(zoneOf(R"({"P": "stripes"})"), kPPM, false);
    EXPECT_TRUE(near(pixelOf(empty.frameBufferName(), 1, 1), RGBA{0, 0, 0, 0}));
    // Zone 1 with type -1 must stay clear, and the unpainted entry 3 must not keep zone 2 from
    // turning green.
    ZPTexturePatternSkinner mixed(
        zoneOf(R"({"P": "stripes", "Z": {"1": {"T": -1}, "2": [0, 255, 0], "3": {"M": "none", "T": 2}}})"), kPPM,
        false);
    EXPECT_TRUE(near(pixelOf(mixed.frameBufferName(), 1, 1), RGBA{0, 0, 0, 0}));
    EXPECT_TRUE(near(pixelOf(mixed.frameBufferName(), 6, 1), kGreen));
}

TEST_F(PatternSkinnerTest, GradientSubZoneRunsThroughItsStops)
{
    // Both stops of zone 1 are red, so the sampled pixel is red wherever it falls along the
    // gradient.
    ZPTexturePatternSkinner skinner(
        zoneOf(R"({"P": "stripes", "Z": {"1": {"sT": 1, "Z": {"0": [255, 0, 0], "1": [255, 0, 0]}}, "2": {"sT": 1, "L": 1}}})"),
        kPPM, false);
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 2, 2), kRed)) << show(pixelOf(skinner.frameBufferName(), 2, 2));
    // An empty looping gradient draws nothing.
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 6, 2), RGBA{0, 0, 0, 0}));
}

TEST_F(PatternSkinnerTest, NestedPatternTakesTheNextTagAndIsReleased)
{
    // Both inner zones are blue, so the pixel at x = 6 is blue whichever inner stripe lands there.
    ZPTexturePatternSkinner skinner(
        zoneOf(R"({"P": "stripes", "Z": {"1": [255, 0, 0], "2": {"P": "inner", "Z": {"1": [0, 0, 255], "2": [0, 0, 255]}}}})"),
        kPPM, false);
    // The outer skinner took tag 1 and the nested one tag 2, so the next tag handed out is 3.
    EXPECT_EQ(ZPTexturePatternSkinner::getTag(nullptr), "ZPTexturePatternSkinner-3-");
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("ZPTexturePatternSkinner-2-RenderFrameBuffer"));
    EXPECT_EQ(vertexCountOf("ZPTexturePatternSkinner-2-"), -1);
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 6, 5), RGBA{0, 0, 255, 255}))
        << show(pixelOf(skinner.frameBufferName(), 6, 5));
    EXPECT_TRUE(near(pixelOf(skinner.frameBufferName(), 1, 5), kRed));
}

TEST_F(PatternSkinnerTest, CacheIsHitWhenOnlyTheTransformDiffers)
{
    const char* base = R"({"P": "stripes", "Z": {"1": [255, 0, 0], "2": [0, 255, 0]}})";
    const char* moved = R"({"P": "stripes", "TR": 30, "TSX": 3, "TX": 0.2, "Z": {"1": [255, 0, 0], "2": [0, 255, 0]}})";
    const char* recoloured = R"({"P": "stripes", "Z": {"1": [0, 0, 255], "2": [0, 255, 0]}})";
    struct Case {
        const char* second;
        float ppm;
        bool draws;
    };
    // A changed transform alone reuses the cached picture; a doubled density or a new colour
    // forces a redraw. The moved pattern still shows red at (1, 1) even when redrawn, because the
    // transform is not painted into this buffer.
    const Case cases[] = {{moved, kPPM, false}, {moved, kPPM * 2, true}, {recoloured, kPPM, true}};
    for (const Case& c : cases) {
        // Another density first, so the cache holds something else when the case starts.
        ZPTexturePatternSkinner reset(zoneOf(base), 99.0f, true);
        ZPTexturePatternSkinner first(zoneOf(base), kPPM, true);
        EXPECT_TRUE(first.didDraw());
        ZPTexturePatternSkinner second(zoneOf(c.second), c.ppm, true);
        EXPECT_EQ(second.didDraw(), c.draws) << c.second << " " << c.ppm;
        EXPECT_EQ(second.frameBufferName(), "TexturePatternCacheName");
        // This compares pointers, not text, which works because the case table holds the very
        // pointer stored in recoloured.
        const RGBA expected = c.second == recoloured ? RGBA{0, 0, 255, 255} : kRed;
        EXPECT_TRUE(near(pixelOf(second.frameBufferName(), 1, 1), expected)) << c.second;
    }
}

TEST_F(PatternSkinnerTest, MissingPatternDrawsNothing)
{
    std::unique_ptr<ZPTexturePatternSkinner> skinner;
    // The constructor does the drawing and logging, so it has to run inside the capture; the
    // unique_ptr keeps the skinner for the checks that follow.
    const std::string log = zptest::capturedStdout(
        [&] { skinner = std::make_unique<ZPTexturePatternSkinner>(zoneOf(R"({"P": "absent"})"), kPPM, false); });
    EXPECT_NE(log.find("Missing Resource For Skin!"), std::string::npos);
    EXPECT_FALSE(skinner->didDraw());
    // The skinner still returns a name, but no frame buffer may exist under it.
    EXPECT_FALSE(manager->doesFrameBufferExistWithName(skinner->frameBufferName()));
    EXPECT_EQ(ZPTextureGroupSkinner::getPathForPatternName("absent", kPPM), "");
    // Known to the store, but no file at the installed resolution.
    putInstalledPackage("KaloPattern", "fileless");
    EXPECT_EQ(ZPTextureGroupSkinner::getPathForPatternName("fileless", kPPM), "");
    // A pattern that does resolve shows that the empty paths above come from the missing files and
    // not from a lookup that always fails.
    EXPECT_NE(ZPTextureGroupSkinner::getPathForPatternName("stripes", kPPM), "");
}

TEST_F(PatternSkinnerTest, ItemPatternAndGradientZones)
{
    auto skinner = makeSkinner();
    // The pattern twice across the item: zone 1 holds one red and one green stripe.
    skinner->setNewSkin(skin(R"({"Z": {"1": {"P": "stripes", "TSX": 2, "TSY": 2, "Z": {"1": [255, 0, 0], "2": [0, 255, 0]}},
        "2": {"sT": 1, "Z": {"1": [255, 0, 0], "9": [0, 0, 255]}}}})"), "1", ZPTextureGroupSkinner::ZPSkinModeNormal);
    const std::string fb = skinner->getDrawFrameBufferName();
    // Every third pixel of the columns below 32 is sorted into one of three counts. Requiring
    // other to stay under half of red plus green means that less than a third of the samples may
    // be blends.
    int red = 0, green = 0, other = 0;
    for (int y = 0; y < kSide; y += 3)
        for (int x = 0; x < 32; x += 3) {
            const RGBA c = pixelOf(fb, x, y);
            (near(c, kRed, 8) ? red : near(c, kGreen, 8) ? green : other)++;
        }
    EXPECT_GT(red, 40);
    EXPECT_GT(green, 40);
    // Only where the filtered stripes meet.
    EXPECT_LT(other, (red + green) / 2);
    // Gradient zone 2: two stops, the missing first one white and the second red.
    int whiteish = 0, reddish = 0;
    // White and red both have full red, so that channel must stay high across the whole zone while
    // green falls from 255 to 0. Blue from key 9 would pull red down, which shows that the key
    // lies beyond the two stops.
    for (int x = 32; x < kSide; ++x) {
        const RGBA c = pixelOf(fb, x, 8);
        EXPECT_GE(c[0], 250) << x;
        (c[1] > 200 ? whiteish : c[1] < 60 ? reddish : other)++;
    }
    EXPECT_GT(whiteish, 0);
    EXPECT_GT(reddish, 0);
    // The skin has no entry for zone 5, so it keeps the white of the item.
    EXPECT_TRUE(near(pixelOf(fb, kZone5[0], kZone5[1]), kWhite));
}
