#include "Foundation/ZPSecureDictionary.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPFileManager.h"

namespace {

// Appended to the text only while hashing: the file alone does not tell how to make a
// matching checksum. It guards against damage and casual edits, not against a determined
// player who reads the program.
constexpr std::string_view kIntegritySuffix = "Zephrin/SecureDictionary:integritysuffix#v1";
static_assert(kIntegritySuffix.size() == 43);

constexpr const char* kFileSuffix = "-SecureDict.json";

std::string checksumOf(const std::string& data)
{
    return ZPCrypto::MD5(data + std::string(kIntegritySuffix));
}

// The key is used as a file name as it is; it must not reach outside the folder.
bool isUsableKey(const std::string& key, const char* operation)
{
    if (key.find('/') == std::string::npos && key.find("..") == std::string::npos &&
        key.find('\0') == std::string::npos)
        return true;
    ZPLogMessage(std::string("ZPSecureDictionary: ") + operation + " refused for a key that is not a file name: \"" +
                 key.substr(0, key.find('\0')) + "\"");
    return false;
}

std::string pathForKey(const std::string& key)
{
    return ZPFileManager::getBackedUpStoragePathForFile(key + kFileSuffix);
}

bool writeAll(int fd, const std::string& text)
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

// Makes a finished rename durable; a failure here loses nothing that is already written.
void syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes the whole text beside the file, syncs it and renames it over the file, so that a
// crash or a full disk leaves the earlier file as it was. The file is private (0600).
void replaceFile(const std::string& path, const std::string& text)
{
    const std::string tempPath = path + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("unable to open file");
    // A temp file left by a crash may carry another mode.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        throw std::runtime_error("unable to write file");
    }
    syncFolderOf(path);
}

}  // namespace

void SaveSecureString(std::string data, std::string key)
{
    if (!isUsableKey(key, "save"))
        return;
    nlohmann::json file = {{"Data", data}, {"Checksum", checksumOf(data)}};
    // Serialise before touching the disk: text that is not UTF-8 throws here.
    const std::string text = file.dump();
    replaceFile(pathForKey(key), text);
}

std::string LoadSecureStringFromPath(std::string path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Unable to open file " + path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json file = nlohmann::json::parse(text);
    const std::string data = file.at("Data").get<std::string>();
    const std::string stored = file.at("Checksum").get<std::string>();
    const std::string expected = checksumOf(data);
    if (stored.size() != expected.size() || CRYPTO_memcmp(stored.data(), expected.data(), expected.size()) != 0)
        throw std::runtime_error("Bad Hash Checksum");
    return data;
}

void ZPSecureDictionary::SaveSecureDictionaryWithKey(std::string key, const nlohmann::json& value)
{
    SaveSecureString(value.dump(), std::move(key));
}

nlohmann::json ZPSecureDictionary::LoadSecureDictionaryWithKey(std::string key)
{
    if (!isUsableKey(key, "load"))
        return nlohmann::json::object();
    try {
        return nlohmann::json::parse(LoadSecureStringFromPath(pathForKey(key)));
    } catch (...) {
        // Missing, damaged or edited: as if nothing was saved; the file stays for inspection.
        return nlohmann::json::object();
    }
}

bool ZPSecureDictionary::DeleteSecureDictionaryWithKey(std::string key)
{
    if (!isUsableKey(key, "delete"))
        return false;
    const std::string path = pathForKey(key);
    zcore::FileUtils* files = zcore::FileUtils::getInstance();
    if (!files->isFileExist(path))
        return false;
    return files->removeFile(path);
}
