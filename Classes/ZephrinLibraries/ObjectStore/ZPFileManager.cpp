#include "ObjectStore/ZPFileManager.h"

#include <filesystem>
#include <system_error>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/ZPPlatform.h"

namespace {

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

// True when a component of the name is "..".
bool climbsOut(const std::string& name)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The platform's backup folder, made when missing.
std::string backedUpFolder()
{
    const std::string folder = withoutTrailingSeparators(ZPPlatform::getBackupPath());
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    if (utils && !utils->isDirectoryExist(folder))
        utils->createDirectory(folder);
    return folder;
}

}  // namespace

std::string ZPFileManager::getBundlePath()
{
    static const std::string bundlePath = [] {
        const std::string bundle = zhost::HostPaths::bundle();
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(bundle, error);
        return withoutTrailingSeparators(error ? bundle : absolute.string());
    }();
    return bundlePath;
}

std::string ZPFileManager::getBundlePathForFile(std::string fileName)
{
    // Absolute names are files of the device, not resources of the bundle.
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    if (!utils || fileName.empty() || fileName[0] == '/' || !utils->isFileExist(fileName))
        return std::string();
    return ZPPlatform::createBundlePathForFile(fileName);
}

std::string ZPFileManager::getBackedUpStoragePathForFile(std::string fileName)
{
    static const std::string folder = backedUpFolder();
    if (climbsOut(fileName)) {
        ZPLogMessage("Refused a storage file name that leaves its folder: " + fileName);
        return std::string();
    }
    return folder + "/" + fileName;
}
