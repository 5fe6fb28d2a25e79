#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "FontTestKit.h"
#include "Foundation/Core/Mat4.h"
#include "GLStateFixture.h"
#include "KalovexRun.h"
#include "TestPaths.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPFontTextureCache.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 64;

// The standard font package that the build renders into the app bundle, installed by the
// store's start-up scan and drawn on a headless context whose projection maps one world unit
// to one pixel (origin bottom left).
class FontDraw : public zptest::GLStateFixture {
protected:
    FontDraw() : GLStateFixture(kWidth, kHeight) {}

    void SetUp() override
    {
        GLStateFixture::SetUp();
        ASSERT_TRUE(std::filesystem::exists(zptest::builtBundleDir() + "/Packages/ZPFont+Standard+FontData.json"));
        testing::internal::CaptureStdout();
        ZPZephrinObjectManager::sharedManager()->initialize();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ZPZephrinObjectManager::hasInitialized() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ZPZephrinObjectManager::hasInitialized());

        manager->useShader("Basic");
        zcore::Mat4 projection;  // x 0..kWidth, y 0..kHeight to clip space
        projection.m[0] = 2.0f / kWidth;
        projection.m[5] = 2.0f / kHeight;
        projection.m[12] = -1;
        projection.m[13] = -1;
        manager->setProjectionMatrix(projection, zcore::Vec3(0, 0, 0));
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        controller = ZPNodeController::createNodeController();
        // Packages are sized for the tree's camera.
        controller->setTransform(std::make_shared<ZPOpenGLTransformation>());
    }

    // Lit pixels (red above 64) inside and outside a rectangle of window pixels.
    struct Coverage {
        int inside = 0;
        int outside = 0;
    };
    Coverage coverage(float left, float bottom, float right, float top)
    {
        Coverage result;
        // Lines wait to be drawn together; the batch flush at the end of a frame draws them.
        ZPSpriteManager::sharedManager()->executeDraw();
        const auto pixels = zptest::readFramebufferRGBA(kWidth, kHeight);  // rows top first
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x) {
                const int y = kHeight - 1 - row;
                const bool lit = pixels[(static_cast<size_t>(row) * kWidth + x) * 4] > 64;
                const bool in = x + 1 >= left && x <= right && y + 1 >= bottom && y <= top;
                if (lit) ++(in ? result.inside : result.outside);
            }
        return result;
    }

    // A tree of its own, as each screen has.
    static std::shared_ptr<ZPNodeController> newTree()
    {
        auto tree = ZPNodeController::createNodeController();
        tree->setTransform(std::make_shared<ZPOpenGLTransformation>());
        return tree;
    }

    // The texture of the sheet's group; null when the group is not loaded.
    const ZPTextureFile* textureOf(const std::string& sheet) const
    {
        const auto group = manager->getTextureGroup(sheet);
        return group && !group->textures.empty() ? group->textures.begin()->second.get() : nullptr;
    }

    std::shared_ptr<ZPNodeController> controller;
};

TEST_F(FontDraw, TheStandardFontDrawsWhereItMeasures)
{
    // The camera as dense as the projection, so the font loads the texture for its drawn size.
    controller->getTransform()->setPPMOverride(1.0f);
    ZPFont font("Standard", 45, controller);  // an em of 45 pixels
    ASSERT_TRUE(font.hasFontData());
    ASSERT_NE(font.getPackage(), nullptr);
    ASSERT_FALSE(font.getPackage()->getLoadedSpriteResourceID().empty());
    EXPECT_TRUE(font.bind()) << font.getPackage()->getLoadedSpriteResourceID();

    font.drawText("Kalo", zcore::Vec3(80, 32, 0));
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const zcore::Vec3 start = font.getRenderedTextStartPoint();  // top left of the glyph box
    const zcore::Vec3 size = font.getRenderedTextDrawSize();
    EXPECT_NEAR(start.x + size.x / 2, 80.0f, 0.01f) << "centred by default";
    EXPECT_GT(size.x, 20.0f);
    EXPECT_GT(size.y, 10.0f);
    // The glyph box is centred on y = 32.
    EXPECT_NEAR(start.y - size.y / 2, 32.0f, 0.01f);

    const Coverage drawn = coverage(start.x, start.y - size.y, start.x + size.x, start.y);
    EXPECT_GT(drawn.inside, 40) << "the text is drawn";
    EXPECT_EQ(drawn.outside, 0) << "nothing is drawn outside the measured box";
}

TEST_F(FontDraw, GlobalAlphaAndAnEmptyTextDrawNothing)
{
    ZPFont font("StandardNoShadow", 45, controller);
    font.drawText("", zcore::Vec3(80, 32, 0));
    EXPECT_EQ(coverage(0, 0, kWidth, kHeight).inside, 0);

    ZPFont::setGlobalTextAlpha(0);
    font.drawText("Kalo", zcore::Vec3(80, 32, 0));
    EXPECT_EQ(coverage(0, 0, kWidth, kHeight).inside, 0);
    ZPFont::setGlobalTextAlpha(1);
    font.drawText("Kalo", zcore::Vec3(80, 32, 0));
    EXPECT_GT(coverage(0, 0, kWidth, kHeight).inside, 40);
}

// The first textured draws of a fresh manager, before any node has drawn: a glyph and a sheet
// sprite each show their own texels, not one texel (or the sheet's corner average) per pixel.
TEST_F(FontDraw, FirstTextAndSheetSpriteSampleTheirOwnTexels)
{
    ZPFont font("Standard", 90, controller);
    ASSERT_TRUE(font.bind());
    font.drawText("O", zcore::Vec3(40, 32, 0));
    const zcore::Vec3 start = font.getRenderedTextStartPoint();
    const zcore::Vec3 size = font.getRenderedTextDrawSize();
    const Coverage glyph = coverage(start.x, start.y - size.y, start.x + size.x, start.y);
    EXPECT_GT(glyph.inside, 20) << "the glyph is drawn";
    EXPECT_LT(glyph.inside, size.x * size.y * 0.7f) << "the glyph's quad is not filled evenly";
    EXPECT_LT(zptest::GLStateFixture::glPixel(40, 32)[0], 64) << "the hole of the O stays dark";

    const std::string sheetID = copyFixtureSheet();
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    ASSERT_NE(sprites->addSpritesWithResourceID(sheetID, "Basic"), nullptr);
    zcore::Mat4 model;  // "quadrants" at twice its size: 32 x 32 around (120, 32)
    zcore::Mat4::createTranslation(120.0f, 32.0f, 0.0f, &model);
    model.scale(2.0f, 2.0f, 1.0f);
    sprites->drawSpriteNamed("quadrants", sheetID, "", 0, 0.0f, model, zcore::Vec4(1, 1, 1, 1), nullptr,
                             zcore::Rect::ZERO);
    sprites->executeDraw();
    glFinish();
    struct Probe {
        int x, y;
        zptest::RGBA colour;
    };
    const std::vector<Probe> probes = {
        {112, 40, {255, 0, 0, 255}}, {128, 40, {0, 255, 0, 255}}, {112, 24, {0, 0, 255, 255}}, {128, 24, {255, 255, 255, 255}}};
    for (const Probe& p : probes) {
        const zptest::RGBA pixel = zptest::GLStateFixture::glPixel(p.x, p.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], p.colour[i], 2) << "(" << p.x << ", " << p.y << ") channel " << i;
    }
}

// Small text keeps every stroke: each glyph drawn a few pixels high has ink in the rows and
// columns where the glyph's own shape, averaged over each pixel from the package's densest
// texture, puts ink (an "E" keeps its bottom bar, a "3" its top, an "N" both stems). A row of
// the reference may come out a row up or down, never fade to nothing.
TEST_F(FontDraw, SmallTextKeepsEveryRowAndColumnOfItsGlyphs)
{
    std::string atlasPath;
    for (const char* resolution : {"8", "4", "2", "1"}) {
        const std::string path = zptest::builtBundleDir() + "/Packages/ZPFont+Standard+SpriteMap@ZP" + resolution + "X.png";
        if (std::filesystem::exists(path)) {
            atlasPath = path;
            break;
        }
    }
    ASSERT_FALSE(atlasPath.empty());
    const zptest::PngImage atlas = zptest::readPng(atlasPath);
    ASSERT_TRUE(atlas.ok()) << atlasPath;
    const auto atlasAlpha = [&atlas](float u, float v) {
        const int x = std::clamp(static_cast<int>(u * atlas.width), 0, atlas.width - 1);
        const int y = std::clamp(static_cast<int>(v * atlas.height), 0, atlas.height - 1);
        return atlas.pixel(x, y)[3] / 255.0f;
    };

    // One world unit is one pixel, on the projection and for the package's density.
    controller->getTransform()->setPPMOverride(1.0f);
    struct Case {
        const char* text;
        float size;  // the em in pixels
    };
    const Case cases[] = {{"EFFECTS", 9.6f}, {"33.33%", 9.6f}, {"30.77%", 10.67f}, {"The NEW", 11.73f},
                          {"EFFECTS", 13.87f}, {"33.33%", 16}, {"NEW EMBLEMS", 8.53f}};
    // Each case at four places within a pixel: which texels the pixel centres meet changes.
    for (const Case& c : cases)
    for (const float offset : {0.0f, 0.25f, 0.5f, 0.75f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        ZPFont font("Standard", c.size, controller);
        ASSERT_TRUE(font.hasFontData());
        font.alignment = 0;
        const zcore::Vec3 at(4.0f + offset, 32.0f + offset, 0);
        const int glyphs = font.fillGlyphs(c.text, at, nullptr);
        std::vector<ZPSpriteVertex> quads(font.getGlyphBuffer(), font.getGlyphBuffer() + 4 * glyphs);
        font.drawText(c.text, at);
        ZPSpriteManager::sharedManager()->executeDraw();
        const auto pixels = zptest::readFramebufferRGBA(kWidth, kHeight);  // rows top first
        const auto drawn = [&pixels](int x, int y) {  // y up from the bottom
            return pixels[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4] / 255.0f;
        };

        for (int g = 0; g < glyphs; ++g) {
            // Corners right-bottom, right-top, left-bottom, left-top.
            const ZPSpriteVertex* q = &quads[static_cast<size_t>(4 * g)];
            const float left = q[2].x, right = q[0].x, bottom = q[0].y, top = q[1].y;
            if (!(right > left && top > bottom))
                continue;
            const int x0 = std::max(0, static_cast<int>(std::floor(left))), x1 = std::min(kWidth - 1, static_cast<int>(right));
            const int y0 = std::max(0, static_cast<int>(std::floor(bottom))), y1 = std::min(kHeight - 1, static_cast<int>(top));
            const int w = x1 - x0 + 1, h = y1 - y0 + 1;
            // The glyph's coverage of each pixel, from 8 x 8 points of the densest texture.
            std::vector<float> reference(static_cast<size_t>(w * h), 0.0f);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    float sum = 0;
                    for (int j = 0; j < 8; ++j)
                        for (int i = 0; i < 8; ++i) {
                            const float sx = x + (i + 0.5f) / 8, sy = y + (j + 0.5f) / 8;
                            if (sx < left || sx >= right || sy < bottom || sy >= top)
                                continue;
                            const float u = q[2].u + (sx - left) / (right - left) * (q[0].u - q[2].u);
                            const float v = q[0].v + (sy - bottom) / (top - bottom) * (q[1].v - q[0].v);
                            sum += atlasAlpha(u, v);
                        }
                    reference[static_cast<size_t>((y - y0) * w + x - x0)] = sum / 64;
                }
            const auto profile = [&](bool rows, bool fromDrawing) {
                std::vector<float> line(static_cast<size_t>(rows ? h : w), 0.0f);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        line[static_cast<size_t>(rows ? y - y0 : x - x0)] +=
                            fromDrawing ? drawn(x, y) : reference[static_cast<size_t>((y - y0) * w + x - x0)];
                return line;
            };
            for (bool rows : {true, false}) {
                const std::vector<float> want = profile(rows, false), got = profile(rows, true);
                for (std::size_t k = 0; k < want.size(); ++k) {
                    if (want[k] < 0.8f)
                        continue;
                    float near = got[k];
                    if (k > 0) near = std::max(near, got[k - 1]);
                    if (k + 1 < got.size()) near = std::max(near, got[k + 1]);
                    EXPECT_GE(near, 0.45f * want[k])
                        << c.text << " at size " << c.size << " and " << offset << ": glyph " << g << " ('" << c.text[g] << "') "
                        << (rows ? "row " : "column ") << k << " from the " << (rows ? "bottom" : "left")
                        << " has " << got[k] << " of ink where its shape has " << want[k];
                }
            }
        }
    }
    controller->getTransform()->setPPMOverride(0);
}

// Labels of one font and size in separate trees share one glyph texture, and a tree made after
// the others are gone reads no image again. The texture goes with the context it was made in
// (not with another one that ends); the next font loads it afresh in the context current then.
TEST_F(FontDraw, AFontsTextureIsSharedAndGoesWithItsContext)
{
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    auto ending = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
    ASSERT_TRUE(ending->ok());
    std::string sheet;
    const ZPTextureFile* loaded = nullptr;
    {
        auto one = newTree();
        auto two = newTree();
        ZPFont first("Standard", 45, one);
        ZPFont second("Standard", 45, two);
        ASSERT_TRUE(first.getPackage() && second.getPackage());
        sheet = first.getPackage()->getLoadedSpriteResourceID();
        ASSERT_FALSE(sheet.empty());
        EXPECT_EQ(second.getPackage()->getLoadedSpriteResourceID(), sheet);
        EXPECT_NE(first.getPackage(), second.getPackage()) << "each tree has its own package";
        loaded = textureOf(sheet);
        ASSERT_NE(loaded, nullptr);
    }
    EXPECT_TRUE(manager->textureGroupExists(sheet)) << "kept after every label is gone";
    {
        zptest::HeadlessGL passing(8, 8);
        ASSERT_TRUE(passing.ok());
    }
    ASSERT_TRUE(ending->makeCurrent());
    EXPECT_TRUE(manager->textureGroupExists(sheet)) << "another context's end leaves it";
    {
        auto three = newTree();
        ZPFont again("Standard", 45, three);
        EXPECT_EQ(textureOf(sheet), loaded) << "the same texture, not read again";
        EXPECT_TRUE(again.bind());
    }

    ending.reset();
    EXPECT_FALSE(manager->textureGroupExists(sheet));
    EXPECT_EQ(sprites->getRetainCount(sheet), 0);
    EXPECT_EQ(ZPFontTextureCache::sharedCache().size(), 0u);

    ASSERT_TRUE(gl().makeCurrent());
    manager->invalidateTextureBinding();
    auto four = newTree();
    ZPFont font("Standard", 45, four);
    ASSERT_NE(textureOf(sheet), nullptr);
    EXPECT_EQ(glIsTexture(textureOf(sheet)->textureName), GL_TRUE) << "a texture of the current context";
    font.drawText("Kalo", zcore::Vec3(80, 32, 0));
    EXPECT_GT(coverage(0, 0, kWidth, kHeight).inside, 40) << "drawn with the texture loaded again";
}

// The sprite manager releasing every sheet takes the font's too: the cache holds nothing
// stale, the next font loads the texture again, and the cache holds that load once.
TEST_F(FontDraw, ReleasingEverySheetLoadsTheFontTextureAgain)
{
    ZPSpriteManager* sprites = ZPSpriteManager::sharedManager();
    ZPFontTextureCache& cache = ZPFontTextureCache::sharedCache();
    std::string sheet;
    {
        auto one = newTree();
        ZPFont font("Standard", 45, one);
        sheet = font.getPackage()->getLoadedSpriteResourceID();
    }
    ASSERT_TRUE(cache.holds(sheet));
    sprites->removeAllSprites();
    EXPECT_FALSE(manager->textureGroupExists(sheet));
    EXPECT_FALSE(cache.holds(sheet));
    {
        auto two = newTree();
        ZPFont font("Standard", 45, two);
        EXPECT_TRUE(font.bind());
        font.drawText("Kalo", zcore::Vec3(80, 32, 0));
        EXPECT_GT(coverage(0, 0, kWidth, kHeight).inside, 40);
    }
    EXPECT_EQ(sprites->getRetainCount(sheet), 1) << "one load, the cache's";
    cache.releaseAll();
    EXPECT_FALSE(manager->textureGroupExists(sheet));
}

}  // namespace

// A font takes the package its tree gives for its ID at the camera's density times its size,
// as the tree's own lookup answers at that moment: another size, another density, a tree that
// dropped its packages and another tree each get theirs.
TEST_F(FontDraw, AFontTakesThePackageItsTreeGivesForItsSize)
{
    const std::string id = "ZPFont+Standard";
    const auto treesAnswer = [&id](const std::shared_ptr<ZPNodeController>& tree, float size) {
        return tree->loadOrGetResourcePackageInCacheForBaseResourceID(id, size);
    };
    struct Step {
        const char* what;
        float size;
        float cameraPPM;  // 0: the camera's own
        bool dropPackages;
    };
    const Step steps[] = {
        {"first", 45, 0, false},           {"again", 45, 0, false},
        {"larger", 800, 0, false},         {"first size again", 45, 0, false},
        {"denser camera", 45, 40, false},  {"denser and larger", 800, 40, false},
        {"camera back", 45, 0, false},     {"tree reset", 45, 0, true},
        {"after the drop", 800, 0, false},
    };
    const std::shared_ptr<ZPOpenGLTransformation> camera = controller->getTransform();
    std::set<const ZPResourcePackage*> seen;
    std::shared_ptr<ZPResourcePackage> last, dropped;
    for (const Step& step : steps) {
        camera->setPPMOverride(step.cameraPPM);
        if (step.dropPackages) {
            dropped = last;
            controller->reset();
        }
        ZPFont font("Standard", step.size, controller);
        ASSERT_NE(font.getPackage(), nullptr) << step.what;
        EXPECT_EQ(font.getPackage(), treesAnswer(controller, step.size)) << step.what;
        EXPECT_TRUE(font.hasFontData()) << step.what;
        if (dropped) {
            EXPECT_NE(font.getPackage(), dropped) << step.what << ": a package the tree let go";
        }
        seen.insert(font.getPackage().get());
        last = font.getPackage();
    }
    camera->setPPMOverride(0);
    EXPECT_GE(seen.size(), 3u) << "the sizes and densities reach more than one resolution";

    const auto other = newTree();
    ZPFont mine("Standard", 45, controller);
    ZPFont theirs("Standard", 45, other);
    EXPECT_NE(mine.getPackage(), theirs.getPackage());
    EXPECT_EQ(theirs.getPackage(), treesAnswer(other, 45));
}
