/*
 * Writes small PNG images into a temporary storage folder, loads them through ZPTextureFile or
 * straight through ZPTextureLoader, and checks the result by fields, by GL state and by pixels
 * read back after a draw. A load either uploads at once or, with LoadDataOnly and frame buffer
 * reads, leaves the pixels in pixelData under kPendingTextureName until finalizeOpenGLTexture
 * uploads them. The store of decoded images belongs to the loader and not to a texture, so it
 * outlives each texture and carries over between tests. Tests that count its bytes therefore empty
 * it first, and the one that changes its limit sets the default again.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureLoader.h"
#include "TextureTestKit.h"

using texturekit::RGBA;

namespace {

// Fixture for the tests below. The GL context, the shader manager and the temporary home folder
// come from the base class; this class adds only the draw step, so a test can load a texture, draw
// it and compare pixels.
class TextureFileTest : public texturekit::TextureGLTest {
protected:
    // Shows a texture with the "Flat" program.
    void draw(unsigned textureName)
    {
        manager->useShader("Flat");
        manager->bindRawTexture(textureName, "ColorMap", GL_TEXTURE_2D);
        texturekit::drawFullScreenQuad();
    }
};

// Compares the four channels one by one. EXPECT rather than ASSERT lets a wrong pixel report each
// channel that differs, by index, instead of stopping at the first. The default tolerance of 0
// demands an exact match.
void expectPixelNear(RGBA actual, RGBA expected, int tolerance = 0)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

}  // namespace

// A 3 x 5 image is a 3 x 5 texture (no rounding to powers of two) that draws every texel
// in place, top row at the top, with the default repeat wrapping.
TEST_F(TextureFileTest, NonPowerOfTwoImageDrawsEveryTexelInPlace)
{
    // Red depends on the column and green and blue on the row, so each of the 15 texels has its
    // own colour and a shifted, mirrored or resampled image cannot match. Column 2 of row 4 is
    // 180, 220, 80.
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            pixels.insert(pixels.end(),
                { static_cast<std::uint8_t>(40 + 70 * column), static_cast<std::uint8_t>(20 + 50 * row),
                    static_cast<std::uint8_t>(200 - 30 * row), 255 });
    const std::string path = texturekit::storagePath("npot.png");
    ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, 3, 5));

    ZPTextureFile texture(path);
    ASSERT_TRUE(texture.didFileLoad());
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.height, 5);
    EXPECT_EQ(texture.path, path);
    EXPECT_EQ(texture.retainCount, 1);
    EXPECT_EQ(texture.loadResult, 0);
    EXPECT_FALSE(texture.clamp);
    texture.setAntialize(false);  // exact texels at the sample points
    draw(texture.textureName);

    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE("texel " + std::to_string(column) + "," + std::to_string(row));
            // The added half aims at the middle of the area a texel covers, away from its edges,
            // where rounding could pick a neighbour. On a target 300 pixels wide, column 1 is
            // sampled at x = 150.
            const int x = static_cast<int>((column + 0.5) * gl().width() / 3);
            const int y = static_cast<int>((row + 0.5) * gl().height() / 5);
            // Byte offset of the texel in the tightly packed RGBA source: column 2 of row 4 is (4
            // * 3 + 2) * 4 = 56.
            const std::size_t at = (row * 3 + column) * 4;
            expectPixelNear(gl().pixel(x, y), {pixels[at], pixels[at + 1], pixels[at + 2], 255});
        }
    }
}

// A file that fails to decode is deleted so that it downloads again, but only a download the
// file table records directly in the storage folder: a resource path from package data must
// never delete other files (the store's own database least of all).
TEST_F(TextureFileTest, UndecodableFileIsDeletedOnlyInsideTheDownloadStorage)
{
    zptest::ObjectStoreFixture storeFixture;
    ZPZephrinObjectManager* store = storeFixture.store();
    const std::string database = store->databasePath();
    ASSERT_TRUE(std::filesystem::exists(database));
    // Starts with the real PNG signature, so a look at the first eight bytes would accept it and
    // the failure has to come from decoding.
    const std::string garbage = "\x89PNG\r\n\x1a\n but the rest is not an image";
    const std::string downloaded = texturekit::storagePath("KaloGun+k+broken.png");
    const std::string unrecorded = texturekit::storagePath("broken.png");
    std::filesystem::create_directories(texturekit::storagePath("sub"));
    const std::string inSubfolder = texturekit::storagePath("sub/KaloGun+k+nested.png");
    std::filesystem::create_directories(home.file("Elsewhere"));
    const std::string elsewhere = home.file("Elsewhere/broken.png");
    const std::string linkTarget = home.file("Elsewhere/target.png");
    const std::string link = texturekit::storagePath("KaloGun+k+link.png");
    // The link is left out because it does not exist yet; it gets the same garbage through its
    // target, which has to be written for the link to lead anywhere.
    for (const std::string& path : {downloaded, unrecorded, inSubfolder, elsewhere, linkTarget})
        texturekit::writeText(path, garbage);
    std::filesystem::create_symlink(linkTarget, link);
    // A record's key joins its parts with plus signs, as in KaloGun+k+broken.png. The nested file
    // and the link are recorded too, so a missing record cannot be what saves them: their place or
    // kind must. The plain broken.png has no record under its own name.
    for (const char* file : {"broken.png", "nested.png", "link.png"})
        ASSERT_TRUE(ZPFileManager::recordFile("KaloGun", "k", file, "S", store));

    struct Case {
        std::string path;
        bool deleted;
        const char* log;
    };
    const std::vector<Case> cases = {
        {downloaded, true, "but deleted it so it would reload"},
        {elsewhere, false, "kept undecodable file outside the download folder"},
        // A link is never followed: neither it nor where it leads goes.
        {link, false, "kept undecodable file outside the download folder"},
        {unrecorded, false, "kept undecodable file the file table does not record"},
        {inSubfolder, false, "kept undecodable file outside the download folder"},
        {database, false, "kept undecodable file outside the download folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The capture spans only the constructor, so the log holds the messages of this one load.
        testing::internal::CaptureStdout();
        ZPTextureFile texture(c.path, ZPTextureLoadType::LoadDataOnly);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(texture.loadFailed);
        EXPECT_EQ(texture.loadResult, ZPPNGDecodeError);
        EXPECT_FALSE(texture.didFileLoad());
        // A failed load leaves the object blank: no path, texture name 0 and a retain count of 0,
        // where a successful load starts at 1.
        EXPECT_TRUE(texture.path.empty());
        EXPECT_EQ(texture.textureName, 0u);
        EXPECT_EQ(texture.retainCount, 0);
        // exists() follows links, so for the link case this holds only while both the link and its
        // target are there. For the downloaded file it must turn false.
        EXPECT_EQ(std::filesystem::exists(c.path), !c.deleted);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // Checked both ways, so a kept file may not be logged as deleted either.
        EXPECT_EQ(log.find("deleted it") != std::string::npos, c.deleted) << log;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Keeping the file also keeps its record in the file table.
    EXPECT_TRUE(store->getPackageForType("ZPFileTable", "KaloGun+k+nested.png").exists);
    EXPECT_TRUE(std::filesystem::exists(linkTarget));

    // A missing file is reported and nothing is made in its place.
    const std::string missing = texturekit::storagePath("missing.png");
    ZPTextureFile absent(missing);
    EXPECT_TRUE(absent.loadFailed);
    EXPECT_EQ(absent.loadResult, ZPPNGNoData);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The GL limit of the test's renderer is above the decoder's cap; the cap still holds.
TEST_F(TextureFileTest, TexturesWiderThanTheCapAreRefusedWhateverGLAllows)
{
    GLint glLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glLimit);
    // If GL's own limit were not above the cap, a refusal of the wider image could come from GL
    // and would prove nothing about the cap.
    ASSERT_GT(glLimit, kPNGDefaultMaxDimension);
    // The two widths sit on either side of the cap: 8192 still loads and 8193 is refused as
    // ZPPNGNoMemory. With a height of 1 the larger image needs only 8193 * 4 = 32772 bytes, so
    // real memory shortage plays no part.
    for (const auto& [width, expected] : {std::pair{8192, ZPPNGSuccess}, std::pair{8193, ZPPNGNoMemory}}) {
        SCOPED_TRACE(width);
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4, 200);
        const std::string path = texturekit::storagePath("line" + std::to_string(width) + ".png");
        ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, width, 1));
        unsigned name = 0;
        int loadedWidth = 0;
        int loadedHeight = 0;
        EXPECT_EQ(ZPTextureLoader::getTextureWithPath(path, name, loadedWidth, loadedHeight), expected);
        // A refused load must leave the name at 0. A name that is returned belongs to the caller,
        // so the test deletes it itself.
        EXPECT_EQ(name != 0, expected == ZPPNGSuccess);
        if (name != 0)
            glDeleteTextures(1, &name);
    }
    EXPECT_EQ(ZPTextureLoader::maxTextureDimension(), kPNGDefaultMaxDimension);
}

// The area's origin is the smallest x and y with non-zero alpha, and its size is largest minus
// smallest, not a pixel count. Pixels at x = 2 and x = 10 give a width of 8, and a single pixel
// gives 0. With no such pixel the expected origin is the image size and the extent is negative, so
// callers can tell an empty image from a one-pixel one.
TEST_F(TextureFileTest, ActiveAreaSpansTheNonTransparentPixels)
{
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<std::pair<int, int>> opaque;
        zcore::Rect expected;
    };
    const std::vector<Case> cases = {
        {"fully transparent", 64, 32, {}, zcore::Rect(64, 32, -64, -32)},
        {"one row", 16, 8, {{2, 3}, {10, 3}}, zcore::Rect(2, 3, 8, 0)},
        {"one pixel", 16, 8, {{5, 7}}, zcore::Rect(5, 7, 0, 0)},
        {"corners", 16, 8, {{15, 0}, {0, 7}}, zcore::Rect(0, 0, 15, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pixel gets colour 90, then alpha 0, and the chosen ones alpha 1. This shows that
        // colour is ignored and that the faintest alpha counts. In a 16-wide image the alpha of
        // (10, 3) is at (3 * 16 + 10) * 4 + 3 = 235.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.width * c.height * 4), 90);
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0;
        for (auto [x, y] : c.opaque)
            pixels[static_cast<std::size_t>((y * c.width + x) * 4 + 3)] = 1;
        const std::string path = texturekit::storagePath(std::string(c.name) + ".png");
        ASSERT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, c.width, c.height));
        ZPTextureFile texture(path, ZPTextureLoadType::LoadDataOnly);
        ASSERT_EQ(texture.textureName, ZPTextureFile::kPendingTextureName);
        const zcore::Rect area = texture.calculateActiveArea();
        EXPECT_EQ(area.origin.x, c.expected.origin.x);
        EXPECT_EQ(area.origin.y, c.expected.origin.y);
        EXPECT_EQ(area.size.width, c.expected.size.width);
        EXPECT_EQ(area.size.height, c.expected.size.height);

        // Once uploaded the pixels are gone: the area is empty.
        texture.finalizeOpenGLTexture();
        EXPECT_FALSE(texture.pixelData);
        // Zeros here differ from the negative size of a fully transparent image, which still has
        // pixels to scan.
        const zcore::Rect none = texture.calculateActiveArea();
        EXPECT_EQ(none.size.width, 0);
        EXPECT_EQ(none.origin.x, 0);
    }
}

// Pixels decoded off the GL thread are uploaded later; a second upload only reports.
TEST_F(TextureFileTest, PendingPixelsUploadOnceAndDraw)
{
    const std::string path = texturekit::writeSolidPNG(texturekit::storagePath("late.png"), 4, 4, {10, 200, 30, 255});
    ZPTextureFile texture(path, ZPTextureLoadType::LoadDataOnly);
    ASSERT_TRUE(texture.didFileLoad());
    ASSERT_TRUE(texture.pixelData);
    // Byte 1 is the green channel of the first RGBA pixel.
    EXPECT_EQ(texture.pixelData[1], 200);
    texture.finalizeOpenGLTexture();
    const unsigned uploaded = texture.textureName;
    ASSERT_NE(uploaded, 0u);
    ASSERT_NE(uploaded, ZPTextureFile::kPendingTextureName);
    // glIsTexture is true only for a name that has been bound, so this shows more than that a name
    // was generated.
    EXPECT_TRUE(glIsTexture(uploaded));
    texture.finalizeOpenGLTexture();
    // A second upload under a new name would leave the first texture without an owner.
    EXPECT_EQ(texture.textureName, uploaded);
    draw(texture.textureName);
    expectPixelNear(centre(), {10, 200, 30, 255});
}

// A texture loaded again (a font page after a screen unloaded) reuses the pixels decoded
// before, but only while the file is the one they came from: a file rewritten in place, even
// at the same size, is decoded afresh.
TEST_F(TextureFileTest, KeptDecodedPixelsAreDroppedWhenTheFileChanges)
{
    namespace fs = std::filesystem;
    // Images kept by earlier tests would otherwise add to the byte counts below.
    ZPTextureLoader::releaseDecodedImages();
    const std::string path = texturekit::writeSolidPNG(texturekit::storagePath("page.png"), 4, 4, {200, 20, 20, 255});
    {
        // The inner scope destroys the texture before the count is read, so the 64 bytes (4 x 4
        // pixels of 4 bytes) are held by the loader alone.
        ZPTextureFile first(path);
        ASSERT_TRUE(first.didFileLoad());
    }
    EXPECT_EQ(ZPTextureLoader::decodedImageBytes(), 4u * 4u * 4u) << "the decoded page is kept after its texture went";
    {
        ZPTextureFile again(path);
        ASSERT_TRUE(again.didFileLoad());
        draw(again.textureName);
        expectPixelNear(centre(), {200, 20, 20, 255});
    }

    // Read before the rewrite, so the new time can be set two seconds past it. Two writes in quick
    // succession could otherwise carry the same time, and the image dimensions do not change.
    const auto written = fs::last_write_time(path);
    texturekit::writeSolidPNG(path, 4, 4, {20, 20, 200, 255});
    fs::last_write_time(path, written + std::chrono::seconds(2));  // whatever the clock's grain
    ZPTextureFile changed(path);
    ASSERT_TRUE(changed.didFileLoad());
    draw(changed.textureName);
    expectPixelNear(centre(), {20, 20, 200, 255});
    EXPECT_EQ(ZPTextureLoader::decodedImageBytes(), 4u * 4u * 4u) << "the stale pixels are replaced, not added";
}

// The kept pixels stay within their limit, oldest first out, and a low-memory warning frees
// them all.
TEST_F(TextureFileTest, KeptDecodedPixelsStayBoundedAndGoOnALowMemoryWarning)
{
    ZPTextureLoader::releaseDecodedImages();
    // The limit is 1024 bytes and each 8 x 8 image takes 256, so the fifth of the six would bring
    // the total to 1280 unless the oldest one goes.
    ZPTextureLoader::setDecodedImageCacheLimit(4 * 8 * 8 * 4);  // room for four 8 x 8 images
    for (int i = 0; i < 6; ++i) {
        const std::string path = texturekit::writeSolidPNG(
            texturekit::storagePath("bounded" + std::to_string(i) + ".png"), 8, 8, {static_cast<std::uint8_t>(i * 40), 0, 0, 255});
        ZPTextureFile texture(path);
        ASSERT_TRUE(texture.didFileLoad());
        EXPECT_LE(ZPTextureLoader::decodedImageBytes(), 4u * 8u * 8u * 4u);
    }
    // At 16 x 16 x 4 = 1024 bytes this image would just fit the whole limit but is over a quarter
    // of it, 256. An unchanged total also shows that it pushed nothing else out.
    const std::string large = texturekit::writeSolidPNG(texturekit::storagePath("large.png"), 16, 16, {1, 2, 3, 255});
    const std::size_t before = ZPTextureLoader::decodedImageBytes();
    {
        ZPTextureFile texture(large);
        ASSERT_TRUE(texture.didFileLoad());
    }
    EXPECT_EQ(ZPTextureLoader::decodedImageBytes(), before) << "an image over a quarter of the room is not kept";

    testing::internal::CaptureStdout();
    ZPPlatform::OSSpecificSetup();
    zhost::HostApplication::handleEvent(zhost::HostEvent::MemoryWarning);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ZPTextureLoader::decodedImageBytes(), 0u);
    // The limit is shared by the whole process, so later tests need the default back.
    ZPTextureLoader::setDecodedImageCacheLimit(ZPTextureLoader::kDefaultDecodedImageCacheBytes);
}

// GL reads the bottom row first; flip puts the frame buffer's top row first.
TEST_F(TextureFileTest, ReadingTheFrameBufferKeepsOrFlipsTheRowOrder)
{
    manager->setExternalFrameBuffer(0, "Front", zcore::Size(64, 64));
    // The capture reads whichever frame buffer is current, so this binding has to come before the
    // clears and the reads.
    manager->bindFrameBuffer("Front");
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box confines the second clear, leaving red above and blue below. It has to be
    // switched off again, since it would also clip later clears and draws.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 32, 64, 32);  // the upper half in GL's bottom-up coordinates
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "as read");
        // In this mode the first argument names no file; it only becomes the texture's path. The
        // pixels stay in memory, waiting for upload.
        ZPTextureFile capture("Capture", ZPTextureLoadType::ReadCurrentFrameBuffer, flip);
        ASSERT_TRUE(capture.didFileLoad());
        EXPECT_EQ(capture.path, "Capture");
        EXPECT_EQ(capture.width, 64);
        EXPECT_EQ(capture.height, 64);
        EXPECT_EQ(capture.textureName, ZPTextureFile::kPendingTextureName);
        const unsigned char* firstRow = capture.pixelData.get();
        // The last of 64 rows starts 63 * 64 * 4 = 16128 bytes in. Read as GL gives them, the
        // first row is the blue bottom one (red 0, blue 255); flipped, it is the red top one.
        const unsigned char* lastRow = firstRow + 63 * 64 * 4;
        EXPECT_EQ(firstRow[0], flip ? 255 : 0) << "red on top";
        EXPECT_EQ(firstRow[2], flip ? 0 : 255);
        EXPECT_EQ(lastRow[0], flip ? 0 : 255);
    }
}

// A failed reload keeps the texture that works (it used to be deleted first, leaving a
// dead name that GL could give to another texture); a good one takes the new image.
TEST_F(TextureFileTest, ReloadReplacesTheImageOnlyWhenTheNewOneLoads)
{
    const std::string red = texturekit::writeSolidPNG(texturekit::storagePath("red.png"), 4, 4, {255, 0, 0, 255});
    // Both images have 16 pixels but different shapes, so width and height show which one is
    // loaded.
    const std::string blue = texturekit::writeSolidPNG(texturekit::storagePath("blue.png"), 8, 2, {0, 0, 255, 255});
    ZPTextureFile texture(red);
    const unsigned original = texture.textureName;

    EXPECT_FALSE(texture.reloadTextureWithPath(texturekit::storagePath("none.png")));
    EXPECT_EQ(texture.textureName, original);
    EXPECT_TRUE(glIsTexture(original));
    EXPECT_EQ(texture.width, 4);
    draw(texture.textureName);
    expectPixelNear(centre(), {255, 0, 0, 255});

    // Wrapping is a property of the GL texture object, so the texture made by the reload starts
    // without it and has to be given it again.
    texture.setClamp(true);
    EXPECT_TRUE(texture.reloadTextureWithPath(blue));
    EXPECT_EQ(texture.path, red) << "the cache key stays";
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 2);
    // This can hold only if the old texture was deleted and the new one did not take over its
    // name.
    EXPECT_FALSE(glIsTexture(original));
    GLint wrap = 0;
    // The query reads the texture bound to the active unit, so the new one is bound first.
    glBindTexture(GL_TEXTURE_2D, texture.textureName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE) << "the file's own wrapping survives the reload";
    draw(texture.textureName);
    expectPixelNear(centre(), {0, 0, 255, 255});
}

TEST_F(TextureFileTest, CubeMapNeedsAllSixFaces)
{
    const std::vector<std::string> faces = {"posx", "negx", "posy", "negy", "posz", "negz"};
    const std::string stem = texturekit::storagePath("Sky");
    // Writes five of the six faces. The missing negy comes fourth, so the failure happens after
    // some faces have already been read.
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i] != "negy")
            texturekit::writeSolidPNG(stem + "_" + faces[i] + ".png", 4, 4,
                                      {static_cast<std::uint8_t>(40 * i), 0, 0, 255});

    // A non-zero start value shows that a failed load sets the name to 0 and does not merely leave
    // it alone.
    unsigned name = 77;
    int width = 0;
    int height = 0;
    EXPECT_EQ(ZPTextureLoader::getTextureCube(stem, name, 0, width, height), ZPPNGNoData);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(width, 4) << "size of the last face read (posy)";

    texturekit::writeSolidPNG(stem + "_negy.png", 4, 4, {1, 2, 3, 255});
    ASSERT_EQ(ZPTextureLoader::getTextureCube(stem, name, 0, width, height), ZPPNGSuccess);
    EXPECT_NE(name, 0u);
    GLint bound = 0;
    // A successful load leaves the new cube map bound, and the test holds the loader to that.
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const GLuint cube = name;
    glDeleteTextures(1, &cube);
}
