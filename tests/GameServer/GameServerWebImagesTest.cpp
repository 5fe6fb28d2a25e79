// The card pictures of the demo content: drawn at build time into the game server's web folder,
// served by the real server program under the web image path its descriptor names, and
// fetched by the engine's downloader under the descriptor's CA, so a run shows them without
// the network. The clan emblem components' pictures go the same way under the descriptor's CDN
// path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSystem.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "KalovexRun.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace game_server_web_images_test {

class GameServerWebImages : public testing::Test {
protected:
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        ZPZephrinObjectConfig::setWebImageResourcePathOverride("");
        ZPZephrinObjectConfig::setCDNPathOverride("");
    }

    // Points the game at the program's descriptor; the address it names under member.
    static std::string takeDescriptor(zptest::GameServerProcess& program, const char* member)
    {
        std::string error;
        EXPECT_TRUE(ZPLocalGameServer::useDescriptorFile(program.descriptorPath(), error)) << error;
        return nlohmann::json::parse(zptest::readFile(program.descriptorPath())).value(member, "");
    }

    // Downloads each URL to its own file; the failure texts ("" for a success) by URL.
    static std::vector<std::string> download(const std::vector<std::string>& urls, std::vector<std::string>& paths)
    {
        int finished = 0;
        std::vector<std::string> failures(urls.size());
        for (std::size_t i = 0; i < urls.size(); ++i) {
            paths.push_back(ZPFileManager::getStoragePathForFile("served-file-test-" + std::to_string(i) + ".png"));
            ZPDownloadManager::sharedManager()->downloadFilesAtURLToPaths(
                {urls[i]}, {paths.back()}, 0, [&finished](const nlohmann::json&) { ++finished; },
                [&finished, &failures, i](const nlohmann::json&, const std::string& message) {
                    failures[i] = message.empty() ? "failed" : message;
                    ++finished;
                });
        }
        EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return finished == static_cast<int>(urls.size()); },
                                                std::chrono::seconds(20)));
        return failures;
    }
};

TEST_F(GameServerWebImages, TheProgramServesTheDrawnCardPicturesUnderTheDescriptorsWebImagePath)
{
    zptest::GameServerProcess program;
    const std::string base = takeDescriptor(program, "webImagePath");
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    EXPECT_EQ(ZPZephrinObjectConfig::getWebImageResourcePath(), base);

    struct Case {
        std::string name;
        int width;  // 0: not served
    };
    // Factory pictures of catalogue guns (the demo pistol has version 1 by default), an
    // announced gun's own picture, the placeholder; none for "Default", and nothing but pictures.
    const std::vector<Case> cases = {
        {"KaloGun+DemoPistol+FactoryPreviewV1@ZP1X.png", 32},
        {"KaloGun+DemoPistol+FactoryPreviewV1-Normal@ZP2X.png", 64},
        {"KaloGun+AK-47+FactoryPreviewV1@ZP4X.png", 128},
        {"XM7-CardPreview@ZP8X.png", 256},
        {"MISSING-CardPreview@ZP1X.png", 32},
        {"KaloGun+Default+FactoryPreviewV1@ZP1X.png", 0},
        {"Vektor-CardPreview@ZP1X.png", 0},
        {"../game-server.json", 0},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases)
        urls.push_back(base + c.name);
    std::vector<std::string> paths;
    const std::vector<std::string> failures = download(urls, paths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].width == 0) {
            EXPECT_FALSE(failures[i].empty()) << "served";
            continue;
        }
        ASSERT_TRUE(failures[i].empty()) << failures[i];
        const std::pair<int, int> size = zptest::pngSize(zptest::readFile(paths[i]));
        EXPECT_EQ(size.first, cases[i].width);
        EXPECT_EQ(size.second, cases[i].width / 2);
    }
}

// The factory pictures the trivia asks "WHICH GUN IS THIS?" with (and the range and match screens
// show): each catalogue gun drawn as its own package draws it, so no two of them have the same
// outline, and a long gun shows its magazine's blue. At 8X, as a phone asks.
TEST(GameServerWebImagesDrawn, EveryCatalogueGunsFactoryPictureShowsThatGunsOwnOutline)
{
    const char* const guns[] = {"AK-47", "M4", "MP5", "Thompson", "Kar98k", "M1Garand", "Uzi", "FAL", "SPAS12",
                                "M1911", "Glock17", "DemoPistol"};
    struct Outline {
        std::string gun;
        std::vector<bool> drawn;
        bool magazineBlue = false;
    };
    std::vector<Outline> outlines;
    for (const char* gun : guns) {
        const zptest::PngImage picture = zptest::readPng(zptest::gameServerWebDir() + "/KaloGun+" + gun +
                                                         "+FactoryPreviewV1@ZP8X.png");
        ASSERT_TRUE(picture.ok() && picture.width == 256 && picture.height == 128) << gun;
        // The backdrop is the first pixel's colour.
        const unsigned char* ground = picture.pixel(0, 0);
        Outline outline{gun, {}, false};
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const unsigned char* p = picture.pixel(x, y);
                outline.drawn.push_back(p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2]);
                outline.magazineBlue = outline.magazineBlue || (p[0] == 72 && p[1] == 96 && p[2] == 150);
            }
        outlines.push_back(std::move(outline));
    }
    for (std::size_t a = 0; a < outlines.size(); ++a) {
        if (outlines[a].gun != "M1911" && outlines[a].gun != "Glock17") {  // their parts take their tint
            EXPECT_TRUE(outlines[a].magazineBlue) << outlines[a].gun;
        }
        const long drawn = std::count(outlines[a].drawn.begin(), outlines[a].drawn.end(), true);
        EXPECT_GT(drawn, 256 * 128 / 8) << outlines[a].gun << " fills its picture";
        for (std::size_t b = a + 1; b < outlines.size(); ++b) {
            int differ = 0;
            for (std::size_t i = 0; i < outlines[a].drawn.size(); ++i)
                differ += outlines[a].drawn[i] != outlines[b].drawn[i] ? 1 : 0;
            // The catalogue's pistols share the demo pistol's design, shaded apart.
            const auto pistol = [](const std::string& gun) {
                return gun == "M1911" || gun == "Glock17" || gun == "DemoPistol";
            };
            if (!pistol(outlines[a].gun) || !pistol(outlines[b].gun)) {
                EXPECT_GT(differ, 256 * 128 / 50) << outlines[a].gun << " and " << outlines[b].gun;
            }
        }
    }
}

// The bundle-less way to an emblem component and the other rows' previews: at the address the
// game builds from the CDN path (a row without a version asks for none), drawn 64 pixels square
// at 1X up to the 8X that a web image of no density of its own asks for on a phone, and fetched
// from the program's loopback origin; the badges' medals and the ruby packs the same way under the
// web image path.
TEST_F(GameServerWebImages, TheProgramServesTheDrawnEmblemPicturesUnderTheDescriptorsCDNPath)
{
    zptest::GameServerProcess program;
    const std::string base = takeDescriptor(program, "cdnPath");
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << base;
    EXPECT_EQ(ZPZephrinObjectConfig::getCDNPath(), base);

    struct Case {
        std::string id;  // the picture's address past the CDN path (or the web one), before the resolution
        int multiplier;
        int side;  // 0: not served
        bool web = false;
        int height = 0;  // 0: as wide as high
    };
    const std::vector<Case> cases = {
        {"KaloEmblemLayer+Icon_Owl_0+PreviewV1.png", 1, 64},
        {"KaloEmblemLayer+Backing_Shield_1+PreviewV1.png", 2, 128},
        {"KaloEmblemLayer+Effect_Sparks_2+PreviewV1.png", 4, 256},
        {"KaloEmblemLayer+Icon_Owl_0+PreviewV1.png", 8, 512},
        {"KaloEmblemLayer+Icon_Owl_0+PreviewV1.png", 16, 0},
        {"KaloEmblemLayer+NoSuchLayer+PreviewV1.png", 1, 0},
        {"KaloReticle+HoloSight+PreviewV.png", 8, 512},
        {"KaloReticle+CrossDot+PreviewV1.png", 8, 512},
        {"KaloClanLevel+Level2+PreviewV.png", 1, 64},
        {"KaloClanSpecialties+Ranges+PreviewV.png", 8, 512},
        {"KaloRange+TrainingFacility+PreviewV1.png", 1, 64},
        {"KaloCrate+DailyCrate+PreviewV1.png", 2, 128},
        // The card detail's big picture, the skin editor's patterns and metals: up to 8X too.
        {"KaloCollectableCards+AwardAK47Card+PreviewV1.png", 8, 512, false, 712},
        {"KaloPattern+DesertCamo+PreviewV1.png", 8, 512},
        {"ZPMaterial+Copper+PreviewV.png", 8, 512},
        {"Starter-Medal.png", 1, 64, true},
        {"Founder-Medal.png", 8, 512, true},
        {"NULL-Medal.png", 1, 0, true},
        // The store's ruby packs, smallest to largest.
        {"RubiesSmallPile.png", 1, 64, true},
        {"RubiesJeep.png", 2, 128, true},
        // The web images stay under their own path.
        {"KaloGun+DemoPistol+FactoryPreviewV1.png", 1, 0},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases)
        urls.push_back(ZPSystem::addResolutionToResourceID(
            (c.web ? ZPZephrinObjectConfig::getWebImageResourcePath() : ZPZephrinObjectConfig::getCDNPath()) + c.id,
            c.multiplier));
    urls.push_back(base + "../game-server.json");
    std::vector<std::string> paths;
    const std::vector<std::string> failures = download(urls, paths);
    EXPECT_FALSE(failures.back().empty()) << "the descriptor served";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(urls[i]);
        if (cases[i].side == 0) {
            EXPECT_FALSE(failures[i].empty()) << "served";
            continue;
        }
        ASSERT_TRUE(failures[i].empty()) << failures[i];
        const std::pair<int, int> size = zptest::pngSize(zptest::readFile(paths[i]));
        EXPECT_EQ(size.first, cases[i].side);
        EXPECT_EQ(size.second, cases[i].height != 0 ? cases[i].height : cases[i].side);
    }
}

// A pistol's card shows a pistol's side view, a rifle's card a long gun: the long gun's stock
// (left of the panel's centre) is drawn on the rifle's card and not on the pistol's.
TEST(GameServerCardPictures, APistolsCardShowsAPistolAndARiflesALongGun)
{
    struct Case {
        const char* card;
        bool stock;
    };
    for (const Case& c : {Case{"DemoM1911Epic", false}, Case{"OldGlock17Uncommon", false}, Case{"DemoAK47Common", true}}) {
        SCOPED_TRACE(c.card);
        const zptest::PngImage picture = zptest::readPng(zptest::gameServerCdnDir() + "/KaloCollectableCards+" +
                                                         c.card + "+PreviewV1@ZP1X.png");
        ASSERT_TRUE(picture.ok());
        ASSERT_EQ(picture.width, 64);
        // The panel (no mark) low on the left, the stock 20 pixels left of the centre.
        const unsigned char* panel = picture.pixel(10, 70);
        const unsigned char* stock = picture.pixel(12, 42);
        const bool drawn = panel[0] != stock[0] || panel[1] != stock[1] || panel[2] != stock[2];
        EXPECT_EQ(drawn, c.stock);
    }
}

}  // namespace game_server_web_images_test
