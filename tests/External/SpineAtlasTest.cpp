/*
 * Parses sprite sheet descriptions with spine::Atlas and checks the pages, regions and texture
 * coordinates that come out. A RecordingLoader stands in for the texture loader: it supplies the
 * texture size and notes each load and unload. Since unloading happens when the atlas is
 * destroyed, the loader is declared first and, where unloads are checked, the atlas lives in an
 * inner block. The last tests cover who owns a page's renderer object and what broken text yields.
 */
#include "SpineTestFixture.h"

using namespace spinetest;

namespace {

// The text the sprite manager writes for a 256 x 128 sheet holding a 10 x 20 sprite at 0, 0.
const std::string kSheetText =
    "Type+Key+sheet.png\nsize: 256,128\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "a\n  rotate:false\n  xy: 0.500000, 0.500000\n  size: 10.500000, 20.500000\n"
    "  orig: 10.500000, 20.500000\n  offset: 0, 0\n  index: -1\n";

int disposals = 0;
// Matches the std::string objects the disposal test allocates with new; another type passed here
// would be deleted wrongly.
void countDisposal(void* object)
{
    ++disposals;
    delete static_cast<std::string*>(object);
}

}  // namespace

TEST(SpineAtlas, ReadsTheSheetTextTruncatingNumbersAndAsksTheLoaderOncePerPage)
{
    RecordingLoader loader;
    loader.textureWidth = 256;
    loader.textureHeight = 128;
    {
        // The block ends the atlas's life before the loader's lists are compared, because unload
        // is expected only then.
        spine::Atlas atlas(kSheetText.data(), static_cast<int>(kSheetText.size()), "", &loader);
        ASSERT_EQ(atlas.getPages().size(), 1u);
        spine::AtlasPage& page = *atlas.getPages()[0];
        EXPECT_EQ(page.name.str(), "Type+Key+sheet.png");
        EXPECT_EQ(page.width, 256);
        EXPECT_EQ(page.height, 128);
        EXPECT_EQ(*static_cast<std::string*>(page.getRendererObject()), "Type+Key+sheet.png");

        spine::AtlasRegion* region = atlas.findRegion("a");
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->page, &page);
        EXPECT_EQ(region->x, 0);
        EXPECT_EQ(region->y, 0);
        // Fractions are cut off, not rounded: 10.5 becomes 10 and the 0.5 position becomes 0. The
        // right edge is then 10 / 256 rather than 10.5 / 256.
        EXPECT_EQ(region->width, 10);
        EXPECT_EQ(region->height, 20);
        EXPECT_EQ(region->originalWidth, 10);
        EXPECT_EQ(region->originalHeight, 20);
        EXPECT_FLOAT_EQ(region->u, 0);
        EXPECT_FLOAT_EQ(region->v, 0);
        EXPECT_FLOAT_EQ(region->u2, 10.0f / 256);
        EXPECT_FLOAT_EQ(region->v2, 20.0f / 128);
        EXPECT_EQ(atlas.findRegion("b"), nullptr);
        EXPECT_TRUE(loader.unloads.empty());
    }
    EXPECT_EQ(loader.loads, std::vector<std::string>{"Type+Key+sheet.png"});
    EXPECT_EQ(loader.unloads, std::vector<std::string>{"Type+Key+sheet.png"});
}

TEST(SpineAtlas, TextureCoordinatesUseTheLoadersSizeElseTheSizeLine)
{
    struct Case {
        int loaderWidth, loaderHeight;
        float expectedU2, expectedV2;
    };
    // A size from the loader wins over the size line: 10 / 512 instead of 10 / 256. A loader size
    // of 0 means unknown, and the sheet's own 256 x 128 is used.
    for (const Case& c : std::vector<Case>{{512, 512, 10.0f / 512, 20.0f / 512}, {0, 0, 10.0f / 256, 20.0f / 128}}) {
        RecordingLoader loader;
        loader.textureWidth = c.loaderWidth;
        loader.textureHeight = c.loaderHeight;
        spine::Atlas atlas(kSheetText.data(), static_cast<int>(kSheetText.size()), "", &loader);
        spine::AtlasRegion* region = atlas.findRegion("a");
        ASSERT_NE(region, nullptr);
        EXPECT_FLOAT_EQ(region->u2, c.expectedU2) << c.loaderWidth;
        EXPECT_FLOAT_EQ(region->v2, c.expectedV2) << c.loaderWidth;
    }
}

TEST(SpineAtlas, FixtureRegionsAndSeveralPages)
{
    std::string text = readFixture("hero.atlas");
    // The empty line ends the first page, so the next line is read as a new page name and not as a
    // region. This page leaves out the format, filter and repeat lines.
    text += "\nsecond.png\nsize: 16,16\nc\n  xy: 4, 8\n  size: 4, 4\n";
    RecordingLoader loader;
    spine::Atlas atlas(text.data(), static_cast<int>(text.size()), "dir", &loader);
    ASSERT_EQ(atlas.getPages().size(), 2u);
    // The directory is joined to each page name with a slash; the earlier tests pass an empty one
    // and get the bare name.
    EXPECT_EQ(loader.loads, (std::vector<std::string>{"dir/Type+Key+hero.png", "dir/second.png"}));

    struct Expected {
        const char* name;
        float u, v, u2, v2;
        const spine::AtlasPage* page;
    };
    // Region c shows the sum: on a 16 x 16 page, x 4 and y 8 give 0.25 and 0.5, and adding its
    // size of 4 gives 0.5 and 0.75. Its page pointer must be the second page, not the first.
    for (const Expected& e : std::vector<Expected>{{"a", 0.125f, 0.5f, 0.375f, 0.75f, atlas.getPages()[0]},
                                                   {"b", 0.5f, 0.0f, 1.0f, 1.0f, atlas.getPages()[0]},
                                                   {"c", 0.25f, 0.5f, 0.5f, 0.75f, atlas.getPages()[1]}}) {
        spine::AtlasRegion* region = atlas.findRegion(e.name);
        ASSERT_NE(region, nullptr) << e.name;
        EXPECT_EQ(region->page, e.page) << e.name;
        EXPECT_FLOAT_EQ(region->u, e.u) << e.name;
        EXPECT_FLOAT_EQ(region->v, e.v) << e.name;
        EXPECT_FLOAT_EQ(region->u2, e.u2) << e.name;
        EXPECT_FLOAT_EQ(region->v2, e.v2) << e.name;
    }
}

TEST(SpineAtlas, ReplacedRendererObjectIsDisposedOnceAndTheLastGoesToUnload)
{
    // The counter is shared by the whole file, so it starts from zero here.
    disposals = 0;
    RecordingLoader loader;
    {
        spine::Atlas atlas(kSheetText.data(), static_cast<int>(kSheetText.size()), "", &loader);
        spine::AtlasPage& page = *atlas.getPages()[0];
        // Releasing hands the loader's string to the caller, who has to delete it; the page no
        // longer disposes of it.
        delete static_cast<std::string*>(page.releaseRendererObject());
        page.setRendererObject(new std::string("first"), countDisposal);
        page.setRendererObject(new std::string("second"), countDisposal);
        // Setting the second object disposes of the first through the function given with it.
        EXPECT_EQ(disposals, 1);
    }
    // The count stays at 1 after the atlas is gone: the object still in place goes to the loader's
    // unload and not to its own dispose function.
    EXPECT_EQ(disposals, 1);
    EXPECT_EQ(loader.unloads, std::vector<std::string>{"second"});
}

TEST(SpineAtlas, BrokenTextGivesWhatCanBeReadWithoutCrashing)
{
    constexpr int kWhole = -1;
    struct Case {
        const char* label;
        std::string text;
        int length;  // kWhole: the whole text
        std::size_t pages, regions;
    };
    // Character 60 falls inside the filter line, so the page exists but has no region. Character
    // 95 falls inside the rotate line, after the name a, so the region counts although its
    // position and size are lost. Both lengths depend on the exact wording of kSheetText and must
    // be adjusted with it.
    const std::vector<Case> cases = {
        {"empty", "", kWhole, 0, 0},
        {"negative length", kSheetText, -5, 0, 0},
        {"cut inside the page lines", kSheetText, 60, 1, 0},
        {"cut inside the first region", kSheetText, 95, 1, 1},
        {"page only", "page.png\nsize: 8,8\n", kWhole, 1, 0},
        {"CRLF lines", "p.png\r\nsize: 8,8\r\nr\r\n  xy: 1, 1\r\n  size: 2, 2\r\n", kWhole, 1, 1},
        {"garbage numbers", "p.png\nsize: x,y\nr\n  xy: 1e99, nope\n  size: 2\n  index: \n", kWhole, 1, 1},
        {"region names only", "p.png\none\ntwo\n", kWhole, 1, 2},
    };
    for (const Case& c : cases) {
        RecordingLoader loader;
        // Only kWhole is replaced by the real length; the -5 of the negative case reaches the
        // atlas as it is.
        const int length = c.length == kWhole ? static_cast<int>(c.text.size()) : c.length;
        spine::Atlas atlas(c.text.data(), length, "", &loader);
        EXPECT_EQ(atlas.getPages().size(), c.pages) << c.label;
        EXPECT_EQ(atlas.getRegions().size(), c.regions) << c.label;
        EXPECT_EQ(loader.loads.size(), c.pages) << c.label;
        for (spine::AtlasRegion* region : atlas.getRegions()) {
            // Some cases have no readable page size or region size, and a division by a zero page
            // size would show up here as infinity or NaN.
            EXPECT_TRUE(std::isfinite(region->u) && std::isfinite(region->v2)) << c.label;
        }
    }
    // Null text must give an empty atlas even with a positive length, and with no pages the null
    // loader is not needed.
    spine::Atlas none(nullptr, 10, "", nullptr);
    EXPECT_EQ(none.getPages().size(), 0u);
}
