/*
 * Sets up a bundle folder on disk and makes the program read from it. The default constructor and
 * withConfigText both end in the private constructor, which writes the YAML, sets the environment
 * variable and only then drops the file manager and the loaded configuration. The store itself is
 * not opened here.
 */
#include "ObjectStoreFixture.h"

#include <cstdlib>
#include <filesystem>

#include "Foundation/Core/FileUtils.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace zptest {

ObjectStoreFixture::ObjectStoreFixture()
    : ObjectStoreFixture(readFile(fixturesDir() + "/objectstore/ZephrinObjectConfig.yaml"), true)
{
}

ObjectStoreFixture ObjectStoreFixture::withConfigText(const std::string& yaml)
{
    return ObjectStoreFixture(yaml, true);
}

ObjectStoreFixture::ObjectStoreFixture(const std::string& yaml, bool)
    : bundle_(processHome().file("Bundle"))
{
    std::filesystem::create_directories(bundle_);
    writeFile(bundle_ + "/" + ZPZephrinObjectConfig::kConfigFileName, yaml);
    setenv("KALOVEX_BUNDLE", bundle_.c_str(), 1);
    // Comes after the file and the variable are in place, so that what is loaded next finds this
    // bundle.
    zcore::FileUtils::destroyInstance();
    ZPZephrinObjectConfig::reset();
}

std::string ObjectStoreFixture::addBundleFile(const std::string& relative, const std::string& content) const
{
    const std::string path = bundle_ + "/" + relative;
    writeFile(path, content);
    return path;
}

std::string ObjectStoreFixture::storageDir()
{
    return ZPPlatform::getNoBackupPath();
}

ZPZephrinObjectManager* ObjectStoreFixture::store()
{
    return ZPZephrinObjectManager::sharedManager();
}

}  // namespace zptest
