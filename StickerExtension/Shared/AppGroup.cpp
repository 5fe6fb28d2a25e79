/*
 * Locates the shared container, guards its files with advisory locks and keeps a small JSON
 * settings suite in it. Reads and writes of one file go through appGroupCoordinate, which locks a
 * sidecar and then runs the caller's accessor with the path. Settings changes combine these parts:
 * lock, read, alter one key, replace the file atomically. The identifier and the log sink are
 * process-wide state, and the identifier decides both the default folder and the settings file's
 * name.
 */
#include "AppGroup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ZPJSON_OLD.h"

namespace {

struct AppGroupState {
    std::string identifier = AppGroup::kDefaultIdentifier;
    std::function<void(const std::string&)> sink;
};

AppGroupState& appGroupState()
{
    // Never destroyed: a log line may come from a static's destructor.
    static AppGroupState* const state = new AppGroupState();
    return *state;
}

// "/a//" becomes "/a", while "/" stays as it is.
std::string appGroupWithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// "/a/b.json" gives "/a/.b.json.lock". The lock sits on a separate file because
// writeFileAtomically renames a new file over the target, and a lock on the target itself would
// stay with the old one.
std::string appGroupSidecarFor(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "/." + name + ".lock";
}

// Owns the sidecar descriptor; closing it drops the lock.
struct AppGroupLock {
    int fd = -1;
    ~AppGroupLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The sidecar's folder must exist already, as open makes the file but no folders. Each call opens
// its own descriptor, and flock treats those as rivals even within one process: an accessor that
// coordinates the same path again waits forever if either lock is exclusive. The sidecar is left
// in place, since removing it could let two processes hold locks on two different files of the
// same name.
bool appGroupCoordinate(const std::string& path, int operation,
                        const std::function<void(const std::string&)>& accessor)
{
    AppGroupLock lock;
    lock.fd = ::open(appGroupSidecarFor(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock.fd < 0)
        return false;
    int result;
    // A signal can interrupt the wait for the lock, which is no reason to give up.
    do {
        result = ::flock(lock.fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    accessor(path);
    return true;
}

std::string appGroupSettingsPath()
{
    const std::string root = AppGroup::containerPath();
    if (root.empty())
        return "";
    // Both levels are made here because the settings file's sidecar is opened in this folder
    // before anything is read or written.
    AppGroup::makeFolder(root + "/Library");
    AppGroup::makeFolder(root + "/Library/Preferences");
    return root + "/Library/Preferences/" + AppGroup::identifier() + ".json";
}

// Yields an object in every case, so callers can look up or set keys without testing the type. A
// missing, empty or unparsable suite counts as one with no settings.
nlohmann::json appGroupReadSettings(const std::string& path)
{
    std::string text;
    if (AppGroup::readFile(path, text) != zpfile::ReadResult::Ok || text.empty())
        return nlohmann::json::object();
    nlohmann::json settings = ZPJSON_OLD::deserializeJSONFromData(text, false);
    if (!settings.is_object()) {
        AppGroup::log("AppGroup settings: unreadable suite replaced (" + path + ")");
        return nlohmann::json::object();
    }
    return settings;
}

}  // namespace

namespace AppGroup {

const std::string& identifier()
{
    return appGroupState().identifier;
}

void setIdentifier(const std::string& value)
{
    if (!value.empty())
        appGroupState().identifier = value;
}

void setLogSink(std::function<void(const std::string&)> sink)
{
    appGroupState().sink = std::move(sink);
}

void log(const std::string& text)
{
    // An empty function counts as no sink and brings the lines back to stderr.
    if (appGroupState().sink)
        appGroupState().sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool makeFolder(const std::string& path)
{
    // EEXIST may also mean a plain file of that name, hence the check with stat below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A variable set to an empty string counts as unset. With only HOME=/home/u and the default
// identifier, the result is /home/u/.local/share/group.com.kalovex.game. The path is returned even
// if the folder could not be made; a later open then reports the failure.
std::string containerPath()
{
    std::string path;
    if (const char* group = std::getenv("KALOVEX_APP_GROUP_DIR"); group && *group) {
        path = appGroupWithoutTrailingSlashes(group);
    } else {
        std::string dataHome;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            dataHome = appGroupWithoutTrailingSlashes(xdg);
        else if (const char* home = std::getenv("HOME"); home && *home)
            dataHome = appGroupWithoutTrailingSlashes(home) + "/.local/share";
        if (dataHome.empty())
            return "";
        path = dataHome + "/" + identifier();
    }
    // A fresh account has no ~/.local/share yet: without its parents the container, and with it
    // every sticker file and lock, could never be made. Only the folders made here get 0700.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    makeFolder(path);
    return path;
}

bool coordinateReading(const std::string& path, const std::function<void(const std::string&)>& accessor)
{
    return appGroupCoordinate(path, LOCK_SH, accessor);
}

bool coordinateWriting(const std::string& path, const std::function<void(const std::string&)>& accessor)
{
    return appGroupCoordinate(path, LOCK_EX, accessor);
}

zpfile::ReadResult readFile(const std::string& path, std::string& contents)
{
    contents.clear();
    return zpfile::readRegularFile(path, kMaxFileBytes, contents);
}

namespace {
// write may take only part of the data, so the loop moves on by what was accepted until nothing is
// left.
bool appGroupWriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}
}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& contents)
{
    // mkostemp replaces the six X in place. The temporary file lies in the target's folder because
    // rename works only within one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    // Flushing before the rename keeps a crash from leaving the new name on content that never
    // reached the disk.
    const bool written = appGroupWriteAll(fd, contents.data(), contents.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The source is read completely before the destination is created, so an unreadable source leaves
// no empty file behind.
bool copyFileExclusive(const std::string& from, const std::string& to, std::string& reason)
{
    std::string bytes;
    if (const zpfile::ReadResult read = readFile(from, bytes); read != zpfile::ReadResult::Ok) {
        reason = "cannot read " + from + ": " + zpfile::describe(read, kMaxFileBytes);
        return false;
    }
    // O_EXCL makes the existence test and the creation one step. The unlink further down therefore
    // removes a file this call made itself.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "cannot create " + to + ": " + std::strerror(errno);
        return false;
    }
    const bool written = appGroupWriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        reason = "cannot write " + to;
        ::unlink(to.c_str());
        return false;
    }
    reason.clear();
    return true;
}

// The fallback stands when there is no container, the lock fails, the key is missing or its value
// is not a JSON boolean; a number 1 does not count as true.
bool settingsBool(const std::string& key, bool fallback)
{
    const std::string path = appGroupSettingsPath();
    bool value = fallback;
    if (path.empty())
        return value;
    coordinateReading(path, [&](const std::string& location) {
        const nlohmann::json settings = appGroupReadSettings(location);
        const auto it = settings.find(key);
        if (it != settings.end() && it->is_boolean())
            value = it->get<bool>();
    });
    return value;
}

void setSettingsBool(const std::string& key, bool value)
{
    const std::string path = appGroupSettingsPath();
    if (path.empty()) {
        log("AppGroup setSettingsBool: no container for " + key);
        return;
    }
    // Reading and writing share one exclusive lock, so a key the other process sets in between is
    // not lost.
    const bool coordinated = coordinateWriting(path, [&](const std::string& location) {
        nlohmann::json settings = appGroupReadSettings(location);
        settings[key] = value;
        if (!writeFileAtomically(location, settings.dump()))
            log("AppGroup setSettingsBool: cannot write " + location);
    });
    if (!coordinated)
        log("AppGroup setSettingsBool: cannot lock " + path);
}

}  // namespace AppGroup
