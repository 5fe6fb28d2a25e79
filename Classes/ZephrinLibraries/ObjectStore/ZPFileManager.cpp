#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageData.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/ZPServiceHooks.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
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

// folder + "/" + name, or "" (logged) for a name that climbs out of the folder.
std::string inFolder(const std::string& folder, const std::string& fileName)
{
    if (climbsOut(fileName)) {
        ZPLogMessage("Refused a storage file name that leaves its folder: " + fileName);
        return std::string();
    }
    return folder + "/" + fileName;
}

// The canonical form of a path whose last components may not exist yet.
std::string canonical(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
}

bool isInside(const std::string& path, const std::string& root)
{
    if (root.empty() || path.size() <= root.size())
        return false;
    return path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// True when the file, once links are resolved, is a regular file inside the folder it is
// named in: a link planted in place of a recorded file must not lead out of it.
bool staysInItsFolder(const std::string& path)
{
    // A regular file whose own name is no link lies in its folder whatever links lead to the
    // folder: only a link needs resolving (one status call instead of a walk per component).
    struct stat own {};
    if (!zpfile::statusOf(path, false, own))
        return false;
    if (S_ISREG(own.st_mode))
        return true;
    if (!S_ISLNK(own.st_mode))
        return false;
    std::error_code error;
    const std::filesystem::path file(path);
    const std::filesystem::path resolved = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(resolved, error) || error)
        return false;
    const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), error);
    return !error && isInside(resolved.string(), folder.string());
}

// The "type+key+file" split of a full resource name: exactly three non-empty parts.
bool splitFullName(const std::string& name, std::string& type, std::string& key, std::string& file)
{
    const std::size_t first = name.find('+');
    if (first == std::string::npos)
        return false;
    const std::size_t second = name.find('+', first + 1);
    if (second == std::string::npos || name.find('+', second + 1) != std::string::npos)
        return false;
    type = name.substr(0, first);
    key = name.substr(first + 1, second - first - 1);
    file = name.substr(second + 1);
    return !type.empty() && !key.empty() && !file.empty();
}

// True for "name.ext" with a 3- or 4-character extension.
bool hasShortExtension(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    const std::size_t length = file.size() - dot - 1;
    return length == 3 || length == 4;
}

// Where the "@ZPnX" tag sits in name@ZPnX.ext: its start, or npos.
std::size_t resolutionTagStart(const std::string& name, std::size_t extensionDot)
{
    if (extensionDot == std::string::npos || extensionDot < 5 || name[extensionDot - 1] != 'X')
        return std::string::npos;
    std::size_t digits = extensionDot - 1;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == extensionDot - 1 || digits < 3 || name.compare(digits - 3, 3, "@ZP") != 0)
        return std::string::npos;
    return digits - 3;
}

ZPZephrinObjectManager* storeOrShared(ZPZephrinObjectManager* store)
{
    return store ? store : ZPZephrinObjectManager::sharedManager();
}

constexpr const char* kFileTable = "ZPFileTable";

// The file of a file-table row, from its own columns; "" when they do not make a plain name.
// Files of the bundle ship with the app and are never deleted: only their records go.
std::string removablePath(const std::string& location, const std::string& fullName)
{
    return location == "B" ? std::string() : ZPFileManager::pathForLocation(location, fullName);
}

bool removeFileAt(const std::string& path)
{
    std::error_code error;
    if (path.empty())
        return true;
    std::filesystem::remove(path, error);
    if (error) {
        ZPLogMessage("Could not remove " + path + ": " + error.message());
        return false;
    }
    return true;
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
    return inFolder(folder, fileName);
}

std::string ZPFileManager::getStoragePathForFile(std::string fileName)
{
    return inFolder(withoutTrailingSeparators(ZPPlatform::getNoBackupPath()), fileName);
}

std::string ZPFileManager::getPreviewPathForFile(std::string fileName)
{
    return inFolder(withoutTrailingSeparators(ZPPlatform::getPreviewPath()), fileName);
}

namespace file_manager_paths {

// True when the canonical path lies inside one of the app's folders (bundle, storage,
// documents, previews). The folders are fixed for the process, so their canonical forms are
// resolved once; one that could not be resolved then is resolved on every call.
bool insideAppFolder(const std::string& path)
{
    static const std::array<std::string, 4> roots = {ZPFileManager::getBundlePath(), ZPPlatform::getNoBackupPath(),
                                                     ZPPlatform::getBackupPath(), ZPPlatform::getPreviewPath()};
    static const std::array<std::string, 4> resolved = [] {
        std::array<std::string, 4> out;
        for (std::size_t i = 0; i < roots.size(); ++i)
            out[i] = canonical(roots[i]);
        return out;
    }();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (isInside(path, resolved[i].empty() ? canonical(roots[i]) : resolved[i]))
            return true;
    }
    return false;
}

}  // namespace file_manager_paths

std::string ZPFileManager::getPathForResourceID(std::string resourceID)
{
    if (resourceID.empty())
        return std::string();
    if (resourceID[0] == '/') {
        // A device path is honoured only inside the app's own folders.
        if (file_manager_paths::insideAppFolder(canonical(resourceID)))
            return resourceID;
        ZPLogMessage("Refused a resource path outside the app's folders: " + resourceID);
        return std::string();
    }
    std::string type, key, file;
    if (splitFullName(resourceID, type, key, file) && hasShortExtension(file))
        return getPathForFile(file, type, key);
    return getBundlePathForFile(resourceID);
}

namespace file_manager_paths {

// The paths found while a file status scope is open (one package load asks for its picture
// from several places), for as long as neither the file table nor the file lookups change.
struct ScopedPaths {
    std::uint64_t scopeSerial = 0;
    std::uint64_t storeStamp = 0;
    unsigned long long lookupGeneration = 0;
    std::vector<std::pair<std::string, std::string>> found;  // file key -> path
};

constexpr std::size_t kMostScopedPaths = 32;

ScopedPaths& scopedPaths(std::uint64_t storeStamp)
{
    thread_local ScopedPaths paths;
    const std::uint64_t serial = zpfile::StatusScope::serial();
    const unsigned long long generation = zcore::FileUtils::lookupGeneration();
    if (paths.scopeSerial != serial || paths.storeStamp != storeStamp || paths.lookupGeneration != generation) {
        paths.found.clear();
        paths.scopeSerial = serial;
        paths.storeStamp = storeStamp;
        paths.lookupGeneration = generation;
    }
    return paths;
}

}  // namespace file_manager_paths

std::string ZPFileManager::getPathForFile(std::string fileName, std::string packageType, std::string packageKey)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    if (!zpfile::StatusScope::isOpen())
        return findPathForFile(store, fileName, packageType, packageKey);
    file_manager_paths::ScopedPaths& paths = file_manager_paths::scopedPaths(store->changeStamp());
    const std::string fileKey = fileKeyFor(packageType, packageKey, fileName);
    for (const auto& [key, path] : paths.found)
        if (key == fileKey)
            return path;
    std::string path = findPathForFile(store, fileName, packageType, packageKey);
    if (paths.found.size() < file_manager_paths::kMostScopedPaths)
        paths.found.emplace_back(fileKey, path);
    return path;
}

std::string ZPFileManager::findPathForFile(ZPZephrinObjectManager* store, const std::string& fileName,
                                           const std::string& packageType, const std::string& packageKey)
{
    for (const std::string& key : {packageKey, std::string("Default")}) {
        const std::string fileKey = fileKeyFor(packageType, key, fileName);
        if (!isPlainFileName(fileKey))
            return std::string();
        const std::shared_ptr<const ZPRow> found = store->getSharedPackageForType(kFileTable, fileKey);
        const ZPRow& row = *found;
        if (row.exists) {
            // The path comes from the location and the name asked for, never from stored text.
            const std::string path = pathForLocation(row["location"], fileKey);
            if (!path.empty() && staysInItsFolder(path))
                return path;
        }
        if (packageKey == "Default")
            break;
    }
    return std::string();
}

std::string ZPFileManager::getPathForFile(std::string fileName, std::string baseResourceID)
{
    std::string type, key;
    if (!ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(baseResourceID, type, key))
        return std::string();
    return getPathForFile(fileName, type, key);
}

std::string ZPFileManager::addOrChangeResolutionForResourceID(std::string resourceID, int multiplier)
{
    static const std::string kPNG = ".png";
    if (resourceID.size() < kPNG.size() || resourceID.compare(resourceID.size() - kPNG.size(), kPNG.size(), kPNG) != 0)
        return resourceID;
    const std::size_t dot = resourceID.size() - kPNG.size();
    const std::size_t tag = resolutionTagStart(resourceID, dot);
    const std::string stem = resourceID.substr(0, tag == std::string::npos ? dot : tag);
    return stem + "@ZP" + std::to_string(multiplier) + "X" + kPNG;
}

std::string ZPFileManager::removeResolutionSpecifyerForResourceID(std::string resourceID)
{
    const std::size_t dot = resourceID.rfind('.');
    const std::size_t tag = resolutionTagStart(resourceID, dot);
    if (tag == std::string::npos)
        return resourceID;
    return resourceID.substr(0, tag) + resourceID.substr(dot);
}

int ZPFileManager::getResolutionOfResourceID(const std::string& resourceID)
{
    const std::size_t dot = resourceID.rfind('.');
    const std::size_t tag = resolutionTagStart(resourceID, dot);
    // Longer numbers are no resolution the app uses; they must not overflow either.
    if (tag == std::string::npos || dot - tag - 4 > 3)
        return 0;
    return std::stoi(resourceID.substr(tag + 3, dot - tag - 4));
}

bool ZPFileManager::addFileForBaseResourceID(std::string baseResourceID, bool backedUp, std::string fullName,
                                             ZPZephrinObjectManager* store)
{
    const std::size_t plus = baseResourceID.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 == baseResourceID.size() ||
        baseResourceID.find('+', plus + 1) != std::string::npos) {
        ZPAlertMessage("Attempted to add invalid base resource ID to file manager");
        return false;
    }
    const std::size_t last = fullName.rfind('+');
    const std::string fileName = last == std::string::npos ? fullName : fullName.substr(last + 1);
    return recordFile(baseResourceID.substr(0, plus), baseResourceID.substr(plus + 1), fileName,
                      backedUp ? "D" : "S", store);
}

bool ZPFileManager::recordFile(const std::string& packageType, const std::string& packageKey,
                               const std::string& fileName, const std::string& location,
                               ZPZephrinObjectManager* store)
{
    const std::string fileKey = fileKeyFor(packageType, packageKey, fileName);
    if (fileName.empty() || !isPlainFileName(fileKey)) {
        ZPLogMessage("Refused to record a file that is not a plain file name: " + fileKey);
        return false;
    }
    return storeOrShared(store)->setRowValue(ZPRow(kFileTable, {{"fileKey", fileKey},
                                                                {"fileName", fileName},
                                                                {"packageType", packageType},
                                                                {"packageKey", packageKey},
                                                                {"location", location}}));
}

bool ZPFileManager::removeFileForFullName(std::string fullName, ZPZephrinObjectManager* store)
{
    std::string type, key, file;
    if (!splitFullName(fullName, type, key, file) || !isPlainFileName(fullName)) {
        ZPAlertMessage("Attempted to remove a file without a package type and key: " + fullName);
        return false;
    }
    store = storeOrShared(store);
    const ZPRow row = store->getPackageForType(kFileTable, fullName);
    const std::string location = row.exists ? row["location"] : std::string("S");
    const bool removed = removeFileAt(removablePath(location, fullName));
    return store->deleteRow(kFileTable, fullName) && removed;
}

bool ZPFileManager::removeAllFilesForPackageKey(std::string packageKey, std::string packageType,
                                                ZPZephrinObjectManager* store)
{
    store = storeOrShared(store);
    bool ok = true;
    store->beginTransaction();
    const std::vector<ZPRow> rows =
        store->getPackagesForTypeWhere(kFileTable, "packageType = ? AND packageKey = ?", {packageType, packageKey});
    for (const ZPRow& row : rows) {
        ok = removeFileAt(removablePath(
                 row["location"], fileKeyFor(row["packageType"], row["packageKey"], row["fileName"]))) && ok;
        ok = store->deleteRow(kFileTable, row["fileKey"]) && ok;
    }
    store->endTransaction();
    return ok;
}

bool ZPFileManager::isRecordedAt(const std::string& fileKey, const std::string& location,
                                 ZPZephrinObjectManager* store)
{
    if (!isPlainFileName(fileKey))
        return false;
    const ZPRow row = storeOrShared(store)->getPackageForType(kFileTable, fileKey);
    return row.exists && row["location"] == location;
}

std::string ZPFileManager::pathForLocation(const std::string& location, const std::string& fileName)
{
    if (!isPlainFileName(fileName))
        return std::string();
    if (location == "S")
        return getStoragePathForFile(fileName);
    if (location == "D")
        return getBackedUpStoragePathForFile(fileName);
    if (location == "B")
        return getBundlePath() + "/" + ZPPackageData::kBundlePackagesFolder + "/" + fileName;
    return std::string();
}

bool ZPFileManager::isPlainFileName(const std::string& fileName)
{
    if (fileName.empty() || fileName.size() > 255 || fileName == "." || fileName == "..")
        return false;
    return fileName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string ZPFileManager::fileKeyFor(const std::string& packageType, const std::string& packageKey,
                                      const std::string& fileName)
{
    return packageType + "+" + packageKey + "+" + fileName;
}

namespace file_manager_detail {
// Foundation (the secure dictionary, the YAML reader) and the platform facade find files
// through this hook.
class FileManagerPaths : public ZPFilePathsHook {
public:
    std::string backedUpStoragePathForFile(const std::string& fileName) override
    {
        return ZPFileManager::getBackedUpStoragePathForFile(fileName);
    }
    std::string bundlePathForFile(const std::string& fileName) override
    {
        return ZPFileManager::getBundlePathForFile(fileName);
    }
    std::string bundlePath() override { return ZPFileManager::getBundlePath(); }
};

const bool kFilePathsRegistered = [] {
    ZPFilePathsHook::registerHook(std::make_shared<FileManagerPaths>());
    return true;
}();
} // namespace file_manager_detail
