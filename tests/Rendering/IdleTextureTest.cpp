#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPTextureFile.h"
#include "TextureTestKit.h"

using texturekit::RGBA;

namespace {

constexpr RGBA kIdleRed = {255, 0, 0, 255};
constexpr RGBA kIdleBlue = {0, 0, 255, 255};

class IdleTextureTest : public texturekit::TextureGLTest {
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        manager->releaseIdleTextures();
        manager->setIdleTextureLimit(ZPOpenGLManager::kDefaultIdleTextureBytes);
    }
    void TearDown() override
    {
        manager->releaseIdleTextures();
        manager->setIdleTextureLimit(ZPOpenGLManager::kDefaultIdleTextureBytes);
        TextureGLTest::TearDown();
    }

    std::string solid(const std::string& name, int side, RGBA color)
    {
        return texturekit::writeSolidPNG(texturekit::storagePath(name), side, side, color);
    }

    // The file written again in another colour, its time moved on past the clock's grain.
    void rewrite(const std::string& path, int side, RGBA color)
    {
        const auto written = std::filesystem::last_write_time(path);
        texturekit::writeSolidPNG(path, side, side, color);
        std::filesystem::last_write_time(path, written + std::chrono::seconds(2));
    }

    RGBA drawn(const std::shared_ptr<ZPTextureFile>& texture)
    {
        manager->useShader("Flat");
        manager->bindRawTexture(texture->textureName, "ColorMap", GL_TEXTURE_2D);
        texturekit::drawFullScreenQuad();
        return centre();
    }
};

}  // namespace

// The last release leaves the texture uploaded and idle; the next retain of the path takes the
// same GL texture back, with the loader's filtering and wrapping whatever the last user set.
TEST_F(IdleTextureTest, ReleasedTextureIsTakenBackWithoutAnotherUpload)
{
    const std::string path = solid("idle.png", 4, kIdleRed);
    std::shared_ptr<ZPTextureFile> first = manager->retainTextureAtPath(path);
    ASSERT_TRUE(first);
    const unsigned name = first->textureName;
    first->setClamp(true);
    first->setAntialize(false);
    const ZPTextureFile* kept = first.get();
    first.reset();

    EXPECT_TRUE(manager->releaseTextureAtPath(path));
    EXPECT_FALSE(manager->getCachedTextureWithPath(path)) << "idle is not in use";
    EXPECT_EQ(manager->idleTextureCount(), 1u);
    EXPECT_EQ(manager->idleTextureBytes(), 4u * 4u * 4u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);

    std::shared_ptr<ZPTextureFile> again = manager->retainTextureAtPath(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(again->textureName, name);
    EXPECT_EQ(again->retainCount, 1);
    EXPECT_TRUE(again->isAntialize());
    EXPECT_FALSE(again->clamp);
    EXPECT_EQ(manager->idleTextureCount(), 0u);
    EXPECT_EQ(manager->idleTextureBytes(), 0u);
    EXPECT_EQ(drawn(again), kIdleRed);
    EXPECT_TRUE(manager->releaseTextureAtPath(path));
}

// A file changed while its texture was idle is read again: the stale texture is deleted.
TEST_F(IdleTextureTest, ChangedFileIsReadAgain)
{
    const std::string path = solid("changing.png", 4, kIdleRed);
    const unsigned stale = manager->retainTextureAtPath(path)->textureName;
    manager->releaseTextureAtPath(path);
    rewrite(path, 4, kIdleBlue);

    std::shared_ptr<ZPTextureFile> fresh = manager->retainTextureAtPath(path);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(drawn(fresh), kIdleBlue);
    EXPECT_EQ(manager->idleTextureCount(), 0u);
    if (fresh->textureName != stale) {
        EXPECT_EQ(glIsTexture(stale), GL_FALSE);
    }
    manager->releaseTextureAtPath(path);
}

// Every way an idle texture goes: nothing idle is left afterwards, and the next retain reads
// the file and uploads it anew.
TEST_F(IdleTextureTest, IdleTexturesGoOnPurgeLowMemoryAndReload)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> release;
    };
    const std::vector<Case> cases = {
        {"purge", [&](const std::string&) { manager->releaseIdleTextures(); }},
        {"low-memory warning",
         [&](const std::string&) {
             testing::internal::CaptureStdout();
             ZPPlatform::OSSpecificSetup();
             zhost::HostApplication::handleEvent(zhost::HostEvent::MemoryWarning);
             testing::internal::GetCapturedStdout();
         }},
        {"a group's reload of the same file",
         [&](const std::string& path) {
             ASSERT_TRUE(manager->retainTextureGroupWithResourceID(path, "Flat"));
             manager->reloadTextureForGroup(path, "ColorMap", path);
             EXPECT_EQ(manager->idleTextureCount(), 0u) << "reloaded, not taken idle";
             manager->releaseTextureGroupWithResourceID(path);
             manager->releaseIdleTextures();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = solid(std::string("gone-") + std::to_string(&c - cases.data()) + ".png", 4, kIdleRed);
        ASSERT_TRUE(manager->retainTextureAtPath(path));
        manager->releaseTextureAtPath(path);
        ASSERT_EQ(manager->idleTextureCount(), 1u);
        c.release(path);
        EXPECT_EQ(manager->idleTextureCount(), 0u);
        EXPECT_EQ(manager->idleTextureBytes(), 0u);
        std::shared_ptr<ZPTextureFile> fresh = manager->retainTextureAtPath(path);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(drawn(fresh), kIdleRed);
        manager->releaseTextureAtPath(path);
        manager->releaseIdleTextures();
    }
}

// Textures made in a context that ends are never handed out in the next one.
TEST_F(IdleTextureTest, IdleTexturesGoWithTheirContext)
{
    auto ending = std::make_unique<zptest::HeadlessGL>(16, 16);
    ASSERT_TRUE(ending->ok());
    const std::string path = solid("context.png", 4, kIdleRed);
    ASSERT_TRUE(manager->retainTextureAtPath(path));
    manager->releaseTextureAtPath(path);
    ASSERT_EQ(manager->idleTextureCount(), 1u);
    ending.reset();
    EXPECT_EQ(manager->idleTextureCount(), 0u);

    ASSERT_TRUE(gl().makeCurrent());
    manager->invalidateTextureBinding();
    std::shared_ptr<ZPTextureFile> fresh = manager->retainTextureAtPath(path);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(glIsTexture(fresh->textureName), GL_TRUE) << "a texture of the current context";
    EXPECT_EQ(drawn(fresh), kIdleRed);
    manager->releaseTextureAtPath(path);
}

// The idle textures stay within their limit, the longest idle first out; one over a quarter of
// the room, and a texture put under a path from elsewhere, are not kept.
TEST_F(IdleTextureTest, IdleTexturesStayBoundedAndOnlyFileReadsAreKept)
{
    manager->setIdleTextureLimit(4 * 8 * 8 * 4);  // room for four 8 x 8 textures
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back(solid("bounded" + std::to_string(i) + ".png", 8, kIdleRed));
        ASSERT_TRUE(manager->retainTextureAtPath(paths.back()));
        manager->releaseTextureAtPath(paths.back());
        EXPECT_LE(manager->idleTextureBytes(), 4u * 8u * 8u * 4u);
    }
    EXPECT_EQ(manager->idleTextureCount(), 4u);
    const unsigned newest = manager->retainTextureAtPath(paths[5])->textureName;
    EXPECT_EQ(manager->idleTextureCount(), 3u) << "the newest was still idle";
    manager->retainTextureAtPath(paths[0]);
    EXPECT_EQ(manager->idleTextureCount(), 3u) << "the oldest had gone and was read again";
    manager->releaseTextureAtPath(paths[0]);
    manager->releaseTextureAtPath(paths[5]);
    EXPECT_EQ(glIsTexture(newest), GL_TRUE);

    manager->releaseIdleTextures();
    const std::string large = solid("large.png", 16, kIdleRed);
    manager->retainTextureAtPath(large);
    manager->releaseTextureAtPath(large);
    EXPECT_EQ(manager->idleTextureCount(), 0u) << "over a quarter of the room";

    const std::string external = solid("external.png", 2, kIdleRed);
    manager->addExternalTextureToCache(std::make_shared<ZPTextureFile>(external), external);
    ASSERT_TRUE(manager->retainTextureAtPath(external));
    manager->releaseTextureAtPath(external);
    manager->releaseTextureAtPath(external);
    EXPECT_EQ(manager->idleTextureCount(), 0u) << "not read by the manager";
}

// The texture memory figure counts what idle textures keep uploaded, each once, and drops it
// when they are given back or taken again.
TEST_F(IdleTextureTest, TextureMemoryCountsIdleTextures)
{
    const float before = manager->memoryMBUsedInTextures();
    const std::string kept = solid("counted-idle.png", 256, kIdleRed);
    const std::string held = solid("counted-held.png", 512, kIdleBlue);
    ASSERT_TRUE(manager->retainTextureAtPath(kept));
    ASSERT_TRUE(manager->retainTextureAtPath(held));
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures() - before, 1.25f);

    // Idle: no longer in the cache, still uploaded.
    EXPECT_TRUE(manager->releaseTextureAtPath(kept));
    ASSERT_EQ(manager->idleTextureCount(), 1u);
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures() - before, 1.25f);

    // Taken back into the cache it is counted once, not twice.
    ASSERT_TRUE(manager->retainTextureAtPath(kept));
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures() - before, 1.25f);

    // Given back, it holds nothing.
    EXPECT_TRUE(manager->releaseTextureAtPath(kept));
    manager->releaseIdleTextures();
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures() - before, 1.0f);
    EXPECT_TRUE(manager->releaseTextureAtPath(held));
    manager->releaseIdleTextures();
    EXPECT_FLOAT_EQ(manager->memoryMBUsedInTextures(), before);
}
