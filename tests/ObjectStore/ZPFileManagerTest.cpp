#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "ObjectStore/ZPFileManager.h"
#include "TempHome.h"

namespace {

namespace fs = std::filesystem;

void put(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The file manager reads its folders once per process, so every test of this program
// shares one bundle inside the process's home, named with a trailing "/" on purpose.
const std::string& bundleFolder()
{
    static const std::string folder = [] {
        const std::string path = zptest::processHome().file("Bundle");
        fs::create_directories(path);
        setenv("KALOVEX_BUNDLE", (path + "/").c_str(), 1);
        zcore::FileUtils::destroyInstance();
        return path;
    }();
    return folder;
}

TEST(ZPFileManager, BundlePathIsTheResourcesFolderWithoutATrailingSeparator)
{
    EXPECT_EQ(ZPFileManager::getBundlePath(), bundleFolder());
}

TEST(ZPFileManager, BundlePathForFileOnlyForResourcesThatExist)
{
    const std::string bundle = bundleFolder();
    put(bundle + "/ZephrinObjectConfig.yaml", "Stages: {}\n");
    put(bundle + "/words/ProfanityWordList_EN.txt", "a\n");
    put(zptest::processHome().file("outside.txt"), "not a resource");

    struct Case {
        std::string name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"ZephrinObjectConfig.yaml", bundle + "/ZephrinObjectConfig.yaml"},
        {"words/ProfanityWordList_EN.txt", bundle + "/words/ProfanityWordList_EN.txt"},
        {"missing.png", ""},
        {"", ""},
        {"../outside.txt", ""},
        {zptest::processHome().file("outside.txt"), ""},  // a device file is not a resource
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPFileManager::getBundlePathForFile(c.name), c.path);
    }
}

TEST(ZPFileManager, BackedUpStorageIsThePrivateDocumentsFolder)
{
    bundleFolder();
    const std::string documents = zptest::processHome().path() + "/Documents";
    const std::string path = ZPFileManager::getBackedUpStoragePathForFile("Persistent_data_store-SecureDict.json");
    EXPECT_EQ(path, documents + "/Persistent_data_store-SecureDict.json");
    EXPECT_TRUE(fs::is_directory(documents));
    struct stat info {};
    ASSERT_EQ(::stat(documents.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(path));  // the file itself is neither made nor checked

    // Once read, the folder is kept even when it is removed underneath.
    fs::remove_all(documents);
    EXPECT_EQ(ZPFileManager::getBackedUpStoragePathForFile("x"), documents + "/x");
}

TEST(ZPFileManager, StorageNamesCannotLeaveTheFolder)
{
    bundleFolder();
    const std::string documents = zptest::processHome().path() + "/Documents";
    struct Case {
        std::string name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"..", ""},
        {"../escape.json", ""},
        {"sub/../../escape.json", ""},
        {"sub\\..\\..\\escape.json", ""},
        {"..hidden-but-fine", documents + "/..hidden-but-fine"},
        {"sub/file.json", documents + "/sub/file.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZPFileManager::getBackedUpStoragePathForFile(c.name), c.path);
    }
}

}  // namespace
