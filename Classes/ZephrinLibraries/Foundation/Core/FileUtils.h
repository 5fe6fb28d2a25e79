#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Data.h"
#include "Foundation/Core/Value.h"

namespace zcore {

// The sink that FileUtils::getContents fills: grown once to the file's size, then read into.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    virtual void resize(std::size_t size) = 0;
    // The first byte; null while the target is empty.
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

// Fills a string, which it does not own.
template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* target) : _target(target) {}
    void resize(std::size_t size) override { _target->resize(size); }
    void* buffer() const override { return _target->empty() ? nullptr : &_target->front(); }

private:
    std::string* _target;
};

// Fills a Data, which it does not own. A block that cannot be grown leaves the Data empty,
// so the reader never writes past a smaller block.
template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* target) : _target(target) {}
    void resize(std::size_t size) override;
    void* buffer() const override { return _target->getBytes(); }

private:
    Data* _target;
};

// The one object through which the engine finds and reads files. A relative name is a
// resource of the app, found through the search directories and cached; an absolute name
// (beginning with "/") is used unchanged. The platform subclass decides what exists.
//
// Lookups of relative names and the search configuration belong to the main thread. Work
// on absolute paths may run on any thread. The off-thread forms run the plain operation on
// the task pool's file queue and hand the result to the callback on the main thread at the
// next scheduler pass.
class FileUtils {
public:
    enum class ContentsStatus {
        Success = 0,
        NotFound = 1,
        CannotOpen = 2,
        ReadError = 3,
    };

    // The platform's file utilities, made on the first call; null when they cannot start.
    static FileUtils* getInstance();
    static void destroyInstance();
    // Deletes the current instance and installs the replacement (which may be null)
    // without calling its init.
    static void setDelegate(FileUtils* delegate);

    virtual ~FileUtils();

    // Forgets every cached full path.
    virtual void purgeCachedEntries();
    // Moves on whenever cached lookups are forgotten (a purge, new search paths or lookup
    // names, a new or destroyed instance): callers that keep answers of their own forget them
    // when it changes.
    static unsigned long long lookupGeneration();

    // The whole file; empty when it cannot be read.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback);
    virtual Data getDataFromFile(const std::string& filename);
    virtual void getDataFromFile(const std::string& filename, std::function<void(Data)> callback);
    virtual ContentsStatus getContents(const std::string& filename, ResizableBuffer* buffer);
    // The whole file as a malloc'ed block the caller frees; null with *size 0 on failure.
    // The mode is not used.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One member of a zip archive, found by its exact name, as a malloc'ed block the caller
    // frees; null with *size 0 when the archive or the member cannot be read, when the member
    // is larger than 32 MiB, or when its bytes do not match its recorded size and checksum.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a name, or "" when nothing is found. Absolute names come back as
    // they are; a found relative name is cached under the requested name (misses are not).
    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The folder of relativeFile (up to its last "/") followed by the looked-up name; no
    // existence check.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    virtual const std::vector<std::string>& getOriginalSearchPaths() const;

    // The writable folder, ending in "/".
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists; the base has no reader and gives empty results.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Property lists are never written: false, and nothing is created.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    // Replace the whole file through a temporary file in the same folder, so a failed or
    // interrupted write leaves the old content. False on any failure, a short write
    // included. No folder is created.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);

    // Every fopen goes through this: the path unchanged.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback);
    // From the last "." to the end, lower-cased; "" without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // The path must be absolute: relative names are searched through the main thread's cache.
    virtual void isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback);

    virtual bool createDirectory(const std::string& dirPath);
    // The path must be absolute, as for isDirectoryExist.
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeFile(const std::string& filepath);
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    // Renames path + oldname to path + newname; path ends in "/".
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    // An existing target is replaced.
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);
    // Bytes; 0 for a relative name that is not found, -1 when stat fails.
    virtual long getFileSize(const std::string& filepath);
    virtual void getFileSize(const std::string& filepath, std::function<void(long)> callback);

    // Full paths of the directory's entries in the platform's order, "." and ".." included;
    // directories end in "/". An entry that cannot be examined ends the listing.
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    // Appends the whole tree to files, each directory before its contents, without "." and
    // "..". Linked directories are listed but not entered, so a link loop cannot recurse.
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    // The lookup dictionary's replacement for the name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;

    // Removes the entries of type None, in nested maps and vectors too; the base does nothing.
    virtual void valueMapCompact(ValueMap& valueMap);
    virtual void valueVectorCompact(ValueVector& valueVector);

    void addSearchPath(const std::string& path, bool front = false);
    void setDefaultResourceRootPath(const std::string& path);
    const std::string& getDefaultResourceRootPath() const { return defaultResourceRootPath; }

protected:
    FileUtils();

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    ValueMap filenameLookupDictionary;
    std::vector<std::string> searchResolutionsOrder;
    std::vector<std::string> searchPaths;
    std::vector<std::string> originalSearchPaths;
    std::string defaultResourceRootPath;
    mutable std::unordered_map<std::string, std::string> fullPathCache;
    std::string writablePath;

    static FileUtils* s_sharedFileUtils;

private:
    bool cachedFullPath(const std::string& key, std::string* fullPath) const;
    void cacheFullPath(const std::string& key, const std::string& fullPath) const;
    void clearCache() const;
    bool writeBytes(const unsigned char* bytes, std::size_t size, const std::string& fullPath);

    // Guards fullPathCache alone: a stray lookup from another thread must not corrupt it.
    mutable std::mutex _cacheMutex;
};

// Whether a failed lookup should be announced; kept for callers, changes nothing.
extern bool s_popupNotify;

// The directory reader behind the listings: one open directory and its current entry.
// Paths stay under 4096 characters and names under 256.
struct tinydir_file {
    std::string path;       // directory path, "/", name
    std::string name;
    std::string extension;  // after the name's last ".", or ""
    bool is_dir = false;
    bool is_reg = false;
};

struct tinydir_dir {
    std::string path;  // trailing "/" and "\" removed
    bool has_next = false;
    void* _handle = nullptr;  // the platform's DIR
    std::string _entryName;   // the current entry's name
};

// 0 on success; -1 with errno EINVAL (null or empty path), ENAMETOOLONG, or the error of
// opening the directory.
int tinydir_open(tinydir_dir* dir, const char* path);
// Fills file from the current entry: 0, or -1 with errno ENOENT (no current entry),
// ENAMETOOLONG, or the error of stat.
int tinydir_readfile(const tinydir_dir* dir, tinydir_file* file);
// Steps to the next entry; has_next is cleared at the end.
int tinydir_next(tinydir_dir* dir);
void tinydir_close(tinydir_dir* dir);

}  // namespace zcore
