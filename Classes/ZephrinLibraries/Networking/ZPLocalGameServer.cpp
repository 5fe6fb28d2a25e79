/*
 * Turns a JSON descriptor written by a game server on this machine into configuration for the
 * running process. Small helpers judge single texts (ports, loopback URLs, character sets), and
 * useDescriptorFile applies them to the parsed members one group at a time, leaving with a reason
 * at the first that fails. Only after the required members pass is the CA file registered for the
 * two origins, and only after that are endpoint overrides and Temporary settings written. A
 * rejected descriptor therefore leaves those overrides and settings as they were. Keep new checks
 * above the registration so that this order holds.
 */
#include "Networking/ZPLocalGameServer.h"

#include <cctype>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPIAPManager.h"

namespace local_server_descriptor_detail {

// A descriptor is a few hundred bytes; a larger file is not one.
constexpr std::size_t kMaxDescriptorBytes = 64u << 10;
// The network thread reads a trust file up to this size.
constexpr std::size_t kMaxCAFileBytes = 8u << 20;

// The length and digit tests come first so that std::stoi can neither throw nor overflow: five
// digits give at most 99999. "65535" passes and "65536" fails, while "0" and leading zeros are
// accepted.
bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return std::stoi(text) <= 65535;
}

// A missing member and one of another type both come back as empty text, so callers detect either
// with a length or emptiness test.
std::string textMember(const nlohmann::json& document, const char* name) {
    auto it = document.find(name);
    return it != document.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Empty text passes, so callers must test the length too. The cast matters because std::isalnum is
// undefined for negative char values.
bool lettersAndDigits(const std::string& text) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Accepts space through tilde. Bytes of multi-byte UTF-8 fail whether char is signed (negative,
// below 0x20) or unsigned (above 0x7e). Empty text passes.
bool printable(const std::string& text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

bool isLoopbackURL(const std::string& url, const std::string& scheme) {
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const auto end = url.find_first_of("/?#", scheme.size());
    const std::string authority = url.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
    for (const std::string host : {"127.0.0.1", "[::1]"}) {
        if (authority == host)
            return true;
        // The size test guards the index into authority. A bare trailing colon leaves an empty
        // port, which isPort refuses.
        if (authority.compare(0, host.size(), host) == 0 && authority.size() > host.size() &&
            authority[host.size()] == ':' && isPort(authority.substr(host.size() + 1)))
            return true;
    }
    return false;
}

// An optional address member: absent, or https on the endpoint's own loopback origin.
bool onEndpointOrigin(const nlohmann::json& descriptor, const char* name, const std::string& endpoint) {
    if (!descriptor.contains(name))
        return true;
    // A member that is present but not a string becomes empty text here and fails the loopback
    // test, so an explicit null is refused rather than treated as absent.
    const std::string url = textMember(descriptor, name);
    return isLoopbackURL(url, "https://") && ZPNetworkThread::originOf(url) == ZPNetworkThread::originOf(endpoint);
}

}  // namespace local_server_descriptor_detail

// The scheme is passed with its slashes because isLoopbackURL starts the authority right after
// that text.
bool ZPLocalGameServer::isLoopbackEndpoint(const std::string& url) {
    return local_server_descriptor_detail::isLoopbackURL(url, "https://");
}

bool ZPLocalGameServer::isLoopbackWebSocketEndpoint(const std::string& url) {
    return local_server_descriptor_detail::isLoopbackURL(url, "wss://");
}

bool ZPLocalGameServer::useDescriptorFile(const std::string& path, std::string& error) {
    using namespace local_server_descriptor_detail;
    // A regular file only: a pipe named here would hold the start-up for good.
    std::string text;
    const zpfile::ReadResult read = zpfile::readRegularFile(path, kMaxDescriptorBytes, text);
    if (read != zpfile::ReadResult::Ok) {
        error = "cannot read the game server descriptor " + path + ": " + zpfile::describe(read, kMaxDescriptorBytes);
        return false;
    }
    const nlohmann::json descriptor = ZPJSON::parseOutside(text);
    // Arrays, numbers and other non-object documents stop here, so the lookups below work on an
    // object.
    if (!descriptor.is_object()) {
        error = "the game server descriptor " + path + " is not a JSON object";
        return false;
    }
    const std::string endpoint = textMember(descriptor, "commandEndpoint");
    const std::string caFile = textMember(descriptor, "caFile");
    const std::string suffixPhrase = textMember(descriptor, "replySuffixPhrase");
    const std::string keyPhrase = textMember(descriptor, "replyKeyPhrase");
    if (!isLoopbackEndpoint(endpoint)) {
        error = "the game server descriptor's endpoint \"" + endpoint + "\" is not https on 127.0.0.1 or ::1";
        return false;
    }
    // The CA file is read only to prove that it is a readable regular file within the size limit.
    // Its contents are not used here; the path is what gets registered below.
    std::string caText;
    if (caFile.empty() || zpfile::readRegularFile(caFile, kMaxCAFileBytes, caText) != zpfile::ReadResult::Ok) {
        error = "the game server descriptor's CA file \"" + caFile + "\" cannot be read";
        return false;
    }
    // The exact lengths also catch missing phrases, since textMember gives those a size of 0.
    if (suffixPhrase.size() != 67 || keyPhrase.size() != 51) {
        error = "the game server descriptor's reply phrases are missing or of the wrong length";
        return false;
    }
    const std::string matchSigningText = textMember(descriptor, "matchSigningText");
    const std::string levelHashSalt = textMember(descriptor, "levelHashSalt");
    const std::string chatIntegrityText = textMember(descriptor, "clanChatIntegrityText");
    // The length tests are needed beside the character tests, which would accept empty text.
    if (matchSigningText.size() != 19 || !printable(matchSigningText) || levelHashSalt.size() != 12 ||
        !lettersAndDigits(levelHashSalt) || chatIntegrityText.size() != 34 || !printable(chatIntegrityText)) {
        error = "the game server descriptor's signing text, level salt or clan chat integrity text is missing or malformed";
        return false;
    }
    const auto factor = descriptor.find("triviaAnswerFactor");
    const auto addend = descriptor.find("triviaAnswerAddend");
    // The end tests must come before the dereferences. The factor may be any number from 1 up to
    // but not including 10, so 1 and 9.5 pass and 10 fails; the negated comparisons would refuse a
    // NaN as well. The addend must be a JSON integer from 1 to 99, so 5 passes while 5.0 is
    // refused.
    if (factor == descriptor.end() || !factor->is_number() || !(factor->get<double>() >= 1.0) ||
        !(factor->get<double>() < 10.0) || addend == descriptor.end() || !addend->is_number_integer() ||
        addend->get<std::int64_t>() < 1 || addend->get<std::int64_t>() > 99) {
        error = "the game server descriptor's trivia answer factors are missing or out of range";
        return false;
    }
    const std::string chatEndpoint = textMember(descriptor, "clanChatEndpoint");
    // Unlike the picture and package paths, the chat endpoint is required and may sit on another
    // port than the command endpoint, which is why its origin gets its own CA registration below.
    if (!isLoopbackWebSocketEndpoint(chatEndpoint)) {
        error = "the game server descriptor's clan chat endpoint \"" + chatEndpoint + "\" is not wss on 127.0.0.1 or ::1";
        return false;
    }
    // Optional (a server without pictures or packages names none); when named, on the endpoint's
    // own origin, so the CA trusted there is the one it serves under.
    const std::string webImagePath = textMember(descriptor, "webImagePath");
    if (!onEndpointOrigin(descriptor, "webImagePath", endpoint)) {
        error = "the game server descriptor's web image path \"" + webImagePath +
                "\" is not https on the endpoint's 127.0.0.1 or ::1 origin";
        return false;
    }
    const std::string cdnPath = textMember(descriptor, "cdnPath");
    if (!onEndpointOrigin(descriptor, "cdnPath", endpoint)) {
        error = "the game server descriptor's CDN path \"" + cdnPath +
                "\" is not https on the endpoint's 127.0.0.1 or ::1 origin";
        return false;
    }
    if (!ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(endpoint), caFile) ||
        !ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(chatEndpoint), caFile)) {
        // The first registration may have succeeded before the second was refused, so the
        // endpoint's origin is handed an empty path before returning.
        ZPNetworkThread::setCAFileForOrigin(ZPNetworkThread::originOf(endpoint), "");
        error = "a local game server is for development builds only";
        return false;
    }
    // No check below can reject the descriptor any more.
    ZPZephrinObjectConfig::setCommandEndpointOverride(endpoint);
    // Empty means the member was absent, because a present one had to be a loopback URL to get
    // here. The path already configured then stays in force.
    if (!webImagePath.empty())
        ZPZephrinObjectConfig::setWebImageResourcePathOverride(webImagePath);
    if (!cdnPath.empty())
        ZPZephrinObjectConfig::setCDNPathOverride(cdnPath);
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData(suffixPhrase, ZPServerReplyKeys::kSuffixPhraseKey, ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(keyPhrase, ZPServerReplyKeys::kKeyPhraseKey, ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(matchSigningText, ZPRunSecretKeys::kMatchSigningTextKey, ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(levelHashSalt, ZPRunSecretKeys::kLevelHashSaltKey, ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(chatIntegrityText, ZPRunSecretKeys::kClanChatIntegrityTextKey,
                      ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(factor->get<double>(), ZPRunSecretKeys::kTriviaAnswerFactorKey,
                      ZPEnvironmentManagerDataLevel::Temporary);
    // The cast to int cannot lose anything, as the addend was checked to lie between 1 and 99.
    settings->setData(static_cast<int>(addend->get<std::int64_t>()), ZPRunSecretKeys::kTriviaAnswerAddendKey,
                      ZPEnvironmentManagerDataLevel::Temporary);
    settings->setData(chatEndpoint, ZPClanChatKeys::kEndpointKey, ZPEnvironmentManagerDataLevel::Temporary);
    // The password change's salts, when the server names them (older descriptors do not).
    const std::string passwordSalt1 = textMember(descriptor, "passwordSalt1");
    const std::string passwordSalt2 = textMember(descriptor, "passwordSalt2");
    // The salts are stored as a pair or not at all: if one is missing or holds a symbol, neither
    // is set and the descriptor is still accepted. The emptiness tests are needed because
    // lettersAndDigits accepts empty text.
    if (lettersAndDigits(passwordSalt1) && lettersAndDigits(passwordSalt2) && !passwordSalt1.empty() &&
        !passwordSalt2.empty()) {
        settings->setData(passwordSalt1, ZPIdentityManagerConstants::kPasswordSaltKey1,
                          ZPEnvironmentManagerDataLevel::Temporary);
        settings->setData(passwordSalt2, ZPIdentityManagerConstants::kPasswordSaltKey2,
                          ZPEnvironmentManagerDataLevel::Temporary);
    }
    // The development store's receipt key, when the server names one: the store signs its
    // receipts with it, and the server grants a purchase only on a receipt it signed.
    const std::string receiptKey = textMember(descriptor, "storeReceiptKey");
    // A key that is missing, shorter than 16 characters or not purely letters and digits is
    // skipped without an error.
    if (receiptKey.size() >= 16 && lettersAndDigits(receiptKey))
        settings->setData(receiptKey, ZPIAPManager::kReceiptKeySetting, ZPEnvironmentManagerDataLevel::Temporary);
    // Only the endpoint is logged; the phrases, salts and keys must stay out of this message.
    ZPLogMessage("ZPLocalGameServer: using the game server at " + endpoint);
    return true;
}
