// The stored previews of the catalogue guns, as the collection, the gun card and the loadouts
// ask for them: rendered by the shared preview manager on its own thread and context from the
// bundled demo packages, saved as PNG files. The colour channel shows the gun's own sheet (its
// colours, not black), and the normal channel the sheet's normal map, which lights the stored
// picture when a screen draws it: without one every preview came out black.

#include "../Screens/BundledScreensKit.h"

#include <array>
#include <set>

#include "Items/ZPItem.h"
#include "DecodedPicture.h"
#include "GunKeyTestNames.h"
#include "MainThreadPump.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Skinning/ZPPreviewImageGenerator.h"
#include "Skinning/ZPPreviewManager.h"

namespace catalogue_gun_preview_test {

using Picture = zptest::DecodedPicture;
using RGBA = std::array<uint8_t, 4>;

Picture decode(const std::string& path) { return zptest::decodePicture(path); }

// The opaque colours of a sheet, quantised to 8 levels a channel.
std::set<int> sheetColours(const Picture& sheet)
{
    std::set<int> colours;
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            const RGBA c = sheet.at(x, y);
            if (c[3] == 255)
                colours.insert((c[0] / 8) << 10 | (c[1] / 8) << 5 | (c[2] / 8));
        }
    return colours;
}

// Whether c lies within one level of a colour of the set.
bool nearSheetColour(const std::set<int>& colours, const RGBA& c)
{
    for (int r = c[0] / 8 - 1; r <= c[0] / 8 + 1; ++r)
        for (int g = c[1] / 8 - 1; g <= c[1] / 8 + 1; ++g)
            for (int b = c[2] / 8 - 1; b <= c[2] / 8 + 1; ++b)
                if (colours.count(r << 10 | g << 5 | b))
                    return true;
    return false;
}

// The gun's "LargeCard" preview for its first loadout, stored as files by the shared preview
// manager on its own thread; the failure's message, or empty.
std::string storeLargeCardPreview(const std::shared_ptr<ZPItem>& gun)
{
    ZPPreviewManager* manager = ZPPreviewManager::sharedManager();
    int successes = 0;
    std::string failure;
    const std::string id = manager->generatePreviewIfNeededForItem(
        gun, "Loadout0", "LargeCard", ZPPreviewDeliveryFile, 1.0f, false, [&](const nlohmann::json&) { ++successes; },
        [&](const nlohmann::json&, const std::string& message) { failure = message; });
    const bool done = zptest::runSchedulerUntil(
        [&] {
            manager->updateRequestTimeForID(id);
            return successes > 0 || !failure.empty();
        },
        std::chrono::seconds(20));
    return done ? failure : std::string("no answer in 20 s");
}

}  // namespace catalogue_gun_preview_test

using namespace catalogue_gun_preview_test;

class CatalogueGunPreview : public zptest::screens::BundledScreensFixture,
                            public ::testing::WithParamInterface<const char*> {
protected:
    // The app's preview types beside the packages.
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }
};

TEST_P(CatalogueGunPreview, AStoredPreviewShowsTheSheetsColoursAndItsNormalMap)
{
    const std::string key = GetParam();
    auto gun = std::make_shared<ZPItem>(nlohmann::json{{"T", "KaloGun"}, {"K", key}}, nullptr);
    ASSERT_EQ(storeLargeCardPreview(gun), "");

    const std::string name = ZPPreviewManager::getFileNameForForType("LargeCard", gun, "Loadout0");
    const Picture colour = decode(ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix("-Color", name)));
    const Picture normal =
        decode(ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix("-Normal", name)));
    ASSERT_GT(colour.width, 0);
    ASSERT_EQ(normal.width, colour.width);
    ASSERT_EQ(normal.height, colour.height);

    // Every resolution's sheet has the same colours; the 1X one is the smallest.
    const std::set<int> colours = sheetColours(
        decode(ZPFileManager::getPathForResourceID("KaloGun+" + key + "+SpriteMap@ZP1X.png")));
    ASSERT_GT(colours.size(), 3u);
    int covered = 0;
    int onSheet = 0;
    int flatNormal = 0;
    long brightness = 0;
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            const RGBA c = colour.at(x, y);
            if (c[3] < 255)
                continue;
            ++covered;
            brightness += c[0] + c[1] + c[2];
            onSheet += nearSheetColour(colours, c) ? 1 : 0;
            const RGBA n = normal.at(x, y);
            flatNormal += std::abs(n[0] - 128) <= 3 && std::abs(n[1] - 128) <= 3 && n[2] >= 250 && n[3] == 255 ? 1 : 0;
        }
    ASSERT_GT(covered, 400) << "the gun is drawn";
    // Mixed colours only where two parts or a part and its edge meet.
    EXPECT_GT(onSheet, covered * 9 / 10) << onSheet << " of " << covered << " pixels have a colour of the sheet";
    EXPECT_GT(brightness / covered, 3 * 40) << "not a black silhouette";
    EXPECT_GT(flatNormal, covered * 9 / 10) << flatNormal << " of " << covered << " pixels face the viewer";
}

// A curved-magazine rifle, a stockless machine pistol and a pistol of the pistol design.
INSTANTIATE_TEST_SUITE_P(DemoContent, CatalogueGunPreview, ::testing::Values("AK-47", "Uzi", "M1911"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return zptest::gunKeyTestName(info.param); });

// The generator called right after drawing that left another blend behind (a sprite's
// premultiplied mode, or blending off): the colour channel's coverage is the gun's outline, the
// same as its normal channel's, not its sprites' whole rectangles (which hid the magazine behind
// the receiver's clear corners and framed the gun in black).
class CatalogueGunPreviewAfterOtherDrawing : public zptest::screens::BundledScreensFixture,
                                             public ::testing::WithParamInterface<int> {};

TEST_P(CatalogueGunPreviewAfterOtherDrawing, TheColourChannelDoesNotDependOnTheBlendLeftBehind)
{
    auto gun = std::make_shared<ZPItem>(nlohmann::json{{"T", "KaloGun"}, {"K", "AK-47"}}, nullptr);
    if (GetParam() == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    const ZPPreviewChannels channels =
        ZPPreviewImageGenerator::generateFixedSizePreviewForItem(gun, "B", zcore::Size(240, 80));
    ASSERT_EQ(channels.size(), 2u);
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const auto coverage = [gl](const std::string& frameBuffer, bool* blue) {
        const zcore::Size size = gl->getFramebufferSize(frameBuffer);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(size.width * size.height * 4));
        gl->bindFrameBuffer(frameBuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<int>(size.width), static_cast<int>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        int covered = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            covered += pixels[i + 3] > 200 ? 1 : 0;
            if (blue && pixels[i + 3] > 200 && std::abs(pixels[i] - 72) <= 6 && std::abs(pixels[i + 1] - 96) <= 6 &&
                std::abs(pixels[i + 2] - 150) <= 6)
                *blue = true;
        }
        return covered;
    };
    bool magazineBlue = false;
    const int colour = coverage(channels.at("-Color"), &magazineBlue);
    const int normal = coverage(channels.at("-Normal"), nullptr);
    ASSERT_GT(normal, 1000);
    EXPECT_NEAR(colour, normal, normal / 10) << "the colour's coverage is the gun's outline";
    EXPECT_TRUE(magazineBlue) << "the magazine is drawn";
    ZPPreviewManager::deleteFrameBuffers(channels);
}

// Blending off; the premultiplied blend of a sprite drawn before.
INSTANTIATE_TEST_SUITE_P(LeftBlend, CatalogueGunPreviewAfterOtherDrawing, ::testing::Values(0, 1));

// A saved design painted outside the skin editor: its body and barrel (zone 1) and its magazine
// (zone 3) red. The preview's colour channel shows the paint where those zones are drawn, the
// grip (zone 2, unpainted) keeps its own colour, and the unpainted design shows no red at all.
// Before, the paint reached a package only in the skin editor's live mode, and every other
// preview showed the factory colours.
class CatalogueGunPaintedPreview : public zptest::screens::BundledScreensFixture {
protected:
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        ZPAppDelegateBase::connectEngineLayers();
    }

    struct Counts {
        int covered = 0;
        int red = 0;
    };

    Counts previewCounts(const nlohmann::json& design, const std::string& name)
    {
        auto gun = std::make_shared<ZPItem>(design, nullptr);
        const ZPPreviewChannels channels =
            ZPPreviewImageGenerator::generateFixedSizePreviewForItem(gun, name, zcore::Size(480, 160));
        EXPECT_EQ(channels.size(), 2u);
        Counts counts;
        if (channels.count("-Color") == 0)
            return counts;
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        const zcore::Size size = gl->getFramebufferSize(channels.at("-Color"));
        const int w = static_cast<int>(size.width);
        const int h = static_cast<int>(size.height);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h * 4));
        gl->bindFrameBuffer(channels.at("-Color"));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ZPPlatform::saveBufferToPNG(pixels.data(), (std::filesystem::current_path() / (name + ".png")).string(), w, h);
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i + 3] < 250)
                continue;
            ++counts.covered;
            // The paint (230, 20, 20), shaded by the sheet's own light and dark.
            counts.red += pixels[i] > 50 && pixels[i + 1] * 3 < pixels[i] && pixels[i + 2] * 3 < pixels[i] ? 1 : 0;
        }
        ZPPreviewManager::deleteFrameBuffers(channels);
        return counts;
    }
};

TEST_F(CatalogueGunPaintedPreview, TheColourChannelShowsTheDesignsPaintOnItsZones)
{
    const Counts factory = previewCounts(nlohmann::json{{"T", "KaloGun"}, {"K", "AK-47"}}, "CatalogueGunFactoryPreview");
    const Counts painted = previewCounts(
        nlohmann::json::parse(R"({"T": "KaloGun", "K": "AK-47", "P": [[230, 20, 20]], "S": {"Z": {"1": 0, "3": 0}}})"),
        "CatalogueGunPaintedPreview");
    ASSERT_GT(factory.covered, 1000);
    EXPECT_LT(factory.red, factory.covered / 100) << "the factory AK-47 has no red";
    EXPECT_NEAR(painted.covered, factory.covered, factory.covered / 20) << "the paint keeps the outline";
    EXPECT_GT(painted.red, painted.covered / 3) << painted.red << " of " << painted.covered << " pixels red";
    EXPECT_LT(painted.red, painted.covered * 95 / 100) << "the unpainted grip and stock keep their colour";
}

// The same design's stored preview, as the collection, the gun card, the loadouts and the voting
// screen ask for it: made by the preview manager on its own thread and context, saved as a file.
TEST_F(CatalogueGunPaintedPreview, TheStoredPreviewFileShowsThePaint)
{
    auto gun = std::make_shared<ZPItem>(
        nlohmann::json::parse(R"({"T": "KaloGun", "K": "AK-47", "P": [[230, 20, 20]], "S": {"Z": {"1": 0, "3": 0}}})"),
        nullptr);
    ASSERT_EQ(storeLargeCardPreview(gun), "");
    const std::string name = ZPPreviewManager::getFileNameForForType("LargeCard", gun, "Loadout0");
    const std::string path = ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix("-Color", name));
    std::filesystem::copy_file(path, std::filesystem::current_path() / "CatalogueGunStoredPaintedPreview.png",
                               std::filesystem::copy_options::overwrite_existing);
    const Picture colour = decode(path);
    int covered = 0;
    int red = 0;
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            const RGBA c = colour.at(x, y);
            if (c[3] < 250)
                continue;
            ++covered;
            red += c[0] > 50 && c[1] * 3 < c[0] && c[2] * 3 < c[0] ? 1 : 0;
        }
    ASSERT_GT(covered, 400);
    EXPECT_GT(red, covered / 3) << red << " of " << covered << " pixels red";
}
