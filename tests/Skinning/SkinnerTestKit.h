#pragma once

// Set-up shared by the skinner tests: a headless GL context with the shipped shader programs,
// a store holding materials, patterns and stickers, and a 64 x 64 item texture group written
// as PNG files whose zone map has zone 1 on the left half, zone 2 bottom right and zone 5 top
// right (texture rows, v = 0 at the bottom).

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "FakeGLView.h"
#include "FakeServices.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TextCount.h"

namespace skinnertest {

namespace fs = std::filesystem;
using RGBA = std::array<uint8_t, 4>;

// Materials, patterns and stickers; CDN_PATH is replaced by the loopback server's address.
inline const char* const kSkinStoreConfig = R"(SchemaVersion: 1
CurrentStage: prod
Stages:
  prod:
    CommandEndpoint: "https://api.test.example/command"
    CDNPath: "CDN_PATH"
    WebImageResourcePath: "https://img.test.example/web/"
Tables:
  ZPFileTable:
    PrimaryKey: fileKey
    Local: true
    Columns: [fileKey, fileName, packageType, packageKey, location]
  DeleteTimes:
    PrimaryKey: tableName
    Local: true
    Columns: [tableName, deleteTime]
  ZPMaterial:
    PrimaryKey: key
    Columns: [key, name, dateModified, isActive, productTarget, "R", "G", "B", "S"]
  KaloPattern:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]
  KaloMenu:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]
  KaloSticker:
    PrimaryKey: key
    HasPackage: true
    Columns: [key, name, dateModified, isActive, productTarget, versionAvailable, versionInstalled, installedResolutions, pixelsPerMillimeter, widthInMM, heightInMM, dependencies]
)";

constexpr int kSide = 64;
constexpr float kPPM = 10.0f;
const RGBA kWhite{255, 255, 255, 255};

// A picture of width x height made by colourAt(x, y); rows written bottom (y = 0) first in
// texture terms, which the PNG keeps as its first row.
inline std::string writePicture(const std::string& path, int width, int height,
                                const std::function<RGBA(int, int)>& colourAt)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RGBA c = colourAt(x, y);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, width, height)) << path;
    return path;
}

inline int zoneAt(int x, int y)
{
    if (x < kSide / 2)
        return 1;
    return y < kSide / 2 ? 2 : 5;
}

// One pixel of a frame buffer, texture coordinates (row 0 at v = 0).
inline RGBA pixelOf(const std::string& frameBuffer, int x, int y)
{
    ZPOpenGLManager::sharedManager()->bindFrameBuffer(frameBuffer);
    RGBA rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// Vertices of a registered vertex data object (24 bytes each), read from its GL buffer.
inline int vertexCountOf(const std::string& name)
{
    const nlohmann::json& objects = ZPOpenGLManager::sharedManager()->getVertexDataObjects();
    if (!objects.contains(name))
        return -1;
    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, objects[name]["Buffer"].get<GLuint>());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return bytes / 24;
}

inline bool near(const RGBA& a, const RGBA& b, int tolerance = 3)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

inline std::string show(const RGBA& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

inline std::shared_ptr<ItemSkinValue> skin(const char* text)
{
    return std::make_shared<ItemSkinValue>(nlohmann::json::parse(text), nullptr);
}

inline ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

inline void putRow(const std::string& type, const std::string& key,
                   std::unordered_map<std::string, std::string> columns)
{
    columns["key"] = key;
    ASSERT_TRUE(store()->setRowValue(ZPRow(type, std::move(columns))));
}

// A package file in the storage folder, recorded in the file table; returns its path.
inline std::string putPackageFile(const std::string& type, const std::string& key, const std::string& file,
                                  int width, int height, const std::function<RGBA(int, int)>& colourAt)
{
    const std::string fullName = type + "+" + key + "+" + file;
    const std::string path = writePicture(ZPFileManager::getStoragePathForFile(fullName), width, height, colourAt);
    EXPECT_TRUE(ZPFileManager::addFileForBaseResourceID(type + "+" + key, false, fullName));
    return path;
}

// An installed package at resolution 1 made for kPPM.
inline void putInstalledPackage(const std::string& type, const std::string& key)
{
    putRow(type, key,
           {{"versionAvailable", "1"}, {"versionInstalled", "1"}, {"installedResolutions", "1"},
            {"pixelsPerMillimeter", std::to_string(kPPM)}, {"isActive", "1"}});
}

// An 8 x 8 pattern whose left half is pattern zone 1 and right half zone 2.
inline void putStripesPattern(const std::string& key)
{
    putInstalledPackage("KaloPattern", key);
    putPackageFile("KaloPattern", key, "SpriteMap@ZP1X.png", 8, 8,
                   [](int x, int) { return RGBA{0, 0, static_cast<uint8_t>(x < 4 ? 1 : 2), 255}; });
}

// A sticker whose image spans a quarter of the item (432 pixels at resolution 1).
inline void putSticker(const std::string& key, RGBA colour)
{
    putInstalledPackage("KaloSticker", key);
    putPackageFile("KaloSticker", key, "SpriteMap@ZP1X.png", 432, 432, [colour](int, int) { return colour; });
    putPackageFile("KaloSticker", key, "SpriteMap-Normal@ZP1X.png", 432, 432, [](int, int) { return kWhite; });
}

class SkinnerTest : public zptest::HeadlessGLTest {
protected:
    SkinnerTest() : HeadlessGLTest(kSide, kSide) {}

    // The store config with the CDN address (none unless a test serves packages).
    virtual std::string cdnPath() const { return "https://cdn.invalid/"; }

    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        HeadlessGLTest::SetUp();
        std::string config = kSkinStoreConfig;
        config.replace(config.find("CDN_PATH"), 8, cdnPath());
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(config);
        // The shipped programs, from the built bundle.
        fs::copy(zptest::builtBundleDir() + "/Shaders", bundle.bundleDir() + "/Shaders",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(zptest::builtBundleDir() + "/ZephrinEngineShaderConfig.yaml",
                      bundle.bundleDir() + "/ZephrinEngineShaderConfig.yaml", fs::copy_options::overwrite_existing);
        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zhost::Services services;
        services.messageBox = messageBox;
        zhost::installForTest(std::move(services));
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kSide), static_cast<float>(kSide)));
        manager = ZPOpenGLManager::sharedManager();
        shaderLog = zptest::capturedStdout([this] { manager->loadShaders(); });
        manager->setStartThreadState();
        // The pattern and sticker types come from the game's launch.
        setupProductManager();
        writeItemGroup();
    }

    void TearDown() override
    {
        ZPPlatform::setAvailableMemoryForTesting(-1);
        HeadlessGLTest::TearDown();
    }

    // item@ZP1X.png, its normal map, its unskinned colour map and its zone map, in storage.
    void writeItemGroup(const std::function<RGBA(int, int)>& zoneMap = {})
    {
        const std::string folder = ZPPlatform::getNoBackupPath() + "/items";
        resourceID = folder + "/item@ZP1X.png";
        writePicture(resourceID, kSide, kSide, [](int, int) { return kWhite; });
        writePicture(folder + "/item-Color@ZP1X.png", kSide, kSide, [](int, int) { return kWhite; });
        writePicture(folder + "/item-Normal@ZP1X.png", kSide, kSide, [](int, int) { return RGBA{128, 128, 255, 255}; });
        writePicture(folder + "/item-SkinInfo@ZP1X.png", kSide, kSide,
                     zoneMap ? zoneMap : [](int x, int y) { return RGBA{0, 0, static_cast<uint8_t>(zoneAt(x, y)), 255}; });
    }

    // The item's group as a node holds it: retained for its normal program.
    void retainItemGroup() { ASSERT_TRUE(manager->retainTextureGroupWithResourceID(resourceID, "Standard")); }

    std::shared_ptr<ZPTextureGroupSkinner> makeSkinner(nlohmann::json zones = nullptr, bool twoChannels = false)
    {
        return std::make_shared<ZPTextureGroupSkinner>(kPPM, nullptr, zones, resourceID, twoChannels);
    }

    // Centres of a cell in each zone.
    static constexpr int kZone1[2] = {8, 8};
    static constexpr int kZone2[2] = {48, 8};
    static constexpr int kZone5[2] = {48, 56};

    ZPOpenGLManager* manager = nullptr;
    std::string shaderLog;
    std::string resourceID;
    std::shared_ptr<zptest::FakeMessageBox> messageBox = std::make_shared<zptest::FakeMessageBox>();
};

}  // namespace skinnertest
