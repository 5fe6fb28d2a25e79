#pragma once

// Shared set-up of the package tests: a real bundle (a copy of tests/fixtures/packages-scan),
// its object-store configuration, the shared store in the test's home, and a device whose
// memory is fixed so the resolution multipliers do not depend on the machine.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "ObjectStoreFixture.h"
#include "SceneFrame.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "TextCount.h"

namespace zptest {

namespace packagetest {

namespace fs = std::filesystem;

using zptest::writeFile;

// The bundle of the package tests: the object-store fixture's bundle folder (read once per
// process), holding the configuration and the packages of tests/fixtures/packages-scan.
inline std::string bundleFolder()
{
    return processHome().file("Bundle");
}

inline std::string bundledPackagePath(const std::string& fullName)
{
    return bundleFolder() + "/Packages/" + fullName;
}

// Puts the fixture bundle in place (packages refilled each time) and loads its configuration.
inline void installFixtureBundle()
{
    const std::string fixture = fixturesDir() + "/packages-scan";
    const ObjectStoreFixture bundle =
        ObjectStoreFixture::withConfigText(readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName));
    ASSERT_EQ(bundle.bundleDir(), bundleFolder());
    std::error_code ignored;
    fs::remove_all(bundleFolder() + "/Packages", ignored);
    fs::copy(fixture + "/Packages", bundleFolder() + "/Packages", fs::copy_options::recursive);
    ASSERT_FALSE(ZPZephrinObjectConfig::getTables().empty());
}

// A device with 2 GiB of memory (multiplier cap 8, no downscale), or less.
inline void useDeviceMemory(int megabytes)
{
    ZPSystem::resetDeviceValuesForTesting();
    ZPPlatform::setAvailableMemoryForTesting(megabytes);
}

inline ZPZephrinObjectManager* store()
{
    return ZPZephrinObjectManager::sharedManager();
}

// Empties every configured table of the shared store.
inline void clearStore()
{
    for (const ZPObjectTableSchema& table : ZPZephrinObjectConfig::getTables())
        for (ZPRow& row : store()->getPackagesForType(table.name))
            store()->deleteRow(table.name, row[table.primaryKey]);
}

// Writes a package row; columns beyond the key are given as pairs.
inline void putRow(const std::string& type, const std::string& key,
                   std::unordered_map<std::string, std::string> columns = {})
{
    columns["key"] = key;
    ASSERT_TRUE(store()->setRowValue(ZPRow(type, std::move(columns))));
}

// A file of a package in the storage folder, recorded in the file table.
inline void putStoredFile(const std::string& type, const std::string& key, const std::string& file,
                          const std::string& content)
{
    const std::string fullName = type + "+" + key + "+" + file;
    writeFile(ZPFileManager::getStoragePathForFile(fullName), content);
    ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(type + "+" + key, false, fullName));
}

// Waits, with a deadline, for the start-up scan to finish.
inline bool waitForInitialized(std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    return waitForStartupScan(deadline);
}

// "a: [[[...]]]" nested depth lists deep.
inline std::string nestedYAML(int depth)
{
    return "a: " + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

using zptest::capturedStdout;
using zptest::countOf;

// The base test of the package tests: the fixture bundle, a fixed device, an empty store.
class PackageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installFixtureBundle();
        useDeviceMemory(2048);
        clearStore();
    }
    void TearDown() override { ZPPlatform::setAvailableMemoryForTesting(-1); }
};

}  // namespace packagetest

}  // namespace zptest
