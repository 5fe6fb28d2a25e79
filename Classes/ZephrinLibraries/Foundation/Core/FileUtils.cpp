#include "Foundation/Core/FileUtils.h"

#include <minizip/unzip.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPServiceHooks.h"

namespace zcore {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool s_popupNotify = true;

void ResizableBufferAdapter<Data>::resize(std::size_t size)
{
    if (static_cast<ssize_t>(size) == _target->getSize())
        return;
    ssize_t oldSize = 0;
    unsigned char* bytes = _target->takeBuffer(&oldSize);
    if (size == 0) {
        std::free(bytes);
        return;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(bytes, size));
    if (!grown) {
        std::free(bytes);
        return;
    }
    _target->fastSet(grown, static_cast<ssize_t>(size));
}

namespace {

constexpr std::size_t kMaxPath = 4096;  // a path has fewer characters than this
constexpr std::size_t kMaxName = 256;   // and a name fewer than this

// Runs the action on the task pool's file queue and hands its result to the callback on the
// main thread at the next scheduler pass.
template <typename Result>
void performOperationOffthread(std::function<Result()> action, std::function<void(Result)> callback)
{
    // The director is made here, on the calling (main) thread, never by the worker.
    Director::getInstance();
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TASK_IO, [](void*) {}, nullptr,
        [action = std::move(action), callback = std::move(callback)]() {
            Result result = action();
            if (!callback)
                return;
            Director* director = Director::getInstance();
            Scheduler* scheduler = director ? director->getScheduler() : nullptr;
            if (!scheduler)
                return;
            scheduler->performFunctionInMainThread(
                [callback, result = std::move(result)]() mutable { callback(std::move(result)); });
        });
}

bool isLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Writes in place: for what cannot be replaced by a rename (devices, pipes, the target of a
// dangling link). Every step is checked, the final flush too.
bool writeInPlace(const std::string& path, const unsigned char* bytes, std::size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    if (std::fflush(file) != 0)
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Replaces a regular file (or makes a new one) through a temporary file in the same folder:
// written, flushed to disk, then renamed over the target, so readers see the old or the new
// content and never a part. New files are private to the user; a replaced file keeps its mode.
bool writeReplacing(const std::string& target, const unsigned char* bytes, std::size_t size)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0              ? std::string("/")
                                                         : target.substr(0, slash);
    std::string temporary = folder + "/.zpwrite-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;

    bool ok = true;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(written);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

int removeEntryReportingToStderr(const char* path, const struct stat*, int, struct FTW*)
{
    if (std::remove(path) != 0) {
        std::perror(path);
        return -1;
    }
    return 0;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

}  // namespace

// --- Singleton -------------------------------------------------------------------------

namespace fileutils_detail {
std::atomic<unsigned long long> lookupGeneration{0};
}  // namespace fileutils_detail

FileUtils* FileUtils::getInstance()
{
    if (!s_sharedFileUtils) {
        const std::shared_ptr<ZPFileUtilsHook> maker = ZPFileUtilsHook::registeredHook();
        if (!maker) {
            ZPLogMessage("FileUtils: no file utilities are registered for this system");
            return nullptr;
        }
        s_sharedFileUtils = maker->makeFileUtils();
        if (!s_sharedFileUtils)
            return nullptr;
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
    fileutils_detail::lookupGeneration.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long FileUtils::lookupGeneration()
{
    return fileutils_detail::lookupGeneration.load(std::memory_order_relaxed);
}

void FileUtils::setDelegate(FileUtils* delegate)
{
    // Installing the current instance again must not leave a deleted object behind.
    if (delegate == s_sharedFileUtils)
        return;
    delete s_sharedFileUtils;
    s_sharedFileUtils = delegate;
    fileutils_detail::lookupGeneration.fetch_add(1, std::memory_order_relaxed);
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init()
{
    searchPaths.push_back(defaultResourceRootPath);
    searchResolutionsOrder.push_back("");
    return true;
}

// --- Cache -----------------------------------------------------------------------------

bool FileUtils::cachedFullPath(const std::string& key, std::string* fullPath) const
{
    std::lock_guard<std::mutex> lock(_cacheMutex);
    const auto found = fullPathCache.find(key);
    if (found == fullPathCache.end())
        return false;
    *fullPath = found->second;
    return true;
}

void FileUtils::cacheFullPath(const std::string& key, const std::string& fullPath) const
{
    std::lock_guard<std::mutex> lock(_cacheMutex);
    fullPathCache[key] = fullPath;
}

void FileUtils::clearCache() const
{
    std::lock_guard<std::mutex> lock(_cacheMutex);
    fullPathCache.clear();
    fileutils_detail::lookupGeneration.fetch_add(1, std::memory_order_relaxed);
}

void FileUtils::purgeCachedEntries()
{
    clearCache();
}

// --- Reading ---------------------------------------------------------------------------

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    getContents(filename, &buffer);
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    getContents(filename, &buffer);
    return data;
}

FileUtils::ContentsStatus FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer)
{
    if (filename.empty() || !buffer)
        return ContentsStatus::NotFound;
    FileUtils* utils = getInstance();
    const std::string fullPath = utils ? utils->fullPathForFilename(filename) : fullPathForFilename(filename);
    if (fullPath.empty())
        return ContentsStatus::NotFound;

    FILE* file = std::fopen(getSuitableFOpen(fullPath).c_str(), "rb");
    if (!file)
        return ContentsStatus::CannotOpen;
    struct stat info {};
    if (::fstat(fileno(file), &info) != 0 || info.st_size < 0) {
        std::fclose(file);
        return ContentsStatus::ReadError;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    try {
        buffer->resize(size);
    } catch (const std::exception&) {
        std::fclose(file);
        return ContentsStatus::ReadError;
    }
    if (size > 0 && !buffer->buffer()) {
        // The target could not grow: never read into a smaller block.
        std::fclose(file);
        return ContentsStatus::ReadError;
    }
    const std::size_t read = size > 0 ? std::fread(buffer->buffer(), 1, size, file) : 0;
    std::fclose(file);
    if (read < size) {
        buffer->resize(read);
        return ContentsStatus::ReadError;
    }
    return ContentsStatus::Success;
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, ssize_t* size)
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    if (getContents(filename, &buffer) != ContentsStatus::Success) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return data.takeBuffer(size);
}

namespace fileutils_detail {
// A member unpacks into memory whole: a few hundred kilobytes of archive must not claim
// hundreds of megabytes. Larger members are refused.
constexpr uLong kMaxZipMemberBytes = uLong(32) << 20;
}  // namespace fileutils_detail

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size)
{
    ssize_t ignored = 0;
    if (!size)
        size = &ignored;
    *size = 0;
    if (zipFilePath.empty())
        return nullptr;
    unzFile archive = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (!archive)
        return nullptr;

    unsigned char* bytes = nullptr;
    char memberName[260];
    unz_file_info info {};
    // Exact, case-sensitive name; minizip checks each member's CRC when it is closed.
    if (unzLocateFile(archive, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(archive, &info, memberName, sizeof memberName, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size <= fileutils_detail::kMaxZipMemberBytes && unzOpenCurrentFile(archive) == UNZ_OK) {
        const uLong length = info.uncompressed_size;
        bytes = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        bool ok = bytes != nullptr;
        uLong done = 0;
        while (ok && done < length) {
            const unsigned chunk = static_cast<unsigned>(std::min<uLong>(length - done, 1u << 30));
            const int read = unzReadCurrentFile(archive, bytes + done, chunk);
            if (read <= 0)
                ok = false;
            else
                done += static_cast<uLong>(read);
        }
        // A member longer than it claims, or one whose CRC does not match, is refused.
        unsigned char extra = 0;
        if (ok && unzReadCurrentFile(archive, &extra, 1) != 0)
            ok = false;
        if (unzCloseCurrentFile(archive) != UNZ_OK)
            ok = false;
        if (ok) {
            *size = static_cast<ssize_t>(length);
        } else {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    unzClose(archive);
    return bytes;
}

// --- Resolution ------------------------------------------------------------------------

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty())
        return std::string();
    if (isAbsolutePath(filename))
        return filename;
    std::string cached;
    if (cachedFullPath(filename, &cached))
        return cached;

    const std::string newFilename = getNewFilename(filename);
    for (const std::string& searchPath : searchPaths) {
        for (const std::string& resolution : searchResolutionsOrder) {
            const std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                cacheFullPath(filename, fullPath);
                return fullPath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    const std::size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    const std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += filename;
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    const auto found = filenameLookupDictionary.find(filename);
    if (found == filenameLookupDictionary.end())
        return filename;
    return found->second.asString();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    const std::size_t slash = relativeFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    clearCache();
    filenameLookupDictionary = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    FileUtils* utils = getInstance();
    const ValueMap dict = utils ? utils->getValueMapFromFile(fullPath) : getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::Map)
        return;
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    const auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::Map)
        return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

// --- Search configuration --------------------------------------------------------------

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order)
{
    if (order == searchResolutionsOrder)
        return;
    bool hasEmpty = false;
    clearCache();
    searchResolutionsOrder.clear();
    for (const std::string& entry : order) {
        std::string resolution = entry;
        if (resolution.empty())
            hasEmpty = true;
        else if (resolution.back() != '/')
            resolution += '/';
        searchResolutionsOrder.push_back(resolution);
    }
    if (!hasEmpty)
        searchResolutionsOrder.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string resolution = order;
    if (!resolution.empty() && resolution.back() != '/')
        resolution += '/';
    if (front)
        searchResolutionsOrder.insert(searchResolutionsOrder.begin(), resolution);
    else
        searchResolutionsOrder.push_back(resolution);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return searchResolutionsOrder;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths)
{
    bool rootExists = false;
    originalSearchPaths = paths;
    clearCache();
    searchPaths.clear();
    for (const std::string& path : paths) {
        std::string full;
        if (!isAbsolutePath(path))
            full = defaultResourceRootPath;
        full += path;
        if (!path.empty() && full.back() != '/')
            full += '/';
        if (!rootExists && path == defaultResourceRootPath)
            rootExists = true;
        searchPaths.push_back(full);
    }
    if (!rootExists)
        searchPaths.push_back(defaultResourceRootPath);
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::string full;
    if (!isAbsolutePath(path))
        full = defaultResourceRootPath;
    full += path;
    if (!full.empty() && full.back() != '/')
        full += '/';
    if (front) {
        originalSearchPaths.insert(originalSearchPaths.begin(), path);
        searchPaths.insert(searchPaths.begin(), full);
        return;
    }
    originalSearchPaths.push_back(path);
    if (!searchPaths.empty() && searchPaths.back() == defaultResourceRootPath)
        searchPaths.insert(searchPaths.end() - 1, full);
    else
        searchPaths.push_back(full);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return searchPaths;
}

const std::vector<std::string>& FileUtils::getOriginalSearchPaths() const
{
    return originalSearchPaths;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    if (defaultResourceRootPath == path)
        return;
    clearCache();
    defaultResourceRootPath = path;
    if (!defaultResourceRootPath.empty() && defaultResourceRootPath.back() != '/')
        defaultResourceRootPath += '/';
    setSearchPaths(originalSearchPaths);
}

void FileUtils::setWritablePath(const std::string& path)
{
    writablePath = path;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

// --- Property lists (the platform reads them) ------------------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/)
{
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/)
{
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/)
{
    return ValueVector();
}

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    return false;
}

void FileUtils::valueMapCompact(ValueMap& /*valueMap*/) {}

void FileUtils::valueVectorCompact(ValueVector& /*valueVector*/) {}

// --- Queries ---------------------------------------------------------------------------

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    return filenameUtf8;
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const std::size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = filePath.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat info {};
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    // Never a lookup: the off-thread forms pass "" for names that were not found.
    if (dirPath.empty())
        return false;
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);
    std::string cached;
    if (cachedFullPath(dirPath, &cached))
        return isDirectoryExistInternal(cached);
    for (const std::string& searchPath : searchPaths) {
        for (const std::string& resolution : searchResolutionsOrder) {
            const std::string fullPath = fullPathForFilename(searchPath + dirPath + resolution);
            if (!fullPath.empty() && isDirectoryExistInternal(fullPath)) {
                cacheFullPath(dirPath, fullPath);
                return true;
            }
        }
    }
    return false;
}

long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty())
            return 0;
    }
    struct stat info {};
    if (::stat(fullPath.c_str(), &info) != 0)
        return -1;
    return static_cast<long>(info.st_size);
}

// --- Writing and file operations -------------------------------------------------------

bool FileUtils::writeBytes(const unsigned char* bytes, std::size_t size, const std::string& fullPath)
{
    const std::string path = getSuitableFOpen(fullPath);
    if (path.empty())
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return writeReplacing(path, bytes, size);  // a new file
    if (S_ISLNK(info.st_mode)) {
        // Replace the file the link names and keep the link.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return writeInPlace(path, bytes, size);  // dangling: the write makes the target
        const std::string target(resolved);
        std::free(resolved);
        if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return writeReplacing(target, bytes, size);
        return writeInPlace(target, bytes, size);
    }
    if (S_ISREG(info.st_mode))
        return writeReplacing(path, bytes, size);
    // Devices and pipes cannot be replaced by a rename; a directory fails to open.
    return writeInPlace(path, bytes, size);
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    return writeBytes(reinterpret_cast<const unsigned char*>(dataStr.data()), dataStr.size(), fullPath);
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath)
{
    const ssize_t size = data.getSize();
    return writeBytes(data.getBytes(), size > 0 && data.getBytes() ? static_cast<std::size_t>(size) : 0, fullPath);
}

bool FileUtils::removeFile(const std::string& filepath)
{
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

bool FileUtils::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath))
        return true;
    if (dirPath.empty())
        return false;
    // Components keep their separator; the text after the last one is a component too.
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] == '/' || dirPath[i] == '\\') {
            components.push_back(dirPath.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < dirPath.size())
        components.push_back(dirPath.substr(start));

    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        DIR* dir = ::opendir(prefix.c_str());
        if (dir) {
            ::closedir(dir);
            continue;
        }
        // The app's folders are private to its user.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath)
{
    if (dirPath.empty())
        return false;
    // Depth first, links not followed, at most 64 directories open.
    return ::nftw(dirPath.c_str(), removeEntryReportingToStderr, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// --- Listings --------------------------------------------------------------------------

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath))
        return files;
    tinydir_dir dir;
    if (tinydir_open(&dir, fullPath.c_str()) == -1)
        return files;
    while (dir.has_next) {
        tinydir_file file;
        if (tinydir_readfile(&dir, &file) == -1)
            break;
        files.push_back(file.is_dir ? file.path + "/" : file.path);
        if (tinydir_next(&dir) == -1)
            break;
    }
    tinydir_close(&dir);
    return files;
}

void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    if (!files)
        return;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath))
        return;
    tinydir_dir dir;
    if (tinydir_open(&dir, fullPath.c_str()) == -1)
        return;
    while (dir.has_next) {
        tinydir_file file;
        if (tinydir_readfile(&dir, &file) == -1)
            break;
        if (file.name != "." && file.name != "..") {
            if (file.is_dir) {
                files->push_back(file.path + "/");
                if (!isLink(file.path))
                    listFilesRecursively(file.path + "/", files);
            } else {
                files->push_back(file.path);
            }
        }
        if (tinydir_next(&dir) == -1)
            break;
    }
    tinydir_close(&dir);
}

// --- Off-thread forms ------------------------------------------------------------------

void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback)
{
    std::string fullPath = fullPathForFilename(path);
    performOperationOffthread<std::string>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->getStringFromFile(fullPath); },
        std::move(callback));
}

void FileUtils::getDataFromFile(const std::string& filename, std::function<void(Data)> callback)
{
    std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread<Data>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->getDataFromFile(fullPath); },
        std::move(callback));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [dataStr = std::move(dataStr), fullPath] {
            return FileUtils::getInstance()->writeStringToFile(dataStr, fullPath);
        },
        std::move(callback));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [data = std::move(data), fullPath] { return FileUtils::getInstance()->writeDataToFile(data, fullPath); },
        std::move(callback));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback)
{
    std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread<bool>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->isFileExist(fullPath); },
        std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [fullPath] { return FileUtils::getInstance()->isDirectoryExist(fullPath); }, std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [dirPath] { return FileUtils::getInstance()->createDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [dirPath] { return FileUtils::getInstance()->removeDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback)
{
    std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread<bool>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->removeFile(fullPath); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [path, oldname, name] { return FileUtils::getInstance()->renameFile(path, oldname, name); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [oldfullpath, newfullpath] { return FileUtils::getInstance()->renameFile(oldfullpath, newfullpath); },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(long)> callback)
{
    std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread<long>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->getFileSize(fullPath); },
        std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const
{
    std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread<std::vector<std::string>>(
        [fullPath = std::move(fullPath)] { return FileUtils::getInstance()->listFiles(fullPath); },
        std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread<std::vector<std::string>>(
        [fullPath = std::move(fullPath)] {
            std::vector<std::string> files;
            FileUtils::getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback));
}

// --- Directory reader ------------------------------------------------------------------

int tinydir_open(tinydir_dir* dir, const char* path)
{
    if (!dir || !path || path[0] == '\0') {
        errno = EINVAL;
        return -1;
    }
    if (std::strlen(path) >= kMaxPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    tinydir_close(dir);
    dir->path = path;
    while (dir->path.size() > 1 && (dir->path.back() == '/' || dir->path.back() == '\\'))
        dir->path.pop_back();

    DIR* handle = ::opendir(dir->path.c_str());
    if (!handle) {
        const int error = errno;
        tinydir_close(dir);
        errno = error;
        return -1;
    }
    dir->_handle = handle;
    errno = 0;
    if (const dirent* entry = ::readdir(handle)) {
        dir->_entryName = entry->d_name;
        dir->has_next = true;
    }
    return 0;
}

int tinydir_readfile(const tinydir_dir* dir, tinydir_file* file)
{
    if (!dir || !file || !dir->_handle || !dir->has_next) {
        errno = ENOENT;
        return -1;
    }
    const std::string fullPath = joinPath(dir->path, dir->_entryName);
    if (fullPath.size() >= kMaxPath || dir->_entryName.size() >= kMaxName) {
        errno = ENAMETOOLONG;
        return -1;
    }
    struct stat info {};
    if (::stat(fullPath.c_str(), &info) != 0)
        return -1;
    file->path = fullPath;
    file->name = dir->_entryName;
    const std::size_t dot = file->name.rfind('.');
    file->extension = dot == std::string::npos ? std::string() : file->name.substr(dot + 1);
    file->is_dir = S_ISDIR(info.st_mode);
    file->is_reg = S_ISREG(info.st_mode);
    return 0;
}

int tinydir_next(tinydir_dir* dir)
{
    if (!dir || !dir->_handle || !dir->has_next) {
        errno = ENOENT;
        return -1;
    }
    if (const dirent* entry = ::readdir(static_cast<DIR*>(dir->_handle))) {
        dir->_entryName = entry->d_name;
    } else {
        dir->_entryName.clear();
        dir->has_next = false;
    }
    return 0;
}

void tinydir_close(tinydir_dir* dir)
{
    if (!dir)
        return;
    if (dir->_handle)
        ::closedir(static_cast<DIR*>(dir->_handle));
    dir->_handle = nullptr;
    dir->path.clear();
    dir->has_next = false;
    dir->_entryName.clear();
}

}  // namespace zcore
