#include "Platform/Host/HostKeychain.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPStorageTrouble.h"

namespace zhost {

namespace {

constexpr const char* kDamagedName = "items.json.damaged";
// The items as they were before the latest write: one damaged file never loses the account.
constexpr const char* kPreviousName = "items.json.bak";

// Reports name files and reasons only: never a key's value.
void reportKeychain(const std::string& text)
{
    ZPPrintLine("KEYCHAIN: " + text);
}

std::string errnoText()
{
    return std::strerror(errno);
}

std::string encode(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::optional<std::string> decodeSecret(const std::string& text)
{
    if (text.empty())
        return std::string();
    if (text.size() % 4 != 0 || text.size() > INT_MAX)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // The decoder counts the padding as zero bytes.
    std::size_t padding = 0;
    if (text[text.size() - 1] == '=')
        ++padding;
    if (text[text.size() - 2] == '=')
        ++padding;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

// Empty when only this user can reach the object; otherwise the reason it is refused.
std::optional<std::string> exposure(const struct stat& info)
{
    if (info.st_uid != geteuid())
        return std::string("owned by another user");
    if ((info.st_mode & 077) != 0)
        return std::string("open to group or others");
    return std::nullopt;
}

bool writeSecretBytes(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The folder opened and locked for one operation; closing it releases the lock.
class HostKeychain::Session {
public:
    enum class Read { Ok, Refused, Damaged };

    Session(const std::string& folder, bool forWriting) : folder_(folder)
    {
        if (forWriting && !HostPaths::makePrivateFolder(folder)) {
            reportKeychain("cannot make the folder " + folder);
            return;
        }
        dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd_ < 0) {
            // A missing folder only means that nothing was stored yet.
            if (errno != ENOENT)
                reportKeychain("cannot open the folder " + folder + ": " + errnoText());
            return;
        }
        struct stat info {};
        if (::fstat(dirFd_, &info) != 0) {
            reportKeychain("cannot inspect the folder " + folder + ": " + errnoText());
            return;
        }
        if (auto why = exposure(info)) {
            reportKeychain("refusing the folder " + folder + ": " + *why);
            return;
        }
        int rc;
        do {
            rc = ::flock(dirFd_, forWriting ? LOCK_EX : LOCK_SH);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            reportKeychain("cannot lock the folder " + folder + ": " + errnoText());
            return;
        }
        ready_ = true;
    }

    ~Session()
    {
        if (dirFd_ >= 0)
            ::close(dirFd_);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ready() const { return ready_; }

    // Reads every service's items; a missing file is an empty store. When the file is damaged
    // or gone, the previous copy stands in for it (and the next write replaces the file).
    Read read(nlohmann::json& items)
    {
        bool missing = false;
        const Read main = readFile(kFileName, items, missing);
        mainState_ = main == Read::Ok ? (missing ? MainState::Missing : MainState::Good) : MainState::Damaged;
        if (main == Read::Refused || (main == Read::Ok && !missing))
            return main;
        nlohmann::json previous;
        bool previousMissing = false;
        if (readFile(kPreviousName, previous, previousMissing) != Read::Ok || previousMissing)
            return main;
        reportKeychain(folder_ + "/" + kFileName + (missing ? " is missing" : " is damaged") + "; using the copy " +
                       kPreviousName);
        items = std::move(previous);
        return Read::Ok;
    }

    // Whether the latest read found the items file good, missing or damaged.
    bool mainDamaged() const { return mainState_ == MainState::Damaged; }

private:
    enum class MainState { Missing, Good, Damaged };

    Read readFile(const char* name, nlohmann::json& items, bool& missing)
    {
        missing = false;
        const std::string path = folder_ + "/" + name;
        const int fd = ::openat(dirFd_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                missing = true;
                items = nlohmann::json::object();
                return Read::Ok;
            }
            reportKeychain("cannot open " + path + ": " + errnoText());
            return Read::Refused;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            reportKeychain("refusing " + path + ": not a regular file");
            return Read::Refused;
        }
        if (auto why = exposure(info)) {
            ::close(fd);
            reportKeychain("refusing " + path + ": " + *why);
            return Read::Refused;
        }
        std::string text;
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ::close(fd);
                reportKeychain("cannot read " + path + ": " + errnoText());
                return Read::Refused;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        items = nlohmann::json::parse(text, nullptr, false);
        if (items.is_discarded() || !items.is_object()) {
            reportKeychain(path + " is damaged");
            return Read::Damaged;
        }
        return Read::Ok;
    }

public:
    // Replaces the file with the items: a new private file, synced, renamed over the old one.
    // The old file stays as the previous copy, unless `forget`: an erased value must not
    // linger there, so the copy is then the new file too.
    bool write(const std::string& text, bool forget)
    {
        removeStaleTemporaryFiles();
        std::string tempPath = folder_ + "/" + kFileName + ".XXXXXX";
        const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
        if (fd < 0) {
            ZPStorageTrouble::noteErrno(errno);
            reportKeychain("cannot make a file in " + folder_ + ": " + errnoText());
            return false;
        }
        bool ok = ::fchmod(fd, 0600) == 0 && writeSecretBytes(fd, text) && ::fsync(fd) == 0;
        int error = ok ? 0 : errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        const std::string tempName = tempPath.substr(folder_.size() + 1);
        // The good file stays as the previous copy (a second name for it) before the new one
        // takes its name.
        if (ok && mainState_ == MainState::Good && !forget)
            keepAsPrevious(kFileName);
        if (ok && ::renameat(dirFd_, tempName.c_str(), dirFd_, kFileName) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            ZPStorageTrouble::noteErrno(error);
            ::unlinkat(dirFd_, tempName.c_str(), 0);
            reportKeychain("cannot write " + folder_ + "/" + kFileName + ": " + std::strerror(error));
            return false;
        }
        if (forget)
            keepAsPrevious(kFileName);
        // The rename itself must survive a power loss too.
        if (::fsync(dirFd_) != 0)
            reportKeychain("cannot sync the folder " + folder_ + ": " + errnoText());
        return true;
    }

    // Keeps an unreadable file for inspection, out of the way of new items.
    bool moveDamagedAside()
    {
        if (::renameat(dirFd_, kFileName, dirFd_, kDamagedName) != 0) {
            reportKeychain("cannot move the damaged items aside: " + errnoText());
            return false;
        }
        reportKeychain(std::string("damaged items kept as ") + kDamagedName + "; starting empty");
        return true;
    }

private:
    // The file becomes the previous copy too (a second name for it, so always a whole file).
    void keepAsPrevious(const char* name)
    {
        ::unlinkat(dirFd_, kPreviousName, 0);
        if (::linkat(dirFd_, name, dirFd_, kPreviousName, 0) != 0)
            reportKeychain(std::string("cannot keep the copy ") + kPreviousName + ": " + errnoText());
    }

    // A writer that died mid-write leaves its temporary file, which may hold secrets that
    // were erased since. Under the exclusive lock no other writer is at work.
    void removeStaleTemporaryFiles()
    {
        const int listFd = ::dup(dirFd_);
        DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (listing == nullptr) {
            if (listFd >= 0)
                ::close(listFd);
            return;
        }
        const std::string prefix = std::string(kFileName) + ".";
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            // mkstemp's names: the prefix and six characters ("items.json.damaged" is longer).
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
                stale.push_back(name);
        }
        ::closedir(listing);
        for (const std::string& name : stale)
            ::unlinkat(dirFd_, name.c_str(), 0);
    }

    const std::string folder_;
    int dirFd_ = -1;
    bool ready_ = false;
    MainState mainState_ = MainState::Missing;
};

HostKeychain::HostKeychain(std::string folder, std::string service)
    : folder_(std::move(folder)), service_(std::move(service))
{
}

const std::string& HostKeychain::resolvedFolder()
{
    if (folder_.empty())
        folder_ = HostPaths::keychain();
    return folder_;
}

std::string HostKeychain::folder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return resolvedFolder();
}

std::string HostKeychain::filePath()
{
    return folder() + "/" + kFileName;
}

std::optional<std::string> HostKeychain::get(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Session session(resolvedFolder(), false);
    if (!session.ready())
        return std::nullopt;
    nlohmann::json items;
    if (session.read(items) != Session::Read::Ok)
        return std::nullopt;
    const auto service = items.find(service_);
    if (service == items.end() || !service->is_object())
        return std::nullopt;
    const auto item = service->find(key);
    if (item == service->end())
        return std::nullopt;
    std::optional<std::string> value;
    if (item->is_string())
        value = decodeSecret(item->get_ref<const std::string&>());
    if (!value)
        reportKeychain("an item of " + folder_ + "/" + kFileName + " is damaged");
    return value;
}

template <typename Change>
bool HostKeychain::update(const char* action, bool forget, Change&& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Session session(resolvedFolder(), true);
    if (!session.ready()) {
        reportKeychain(std::string(action) + " refused");
        return false;
    }
    nlohmann::json items;
    switch (session.read(items)) {
    case Session::Read::Ok:
        // Restored from the previous copy: the damaged file is kept aside, not made the copy.
        if (session.mainDamaged() && !session.moveDamagedAside())
            return false;
        break;
    case Session::Read::Refused:
        reportKeychain(std::string(action) + " refused");
        return false;
    case Session::Read::Damaged:
        if (!session.moveDamagedAside())
            return false;
        items = nlohmann::json::object();
        break;
    }
    nlohmann::json& service = items[service_];
    if (!service.is_object())
        service = nlohmann::json::object();
    if (!change(service))
        return true;
    std::string text;
    try {
        text = items.dump();
    } catch (const std::exception&) {
        // Keys are JSON texts: one that is not valid UTF-8 cannot be stored.
        reportKeychain(std::string(action) + " refused: the key is not valid UTF-8");
        return false;
    }
    return session.write(text, forget);
}

bool HostKeychain::set(const std::string& key, const std::string& bytes)
{
    return update("storing an item", false, [&](nlohmann::json& service) {
        service[key] = encode(bytes);
        return true;
    });
}

bool HostKeychain::erase(const std::string& key)
{
    return update("erasing an item", true, [&](nlohmann::json& service) { return service.erase(key) > 0; });
}

std::optional<std::string> MemoryKeychain::get(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = items_.find(key);
    if (found == items_.end())
        return std::nullopt;
    return found->second;
}

bool MemoryKeychain::set(const std::string& key, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_[key] = bytes;
    return true;
}

bool MemoryKeychain::erase(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.erase(key);
    return true;
}

std::shared_ptr<IKeychain> makeLinuxKeychain()
{
    return std::make_shared<HostKeychain>();
}

std::shared_ptr<IKeychain> makeMemoryKeychain()
{
    return std::make_shared<MemoryKeychain>();
}

}  // namespace zhost
