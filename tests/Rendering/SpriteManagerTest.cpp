// The sprite sheets and the batched quad drawer on a real GLES2 context. Each test runs in a
// process of its own (the managers are process-wide).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/Mat4.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPSpriteManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "GLStateFixture.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using zptest::RGBA;

// The default tint of draw(). With all four factors at 1, a sprite comes out in its sheet's own
// colours, which the pixel probes rely on.
const zcore::Vec4 kWhiteTint(1.0f, 1.0f, 1.0f, 1.0f);

// Replaces any file already at the path. The temporary stream is destroyed at the end of the
// statement, so the text is flushed and the file closed before the caller reads or renames it.
// Binary mode keeps the byte count equal to the string's length.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Surface 64 x 64, a projection of one unit per pixel (origin bottom left), the fixture sheet
// copied into the download storage, blending as the frame sets it up, an opaque black frame.
class SpriteManagerTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so without
        // this check the lines below would run without a working GL context.
        if (HasFatalFailure())
            return;
        sprites = ZPSpriteManager::sharedManager();
        sheetID = copyFixtureSheet();
        // The sheet's folder in the download storage. Tests find sheet.json here beside the
        // texture and rewrite, replace or remove that copy, not the original fixture.
        folder = fs::path(sheetID).parent_path().string();

        usePixelProjection();
        glEnable(GL_BLEND);
        // Colour is mixed by source alpha, but alpha itself uses GL_ONE for the source. White at
        // alpha 0.5 over the opaque frame gives alpha 0.5 + 1 * 0.5 = 1, so the probes can expect
        // 255 in the alpha channel even under half-transparent sprites.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        clear(0.0f);
    }

    // Fills the bound frame buffer with an opaque grey. Alpha stays 1 whatever the grey, to match
    // the alpha the probes expect.
    static void clear(float grey)
    {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Each successful load adds one retain, so a test that wants the sheet gone must call
    // removeSpritesWithResourceID as often as it called this.
    ZPSpriteSheet* loadSheet() { return sprites->addSpritesWithResourceID(sheetID, "Basic"); }

    // A sprite centred on (x, y) in GL pixels.
    void draw(const std::string& key, float x, float y, const zcore::Vec4& color = kWhiteTint, uint16_t blend = 0,
              const zcore::Rect& clip = zcore::Rect::ZERO, const std::string& skinTag = "", float scale = 1.0f)
    {
        // The scale follows the translation on the same matrix, so it enlarges the quad around its
        // own centre and leaves (x, y) where it is: a 16 x 16 sprite at (32, 40) with scale 2
        // covers x 16 to 48 and y 24 to 56. The quad is merely queued; it reaches the frame on
        // executeDraw() or on a flush caused by something else.
        zcore::Mat4 model;
        zcore::Mat4::createTranslation(x, y, 0.0f, &model);
        model.scale(scale, scale, 1.0f);
        sprites->drawSpriteNamed(key, sheetID, skinTag, blend, 0.0f, model, color, nullptr, clip);
    }

    // Compares channel by channel with a tolerance, because blending and the conversion to 8 bits
    // may round a value by a step or so.
    static void expectNear(const RGBA& actual, const RGBA& expected, int tolerance, const std::string& what)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
    }

    // Fetched from sharedManager() on the test's thread and not owned by the fixture. A different
    // thread gets a different instance.
    ZPSpriteManager* sprites = nullptr;
    std::string folder;
    std::string sheetID;
};

// ---- sheets ----

TEST_F(SpriteManagerTest, SheetImportGivesExactQuadsAndKeys)
{
    ZPSpriteSheet* sheet = loadSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet, sprites->spritesForResourceID(sheetID));
    EXPECT_EQ(sheet->size(), 8u) << "the duplicate \"red.png\" is dropped";

    // The texture edges are listed in the order right, bottom, left, top, so an initialiser
    // written as left, top, right, bottom would compile and test the wrong corners.
    struct Case {
        const char* key;
        float width, height;
        // right, bottom, left, top in texture units (v grows downward)
        float right, bottom, left, top;
    };
    // The fixture sheet is 64 x 32, and edges are pixels divided by that size. "quadrants" starts
    // at pixel (0, 16): right 16 / 64 = 0.25, top 16 / 32 = 0.5, bottom 32 / 32 = 1. "wide.strip"
    // shows that an inner dot stays in the key, and "white" and "noext" are two keys for one cell.
    const std::vector<Case> cases = {
        {"red", 16, 16, 16.0f / 64, 16.0f / 32, 0.0f, 0.0f}, // first entry wins over (16, 0)
        {"white", 16, 16, 1.0f, 0.5f, 48.0f / 64, 0.0f},
        {"quadrants", 16, 16, 0.25f, 1.0f, 0.0f, 0.5f},
        {"wide.strip", 32, 16, 0.5f, 0.5f, 0.0f, 0.0f},
        {"noext", 16, 16, 1.0f, 0.5f, 48.0f / 64, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto sprite = sprites->getSpriteForSpriteNameAndResourceID(c.key, sheetID);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->resourceID, sheetID);
        EXPECT_TRUE(sprite->getSize().equals(zcore::Size(c.width, c.height)));
        EXPECT_TRUE(sprites->getSpriteSizeWithKey(c.key, sheetID).equals(zcore::Size(c.width, c.height)));
        // Corners run right-bottom, right-top, left-bottom, left-top. The same order holds for the
        // positions below and for the index pattern of a queued quad, so changing it in one place
        // breaks the others.
        const float expectedUV[4][2] = {{c.right, c.bottom}, {c.right, c.top}, {c.left, c.bottom}, {c.left, c.top}};
        // Positions are centred on the origin with y upward, while v grows downward. The bottom
        // corners therefore pair a negative y with the larger v, which is what makes sprites land
        // upright.
        const float expectedXY[4][2] = {{c.width / 2, -c.height / 2},
                                        {c.width / 2, c.height / 2},
                                        {-c.width / 2, -c.height / 2},
                                        {-c.width / 2, c.height / 2}};
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_FLOAT_EQ(sprite->textureCoordinates[corner][0], expectedUV[corner][0]) << corner;
            EXPECT_FLOAT_EQ(sprite->textureCoordinates[corner][1], expectedUV[corner][1]) << corner;
            EXPECT_FLOAT_EQ(sprite->textureCoordinates[corner][2], 1.0f);
            EXPECT_FLOAT_EQ(sprite->positions[corner][0], expectedXY[corner][0]) << corner;
            EXPECT_FLOAT_EQ(sprite->positions[corner][1], expectedXY[corner][1]) << corner;
            // The fourth component has to be 1 for the translation in a 4 x 4 model matrix to move
            // the corner.
            EXPECT_FLOAT_EQ(sprite->positions[corner][3], 1.0f);
        }
    }
    EXPECT_TRUE(sprites->textureAndSpriteLoaded(sheetID, "grey"));
    // Keys are stored without the file extension, so the name as written in the table finds
    // nothing.
    EXPECT_FALSE(sprites->textureAndSpriteLoaded(sheetID, "red.png"));
    EXPECT_EQ(NodeBase::lookUpSpriteSize("wide.strip", sheetID).width, 32.0f) << "nodes size sprites through the manager";
}

TEST_F(SpriteManagerTest, LoadsAndReleasesPairUp)
{
    ZPSpriteSheet* first = loadSheet();
    ASSERT_NE(first, nullptr);
    // A repeated load hands back the live sheet instead of building a second one, and raises the
    // count from 1 to 2.
    EXPECT_EQ(loadSheet(), first);
    EXPECT_EQ(sprites->getRetainCount(sheetID), 2);
    EXPECT_TRUE(manager->textureGroupExists(sheetID));

    // The first of two releases takes the count from 2 to 1, so both the sprites and the texture
    // group must still be there.
    sprites->removeSpritesWithResourceID(sheetID);
    EXPECT_TRUE(sprites->textureAndSpriteLoaded(sheetID, "red"));
    EXPECT_TRUE(manager->textureGroupExists(sheetID));

    sprites->removeSpritesWithResourceID(sheetID);
    EXPECT_FALSE(sprites->textureKeyLoaded(sheetID));
    EXPECT_FALSE(manager->textureGroupExists(sheetID)) << "the last release frees the texture group";

    // A third release changes nothing (a warning only).
    sprites->removeSpritesWithResourceID(sheetID);
    // The count stops at 0. If the surplus release took it to -1, the next load would bring it to
    // 0 instead of 1, and the log line checked below would differ.
    EXPECT_EQ(sprites->getRetainCount(sheetID), 0);
    EXPECT_FALSE(manager->textureGroupExists(sheetID));

    // The log lists what is retained.
    loadSheet();
    // The whole log is compared, so the built-in "1x1_Textureless" map, which every manager holds,
    // must not appear in the list.
    const std::string log = logOf([&] { sprites->debugPrintTexturesLoaded(); });
    EXPECT_EQ(log, "Texture: " + sheetID + ", Retain Count: 1\n");
}

// A sheet loaded again after its last release reads its table again whenever the file changed:
// rewritten in place, or replaced by a file of the same length and modification time.
TEST_F(SpriteManagerTest, ASheetLoadedAgainReadsAChangedTable)
{
    const std::string table = folder + "/sheet.json";
    // Loads, measures and releases, so the count is back at 0 after every call and the next call
    // is a genuine reload. A failed load gives -1, a width that no case expects.
    const auto redWidth = [&] {
        if (!loadSheet())
            return -1.0f;
        // The width has to be read before the release, because the last release drops the sheet
        // and the lookup would then give a zero size.
        const float width = sprites->getSpriteSizeWithKey("red", sheetID).width;
        sprites->removeSpritesWithResourceID(sheetID);
        return width;
    };
    ASSERT_FLOAT_EQ(redWidth(), 16.0f);
    ASSERT_FALSE(sprites->textureKeyLoaded(sheetID));
    EXPECT_FLOAT_EQ(redWidth(), 16.0f) << "the same file";

    std::ifstream in(table, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The edits below rely on the first width of 16 in the table being that of "red". The offset
    // stays usable for both edits because each starts from a fresh copy of the original text.
    const std::size_t at = text.find("\"w\": 16");
    ASSERT_NE(at, std::string::npos);

    std::string narrower = text;
    // The pattern and its replacement are both seven characters long, so the file keeps its length
    // and differs by content alone.
    narrower.replace(at, 7, "\"w\": 12");
    // The old modification time is put on the new file before the rename, and a rename keeps it.
    // With length and time both equal, a check of those two alone would take the new table for the
    // old one.
    const fs::file_time_type time = fs::last_write_time(table);
    writeText(folder + "/next.json", narrower);
    fs::last_write_time(folder + "/next.json", time);
    fs::rename(folder + "/next.json", table);
    // Guards the premise of this case: if the lengths differed, the reload would prove less than
    // it claims.
    ASSERT_EQ(fs::file_size(table), text.size());
    EXPECT_FLOAT_EQ(redWidth(), 12.0f) << "a file put in its place";

    std::string wider = text;
    // One character longer than the original, so the length changes this time. A width of 160 also
    // exceeds the 64 pixel sheet, and the size is reported as the table gives it.
    wider.replace(at, 7, "\"w\": 160");
    writeText(table, wider);
    EXPECT_FLOAT_EQ(redWidth(), 160.0f) << "rewritten in place";
}

// A sheet loaded again after its last release is the sheet its table gives: the same quads
// under the same keys, and none that were cut into the live sheet from its texture.
TEST_F(SpriteManagerTest, ASheetLoadedAgainIsWhatItsTableGives)
{
    // Turns the live sheet into sorted lines of key, resource ID, texture coordinates and
    // positions, so that two loads can be compared as plain values after the first sheet is gone.
    // Sorting removes any dependence on the container's iteration order. An unloaded sheet gives
    // an empty list.
    const auto quads = [&] {
        std::vector<std::string> described;
        const ZPSpriteSheet* sheet = sprites->spritesForResourceID(sheetID);
        if (!sheet)
            return described;
        for (const auto& [key, sprite] : *sheet) {
            std::string text = key + " " + sprite->resourceID;
            for (const auto& corner : sprite->textureCoordinates)
                for (float value : corner)
                    text += " " + std::to_string(value);
            for (const auto& corner : sprite->positions)
                for (float value : corner)
                    text += " " + std::to_string(value);
            described.push_back(text);
        }
        std::sort(described.begin(), described.end());
        return described;
    };
    ASSERT_NE(loadSheet(), nullptr);
    const std::vector<std::string> first = quads();
    ASSERT_EQ(first.size(), 8u);

    // Three rounds: a plain reload, one with an extra sprite cut into the live sheet, and a plain
    // one again. The last shows that the cut of the round before has left nothing behind.
    for (bool cutOne : {false, true, false}) {
        SCOPED_TRACE(cutOne);
        if (cutOne) {
            // Adding a resolution does not raise the retain count, so the single release below
            // still takes it to 0 and the sheet is really dropped.
            ASSERT_TRUE(sprites->addCachedSpriteResolutionWithResourceID(sheetID, "half", 0.5f, zcore::Rect(0, 0, 64, 32)));
        }
        sprites->removeSpritesWithResourceID(sheetID);
        ASSERT_FALSE(sprites->textureKeyLoaded(sheetID));
        ASSERT_NE(loadSheet(), nullptr);
        EXPECT_EQ(quads(), first);
        EXPECT_FALSE(sprites->textureAndSpriteLoaded(sheetID, "half"));
    }
    // Released everywhere at once, then loaded again.
    sprites->removeAllSprites();
    ASSERT_NE(loadSheet(), nullptr);
    EXPECT_EQ(quads(), first);
}

TEST_F(SpriteManagerTest, MissingSheetTableKeepsTheTextureWithoutSprites)
{
    // A texture without a frame table (a font's glyph page) stays loaded for whole-texture use.
    fs::remove(folder + "/sheet.json");
    // A null result here does not mean that nothing is held: the texture is retained with count 1,
    // and the caller owes a release. Compare the unusable tables further down, where null comes
    // with a count of 0.
    EXPECT_EQ(loadSheet(), nullptr);
    EXPECT_EQ(sprites->getRetainCount(sheetID), 1);
    EXPECT_TRUE(manager->textureGroupExists(sheetID));
    EXPECT_FALSE(sprites->textureAndSpriteLoaded(sheetID, "red"));
    // Loading it again counts once more and gives the empty sheet.
    const auto* again = loadSheet();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->empty());
    EXPECT_TRUE(sprites->textureKeyLoaded(sheetID));
    EXPECT_EQ(sprites->getRetainCount(sheetID), 2);
    // Every load is released by its own removal; the last one frees the texture.
    sprites->removeSpritesWithResourceID(sheetID);
    EXPECT_TRUE(manager->textureGroupExists(sheetID));
    sprites->removeSpritesWithResourceID(sheetID);
    EXPECT_EQ(sprites->getRetainCount(sheetID), 0);
    EXPECT_FALSE(manager->textureGroupExists(sheetID));
}

TEST_F(SpriteManagerTest, MissingTextureLeavesNothingRetained)
{
    // There is a valid table for this name but no image, so the refusal can come from nothing but
    // the texture.
    const std::string id = folder + "/other.png";
    fs::copy_file(folder + "/sheet.json", folder + "/other.json");
    EXPECT_EQ(sprites->addSpritesWithResourceID(id, "Basic"), nullptr);
    EXPECT_EQ(sprites->getRetainCount(id), 0);
    EXPECT_FALSE(sprites->textureKeyLoaded(id));
    EXPECT_EQ(sprites->addSpritesWithResourceID("", "Basic"), nullptr);
}

TEST_F(SpriteManagerTest, UnusableSheetTablesAreRefusedAndReleased)
{
    // 100000 opening brackets with as many closing ones: balanced, so not a plain syntax error. A
    // parser that recursed once per level could exhaust the stack here, and the table must be
    // refused without that.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    // A well-formed frame list shared by the cases with a bad "meta" part, so that they are
    // refused for the meta and not for their frames.
    const std::string frame = R"("frames": [{"filename": "a.png", "frame": {"x": 0, "y": 0, "w": 16, "h": 16}}])";
    struct Case {
        const char* what;
        std::string text;
    };
    // Each table breaks one requirement. In the last, 1e39 is legal JSON and fits a double, but
    // lies above the largest float of about 3.4e38, so it has to be caught when the value is
    // narrowed.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"not JSON", "{\"meta\": "},
        {"deeply nested", deep},
        {"an array", "[1, 2]"},
        {"no meta", "{" + frame + "}"},
        {"size width as text", R"({"meta": {"size": {"w": "64", "h": 32}}, )" + frame + "}"},
        {"size height missing", R"({"meta": {"size": {"w": 64}}, )" + frame + "}"},
        {"zero width", R"({"meta": {"size": {"w": 0, "h": 32}}, )" + frame + "}"},
        {"negative height", R"({"meta": {"size": {"w": 64, "h": -32}}, )" + frame + "}"},
        {"no frames", R"({"meta": {"size": {"w": 64, "h": 32}}})"},
        {"frames an object", R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": {}})"},
        {"frame entry a number", R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [3]})"},
        {"filename a number",
         R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [{"filename": 7, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})"},
        {"frame without h",
         R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [{"filename": "a.png", "frame": {"x": 0, "y": 0, "w": 1}}]})"},
        {"frame x null",
         R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [{"filename": "a.png", "frame": {"x": null, "y": 0, "w": 1, "h": 1}}]})"},
        {"frame not an object",
         R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [{"filename": "a.png", "frame": [0, 0, 1, 1]}]})"},
        {"frame x beyond float range",
         R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": [{"filename": "a.png", "frame": {"x": 1e39, "y": 0, "w": 1, "h": 1}}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(folder + "/sheet.json", c.text);
        // The table is first imported directly under an ID of its own, which involves no texture.
        // Then the full load is tried, where the texture is present and must be given up again
        // once its table is refused.
        EXPECT_FALSE(sprites->importVertexDataAtPath(folder + "/sheet.json", "direct"));
        EXPECT_FALSE(sprites->textureKeyLoaded("direct"));
        EXPECT_EQ(loadSheet(), nullptr);
        EXPECT_EQ(sprites->getRetainCount(sheetID), 0);
        EXPECT_FALSE(sprites->textureKeyLoaded(sheetID));
        EXPECT_FALSE(manager->textureGroupExists(sheetID));
    }
    // An empty frame list is a sheet without sprites, not an error.
    writeText(folder + "/sheet.json", R"({"meta": {"size": {"w": 64, "h": 32}}, "frames": []})");
    // The non-null result tells this case apart from the refused tables above: the sheet exists
    // and stays loaded, with no keys in it.
    ASSERT_NE(loadSheet(), nullptr);
    EXPECT_TRUE(sprites->textureKeyLoaded(sheetID));
}

TEST_F(SpriteManagerTest, SheetFileNames)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // The name is cut at the last dot that has at least one character on both sides. In "a.b." the
    // final dot has nothing after it, so the cut moves to the first dot and gives "a.json"; in
    // "..png" the first dot counts as the name. Where no dot qualifies, or the name holds a line
    // feed or carriage return, the result is empty.
    const std::vector<Case> cases = {
        {"sheet.png", "sheet.json"},  {"a.b.png", "a.b.json"},   {"/x/y.z/s.png", "/x/y.z/s.json"},
        {"noext", ""},                {"", ""},                  {".png", ""},
        {"name.", ""},                {"a.b.", "a.json"},        {"x.y", "x.json"},
        {"line\nbreak.png", ""},      {"carriage\r.png", ""},    {"..png", "..json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPSpriteManager::addNewFileExtention("json", c.name), c.expected) << c.name;
    // A NUL byte is an ordinary character of the name.
    EXPECT_EQ(ZPSpriteManager::addNewFileExtention("json", std::string("a\0b.png", 7)), std::string("a\0b.json", 8));
}

TEST_F(SpriteManagerTest, SpriteSizes)
{
    loadSheet();
    std::string log = logOf([&] {
        // "1x1" has a size of 1 x 1 on any map ID tried here, loaded or not, and asking for it on
        // an unknown map logs no error.
        EXPECT_TRUE(sprites->getSpriteSizeWithKey("1x1", "not loaded").equals(zcore::Size(1, 1)));
        EXPECT_TRUE(sprites->getSpriteSizeWithKey("1x1", sheetID).equals(zcore::Size(1, 1)));
        EXPECT_TRUE(sprites->getSpriteSizeWithKey("absent", sheetID).equals(zcore::Size::ZERO));
    });
    EXPECT_EQ(log, "") << "a known map without the key is silent";
    // An unknown map and an unknown key both give a zero size, but the unknown map is also logged,
    // so a caller who needs to tell them apart cannot do so by the size.
    log = logOf([&] { EXPECT_TRUE(sprites->getSpriteSizeWithKey("red", "nowhere").equals(zcore::Size::ZERO)); });
    EXPECT_EQ(log, "ZPSpriteManager getSpriteSizeWithKey ERROR: the map ID nowhere does not exist.\n");
}

TEST_F(SpriteManagerTest, ANodeWithNoInheritedMapIsNotLookedUpInAMapOfNoName)
{
    // A cluster of a package without sheets hands its nodes no map; a sprite there goes to its
    // own package's "+Default" map without an error.
    const std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    const nlohmann::json description = {{"Sprite", "button_TL"}};
    auto node = std::make_shared<NodeBase>(description, "button", std::make_shared<ZPBaseResourceInfo>("Menu+Main+3"),
                                           "", "");
    // A weak reference keeps no node alive by itself, so the controller has to stay in scope until
    // the setup below is done.
    std::weak_ptr<NodeBase> parent = controller->getRootNode();
    const std::string log = logOf([&] { node->setupWithParent(description, parent); });
    // Other log output is allowed; the test rules out lines that contain "ERROR".
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(node->getSprite(), "button_TL");
}

TEST_F(SpriteManagerTest, CachedSpritesFromDecodedTextures)
{
    // The sheet's image as a decoded texture: 64 x 32 shown at twice its size.
    ASSERT_TRUE(sprites->addCachedSpriteWithResourceID(sheetID, "cell", "Basic", 2.0f, zcore::Rect(16, 0, 16, 16)));
    auto cell = sprites->getSpriteForSpriteNameAndResourceID("cell", sheetID);
    ASSERT_NE(cell, nullptr);
    // The size is the cut rectangle times the scale: 16 * 2 = 32 on both axes.
    EXPECT_TRUE(cell->getSize().equals(zcore::Size(32, 32)));
    // Texture coordinates come from the unscaled rectangle: the right edge is (16 + 16) / 64 = 0.5
    // and the bottom edge 16 / 32 = 0.5. The scale must not enter here, or the quad would show the
    // wrong cell.
    EXPECT_FLOAT_EQ(cell->textureCoordinates[ZPSprite::RightBottom][0], 0.5f);
    EXPECT_FLOAT_EQ(cell->textureCoordinates[ZPSprite::RightBottom][1], 0.5f);

    // A second add of a retained ID only counts.
    EXPECT_TRUE(sprites->addCachedSpriteWithResourceID(sheetID, "other", "Basic", 1.0f, zcore::Rect(0, 0, 8, 8)));
    EXPECT_EQ(sprites->getRetainCount(sheetID), 2);
    EXPECT_FALSE(sprites->textureAndSpriteLoaded(sheetID, "other"));

    // A resolution adds a sprite and leaves the count.
    EXPECT_TRUE(sprites->addCachedSpriteResolutionWithResourceID(sheetID, "half", 0.5f, zcore::Rect(0, 0, 64, 32)));
    // 64 x 32 at scale 0.5 gives 32 x 16.
    EXPECT_TRUE(sprites->getSpriteSizeWithKey("half", sheetID).equals(zcore::Size(32, 16)));
    EXPECT_EQ(sprites->getRetainCount(sheetID), 2);
    // A resolution can be added to a live sheet only; an unknown ID is refused rather than loaded.
    EXPECT_FALSE(sprites->addCachedSpriteResolutionWithResourceID("unknown.png", "half", 1.0f, zcore::Rect(0, 0, 1, 1)));

    // A missing image retains nothing.
    EXPECT_FALSE(sprites->addCachedSpriteWithResourceID(folder + "/none.png", "x", "Basic", 1.0f, zcore::Rect(0, 0, 1, 1)));
    EXPECT_EQ(sprites->getRetainCount(folder + "/none.png"), 0);

    // removeAllSprites releases the group once, whatever the count, and keeps the blank quad.
    sprites->removeAllSprites();
    // The count stood at 2 before, so a single call has dropped both retains at once.
    EXPECT_FALSE(manager->textureGroupExists(sheetID));
    EXPECT_FALSE(sprites->textureKeyLoaded(sheetID));
    EXPECT_TRUE(sprites->textureAndSpriteLoaded("1x1_Textureless", "1x1"));
}

TEST_F(SpriteManagerTest, WholeTextureQuadsMakeANewSheetOnly)
{
    sprites->createVertexDataWithSize(zcore::Size(4, 2), "made", "quad");
    // The key is new but the map is not, and the existing map decides: the call has no effect.
    sprites->createVertexDataWithSize(zcore::Size(9, 9), "made", "second");
    EXPECT_TRUE(sprites->getSpriteSizeWithKey("quad", "made").equals(zcore::Size(4, 2)));
    EXPECT_FALSE(sprites->textureAndSpriteLoaded("made", "second")) << "an existing sheet is left as it is";
    auto quad = sprites->getSpriteForSpriteNameAndResourceID("quad", "made");
    // The whole texture from 0 to 1, in the corner order right-bottom, right-top, left-bottom,
    // left-top with v downward.
    const float expected[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FLOAT_EQ(quad->textureCoordinates[corner][0], expected[corner][0]);
        EXPECT_FLOAT_EQ(quad->textureCoordinates[corner][1], expected[corner][1]);
    }
}

TEST_F(SpriteManagerTest, TwoInstancesShareNothing)
{
    loadSheet();
    ZPSpriteManager* other = nullptr;
    // Both flags start at the opposite of what is expected, so the test also fails if the thread's
    // body never sets them.
    bool otherKnowsSheet = true;
    bool otherHasBlank = false;
    // sharedManager() gives each of the two threads its own manager. Everything about the other
    // one is asked inside its thread, and join() comes before the results are read. After that the
    // pointer is compared but not followed, since its thread has ended.
    std::thread([&] {
        other = ZPSpriteManager::sharedManager();
        otherKnowsSheet = other->textureKeyLoaded(sheetID);
        otherHasBlank = other->textureAndSpriteLoaded("1x1_Textureless", "1x1");
    }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, sprites);
    EXPECT_FALSE(otherKnowsSheet);
    EXPECT_TRUE(otherHasBlank);
    EXPECT_EQ(ZPSpriteManager::sharedManager(), sprites);
}

// ---- vertex encoding ----

TEST_F(SpriteManagerTest, ColourBytesAreClampedAndTruncated)
{
    struct Case {
        float component;
        int byte;
    };
    // The component is limited to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives
    // 127.5 and so 127. NaN maps to 0, which needs care because comparisons with NaN are false and
    // a plain clamp can let it through.
    const std::vector<Case> cases = {
        {1.5f, 255}, {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-0.1f, 0}, {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPSpriteManager::colorByte(c.component), c.byte) << c.component;
}

TEST_F(SpriteManagerTest, QueuedVerticesCarryPositionTextureColourAndRotation)
{
    loadSheet();
    zcore::Mat4 model;
    zcore::Mat4::createTranslation(10.0f, 20.0f, 0.0f, &model);
    zcore::Mat4 shift;
    zcore::Mat4::createTranslation(0.5f, 0.25f, 0.0f, &shift);
    // The tint goes past both ends of the range on purpose, and the last matrix moves the texture
    // coordinates, not the quad.
    sprites->drawSpriteNamed("red", sheetID, "", 0, 90.0f, model, zcore::Vec4(1.5f, 0.5f, -0.1f, 1.0f), &shift,
                             zcore::Rect::ZERO);
    // Nothing has been flushed yet, so the buffers still hold the quad: four corners shared by two
    // triangles.
    ASSERT_EQ(sprites->getQueuedVertexCount(), 4);
    ASSERT_EQ(sprites->getQueuedIndexCount(), 6);
    const ZPSpriteVertex* v = sprites->getVertexBuffer();
    // 10 ± 8 and 20 ± 8: the corners are moved by the model but not turned by the 90 degrees,
    // which travel separately in each vertex.
    const float xy[4][2] = {{18, 12}, {18, 28}, {2, 12}, {2, 28}};
    const float uv[4][2] = {{0.25f, 0.5f}, {0.25f, 0.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}};
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        EXPECT_FLOAT_EQ(v[corner].x, xy[corner][0]);
        EXPECT_FLOAT_EQ(v[corner].y, xy[corner][1]);
        EXPECT_FLOAT_EQ(v[corner].z, 0.0f);
        // The texture matrix is applied while queuing, so the buffer holds the shifted value: 0.25
        // + 0.5 = 0.75 at the right edge.
        EXPECT_FLOAT_EQ(v[corner].u, uv[corner][0] + 0.5f);
        EXPECT_FLOAT_EQ(v[corner].v, uv[corner][1] + 0.25f);
        EXPECT_EQ(v[corner].r, 255);
        EXPECT_EQ(v[corner].g, 127);
        EXPECT_EQ(v[corner].b, 0);
        EXPECT_EQ(v[corner].a, 255);
        // The angle is stored in radians with its sign reversed: 90 degrees becomes -pi / 2. The
        // comparison is exact, so a change in how it is computed can show up in the last digit.
        EXPECT_EQ(v[corner].rotation, -1.5707964f);
    }
    // Right-bottom, right-top, left-bottom; left-bottom, right-top, left-top; then the next quad.
    sprites->drawSpriteNamed("red", sheetID, "", 0, 0.0f, model, kWhiteTint, nullptr, zcore::Rect::ZERO);
    // The second quad repeats the pattern of the first with 4 added, since its corners follow the
    // four already in the batch.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(std::vector<uint16_t>(sprites->getIndexBuffer(), sprites->getIndexBuffer() + 12), expected);
}

// ---- pixels ----

TEST_F(SpriteManagerTest, SpritesLandUprightWhereTheyAreDrawn)
{
    loadSheet();
    draw("red", 8, 8);
    draw("green", 24, 8);
    draw("blue", 40, 8);
    draw("quadrants", 32, 40, kWhiteTint, 0, zcore::Rect::ZERO, "", 2.0f); // 32 x 32 around (32, 40)
    sprites->executeDraw();
    // All four quads share map, blend mode, skin tag and clip, so they go out in one call.
    EXPECT_EQ(sprites->getDrawCallCount(), 1);
    // Waits until the GL has carried out the queued commands before pixels are read.
    glFinish();
    struct Probe {
        int x, y;
        RGBA colour;
        const char* what;
    };
    // The small sprites cover 16 x 16 pixels, so red ends at y = 16 and blue at x = 48. The
    // enlarged one covers x 16 to 48 and y 24 to 56, which puts (24, 48) in its upper left quarter
    // and (32, 58) just above it.
    const std::vector<Probe> probes = {
        {8, 8, {255, 0, 0, 255}, "red"},
        {24, 8, {0, 255, 0, 255}, "green"},
        {40, 8, {0, 0, 255, 255}, "blue"},
        {56, 8, {0, 0, 0, 255}, "nothing right of blue"},
        {8, 17, {0, 0, 0, 255}, "nothing above red"},
        {24, 48, {255, 0, 0, 255}, "red at the top left"},
        {40, 48, {0, 255, 0, 255}, "green at the top right"},
        {24, 32, {0, 0, 255, 255}, "blue at the bottom left"},
        {40, 32, {255, 255, 255, 255}, "white at the bottom right"},
        {32, 58, {0, 0, 0, 255}, "nothing above the quadrants"},
    };
    for (const Probe& p : probes)
        expectNear(glPixel(p.x, p.y), p.colour, 2, p.what);
}

TEST_F(SpriteManagerTest, TintAndBlankQuads)
{
    loadSheet();
    draw("white", 8, 8, zcore::Vec4(1, 1, 1, 0.5f));
    draw("white", 24, 8, zcore::Vec4(1, 0, 0, 1));
    // The blank quad on a map that was never loaded still draws, untextured.
    zcore::Mat4 box;
    // Scales the 1 x 1 quad to 10 x 6 around (48, 48), so it covers x 43 to 53 and y 45 to 51. The
    // probes at (48, 43) and (54, 48) lie just outside.
    zcore::Mat4::createTranslation(48.0f, 48.0f, 0.0f, &box);
    box.scale(10.0f, 6.0f, 1.0f);
    sprites->drawSpriteNamed("1x1", "never loaded", "", 0, 0.0f, box, zcore::Vec4(0, 0, 1, 1), nullptr,
                             zcore::Rect::ZERO);
    // The unknown map ID is replaced by the built-in one, so blank quads batch together whatever
    // map they were asked for on.
    EXPECT_EQ(sprites->getCurrentMapID(), "1x1_Textureless");
    sprites->executeDraw();
    EXPECT_EQ(manager->getCurrentShader(), "Textureless");
    // The two white sprites differ in tint, which is stored per vertex and does not split a batch.
    // The blank quad needs another map and makes the second call.
    EXPECT_EQ(sprites->getDrawCallCount(), 2);
    glFinish();
    expectNear(glPixel(8, 8), {127, 127, 127, 255}, 2, "half-transparent white over black");
    expectNear(glPixel(24, 8), {255, 0, 0, 255}, 2, "white tinted red");
    expectNear(glPixel(48, 48), {0, 0, 255, 255}, 1, "blank quad");
    expectNear(glPixel(48, 43), {0, 0, 0, 255}, 1, "blank quad is 6 high");
    expectNear(glPixel(54, 48), {0, 0, 0, 255}, 1, "blank quad is 10 wide");
}

// A headless frame that nothing saves skips its draws to the screen; a pass that reads the
// screen back and every frame that is saved still draw.
TEST_F(SpriteManagerTest, AnUnseenFrameSkipsOnlyItsScreenDraws)
{
    loadSheet();
    manager->bindFrameBuffer("Front");
    manager->setUnseenFrame(true);
    draw("white", 8, 8, zcore::Vec4(1, 0, 0, 1));
    sprites->executeDraw();
    {
        // The request for pixels lasts as long as this object. executeDraw() stands inside the
        // braces so that the batch goes out while the request still holds.
        const ZPOpenGLManager::ScreenPixelsWanted readsBack(manager);
        draw("white", 24, 8, zcore::Vec4(0, 1, 0, 1));
        sprites->executeDraw();
    }
    manager->setUnseenFrame(false);
    draw("white", 40, 8, zcore::Vec4(0, 0, 1, 1));
    sprites->executeDraw();
    glFinish();
    expectNear(glPixel(8, 8), {0, 0, 0, 255}, 1, "unseen frame");
    expectNear(glPixel(24, 8), {0, 255, 0, 255}, 2, "read-back pass of an unseen frame");
    expectNear(glPixel(40, 8), {0, 0, 255, 255}, 2, "seen frame");
    // The batch's bookkeeping runs either way.
    EXPECT_EQ(sprites->getDrawCallCount(), 3);
}

TEST_F(SpriteManagerTest, ABufferDrawnForTheNextFrameSkipsItsDrawsOnlyWhenThatFrameIsUnseenToo)
{
    loadSheet();
    manager->retainFrameBuffer("NextFrameOnly", w, h, false);
    manager->retainFrameBuffer("KeptAcrossFrames", w, h, false);
    // Marks one of the two otherwise equal buffers as read by the next frame alone; the other must
    // keep its contents for later frames and so may not be skipped.
    manager->setDrawnForNextFrame("NextFrameOnly");
    struct Case {
        const char* what;
        const char* buffer;
        bool unseen;
        bool nextUnseen;
        bool drawn;
    };
    // A draw is skipped when the buffer is marked and both this frame and the next are unseen. The
    // last three cases each take away one of these conditions, and each must draw.
    const Case cases[] = {
        {"this frame and the next unseen", "NextFrameOnly", true, true, false},
        {"the next frame seen", "NextFrameOnly", true, false, true},
        {"this frame seen", "NextFrameOnly", false, true, true},
        {"a buffer that later frames read", "KeptAcrossFrames", true, true, true},
    };
    for (const Case& c : cases) {
        manager->bindFrameBuffer(c.buffer);
        // Back to black, because the cases share buffers and red left by an earlier case would
        // hide a skipped draw.
        clear(0.0f);
        manager->setUnseenFrame(c.unseen);
        manager->setNextFrameUnseen(c.nextUnseen);
        draw("white", 8, 8, zcore::Vec4(1, 0, 0, 1));
        sprites->executeDraw();
        manager->setUnseenFrame(false);
        manager->setNextFrameUnseen(false);
        glFinish();
        expectNear(glPixel(8, 8), c.drawn ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 0, 255}, 2, c.what);
    }
    manager->bindFrameBuffer("Front");
}

TEST(HostCaptureTest, OnlyAHeadlessFrameThatNothingSavesIsUnseen)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool screenshot;
        std::uint64_t refresh;
        bool unseen;
    };
    const std::string out = zptest::freshFolder("unseen-frames");
    // With a capture at 10, frame 9 is unseen and frame 10 is seen. Frame 12 is seen too: nothing
    // in this test carries the capture out, so it is still due.
    const Case cases[] = {
        {"in a window every frame is seen", {}, false, 5, false},
        {"headless without captures", {"--headless"}, false, 5, true},
        {"headless before its capture", {"--headless", "--capture", "10", "--out", out}, false, 9, true},
        {"headless at its capture", {"--headless", "--capture", "10", "--out", out}, false, 10, false},
        {"headless past a capture still due", {"--headless", "--capture", "10", "--out", out}, false, 12, false},
        {"headless with a screenshot asked", {"--headless"}, true, 5, false},
    };
    for (const Case& c : cases) {
        zhost::HostOptions options;
        std::string error;
        ASSERT_TRUE(zhost::HostOptions::parse(c.arguments, options, error)) << c.what << ": " << error;
        ASSERT_TRUE(zhost::HostCapture::configure(options, error)) << c.what << ": " << error;
        // The request comes after configure(), which starts the capture state afresh for the case.
        if (c.screenshot)
            zhost::HostCapture::requestScreenshot("shot.png");
        EXPECT_EQ(zhost::HostCapture::frameUnseen(c.refresh), c.unseen) << c.what;
    }
    // The capture state is static, so it is cleared here instead of being left to whatever runs
    // next in the process.
    zhost::HostCapture::reset();
}

TEST(HostCaptureTest, TheFramesAfterOneAreUnseenWhileNothingIsSavedWithinTheLookahead)
{
    // Stands for "no script change expected": the largest refresh number, far beyond the lookahead
    // of any case.
    constexpr std::uint64_t kNone = UINT64_MAX;
    constexpr std::uint64_t kAhead = zhost::HostCapture::kLookahead;
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool screenshot;
        std::uint64_t scriptChange;
        std::uint64_t refresh;
        bool unseen;
    };
    const std::string out = zptest::freshFolder("unseen-next-frames");
    const std::vector<std::string> capture30 = {"--headless", "--capture", "30", "--out", out};
    // The end of the lookahead is included: at refresh 30 - kAhead, something due at 30 is exactly
    // kAhead away and the frames count as seen; one refresh earlier they do not. The subtraction
    // is unsigned, so these cases need a lookahead below 30. A script change at 0 is already
    // behind refresh 5 and still counts as due.
    const Case cases[] = {
        {"in a window", {}, false, kNone, 5, false},
        {"headless with nothing to save", {"--headless"}, false, kNone, 5, true},
        {"a screenshot asked", {"--headless"}, true, kNone, 5, false},
        {"a capture at the end of the lookahead", capture30, false, kNone, 30 - kAhead, false},
        {"a capture just past it", capture30, false, kNone, 30 - kAhead - 1, true},
        {"a script line at the end of the lookahead", {"--headless"}, false, 30, 30 - kAhead, false},
        {"a script line just past it", {"--headless"}, false, 30, 30 - kAhead - 1, true},
        {"a script that has not played yet", {"--headless"}, false, 0, 5, false},
    };
    for (const Case& c : cases) {
        zhost::HostOptions options;
        std::string error;
        ASSERT_TRUE(zhost::HostOptions::parse(c.arguments, options, error)) << c.what << ": " << error;
        // Configuring has to drop a screenshot asked for by an earlier case. The third case asks
        // for one, and the fifth expects unseen frames again.
        ASSERT_TRUE(zhost::HostCapture::configure(options, error)) << c.what << ": " << error;
        zhost::HostCapture::expectScriptChange(c.scriptChange);
        if (c.screenshot)
            zhost::HostCapture::requestScreenshot("shot.png");
        EXPECT_EQ(zhost::HostCapture::nextFramesUnseen(c.refresh), c.unseen) << c.what;
    }
    zhost::HostCapture::reset();
}

TEST_F(SpriteManagerTest, BlendModesAndTheirReset)
{
    loadSheet();
    // Grey 0.5 at alpha 0.5 over a 0.25 background.
    struct Case {
        uint16_t mode;
        int expected;
    };
    // Worked in 0..1: Normal is 0.5 * 0.5 + 0.25 * 0.5 = 0.375, or 96; Add is 0.25 + 0.25 = 0.5,
    // or 128; Screen is 0.5 + 0.25 * 0.5 = 0.625, or 159. Emboss and Multiply both end at the
    // background's 0.25, or 64. The value 9 draws like Normal.
    const std::vector<Case> cases = {
        {static_cast<uint16_t>(BlendModeType::Normal), 96},   {static_cast<uint16_t>(BlendModeType::Add), 128},
        {static_cast<uint16_t>(BlendModeType::Emboss), 64},   {static_cast<uint16_t>(BlendModeType::Multiply), 64},
        {static_cast<uint16_t>(BlendModeType::Screen), 159},  {9, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode needs the same background, since the result depends on what is already there.
        clear(0.25f);
        draw("grey", 32, 32, zcore::Vec4(1, 1, 1, 0.5f), c.mode);
        sprites->executeDraw();
        glFinish();
        EXPECT_NEAR(glPixel(32, 32)[0], c.expected, 3);
        // After every flush the blend factors must be those that SetUp set. A mode that left its
        // own behind would change whatever is drawn next outside the batch.
        GLint state[4];
        glGetIntegerv(GL_BLEND_SRC_RGB, &state[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &state[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &state[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &state[3]);
        EXPECT_EQ(state[0], GL_SRC_ALPHA);
        EXPECT_EQ(state[1], GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(state[2], GL_ONE);
        EXPECT_EQ(state[3], GL_ONE_MINUS_SRC_ALPHA);
    }
}

TEST_F(SpriteManagerTest, ClipRectangleCutsTheQuad)
{
    loadSheet();
    const zcore::Rect clip(0, 0, 32, 64);
    manager->setClippingFor(clip);
    // At scale 2 the sprite covers x 16 to 48, and the clip ends at x = 32. The probes at 28 and
    // 36 are both inside the quad, on either side of the cut.
    draw("white", 32, 32, kWhiteTint, 0, clip, "", 2.0f);
    // No executeDraw() is needed: the change of clipping flushes the queue while the old rectangle
    // is still in force.
    manager->setClippingFor(zcore::Rect::ZERO);
    EXPECT_EQ(sprites->getDrawCallCount(), 1) << "switching clipping off drew the clipped batch first";
    glFinish();
    expectNear(glPixel(28, 32), {255, 255, 255, 255}, 1, "inside the clip");
    expectNear(glPixel(36, 32), {0, 0, 0, 255}, 1, "outside the clip");
}

// ---- batching ----

TEST_F(SpriteManagerTest, RunsSplitOnEveryBatchKey)
{
    loadSheet();
    const zcore::Rect clipA(0, 0, 10, 10);
    // One unit higher than clipA, the smallest difference that must still split a run.
    const zcore::Rect clipB(0, 0, 10, 11);
    struct Quad {
        const char* key;
        uint16_t blend;
        const char* skin;
        zcore::Rect clip;
    };
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        long calls;
    };
    // Quads keep their order and are not sorted by key, so red, blank, red makes three runs
    // although the first and last match. In the last case the unknown key carries another blend
    // mode and must be dropped before that mode can split the run around it.
    const std::vector<Case> cases = {
        {"one run", {{"red", 0, "", clipA}, {"green", 0, "", clipA}, {"blue", 0, "", clipA}}, 1},
        {"blend", {{"red", 0, "", clipA}, {"red", 1, "", clipA}}, 2},
        {"map", {{"red", 0, "", clipA}, {"1x1", 0, "", clipA}, {"red", 0, "", clipA}}, 3},
        {"skin tag", {{"red", 0, "", clipA}, {"red", 0, "7", clipA}}, 2},
        {"clip only", {{"red", 0, "", clipA}, {"red", 0, "", clipB}}, 2},
        {"unknown key skipped", {{"red", 0, "", clipA}, {"absent", 2, "", clipA}, {"red", 0, "", clipA}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter keeps running over all cases, so each one is measured as a difference.
        const long before = sprites->getDrawCallCount();
        for (const Quad& q : c.quads)
            draw(q.key, 20, 20, kWhiteTint, q.blend, q.clip, q.skin);
        // Sends the last run and leaves the queue empty, so the next case does not start with
        // quads of this one.
        sprites->executeDraw();
        EXPECT_EQ(sprites->getDrawCallCount() - before, c.calls);
    }
}

TEST_F(SpriteManagerTest, BatchHoldsAtMost199Quads)
{
    loadSheet();
    for (int i = 0; i < 199; ++i)
        draw("red", 8, 8);
    EXPECT_EQ(sprites->getDrawCallCount(), 0);
    // 199 quads of 4 vertices make 796.
    EXPECT_EQ(sprites->getQueuedVertexCount(), 796);
    draw("green", 24, 8);
    EXPECT_EQ(sprites->getDrawCallCount(), 1) << "the 200th quad drew the 199 before it";
    // The full batch was sent before the new quad was stored, so the queue holds the six indices
    // of that quad alone.
    EXPECT_EQ(sprites->getQueuedIndexCount(), 6);
    sprites->executeDraw();
    EXPECT_EQ(sprites->getDrawCallCount(), 2);
    glFinish();
    expectNear(glPixel(24, 8), {0, 255, 0, 255}, 2, "the 200th quad");
    expectNear(glPixel(8, 8), {255, 0, 0, 255}, 2, "the first 199");
}

TEST_F(SpriteManagerTest, EmptyBatchAndStateChanges)
{
    loadSheet();
    // Selects a known shader, so that a flush of the empty queue which changed it would be
    // noticed.
    manager->useShader("Basic");
    sprites->executeDraw();
    EXPECT_EQ(sprites->getDrawCallCount(), 0);
    EXPECT_EQ(manager->getCurrentShader(), "Basic") << "an empty batch touches no GL state";

    // A state change of the GL manager draws what is queued under the old state first.
    draw("red", 8, 8);
    // The red quad covers (0, 0) to (16, 16), and the new clip ends at 4. The probe at (12, 12)
    // can be red only if the quad was drawn before the clip took effect.
    manager->setClippingFor(zcore::Rect(0, 0, 4, 4));
    EXPECT_EQ(sprites->getDrawCallCount(), 1);
    EXPECT_EQ(sprites->getQueuedIndexCount(), 0);
    manager->setClippingFor(zcore::Rect::ZERO);
    glFinish();
    expectNear(glPixel(12, 12), {255, 0, 0, 255}, 2, "drawn before the clipping began");

    // Unknown maps and keys queue nothing.
    const std::string log = logOf([&] {
        sprites->drawSpriteNamed("red", "nowhere", "", 0, 0, zcore::Mat4::IDENTITY, kWhiteTint, nullptr, zcore::Rect::ZERO);
        draw("absent", 8, 8);
    });
    // The two messages differ: an unknown map is reported by its ID, an unknown key with both the
    // map and the key.
    EXPECT_EQ(log, "ZPSpriteManager drawSpriteNamed ERROR: the map ID nowhere does not exist.\n"
                   "ZPSpriteManager drawSpriteNamed ERROR: the map ID " + sheetID + " and key absent does not exist.\n");
    EXPECT_EQ(sprites->getQueuedIndexCount(), 0);
}

TEST_F(SpriteManagerTest, MeshesFlushOnIndexSpaceAndOversizedOnesAreRefused)
{
    loadSheet();
    // 10 vertices and 600 indices: four fill the index buffer long before the vertex buffer.
    std::vector<ZPSpriteVertex> vertices(10, ZPSpriteVertex{});
    std::vector<uint16_t> indices(600);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 10);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sprites->queueVertices(vertices.data(), 10, indices.data(), 600, sheetID, "", 0, zcore::Rect::ZERO));
    // 4 * 600 = 2400 indices fit without a flush while just 40 vertices are in use. The fifth mesh
    // finds no room for its indices, so the four before it are drawn first.
    EXPECT_EQ(sprites->getQueuedIndexCount(), 2400);
    EXPECT_EQ(sprites->getDrawCallCount(), 0);
    ASSERT_TRUE(sprites->queueVertices(vertices.data(), 10, indices.data(), 600, sheetID, "", 0, zcore::Rect::ZERO));
    EXPECT_EQ(sprites->getDrawCallCount(), 1);
    EXPECT_EQ(sprites->getQueuedIndexCount(), 600);
    // 599 % 10 = 9, with no offset added: after the flush the mesh starts at vertex 0. Inside a
    // running batch the value would be moved up by the vertices already queued.
    EXPECT_EQ(sprites->getIndexBuffer()[599], 9) << "indices start again at the first vertex";

    std::vector<ZPSpriteVertex> huge(801, ZPSpriteVertex{});
    // All indices are 0 and therefore valid, so this mesh is refused for its count of 2401 alone.
    std::vector<uint16_t> hugeIndices(2401, 0);
    EXPECT_FALSE(sprites->queueVertices(huge.data(), 801, indices.data(), 600, sheetID, "", 0, zcore::Rect::ZERO));
    EXPECT_FALSE(sprites->queueVertices(vertices.data(), 10, hugeIndices.data(), 2401, sheetID, "", 0, zcore::Rect::ZERO));
    // The mesh has vertices 0 to 9, so 10 is the first index out of range. Accepted, it would
    // point at a vertex of whatever mesh is queued next.
    indices[5] = 10;
    EXPECT_FALSE(sprites->queueVertices(vertices.data(), 10, indices.data(), 600, sheetID, "", 0, zcore::Rect::ZERO))
        << "an index past the mesh's vertices";
    // The queue still holds what it held before the three refusals: a refused mesh adds nothing
    // and leaves the earlier ones in place.
    EXPECT_EQ(sprites->getQueuedIndexCount(), 600);
}

TEST_F(SpriteManagerTest, ReleasedGroupIsNotDrawnWithAStaleTexture)
{
    loadSheet();
    draw("red", 8, 8);
    // The sheet goes while its quad is queued: the quad is drawn before the group is released.
    sprites->removeSpritesWithResourceID(sheetID);
    // The release itself caused the call, since the test never runs executeDraw(). Drawn any
    // later, the quad would have to use a texture that is already gone.
    EXPECT_EQ(sprites->getDrawCallCount(), 1);
    glFinish();
    expectNear(glPixel(8, 8), {255, 0, 0, 255}, 2, "drawn before the release");
}

} // namespace
