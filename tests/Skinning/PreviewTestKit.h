#pragma once

// Set-up shared by the preview tests: the item node tests' bundle (the fixture gun and its
// attachments, installed by the start-up scan, a 64 x 64 headless context with the shaders)
// plus a flat normal map for every package and a preview configuration of the test's own.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../Items/ItemNodeTestKit.h"
#include "DecodedPicture.h"
#include "Foundation/HostClock.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPPNG.h"
#include "Skinning/ZPPreviewManager.h"

namespace previewtest {

using namespace itemnodetest;
using RGBA = std::array<uint8_t, 4>;

inline const char* const kPreviewConfig = R"(PreviewTypes:
  StoreCard: {Shader: Preview, ExactWidth: 100, ExactHeight: 60}
  LoadoutPreview: {Shader: Preview, ExactWidth: 64, ExactHeight: 32, UserSpecific: true}
  TradePreview: {Shader: Preview, ExactWidth: 64, ExactHeight: 32, UserSpecific: false}
  Density: {Shader: Preview, PPMHeightFactor: 8, ExactWidth: 10, ExactHeight: 10}
  AllMaps: {Shader: PreviewAllMaps, AllMaps: true}
  ServerPreview02: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
  ServerPreview3: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
  ServerPreview17: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
  ServerPreview0: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
  ServerPreview: {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
  "123": {Shader: Preview, ExactWidth: 64, ExactHeight: 32}
)";

// The packages' flat normal maps and the configuration, into the bundle before the scan.
inline void addPreviewBundleFiles(const std::string& bundleDir, const std::string& config)
{
    std::vector<uint8_t> flat;
    for (int i = 0; i < 64 * 32; ++i)
        flat.insert(flat.end(), {128, 128, 255, 255});
    for (const char* id : {"KaloGun+TestGun", "KaloAttachment+Laser", "KaloAttachment+RedDot"})
        ZPPlatform::saveBufferToPNG(flat.data(), bundleDir + "/Packages/" + id + "+SpriteMap-Normal@ZP1X.png", 64, 32);
    zptest::writeFile(bundleDir + "/ZephrinPreviewConfig.yaml", config);
    zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "HoloSpectrum.png");
}

// The fixture gun with nothing attached: the body and its stock.
inline const char* const kBareGun = R"({"T": "KaloGun", "K": "TestGun"})";

// A decoded PNG, top row first.
using Picture = zptest::DecodedPicture;

inline Picture decode(const std::string& path) { return zptest::decodePicture(path); }

// The pixels of a frame buffer of the calling thread's manager, bottom row first.
inline Picture readFrameBuffer(const std::string& name)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size size = gl->getFramebufferSize(name);
    Picture picture;
    picture.width = static_cast<int>(size.width);
    picture.height = static_cast<int>(size.height);
    picture.pixels.reset(new unsigned char[static_cast<std::size_t>(picture.width) * picture.height * 4]);
    gl->bindFrameBuffer(name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.get());
    return picture;
}

class PreviewTest : public ItemNodeTest {
protected:
    void SetUp() override
    {
        setUpWith({}, std::string(), [](const std::string& bundle) { addPreviewBundleFiles(bundle, kPreviewConfig); });
    }

    // A virtual wall clock, so request times can be set exactly.
    void useVirtualClock()
    {
        clock = zhost::HostClock::createVirtual(1.8e9);
        zhost::HostClock::setCurrent(clock);
    }

    void TearDown() override
    {
        zhost::HostClock::setCurrent(nullptr);
        ItemNodeTest::TearDown();
    }

    std::shared_ptr<zhost::HostClock> clock;
};

}  // namespace previewtest
