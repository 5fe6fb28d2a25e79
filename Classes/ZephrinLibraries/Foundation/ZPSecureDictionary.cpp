#include "Foundation/ZPSecureDictionary.h"

#include "Foundation/ZPFileWrite.h"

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
#include "Foundation/ZPServiceHooks.h"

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
    if (const std::shared_ptr<ZPFilePathsHook> paths = ZPFilePathsHook::registeredHook())
        return paths->backedUpStoragePathForFile(key + kFileSuffix);
    ZPLogMessage("ZPSecureDictionary: no file paths are registered; nothing is read or written");
    return std::string();
}

// Writes the whole text beside the file, syncs it and renames it over the file, so that a
// crash or a full disk leaves the earlier file as it was. The file is private (0600).
void replaceFile(const std::string& path, const std::string& text)
{
    switch (ZPFileWrite::replaceFile(path, text, 0600)) {
    case ZPFileWrite::Result::Written:
        return;
    case ZPFileWrite::Result::CannotCreate:
        throw std::runtime_error("unable to open file");
    case ZPFileWrite::Result::CannotWrite:
        throw std::runtime_error("unable to write file");
    }
}

}  // namespace

void SaveSecureString(std::string data, std::string key)
{
    // Nothing can be written for such a key: the caller hears it as of any file it cannot open.
    if (!isUsableKey(key, "save"))
        throw std::runtime_error("unable to open file");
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
