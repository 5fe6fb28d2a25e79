/*
 * Fills the test's storage with files of one package. Both writers work out the storage path from
 * kType, kKey and the file name, make the folders, write the file and then record it in the file
 * table under the same key.
 */
#include "SpinePackage.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "TestPaths.h"

namespace zptest::spine_package {

std::string fixture(const std::string& name)
{
    return fixturesDir() + "/spine-node/" + name;
}

bool addPackageFile(const std::string& fileName, const std::string& content)
{
    const std::string path = ZPFileManager::getStoragePathForFile(kType + "+" + kKey + "+" + fileName);
    if (path.empty())
        return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return ZPFileManager::recordFile(kType, kKey, fileName, "S");
}

bool addSheetImage(const std::string& fileName)
{
    constexpr int width = 256, height = 128;
    // Zero bytes are transparent black, so only the two squares drawn below are visible.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
    auto put = [&](int x, int y, const std::array<std::uint8_t, 4>& c) {
        for (int i = 0; i < 4; ++i)
            pixels[(static_cast<size_t>(y) * width + x) * 4 + i] = c[i];
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The quadrants split at 8: x = 3, y = 12 lands at (19, 12) in kBottomLeft.
            put(16 + x, y, y < 8 ? (x < 8 ? kTopLeft : kTopRight) : (x < 8 ? kBottomLeft : kBottomRight));
            put(48 + x, y, {255, 255, 255, 255});
        }
    const std::string path = ZPFileManager::getStoragePathForFile(kType + "+" + kKey + "+" + fileName);
    if (path.empty())
        return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The short circuit keeps an image that was not saved out of the file table.
    return ZPPlatform::saveBufferToPNG(pixels.data(), path, width, height) &&
           ZPFileManager::recordFile(kType, kKey, fileName, "S");
}

}  // namespace zptest::spine_package
