/*
 * Builds the sticker lists from the bundle's stock file and the player's own index, and adds new
 * stickers to that index. StickerData maps each filter key to an array of entries, with "All"
 * beside them and the raw user list under its own key. setupStickers fills it, and the count and
 * lookup methods answer from it. In the extension an entry then becomes a host sticker through the
 * installed maker. addUserSticker changes the files alone, so a new sticker shows up in
 * StickerData after the next setupStickers.
 */
#include "StickerManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppGroup.h"
#include "ZPJSON_OLD.h"

namespace {

constexpr const char* kStickerRawDataKey = "user_stickers_raw_data";
constexpr const char* kStickerAllKey = "All";
constexpr const char* kStickerFolderName = "UserStickers";

std::string stickerStampOf(std::time_t moment, const char* pattern)
{
    std::tm local {};
    localtime_r(&moment, &local);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local);
    return std::string(text, length);
}

// The name part of a sticker's file name: nothing that leaves the folder or breaks a listing.
std::string stickerSafeFileNamePart(const std::string& name)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            safe += '_';
        else if (c == '.' && !safe.empty() && safe.back() == '.')
            safe += '_';
        else
            safe += c;
    }
    return safe;
}

#if ZP_STICKER_EXTENSION
// A "file_name" from the index names a file directly inside the user folder.
bool stickerUserFileNameIsSafe(const std::string& name)
{
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// A stock "file_name" is relative to the bundle: no absolute path, no step out, no hidden part.
bool stickerStockFileNameIsSafe(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing slash yields one last empty part:
    // "cats/a.png" passes, while "cats/", "cats//a.png" and "../a.png" are refused.
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part.front() == '.')
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}
#endif

// lstat does not follow links, so a dangling symbolic link counts as taken too.
bool stickerPathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Index and stock files may hold anything, so a wrong type or a missing member reads as "" instead
// of throwing.
std::string stickerStringMember(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return "";
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

StickerManager& StickerManager::sharedStickerManager()
{
    // Never destroyed: the extension's host may still ask after statics die. Thread-safe
    // one-time creation by the language.
    static StickerManager* const instance = new StickerManager();
    return *instance;
}

// StickerData starts without even "All", so each count is 0 until setupStickers has run. The clock
// is a member of its own, and the time stamps in file names come from it.
StickerManager::StickerManager()
    : StickerData(nlohmann::json::object()), clock([] { return std::time(nullptr); })
{
}

// The order matters: the stock list creates the filter arrays, and a user sticker joins a filter
// only if its array exists by then.
void StickerManager::setupStickers()
{
    clearData();
    loadStockStickersJSON("StockStickers", StickerData);
    loadUserStickersJSON("UserStickers", StickerData);
}

void StickerManager::clearData()
{
    StickerData = nlohmann::json::object();
    StickerData[kStickerAllKey] = nlohmann::json::array();
}

// Rebuilds titles and headers as parallel lists, then files each stock entry twice, under its own
// key and under "All". With OrderedKeys ["Cats", "Dogs"] the default filter becomes "Cats" and
// "All" holds the cats followed by the dogs. If the file is missing or unusable, the default stays
// "All" and both lists stay empty.
void StickerManager::loadStockStickersJSON(const std::string& name, nlohmann::json& map)
{
    titles.clear();
    headers.clear();
    defaultFilterKey = kStickerAllKey;
    if (!map.contains(kStickerAllKey))
        map[kStickerAllKey] = nlohmann::json::array();

    const std::string path = bundlePath.empty() ? name + ".json" : bundlePath + "/" + name + ".json";
    std::string text;
    if (AppGroup::readFile(path, text) != zpfile::ReadResult::Ok) {
        AppGroup::log("StickerManager loadStockStickersJSON: no stock stickers (" + path + ")");
        return;
    }
    const nlohmann::json stock = ZPJSON_OLD::deserializeJSONFromString(text, false);
    const auto ordered = stock.is_object() ? stock.find("OrderedKeys") : stock.end();
    if (!stock.is_object() || ordered == stock.end() || !ordered->is_array() || ordered->empty()) {
        AppGroup::log("StickerManager loadStockStickersJSON: no usable \"OrderedKeys\" (" + path + ")");
        return;
    }
    bool first = true;
    for (const nlohmann::json& keyValue : *ordered) {
        if (!keyValue.is_string())
            continue;
        const std::string key = keyValue.get<std::string>();
        // The first string key becomes the default even if its member turns out to be missing
        // below; its array exists by then, though it may be empty.
        if (first) {
            defaultFilterKey = key;
            first = false;
        }
        if (!map.contains(key))
            map[key] = nlohmann::json::array();
        const auto member = stock.find(key);
        // Keys and headers stay one list of pairs: a key without a member joins neither.
        if (member == stock.end() || !member->is_object()) {
            AppGroup::log("StickerManager loadStockStickersJSON: no member for " + key);
            continue;
        }
        std::string header = stickerStringMember(*member, "header_text");
        if (header.empty())
            header = key;
        titles.push_back(key);
        headers.push_back(header);
        const auto stickers = member->find("stickers");
        if (stickers == member->end() || !stickers->is_array())
            continue;
        // Both arrays exist already, and an object's members stay where they are when others are
        // added, so the two references hold throughout the loop.
        nlohmann::json& filter = map[key];
        nlohmann::json& all = map[kStickerAllKey];
        for (const nlohmann::json& entry : *stickers) {
            filter.push_back(entry);
            all.push_back(entry);
        }
    }
}

// Merges the player's index into the map under a shared lock. Each entry goes to the front, so an
// index of A, B, C gives a list that starts C, B, A, with the stock stickers behind. The raw list
// keeps the order of the file.
void StickerManager::loadUserStickersJSON(const std::string& name, nlohmann::json& map)
{
    const std::string folder = getURLPathToUserStickersFolder();
    const std::string location = folder + "/" + name + ".json";
    displayContentsOf(folder);
    const bool coordinated = AppGroup::coordinateReading(location, [&](const std::string& path) {
        std::string text;
        if (const zpfile::ReadResult read = AppGroup::readFile(path, text); read != zpfile::ReadResult::Ok) {
            AppGroup::log("ERROR: unable to load user sticker JSON file (at " + path + ")");
            if (read != zpfile::ReadResult::Missing)
                AppGroup::log("StickerManager loadUserStickersJSON: the index is " +
                              zpfile::describe(read, AppGroup::kMaxFileBytes) + " (" + path + ")");
            return;
        }
        const nlohmann::json index = ZPJSON_OLD::deserializeJSONFromString(text, false);
        const auto raw = index.is_object() ? index.find(kStickerRawDataKey) : index.end();
        if (raw == index.end() || !raw->is_array()) {
            if (!index.is_object())
                AppGroup::log("StickerManager loadUserStickersJSON: the index is not JSON (" + path + ")");
            // Drops a raw list the map may still hold from before, so it does not outlive the
            // index it came from.
            map.erase(kStickerRawDataKey);
            return;
        }
        map[kStickerRawDataKey] = *raw;
        for (const nlohmann::json& entry : *raw) {
            const std::string type = stickerStringMember(entry, "sticker_type");
            const auto filter = map.find(type);
            // A type without a filter is no error: the sticker then shows under "All" alone. The
            // raw list is excluded because an entry of that type would otherwise be added to it a
            // second time.
            if (filter != map.end() && filter->is_array() && type != kStickerRawDataKey)
                filter->insert(filter->begin(), entry);
            // getLastUserSticker passes a map without "All", which must not gain one here.
            if (map.contains(kStickerAllKey))
                map[kStickerAllKey].insert(map[kStickerAllKey].begin(), entry);
        }
    });
    if (!coordinated)
        AppGroup::log("error");
}

// Copies the image first and writes the index entry after it, so the index does not name an image
// that failed to copy. True means that both steps succeeded. The type is stored as given and need
// not match a filter.
bool StickerManager::addUserSticker(const std::string& imagePath, const std::string& name, const std::string& type)
{
    const std::string displayName = name.empty() ? "user" : name;
    const std::string folder = getURLPathToUserStickersFolder();
    if (folder.empty()) {
        AppGroup::log("StickerManager addUserSticker: no app group container; " + displayName + " not added");
        return false;
    }
    const std::string stem = "Sticker+" + stickerSafeFileNamePart(displayName) + "_" +
                             stickerStampOf(clock(), "%Y-%m-%d-%H-%M-%S");

    // A twin made in the same second gets "-2", "-3": a second entry must never name the first
    // sticker's image.
    std::string fileName;
    std::string reason = "no free file name";
    bool copied = false;
    // Tries the plain stem and then "-2" up to "-99". Only a name that is already taken leads to
    // another attempt; a source that cannot be read or a lock that fails would fail again under
    // the next name.
    for (int attempt = 1; attempt <= 99 && !copied; ++attempt) {
        const std::string candidate = attempt == 1 ? stem + ".png" : stem + "-" + std::to_string(attempt) + ".png";
        const std::string destination = folder + "/" + candidate;
        // Saves a lock and a sidecar for names known to be taken. The exclusive create in
        // copyFileExclusive still decides, since another writer may take the name after this test.
        if (stickerPathExists(destination))
            continue;
        bool exists = false;
        // The image's own lock is held during the copy, and makeStickerWithDict takes the same
        // lock to read, so a half-written image is not handed to the maker.
        const bool locked = AppGroup::coordinateWriting(destination, [&](const std::string& path) {
            copied = AppGroup::copyFileExclusive(imagePath, path, reason);
            exists = !copied && errno == EEXIST;
        });
        if (!locked)
            reason = std::string("cannot lock ") + destination + ": " + std::strerror(errno);
        if (copied)
            fileName = candidate;
        else if (!exists)
            break;
    }
    if (!copied) {
        AppGroup::log("StickerManager addUserSticker: " + displayName + " not added, its image was not copied (" +
                      reason + ")");
        return false;
    }

    nlohmann::json entry = nlohmann::json::object();
    entry["sticker_type"] = type;
    entry["display_name"] = displayName;
    entry["file_name"] = fileName;
    entry["is_user_sticker"] = 1;

    // Read, append and write under one exclusive lock, so two writers never lose an entry.
    const std::string location = folder + "/UserStickers.json";
    bool saved = false;
    const bool coordinated = AppGroup::coordinateWriting(location, [&](const std::string& path) {
        // Stays empty when the index is missing or is an object without a raw list; the new entry
        // then starts the list.
        nlohmann::json stickers = nlohmann::json::array();
        std::string text;
        const zpfile::ReadResult read = AppGroup::readFile(path, text);
        if (read != zpfile::ReadResult::Ok && read != zpfile::ReadResult::Missing) {
            // Something stands there that is not read (a pipe, a device, a huge file): never
            // write over it.
            AppGroup::log("StickerManager addUserSticker: the index is " +
                          zpfile::describe(read, AppGroup::kMaxFileBytes) + "; " + displayName + " not added (" +
                          path + ")");
            return;
        }
        if (read == zpfile::ReadResult::Ok) {
            const nlohmann::json index = ZPJSON_OLD::deserializeJSONFromString(text, false);
            const auto raw = index.is_object() ? index.find(kStickerRawDataKey) : index.end();
            if (raw != index.end() && raw->is_array()) {
                stickers = *raw;
            } else if (!index.is_object()) {
                // Never overwrite what cannot be read: keep it aside for whoever can mend it.
                std::string aside = path + ".bad-" + stickerStampOf(clock(), "%Y%m%d%H%M%S");
                // Looks for a free name because rename would silently replace a file kept aside
                // earlier in the same second.
                for (int n = 2; stickerPathExists(aside) && n < 100; ++n)
                    aside = path + ".bad-" + stickerStampOf(clock(), "%Y%m%d%H%M%S") + "-" + std::to_string(n);
                if (::rename(path.c_str(), aside.c_str()) != 0) {
                    AppGroup::log("StickerManager addUserSticker: the unreadable index cannot be moved aside (" + path + ")");
                    stickers = nullptr;
                    // Leaves without writing, so the unreadable index stays where it is and the
                    // method returns false.
                    return;
                }
                AppGroup::log("StickerManager addUserSticker: the unreadable index was moved to " + aside);
            }
        }
        stickers.push_back(entry);
        nlohmann::json map = nlohmann::json::object();
        map[kStickerRawDataKey] = std::move(stickers);
        const std::optional<std::string> serialized = ZPJSON_OLD::serializeJSONFromObject(map);
        // An index that cannot be serialized leaves the file untouched, and saved stays false.
        saved = serialized && AppGroup::writeFileAtomically(path, *serialized);
        if (serialized && !saved)
            AppGroup::log("StickerManager addUserSticker: cannot write " + path);
    });
    if (!coordinated)
        AppGroup::log("StickerManager addUserSticker: cannot lock " + location);
    return saved;
}

// Writes the raw user list and nothing else from the map: the filter arrays and "All" are rebuilt
// from it and the stock file at each load. A map without that list writes an empty object.
void StickerManager::saveUserStickersDictionary(const nlohmann::json& map, const std::string& name)
{
    nlohmann::json index = nlohmann::json::object();
    if (map.is_object() && map.contains(kStickerRawDataKey))
        index[kStickerRawDataKey] = map[kStickerRawDataKey];
    const std::optional<std::string> text = ZPJSON_OLD::serializeJSONFromObject(index);
    if (!text)
        return;
    const std::string location = getURLPathToUserStickersFolder() + "/" + name + ".json";
    // The lock covers the write alone. The map was read earlier, so entries another process added
    // since then are replaced by what the map holds.
    AppGroup::coordinateWriting(location, [&](const std::string& path) {
        if (!AppGroup::writeFileAtomically(path, *text))
            AppGroup::log("StickerManager saveUserStickersDictionary: cannot write " + path);
    });
}

// Gives "" without a container. Otherwise the folder is made when missing, because the sidecar
// locks for the index and the images are opened inside it.
std::string StickerManager::getURLPathToUserStickersFolder()
{
    const std::string root = AppGroup::containerPath();
    if (root.empty())
        return "";
    const std::string folder = root + "/" + kStickerFolderName;
    AppGroup::makeFolder(folder);
    return folder;
}

// Walks the folder and logs the name of each directory in it; plain files are passed over in
// silence.
void StickerManager::displayContentsOf(const std::string& folder)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        AppGroup::log("error here");
        return;
    }
    while (const dirent* item = ::readdir(directory)) {
        const std::string name = item->d_name;
        // This also skips "." and "..", without which the recursion would never end.
        if (name.empty() || name.front() == '.')
            continue;
        struct stat info {};
        // lstat reports a link as a link, so one that points back up the tree is not followed.
        if (::lstat((folder + "/" + name).c_str(), &info) != 0) {
            AppGroup::log("error here");
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            AppGroup::log("Directory at " + name);
            displayContentsOf(folder + "/" + name);
        }
    }
    ::closedir(directory);
}

// The pointer leads into StickerData and goes stale when the data is cleared or loaded again. A
// key that is unknown or holds no array gives null, which getNumStickersOfType turns into 0.
const nlohmann::json* StickerManager::getStickerInfoForType(const std::string& key) const
{
    const auto it = StickerData.find(key);
    return it != StickerData.end() && it->is_array() ? &*it : nullptr;
}

std::size_t StickerManager::getNumStickersOfType(const std::string& key) const
{
    const nlohmann::json* stickers = getStickerInfoForType(key);
    return stickers ? stickers->size() : 0;
}

#if ZP_STICKER_EXTENSION
// The index counts within one filter's array in its merged order, so 0 is the user sticker added
// last if the filter has one. An index past the end gives null and a log line.
const ExtensionSticker* StickerManager::getStickerOfType(const std::string& key, std::size_t index)
{
    const nlohmann::json* stickers = getStickerInfoForType(key);
    if (!stickers || index >= stickers->size()) {
        AppGroup::log("StickerManager getStickerOfType: no sticker " + std::to_string(index) + " under " + key);
        return nullptr;
    }
    return makeStickerWithDict(&(*stickers)[index]);
}

// Turns an entry into a host sticker, or logs and returns null. The file name is checked before a
// path is built from it, because the index lies in a shared folder and may name anything.
const ExtensionSticker* StickerManager::makeStickerWithDict(const nlohmann::json* entry)
{
    const std::string fileName = entry ? stickerStringMember(*entry, "file_name") : "";
    if (entry && entry->is_object()) {
        // The member's presence decides, not its value: an entry with "is_user_sticker" set to 0
        // is still looked up in the user folder.
        const bool user = entry->contains("is_user_sticker");
        const bool safe = user ? stickerUserFileNameIsSafe(fileName) : stickerStockFileNameIsSafe(fileName);
        if (safe) {
            const std::string base = user ? getURLPathToUserStickersFolder() : bundlePath;
            const std::string description = stickerStringMember(*entry, "display_name");
            const ExtensionSticker* sticker = nullptr;
            // The accessor runs before coordinateReading returns, so the captured local is set by
            // the time it is tested. It stays null when the lock fails, no maker is installed or
            // the maker refuses the file.
            AppGroup::coordinateReading(base + "/" + fileName, [&](const std::string& path) {
                if (stickerMaker)
                    sticker = stickerMaker(path, description);
            });
            if (sticker)
                return sticker;
        } else {
            AppGroup::log("StickerManager makeStickerWithDict: unsafe file name refused (" + fileName + ")");
        }
    }
    AppGroup::log("StickerManager:  Sticker not created for: " + fileName);
    return nullptr;
}

const ExtensionSticker* StickerManager::getLastUserSticker()
{
    // A scratch map keeps StickerData untouched. Having neither filters nor "All", it receives
    // just the raw list.
    nlohmann::json map = nlohmann::json::object();
    loadUserStickersJSON("UserStickers", map);
    const auto raw = map.find(kStickerRawDataKey);
    if (raw != map.end() && raw->is_array() && !raw->empty())
        return makeStickerWithDict(&raw->front());
    // With no user sticker, the third entry under "Other" stands in; fewer than three entries
    // there give null.
    return getStickerOfType("Other", 2);
}
#endif

// Reads the flag from the shared settings on each call, so a change made by the other process is
// seen without a reload.
bool StickerManager::hasSentSticker() const
{
    return AppGroup::settingsBool("StickerSendOccurred", false);
}
