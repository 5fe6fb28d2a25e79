/*
 * Resolves file names against a bundle folder and turns property lists into value maps and
 * vectors. A relative name is joined to the bundle path only after a check that it does not climb
 * out, while an absolute name is looked up as it stands. The list readers load bytes, let libplist
 * build a tree, convert it recursively into values of their own and free the tree before
 * returning. Entries of unsupported kinds become None, which the compact methods can later strip
 * in place. A static initializer at the end registers the maker of this class, so no explicit
 * setup call appears here.
 */
#include "Platform/Host/FileUtilsLinux.h"

#include <ftw.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <plist/plist.h>

#include "Foundation/Core/ZCLog.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/ZPServiceHooks.h"
#include "Platform/Host/HostPaths.h"

namespace zcore {

namespace {

bool pathExists(const std::string& path)
{
    struct stat info {};
    return zpfile::statusOf(path, true, info);
}

// False when the relative path climbs above its starting folder ("..", "a/../..").
bool staysInside(const std::string& relative)
{
    // Number of folders below the start. "a/../b" runs 1, 0, 1 and passes; "a/../../b" reaches -1
    // at the second ".." and fails at once, though a later name would bring the count back up.
    int depth = 0;
    std::size_t start = 0;
    // With <=, start may equal the size, so a trailing slash yields one last empty component,
    // which is not counted; the next start is past the end and stops the loop.
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos)
            slash = relative.size();
        const std::string component = relative.substr(start, slash - start);
        if (component == "..") {
            if (--depth < 0)
                return false;
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        start = slash + 1;
    }
    return true;
}

std::string absoluteFolder(const std::string& folder)
{
    // The error_code overload reports failure here instead of throwing; the folder is then kept as
    // it was given.
    std::error_code error;
    std::string path = std::filesystem::absolute(folder, error).string();
    if (error)
        path = folder;
    // The length test keeps the root folder "/" from being trimmed to nothing.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Callback for nftw: a nonzero result stops the walk and becomes nftw's own result. std::remove
// deletes both files and empty folders.
int removeEntryLoggingFailure(const char* path, const struct stat*, int, struct FTW*)
{
    if (std::remove(path) != 0) {
        log("Fail to remove: %s ", path);
        return -1;
    }
    return 0;
}

// Declared early because containers and nodes convert each other recursively.
Value convertPlistNode(plist_t node);

ValueMap convertDictionary(plist_t dict)
{
    ValueMap map;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dict, &iterator);
    if (!iterator)
        return map;
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        // The key is a copy that must be freed on each pass; the item still belongs to the
        // dictionary and must not be freed.
        plist_dict_next_item(dict, iterator, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        if (key)
            map[key] = convertPlistNode(item);
        std::free(key);
    }
    std::free(iterator);
    return map;
}

ValueVector convertArray(plist_t array)
{
    ValueVector vector;
    const std::uint32_t count = plist_array_get_size(array);
    vector.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        vector.push_back(convertPlistNode(plist_array_get_item(array, i)));
    return vector;
}

// Strings, booleans, integers (cut to 32 bits, as the phone's intValue does), reals,
// dictionaries and arrays; dates, data and anything else become a None entry. The reader
// keeps every real as a double, so a binary list's single-precision reals read as Double.
Value convertPlistNode(plist_t node)
{
    if (!node)
        return Value::Null;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char* text = nullptr;
        // libplist allocates this text, so it is copied into the value and then freed. A null
        // result reads as an empty string.
        plist_get_string_val(node, &text);
        Value value(text ? std::string(text) : std::string());
        std::free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // Keeps the low 32 bits, then reads them as signed: 4294967295 becomes -1 and 4294967301
        // becomes 5.
        return Value(static_cast<int>(static_cast<std::uint32_t>(number)));
    }
    case PLIST_REAL: {
        double number = 0.0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_DICT:
        return Value(convertDictionary(node));
    case PLIST_ARRAY:
        return Value(convertArray(node));
    default:
        return Value::Null;
    }
}

// The root of an XML or binary property list; null when the bytes are neither.
plist_t parse(const char* bytes, std::size_t size)
{
    // The parser takes a 32-bit length, so a larger size is refused rather than silently shortened
    // by the cast below.
    if (!bytes || size == 0 || size > UINT32_MAX)
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes, static_cast<std::uint32_t>(size), &root);
    // The caller owns the tree and must release it with plist_free.
    return root;
}

}  // namespace

FileUtilsLinux::FileUtilsLinux() : bundleHolder(absoluteFolder(zhost::HostPaths::bundle())) {}

FileUtilsLinux::~FileUtilsLinux() = default;

void FileUtilsLinux::setBundle(const std::string& bundleFolder)
{
    bundleHolder = absoluteFolder(bundleFolder);
    // Paths found under the previous bundle folder must not answer later lookups.
    purgeCachedEntries();
}

std::string FileUtilsLinux::getWritablePath() const
{
    if (!writablePath.empty())
        return writablePath;
    return zhost::HostPaths::documents() + "/";
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty())
        return false;
    if (filePath[0] == '/')
        return pathExists(filePath);
    // The slash stays with the folder: "img/a.png" splits into "img/" and "a.png", and "a.png"
    // into "" and "a.png".
    const std::size_t slash = filePath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return !getFullPathForDirectoryAndFilename(directory, name).empty();
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    if (!directory.empty() && directory[0] == '/') {
        // No slash is inserted in this branch, so an absolute directory has to bring its own:
        // "/tmp/" and "a.txt" give "/tmp/a.txt".
        const std::string fullPath = directory + filename;
        return pathExists(fullPath) ? fullPath : std::string();
    }
    // Without this, the path of the folder itself would be tested and could count as a found file.
    if (filename.empty())
        return std::string();
    std::string relative = directory;
    if (!relative.empty() && relative.back() != '/')
        relative += '/';
    relative += filename;
    // A resource name must not reach files outside the bundle.
    if (!staysInside(relative))
        return std::string();
    const std::string fullPath = bundleHolder + "/" + relative;
    return pathExists(fullPath) ? fullPath : std::string();
}

bool FileUtilsLinux::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath))
        return true;
    return zhost::HostPaths::makePrivateFolder(dirPath);
}

bool FileUtilsLinux::removeDirectory(const std::string& dirPath)
{
    if (dirPath.empty())
        return false;
    // FTW_DEPTH visits contents before their folder, which std::remove can delete only once empty.
    // FTW_PHYS removes a link itself, not its target. At most 64 folders are held open at a time.
    // A missing path makes nftw fail, so the result is false.
    return ::nftw(dirPath.c_str(), removeEntryLoggingFailure, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    // The shared instance does the reading when there is one, and it may be another object than
    // this; otherwise this object reads the file.
    FileUtils* utils = getInstance();
    const Data data = utils ? utils->getDataFromFile(filename) : getDataFromFile(filename);
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()));
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize)
{
    if (filesize <= 0)
        return ValueMap();
    plist_t root = parse(filedata, static_cast<std::size_t>(filesize));
    if (!root)
        return ValueMap();
    ValueMap map;
    if (plist_get_node_type(root) == PLIST_DICT)
        map = convertDictionary(root);
    // The converted map holds copies, so nothing in it points into the freed tree.
    plist_free(root);
    return map;
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    // An unresolved name ends here, before any read is tried.
    if (fullPath.empty())
        return ValueVector();
    const Data data = getDataFromFile(fullPath);
    plist_t root = parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
    if (!root)
        return ValueVector();
    ValueVector vector;
    if (plist_get_node_type(root) == PLIST_ARRAY)
        vector = convertArray(root);
    plist_free(root);
    return vector;
}

// Removes None entries at every depth, in place. A nested container that ends up empty is kept:
// {a: None, b: [None]} becomes {b: []}.
void FileUtilsLinux::valueMapCompact(ValueMap& valueMap)
{
    for (auto entry = valueMap.begin(); entry != valueMap.end();) {
        const Value::Type type = entry->second.getType();
        if (type == Value::Type::None) {
            // erase returns the following entry, so the loop must not advance again.
            entry = valueMap.erase(entry);
            continue;
        }
        if (type == Value::Type::Map)
            valueMapCompact(entry->second.asValueMap());
        else if (type == Value::Type::Vector)
            valueVectorCompact(entry->second.asValueVector());
        ++entry;
    }
}

// Later elements move down as None entries go, so indexes change: in [1, None, 2] the 2 moves from
// index 2 to 1.
void FileUtilsLinux::valueVectorCompact(ValueVector& valueVector)
{
    for (auto entry = valueVector.begin(); entry != valueVector.end();) {
        const Value::Type type = entry->getType();
        if (type == Value::Type::None) {
            entry = valueVector.erase(entry);
            continue;
        }
        if (type == Value::Type::Map)
            valueMapCompact(entry->asValueMap());
        else if (type == Value::Type::Vector)
            valueVectorCompact(entry->asValueVector());
        ++entry;
    }
}

namespace file_utils_linux_detail {
// Foundation's FileUtils::getInstance makes this system's file utilities through this hook.
class LinuxFileUtilsMaker : public ZPFileUtilsHook {
public:
    // Gives null instead of throwing when the object's memory cannot be allocated.
    FileUtils* makeFileUtils() override { return new (std::nothrow) FileUtilsLinux(); }
};

// The constant exists so that its initializer runs the registration during static initialization;
// its value is not read here.
const bool kFileUtilsRegistered = [] {
    ZPFileUtilsHook::registerHook(std::make_shared<LinuxFileUtilsMaker>());
    return true;
}();
}  // namespace file_utils_linux_detail

}  // namespace zcore
