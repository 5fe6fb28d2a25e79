// The dynamic texture drawer with its real loader thread, a virtual clock and the pumped
// main-thread queue, on a headless GL context. Each test runs in a process of its own (the
// drawer and its thread are process-wide).

#include <gtest/gtest.h>

#include <cstdio>

#include "Platform/Host/HostApplication.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "DynamicTextureDrawerTestKit.h"

namespace {

using namespace drawerkit;
using Status = uint8_t;

constexpr Status kRequested = ZPDynamicTextureDrawer::StatusRequested;
constexpr Status kFirstDraw = ZPDynamicTextureDrawer::StatusFirstDraw;
constexpr Status kDrawn = ZPDynamicTextureDrawer::StatusLoaded;
constexpr Status kFailed = ZPDynamicTextureDrawer::StatusFailed;

// Megabytes of an RGBA image.
float imageMB(int width, int height)
{
    return static_cast<float>(width) * static_cast<float>(height) * 4.0f / 1048576.0f;
}

std::string megabytes(float mb)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", mb);
    return text;
}

TEST(DynamicTextureDrawerKey, SpriteKeyHasFourDecimals)
{
    const std::vector<std::pair<float, std::string>> cases = {
        {0.5f, "0.5000"}, {1.0f, "1.0000"}, {2.0f / 3.0f, "0.6667"}, {12.34567f, "12.3457"}, {0.0f, "0.0000"}};
    for (const auto& [scale, key] : cases)
        EXPECT_EQ(ZPDynamicTextureDrawer::getSpriteKeyFromScale(scale), key) << scale;
}

// First draw requests, the loader's completion makes the next draw the first real one, later
// draws are repeats; the pixels show the image at the node's colour.
TEST_F(DynamicTextureDrawerTest, FirstDrawRequestsThenDrawsFirstThenAgain)
{
    const std::string red = writeSolidPNG("red.png", 16, 16, {255, 0, 0, 255});

    EXPECT_EQ(draw(red), kRequested);
    EXPECT_EQ(sprites->getQueuedVertexCount(), 0) << "nothing is drawn before the image is loaded";
    EXPECT_TRUE(drawer->isRequested(red));
    EXPECT_FALSE(drawer->isSpriteResourceLoaded(red));
    EXPECT_TRUE(drawer->getSpriteSizeForFilePath(red, 1.0f).equals(zcore::Size(0, 0)))
        << "a requested path has no sprite size";

    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(red); }));
    EXPECT_FALSE(drawer->isRequested(red));
    EXPECT_TRUE(drawer->isSpriteResourceLoaded(red));
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), imageMB(16, 16));
    EXPECT_EQ(ask(red), kDrawn) << "a loaded path needs nothing";

    centredProjection();
    EXPECT_EQ(draw(red), kFirstDraw);
    EXPECT_EQ(draw(red), kDrawn);
    EXPECT_EQ(draw(red), kDrawn);
    drawer->executeQueue();
    const auto centre = glPixel(w / 2, h / 2);
    EXPECT_NEAR(centre[0], 255, 2);
    EXPECT_NEAR(centre[1], 0, 2);
    const auto outside = glPixel(w / 2 + 12, h / 2);
    EXPECT_NEAR(outside[0], 0, 2) << "the 16 x 16 sprite is centred on the origin";
}

// The fade-in scales the node's alpha by the age over 0.75 s; the node's world matrix places
// the quad and its colour tints it.
TEST_F(DynamicTextureDrawerTest, FadeInScalesNodeAlphaByAge)
{
    const std::string path = writeSolidPNG("fade.png", 16, 16, {255, 255, 255, 255});
    ASSERT_TRUE(loadNow(path));
    ZPTextureLoadingInMemory entry;
    ASSERT_TRUE(drawer->getLoaded(path, entry));
    const double loadedAt = entry.loadedTime;

    auto node = ZPNodeFactory::create<NodeBase>(nlohmann::json::object(), "Picture", nullptr, "", "", {});
    node->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f));
    zcore::Mat4::createTranslation(100.0f, 50.0f, 0.0f, &node->getTransformation().worldMatrix);

    struct Case {
        double age;
        bool fadeIn;
        float alpha; // of the node's 0.5
    };
    const std::vector<Case> cases = {
        {0.0, true, 0.0f}, {0.3, true, 0.2f}, {0.6, true, 0.4f}, {0.75, true, 0.5f}, {2.0, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        at(loadedAt + c.age);
        draw(path, 1.0f, c.fadeIn, node);
        ASSERT_EQ(sprites->getQueuedVertexCount(), 4);
        const ZPSpriteVertex* quad = sprites->getVertexBuffer();
        EXPECT_NEAR(quad[0].a, c.alpha * 255.0f, 1.0f);
        float minX = quad[0].x, maxX = quad[0].x;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, quad[i].x);
            maxX = std::max(maxX, quad[i].x);
        }
        EXPECT_NEAR((minX + maxX) / 2.0f, 100.0f, 0.01f) << "the node's world matrix places the quad";
        drawer->executeQueue();
    }
    at(loadedAt + 0.3 + 2.0);
    draw(path, 1.0f, false, node);
    EXPECT_NEAR(sprites->getVertexBuffer()[0].a, 0.5f * 255.0f, 1.0f) << "no fade without fadeIn";
    drawer->executeQueue();
}

// Fade at 0.3 s on screen: 40 % of white over black.
TEST_F(DynamicTextureDrawerTest, FadeInPixelAtPointThree)
{
    const std::string path = writeSolidPNG("white.png", 16, 16, {255, 255, 255, 255});
    ASSERT_TRUE(loadNow(path));
    ZPTextureLoadingInMemory entry;
    ASSERT_TRUE(drawer->getLoaded(path, entry));
    at(entry.loadedTime + 0.3);
    centredProjection();
    draw(path, 1.0f, true);
    drawer->executeQueue();
    const auto centre = glPixel(w / 2, h / 2);
    EXPECT_NEAR(centre[0], 102, 2);
    EXPECT_NEAR(centre[1], 102, 2);
}

// A request nobody repeats for more than 0.5 s goes at the loader's next pass, even when the
// loader has already decoded it (the finished image still becomes loaded); a repeated one stays.
TEST_F(DynamicTextureDrawerTest, UnrepeatedRequestsExpireRepeatedOnesStay)
{
    const std::string kept = writeSolidPNG("kept.png", 8, 8, {0, 255, 0, 255});
    const std::string inFlight = writeSolidPNG("flight.png", 8, 8, {0, 0, 255, 255});
    const std::string noFiles = kept + ".absent.png";

    EXPECT_EQ(ask(inFlight), kRequested);
    // Decoded and posted, but the completion waits in the queue until we pump.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 250 && drawer->getLoaderPassCount() < 1; ++i)
            std::this_thread::sleep_for(20ms);
        return drawer->getLoaderPassCount() >= 1;
    }());
    EXPECT_EQ(ask(kept), kRequested);
    EXPECT_EQ(ask(noFiles), kRequested);
    std::this_thread::sleep_for(200ms); // the loader takes both (the missing one fails at once)

    at(0.3);
    EXPECT_EQ(ask(kept), kRequested);
    at(0.6);
    std::this_thread::sleep_for(200ms); // several loader passes, nothing pumped
    EXPECT_FALSE(drawer->isRequested(inFlight)) << "0.6 s without a repeat, although in progress";
    EXPECT_FALSE(drawer->isRequested(noFiles)) << "failed requests expire too";
    EXPECT_TRUE(drawer->isRequested(kept) || drawer->isLoaded(kept)) << "repeated 0.3 s ago";

    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(inFlight) && drawer->isLoaded(kept); }))
        << "a completion of a flushed request still makes the image loaded";
    EXPECT_EQ(drawer->getRequestCount(), 0u);
}

// A corrupt file: the read-phase log line; the loader pauses 1 s (loading nothing else), then
// the request is marked failed and the other one loads; the next ask answers 5 and removes it,
// the one after asks anew.
TEST_F(DynamicTextureDrawerTest, CorruptFileFailsAfterPauseThenRetries)
{
    const std::string bad = writeBytes("bad.png", "\x89PNG\r\n\x1a\n this is no image");
    const std::string good = writeSolidPNG("good.png", 8, 8, {255, 255, 0, 255});

    testing::internal::CaptureStdout();
    EXPECT_EQ(ask(bad), kRequested);
    for (int i = 0; i < 250 && drawer->getLoaderPassCount() < 1; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(drawer->getLoaderPassCount(), 1);
    EXPECT_EQ(ask(good), kRequested);

    // Frames during the pause: both keep asking, nothing is failed or loaded yet.
    for (double t : {0.25, 0.5, 0.75, 0.95}) {
        at(t);
        EXPECT_EQ(ask(bad), kRequested) << t;
        EXPECT_EQ(ask(good), kRequested) << t;
        letLoaderRun(60ms);
        EXPECT_FALSE(requestFailed(bad)) << t;
        EXPECT_FALSE(drawer->isLoaded(good)) << "the loader loads nothing during the pause, t = " << t;
    }
    at(1.0);
    ask(good);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return requestFailed(bad); }));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("An error occured in the background loading of requested file durring read phase. "
                       "Check file existance for " +
                       bad + "\n"),
              std::string::npos)
        << log;
    // Before the failed file is asked for again: its new attempt would pause the loader once
    // more, on a clock that no longer moves.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] {
        ask(good);
        return drawer->isLoaded(good);
    })) << "the other request loads after the pause";

    EXPECT_EQ(ask(bad), kFailed);
    EXPECT_FALSE(drawer->isRequested(bad));
    EXPECT_EQ(ask(bad), kRequested) << "a new attempt";
    EXPECT_TRUE(drawer->isRequested(bad));
    EXPECT_FALSE(requestFailed(bad));
    EXPECT_FALSE(drawer->isLoaded(bad));
}

// Paths whose files cannot be named fail at once, without a log line, and are retried the
// same way.
TEST_F(DynamicTextureDrawerTest, UnnamedFilesFailAtOnceWithoutLog)
{
    const std::string image = writeSolidPNG("named.png", 8, 8, {1, 2, 3, 255});
    struct Case {
        std::string path;
        std::string shader;
    };
    const std::vector<Case> cases = {
        {image + ".missing.png", "Basic"}, // no such file
        {image, "NoSuchShader"},           // unknown shader
        {image, "Textureless"},            // a shader that maps no files
        {"", "Basic"},                      // no path
        {"/etc/passwd.png", "Basic"},        // outside the app's folders
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " / " + c.shader);
        testing::internal::CaptureStdout();
        const Status asked = ask(c.path, c.shader);
        const bool failed = zptest::pumpMainThreadUntil([&] { return requestFailed(c.path); }, 3000ms);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(asked, kRequested);
        ASSERT_TRUE(failed);
        EXPECT_EQ(log.find("An error occured in the background loading"), std::string::npos) << log;
        EXPECT_EQ(ask(c.path, c.shader), kFailed);
        EXPECT_EQ(ask(c.path, c.shader), kRequested);
        EXPECT_FALSE(drawer->isLoaded(c.path));
        at(time() + 1.0); // let this request expire before the next case
        letLoaderRun(150ms);
    }
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), 0.0f);
}

// Budget 45 MB, three images of 20 MB: the third load drops the least recently drawn one.
TEST_F(DynamicTextureDrawerTest, BudgetDropsLeastRecentlyDrawn)
{
    drawer->setMaxAllowedMemoryInMB(45.0f);
    const std::string a = writeSolidPNG("a.png", 2048, 2560, {255, 0, 0, 255});
    const std::string b = writeSolidPNG("b.png", 2048, 2560, {0, 255, 0, 255});
    const std::string c = writeSolidPNG("c.png", 2048, 2560, {0, 0, 255, 255});
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();

    ASSERT_TRUE(loadNow(a));
    at(0.1);
    EXPECT_EQ(draw(a), kFirstDraw);
    at(0.2);
    ASSERT_TRUE(loadNow(b));
    EXPECT_EQ(draw(b), kFirstDraw);
    at(0.3);
    EXPECT_EQ(draw(a), kDrawn); // a is now more recent than b
    drawer->executeQueue();
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), 40.0f);

    at(0.4);
    ASSERT_TRUE(loadNow(c));
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), 40.0f);
    EXPECT_TRUE(drawer->isLoaded(a));
    EXPECT_FALSE(drawer->isLoaded(b));
    EXPECT_TRUE(drawer->isLoaded(c));
    EXPECT_FALSE(drawer->isSpriteResourceLoaded(b)) << "the dropped image's sprites go";
    EXPECT_FALSE(gl->textureGroupExists(b)) << "and its texture group";
    EXPECT_EQ(gl->getCachedTextureWithPath(b), nullptr) << "and its texture";
    EXPECT_EQ(sprites->getRetainCount(a), 1);
    EXPECT_EQ(draw(b), kRequested) << "a dropped image is requested again";
}

// The system's low-memory warning frees the images not drawn lately, as flushNonActive does.
TEST_F(DynamicTextureDrawerTest, ALowMemoryWarningFlushesImagesNotDrawnLately)
{
    std::string old;
    std::string recent;
    ASSERT_NO_FATAL_FAILURE(drawOldThenRecent(old, recent));

    testing::internal::CaptureStdout();
    ZPPlatform::OSSpecificSetup();
    zhost::HostApplication::handleEvent(zhost::HostEvent::MemoryWarning);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(drawer->isLoaded(old));
    EXPECT_FALSE(drawer->isSpriteResourceLoaded(old));
    EXPECT_FALSE(manager->textureGroupExists(old));
    EXPECT_TRUE(drawer->isLoaded(recent));
}

// flushNonActive drops what was not drawn for more than a second and logs the counts and the
// remaining megabytes; flushAll drops the rest but leaves requests alone.
TEST_F(DynamicTextureDrawerTest, FlushNonActiveLogsAndFlushAllEmpties)
{
    std::string old;
    std::string recent;
    ASSERT_NO_FATAL_FAILURE(drawOldThenRecent(old, recent));

    testing::internal::CaptureStdout();
    drawer->flushNonActive();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Flushed inactive item count 1 of 2. Total remaining in memory: " +
                       megabytes(imageMB(32, 16)) + " MB\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(megabytes(imageMB(32, 16)), "0.001953");
    EXPECT_FALSE(drawer->isLoaded(old));
    EXPECT_TRUE(drawer->isLoaded(recent));
    EXPECT_FALSE(drawer->isSpriteResourceLoaded(old));

    const std::string pending = writeSolidPNG("pending.png", 8, 8, {1, 1, 1, 255});
    EXPECT_EQ(ask(pending), kRequested);
    drawer->flushAll();
    EXPECT_EQ(drawer->getLoadedCount(), 0u);
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), 0.0f);
    EXPECT_FALSE(drawer->isSpriteResourceLoaded(recent));
    EXPECT_TRUE(drawer->isRequested(pending) || drawer->isLoaded(pending)) << "requests stay";
}

// Two scales of one path are two sprites of one group; a sprite the manager lost makes the
// draw forget the image and request it again.
TEST_F(DynamicTextureDrawerTest, ScalesShareOneGroupAndLostSpriteReloads)
{
    const std::string path = writeSolidPNG("scaled.png", 16, 32, {50, 60, 70, 255});
    ASSERT_TRUE(drawer->loadTextureAtPathIfNeeded(path, "Basic", 0.5f, false, false) == kRequested);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(path); }));
    EXPECT_TRUE(drawer->getSpriteSizeForFilePath(path, 0.5f).equals(zcore::Size(8, 16)));
    EXPECT_FALSE(sprites->textureAndSpriteLoaded(path, "2.0000"));

    EXPECT_EQ(draw(path, 2.0f), kFirstDraw);
    EXPECT_TRUE(sprites->textureAndSpriteLoaded(path, "2.0000"));
    EXPECT_TRUE(drawer->getSpriteSizeForFilePath(path, 2.0f).equals(zcore::Size(32, 64)));
    EXPECT_EQ(sprites->getRetainCount(path), 1) << "one group for both scales";
    drawer->executeQueue();

    sprites->removeSpritesWithResourceID(path); // the image goes behind the drawer's back
    EXPECT_EQ(draw(path, 2.0f), kRequested);
    EXPECT_FALSE(drawer->isLoaded(path));
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), 0.0f);
    EXPECT_TRUE(drawer->isRequested(path));
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(path); })) << "and loads it again";
}

// Adopted images become a loaded image; adopting again for the same path releases the old
// one first (memory, sprites, group and textures are not left counted).
TEST_F(DynamicTextureDrawerTest, AdoptingReplacesTheOldImage)
{
    const std::string path = "preview:item-7.png";
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    auto decode = [](const std::string& file) {
        return std::make_shared<ZPTextureFile>(file, ZPTextureLoadType::LoadDataOnly);
    };

    const std::string first = writeSolidPNG("first.png", 16, 16, {255, 0, 0, 255});
    EXPECT_TRUE(drawer->addPreLoadedMemoryZPTexturesWithPath({{"first.png", decode(first)}}, path, "Basic", 1.0f,
                                                             false));
    EXPECT_TRUE(drawer->isLoaded(path));
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), imageMB(16, 16));
    EXPECT_TRUE(drawer->getSpriteSizeForFilePath(path, 1.0f).equals(zcore::Size(16, 16)));

    const std::string second = writeSolidPNG("second.png", 32, 32, {0, 0, 255, 255});
    EXPECT_TRUE(drawer->addPreLoadedMemoryZPTexturesWithPath({{"second.png", decode(second)}}, path, "Basic", 1.0f,
                                                             false));
    EXPECT_FLOAT_EQ(drawer->getMemoryUsedMB(), imageMB(32, 32)) << "the old image's memory is not kept";
    EXPECT_EQ(sprites->getRetainCount(path), 1);
    EXPECT_EQ(gl->getCachedTextureWithPath("first.png"), nullptr) << "the old texture is released";
    EXPECT_NE(gl->getCachedTextureWithPath("second.png"), nullptr);
    EXPECT_TRUE(drawer->getSpriteSizeForFilePath(path, 1.0f).equals(zcore::Size(32, 32)));

    centredProjection();
    EXPECT_EQ(draw(path), kFirstDraw);
    drawer->executeQueue();
    const auto centre = glPixel(w / 2, h / 2);
    EXPECT_NEAR(centre[0], 0, 2);
    EXPECT_NEAR(centre[2], 255, 2);

    drawer->flushAll();
    EXPECT_EQ(gl->getCachedTextureWithPath("second.png"), nullptr) << "nothing left behind";
    EXPECT_FALSE(gl->textureGroupExists(path));
}

// A stream of requests (new paths every few frames, broken ones among them): memory never
// exceeds the budget, and every image still on screen ends up loaded.
TEST_F(DynamicTextureDrawerTest, BudgetHoldsUnderARequestStream)
{
    const float budget = 2.5f * imageMB(64, 64);
    drawer->setMaxAllowedMemoryInMB(budget);
    std::vector<std::string> paths;
    for (int i = 0; i < 16; ++i)
        paths.push_back(i % 5 == 4 ? writeBytes("broken" + std::to_string(i) + ".png", "not a png")
                                   : writeSolidPNG("s" + std::to_string(i) + ".png", 64, 64,
                                                   {static_cast<uint8_t>(i * 15), 0, 0, 255}));
    double t = 0.0;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 240; ++frame) {
        t += 1.0 / 60.0;
        at(t);
        const int first = frame / 20; // a window of 3 paths that slides every 20 frames
        for (int i = first; i < first + 3 && i < static_cast<int>(paths.size()); ++i)
            draw(paths[i]);
        drawer->executeQueue();
        zptest::pumpMainThreadFor(3ms);
        ASSERT_LE(drawer->getMemoryUsedMB(), budget + 1e-6f) << "frame " << frame;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_LE(drawer->getLoadedCount(), 3u);
}

}  // namespace

namespace {

// Many paths asked every frame while the loader decodes, expires and fails requests, with
// adoption and the flushes on the main thread in between: the two threads meet only through
// the tables' lock and the scheduler (this is the ThreadSanitizer case).
TEST_F(DynamicTextureDrawerTest, ManyPathsEveryFrameWhileTheLoaderWorks)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i)
        paths.push_back(i % 7 == 3 ? writeBytes("junk" + std::to_string(i) + ".png", "junk")
                                   : writeSolidPNG("m" + std::to_string(i) + ".png", 16 + i, 16, {0, 0, 0, 255}));
    const std::string adoptedFile = writeSolidPNG("adopted.png", 8, 8, {1, 1, 1, 255});
    double t = 0.0;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 180; ++frame) {
        t += 1.0 / 60.0;
        at(t);
        // Half the paths every frame, the other half every third frame (they expire and come back).
        for (size_t i = 0; i < paths.size(); ++i)
            if (i % 2 == 0 || frame % 3 == 0)
                draw(paths[i], i % 3 == 0 ? 0.5f : 1.0f, true);
        if (frame % 45 == 10)
            drawer->addPreLoadedMemoryZPTexturesWithPath(
                {{adoptedFile, std::make_shared<ZPTextureFile>(adoptedFile, ZPTextureLoadType::LoadDataOnly)}},
                "adopted:" + std::to_string(frame % 2), "Basic", 1.0f, true);
        if (frame % 60 == 30)
            drawer->flushNonActive();
        if (frame == 120)
            drawer->flushAll();
        drawer->executeQueue();
        zptest::pumpMainThreadFor(2ms);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(drawer->getLoadedCount(), 0u);
    for (size_t i = 0; i < paths.size(); i += 2) {
        if (i % 7 != 3) {
            EXPECT_TRUE(drawer->isLoaded(paths[i]) || drawer->isRequested(paths[i])) << paths[i];
        }
    }
}

}  // namespace
