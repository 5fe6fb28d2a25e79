/*
 * Drives the manager's named frame buffers through real GL calls: retaining, releasing, handing a
 * colour texture to the cache, reading pixels back and turning a set of buffers into a texture
 * group. The usual path is to retain a buffer, bind it, fill it with known colours, convert it and
 * compare the cached texture's bytes with those read before. Tests share the manager, the flush
 * counter and GL's current bindings with the base fixture. So the counter is zeroed just before a
 * checked call, and a target is bound explicitly before drawing.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"

using zcore::Size;
using zptest::RGBA;

namespace {

// Leaves the texture bound on whichever unit is active, so a call changes GL state without going
// through the manager.
GLint texParameter(GLuint texture, GLenum what)
{
    // No filter or wrap mode equals -1, so a query that GL rejects fails the comparison instead of
    // passing by chance.
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

// Fits queries that return one value; GL_VIEWPORT writes four and has its own helper below.
GLint frameInteger(GLenum what)
{
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

std::vector<GLint> viewport()
{
    std::vector<GLint> box(4, -1);
    glGetIntegerv(GL_VIEWPORT, box.data());
    return box;
}

// The bound frame buffer's pixels as GL stores them: bottom row first.
std::vector<uint8_t> readBottomFirst(int width, int height)
{
    // The cast comes first so that the whole product is computed as size_t; 300 x 200 gives 240000
    // bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Rows are packed without padding, so row y starts at y * width * 4. The setting stays in
    // force after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class FrameBufferTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        manager->setStartThreadState();
    }

    // A frame buffer of the given size with a pattern no two corners share; returns its pixels.
    std::vector<uint8_t> paint(const std::string& name, int width, int height)
    {
        manager->retainFrameBuffer(name, width, height, false);
        // A retain leaves GL on the new buffer while the manager still reports the earlier name;
        // this bind brings the two together before drawing.
        manager->bindFrameBuffer(name);
        fill(0, 0, width, height, {0.2f, 0.4f, 0.6f, 1.0f});
        // The pattern is lopsided, so a flipped or shifted copy does not match. At 300 x 200 this
        // block is 100 x 50; at 32 x 16 integer division makes it 10 x 4.
        fill(0, 0, width / 3, height / 4, {1, 0, 0, 1});
        fill(width / 2, height / 2, width / 2, height / 2, {0, 1, 0, 0.5f});
        // Drawn last, so this one-pixel column (x 299 at width 300) covers the right edge of the
        // block before it.
        fill(width - 1, 0, 1, height, {0, 0, 1, 1});
        // glReadPixels takes the bound frame buffer, so the copy has to be made here, before a
        // caller binds another one.
        return readBottomFirst(width, height);
    }
};

}  // namespace

// A second retain counts and ignores its size and filter; the release at 1 removes the name.
TEST_F(FrameBufferTest, RetainCountsAndTheLastReleaseRemoves)
{
    manager->retainFrameBuffer("X", 512, 512, true);
    manager->retainFrameBuffer("X", 256, 256, false);
    {
        // The block lets go of this handle before the releases below; one still held could keep
        // the texture alive and spoil the glIsTexture check.
        auto buffer = manager->getFrameBuffer("X");
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->retainCount, 2);
        EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    }
    EXPECT_TRUE(manager->getFramebufferSize("X").equals(Size(512, 512)));
    // Noted now, because after the last release there is no entry left to ask for its texture.
    const GLuint texture = manager->getFrameBuffer("X")->textureName;

    manager->releaseFrameBuffer("X");
    EXPECT_TRUE(manager->doesFrameBufferExistWithName("X"));
    EXPECT_EQ(manager->getFrameBuffer("X")->retainCount, 1);
    manager->releaseFrameBuffer("X");
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("X"));
    EXPECT_FALSE(glIsTexture(texture));  // nobody else held it

    manager->releaseFrameBuffer("X");  // reported, nothing changes
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("X"));
    EXPECT_TRUE(manager->getFramebufferSize("X").equals(Size::ZERO));
}

// "Front" is the view's own frame buffer: no texture, never removed, never handed over.
TEST_F(FrameBufferTest, FrontIsExternalAndStays)
{
    auto front = manager->getFrameBuffer("Front");
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->isExternal);
    EXPECT_EQ(front->textureName, 0u);
    EXPECT_EQ(front->framebufferName, 0u);
    EXPECT_TRUE(front->size.equals(Size(static_cast<float>(w), static_cast<float>(h))));
    // The count starts far above 1, the value at which a release removes a name, so one release
    // just takes it to 99999.
    EXPECT_EQ(front->retainCount, 100000);

    manager->releaseFrameBuffer("Front");
    EXPECT_TRUE(manager->doesFrameBufferExistWithName("Front"));
    EXPECT_EQ(front->retainCount, 99999);

    manager->convertFrameBufferWithKey("Front", "front-key");
    EXPECT_TRUE(manager->doesFrameBufferExistWithName("Front"));
    EXPECT_EQ(manager->getCachedTextureWithPath("front-key"), nullptr);
    EXPECT_EQ(front->getTextureAndClearWithAssignedPath("front-key"), nullptr);

    // Registering again replaces the entry.
    manager->setExternalFrameBuffer(0, "Front", Size(1024, 768));
    // The comparison is by identity: a pointer fetched before the second registration still refers
    // to the old entry, so it has to be fetched again by name.
    EXPECT_NE(manager->getFrameBuffer("Front"), front);
    EXPECT_TRUE(manager->getFramebufferSize("Front").equals(Size(1024, 768)));
}

// A new frame buffer is complete, left bound behind the manager's memo, with the filter asked for.
TEST_F(FrameBufferTest, NewFrameBufferIsCompleteAndBound)
{
    for (bool nearest : {true, false}) {
        SCOPED_TRACE(nearest);
        // Each pass needs its own name, since a second retain of an existing name would ignore the
        // new filter.
        const std::string name = nearest ? "Nearest" : "Linear";
        flushes = 0;
        manager->retainFrameBuffer(name, 300, 200, nearest);
        EXPECT_EQ(flushes, 1);
        auto buffer = manager->getFrameBuffer(name);
        ASSERT_NE(buffer, nullptr);
        EXPECT_FALSE(buffer->isExternal);
        EXPECT_EQ(buffer->retainCount, 1);
        EXPECT_EQ(frameInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(buffer->framebufferName));
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // GL is already on the new buffer here, so after a retain this name alone does not tell
        // where drawing goes.
        EXPECT_EQ(manager->getCurrentFramebufferName(), "Front");
        const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
        EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_MAG_FILTER), filter);
        EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_MIN_FILTER), filter);
        EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_WRAP_T), GL_REPEAT);
    }
}

// The hand-over gives the old texture away and the frame buffer fresh, linear GL objects.
TEST_F(FrameBufferTest, HandOverKeepsTheTextureAliveAndRenewsTheFrameBuffer)
{
    // Retained with the nearest filter on purpose: the linear filter found after the hand-over
    // then proves that the renewed texture does not inherit it.
    manager->retainFrameBuffer("Keep", 16, 8, true);
    auto buffer = manager->getFrameBuffer("Keep");
    const GLuint oldTexture = buffer->textureName;

    auto texture = buffer->getTextureAndClearWithAssignedPath("kept.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureName, oldTexture);
    EXPECT_EQ(texture->path, "kept.png");
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 8);
    EXPECT_EQ(texture->retainCount, 1);
    EXPECT_TRUE(glIsTexture(oldTexture));
    EXPECT_NE(buffer->textureName, oldTexture);
    EXPECT_NE(buffer->textureName, 0u);
    EXPECT_TRUE(buffer->size.equals(Size(16, 8)));
    EXPECT_EQ(texParameter(buffer->textureName, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The status query looks at the bound frame buffer, so the renewed one is bound first.
    glBindFramebuffer(GL_FRAMEBUFFER, buffer->framebufferName);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

// Converting keeps exactly what was drawn as a cached texture under the key.
TEST_F(FrameBufferTest, ConvertedTextureReadsBackWhatWasDrawn)
{
    const auto drawn = paint("Paint", 300, 200);
    const GLuint paintedTexture = manager->getFrameBuffer("Paint")->textureName;
    // The painted buffer stops being the current target before the conversion removes its entry.
    manager->bindFrameBuffer("Front");

    manager->convertFrameBufferWithKey("Paint", "Skins/paint.png");
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("Paint"));
    auto texture = manager->getCachedTextureWithPath("Skins/paint.png");
    ASSERT_NE(texture, nullptr);
    // The same GL name shows that the texture itself moved into the cache and no pixels were
    // copied.
    EXPECT_EQ(texture->textureName, paintedTexture);
    EXPECT_EQ(texture->width, 300);
    EXPECT_EQ(texture->height, 200);
    EXPECT_EQ(texture->retainCount, 1);
    EXPECT_EQ(texture->path, "Skins/paint.png");

    // Without the flip the rows come bottom first, the order paint() returned, so the two vectors
    // compare byte for byte.
    EXPECT_EQ(manager->getRawTextureDataWithTextureFile(texture, false), drawn);
    const auto flipped = manager->getRawTextureDataWithTextureFile(texture, true);
    // The sizes must agree before the loop, which forms iterators into both vectors by row.
    ASSERT_EQ(flipped.size(), drawn.size());
    const size_t row = 300 * 4;
    // Row y of the flipped copy is row 199 - y of the drawing: row 0 matches the 1200 bytes from
    // offset 238800.
    for (size_t y = 0; y < 200; ++y)
        ASSERT_TRUE(std::equal(flipped.begin() + static_cast<long>(y * row), flipped.begin() + static_cast<long>((y + 1) * row),
                               drawn.begin() + static_cast<long>((199 - y) * row)))
            << y;

    manager->convertFrameBufferWithKey("Paint", "Skins/other.png");  // gone: reported, nothing cached
    EXPECT_EQ(manager->getCachedTextureWithPath("Skins/other.png"), nullptr);
}

// The read-back leaves the frame buffer and the viewport as they were.
TEST_F(FrameBufferTest, RawReadBackRestoresBindingAndViewport)
{
    paint("Source", 20, 10);
    manager->convertFrameBufferWithKey("Source", "source.png");
    auto texture = manager->getCachedTextureWithPath("source.png");
    ASSERT_NE(texture, nullptr);

    struct Case {
        const char* bound;
        std::vector<GLint> viewport;
    };
    manager->retainFrameBuffer("Target", 10, 10, false);
    // The first viewport, 20 x 10 at (3, 4), does not fit the 10 x 10 target, so a read-back that
    // merely reset it to the full buffer would fail.
    for (const Case& c : std::vector<Case>{{"Target", {3, 4, 20, 10}}, {"Front", {0, 0, 7, 9}}}) {
        SCOPED_TRACE(c.bound);
        manager->bindFrameBuffer(c.bound);
        // Set after the bind, so that these values are the ones in force when the read-back
        // starts.
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        flushes = 0;
        EXPECT_EQ(manager->getRawTextureDataWithTextureFile(texture, false).size(), 20u * 10u * 4u);
        EXPECT_GE(flushes, 1);
        EXPECT_EQ(manager->getCurrentFramebufferName(), c.bound);
        // The manager's name and GL's binding can differ, as they do after a retain, so both are
        // checked.
        EXPECT_EQ(frameInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(manager->getFrameBuffer(c.bound)->framebufferName));
        EXPECT_EQ(viewport(), c.viewport);
    }

    // A texture without GL pixels reads as nothing.
    auto empty = std::make_shared<ZPTextureFile>(0u, "none.png", 4, 4);
    EXPECT_TRUE(manager->getRawTextureDataWithTextureFile(empty, false).empty());
    EXPECT_TRUE(manager->getRawTextureDataWithTextureFile(nullptr, true).empty());
    // The loop ended on "Front", whose GL name is 0; the two empty reads must not have moved the
    // binding.
    EXPECT_EQ(frameInteger(GL_FRAMEBUFFER_BINDING), 0);
}

// A set of frame buffers named by a prefix and the shader's postfixes becomes a texture group.
TEST_F(FrameBufferTest, FrameBufferGroupBecomesATextureGroup)
{
    const std::string id = "Type+Key+gun.png";
    const auto color = paint("Skin", 32, 16);
    manager->retainFrameBuffer("Skin-SkinInfo", 32, 16, false);
    manager->bindFrameBuffer("Skin-SkinInfo");
    fill(0, 0, 32, 16, {0, 0, 1, 1});
    manager->bindFrameBuffer("Front");

    ASSERT_TRUE(manager->convertFrameBufferGroupToTextureGroupWithFrameBuffer("Skin", id, "SkinInfoRGBRender"));
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("Skin"));
    EXPECT_FALSE(manager->doesFrameBufferExistWithName("Skin-SkinInfo"));
    auto group = manager->getTextureGroup(id);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->primaryShader, "SkinInfoRGBRender");
    EXPECT_EQ(group->width, 32);
    EXPECT_EQ(group->height, 16);

    auto colorMap = group->textures.at("ColorMap");
    auto skinInfo = group->textures.at("SkinInfoMap");
    EXPECT_EQ(colorMap->path, "Type+Key+gun.png");
    // The postfix goes before the extension, not at the end of the path.
    EXPECT_EQ(skinInfo->path, "Type+Key+gun-SkinInfo.png");
    EXPECT_EQ(manager->getCachedTextureWithPath(colorMap->path), colorMap);
    EXPECT_EQ(manager->getCachedTextureWithPath(skinInfo->path), skinInfo);
    EXPECT_TRUE(colorMap->isAntialize());
    EXPECT_FALSE(skinInfo->isAntialize());
    // The buffer was retained as linear, so the nearest filter comes from the conversion.
    EXPECT_EQ(texParameter(skinInfo->textureName, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(manager->getRawTextureDataWithTextureFile(colorMap, false), color);
    const auto blue = manager->getRawTextureDataWithTextureFile(skinInfo, false);
    ASSERT_EQ(blue.size(), 32u * 16u * 4u);
    // One pixel is enough because the whole buffer was filled with one colour. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((RGBA{blue[0], blue[1], blue[2], blue[3]}), (RGBA{0, 0, 255, 255}));
}

// Nothing is converted unless every frame buffer of the set is there.
TEST_F(FrameBufferTest, FrameBufferGroupConversionRefusesIncompleteSets)
{
    struct Case {
        const char* what;
        std::string shader;
        std::vector<std::string> buffers;
    };
    const std::vector<Case> cases = {
        {"unknown shader", "NoSuchShader", {"Set", "Set-SkinInfo"}},
        {"one missing", "SkinInfoRGBRender", {"Set"}},
        {"the other missing", "SkinInfoRGBRender", {"Set-SkinInfo"}},
        {"an external one", "SkinInfoRGBRender", {"Set"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.buffers)
            manager->retainFrameBuffer(name, 8, 8, false);
        // The label doubles as a switch: rewording it in the table alone would turn this case into
        // a repeat of "one missing".
        if (std::string(c.what) == "an external one")
            manager->setExternalFrameBuffer(0, "Set-SkinInfo", Size(8, 8));
        EXPECT_FALSE(manager->convertFrameBufferGroupToTextureGroupWithFrameBuffer("Set", "Type+Key+set.png", c.shader));
        EXPECT_EQ(manager->getTextureGroup("Type+Key+set.png"), nullptr);
        EXPECT_EQ(manager->getCachedTextureWithPath("Type+Key+set.png"), nullptr);
        // A refused conversion leaves its sources in place. Releasing them matters, since a
        // leftover buffer could complete the set of a later case.
        for (const std::string& name : c.buffers) {
            EXPECT_TRUE(manager->doesFrameBufferExistWithName(name)) << name;
            manager->releaseFrameBuffer(name);
        }
        if (manager->doesFrameBufferExistWithName("Set-SkinInfo"))
            manager->releaseFrameBuffer("Set-SkinInfo");
    }
}

// Megabytes of frame buffers (Front included), of the cache (each texture once) and of a
// group (each slot counted).
TEST_F(FrameBufferTest, MemoryTotals)
{
    // A known size makes the totals exact: 1024 x 768 x 4 bytes is 3 MB, and the 512 x 512 buffer
    // adds 1 MB.
    manager->setExternalFrameBuffer(0, "Front", Size(1024, 768));
    manager->retainFrameBuffer("Big", 512, 512, false);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInFrameBuffers(), 4.0f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), 0.0f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsed(), 4.0f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextureGroup("Type+Key+none.png"), 0.0f);

    const std::string id = "Type+Key+gun.png";
    manager->retainFrameBuffer("Skin", 256, 256, false);
    manager->retainFrameBuffer("Skin-SkinInfo", 256, 256, false);
    // Each 256 x 256 buffer takes 0.25 MB. The conversion moves that 0.5 MB from the buffers to
    // the textures, so the overall total stays at 4.5.
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInFrameBuffers(), 4.5f);
    ASSERT_TRUE(manager->convertFrameBufferGroupToTextureGroupWithFrameBuffer("Skin", id, "SkinInfoRGBRender"));
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInFrameBuffers(), 4.0f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), 0.5f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextureGroup(id), 0.5f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsed(), 4.5f);

    // One texture in two slots counts twice in the group and once in the cache.
    auto group = manager->getTextureGroup(id);
    ASSERT_NE(group, nullptr);
    // Saved before the slot is overwritten, because the group then no longer leads to this
    // texture.
    const std::string skinInfoPath = group->textures.at("SkinInfoMap")->path;
    group->textures["SkinInfoMap"] = group->textures.at("ColorMap");
    EXPECT_TRUE(manager->releaseTextureAtPath(skinInfoPath));
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextureGroup(id), 0.5f);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), 0.25f);
}

// A frame buffer's colour texture goes to the unit of the current program's sampler.
TEST_F(FrameBufferTest, FrameBufferTextureBindsToTheSamplersUnit)
{
    manager->retainFrameBuffer("Graph", 8, 8, false);
    manager->bindFrameBuffer("Front");
    manager->useShader("Standard");  // ColorMap on unit 0, NormalMap on unit 1
    const GLint texture = static_cast<GLint>(manager->getFrameBuffer("Graph")->textureName);
    flushes = 0;
    manager->bindFrameBufferTexture("Graph", "NormalMap");
    EXPECT_GE(flushes, 1);
    // GL reports the texture binding of the active unit, so unit 1 is selected before asking.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(frameInteger(GL_TEXTURE_BINDING_2D), texture);

    // Clears unit 1, so a texture bound for the unknown name would show up as a nonzero binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    manager->bindFrameBufferTexture("NoSuchBuffer", "NormalMap");
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(frameInteger(GL_TEXTURE_BINDING_2D), 0);
}
