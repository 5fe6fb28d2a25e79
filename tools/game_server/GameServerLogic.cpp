#include "GameServerLogic.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace zpgameserver {

using nlohmann::json;

namespace game_server_detail {

constexpr std::size_t kSignatureStart = 22;
constexpr std::size_t kSignatureLength = 40;
// 17 letters, so the signature's value starts at offset 22.
constexpr const char* kSignatureMember = "responseSignature";

std::string toHex(const unsigned char* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("game server: MD5 failed");
    return toHex(digest, size);
}

std::string hmacSha1Hex(const std::string& data, const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), digest, &size))
        throw std::runtime_error("game server: HMAC failed");
    return toHex(digest, size);
}

std::string randomPhrase(std::size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;  // 62
    std::string phrase;
    while (phrase.size() < length) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("game server: no random source");
        for (unsigned char byte : bytes)
            // 248 = 4 * 62: larger bytes are dropped so every character is equally likely.
            if (byte < 248 && phrase.size() < length)
                phrase += kAlphabet[byte % kAlphabetSize];
    }
    return phrase;
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

double numberOf(const json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        try {
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return 0.0;
}

// Store rows hold scalars: a nested value goes out as its JSON text.
json rowForClient(const json& row) {
    json out = json::object();
    for (auto it = row.begin(); it != row.end(); ++it)
        out[it.key()] = it->is_structured() ? json(it->dump()) : *it;
    return out;
}

std::string headerOf(const ServerRequest& request, const std::string& name) {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? std::string() : it->second;
}

}  // namespace game_server_detail

using namespace game_server_detail;

struct GameServerLogic::Content {
    json tables = json::object();
    json newUserData = json::object();
};

ReplyPhrases ReplyPhrases::random() {
    return ReplyPhrases{randomPhrase(kSuffixLength), randomPhrase(kKeyLength)};
}

GameServerLogic::GameServerLogic(ReplyPhrases phrases, const json& content)
    : phrases_(std::move(phrases)), content_(std::make_unique<Content>()) {
    if (!phrases_.valid())
        throw std::invalid_argument("game server: the reply phrases must be 67 and 51 characters long");
    if (auto tables = content.find("tables"); tables != content.end() && tables->is_object())
        content_->tables = *tables;
    if (auto data = content.find("newUserData"); data != content.end() && data->is_object())
        content_->newUserData = *data;
}

GameServerLogic::~GameServerLogic() = default;

json GameServerLogic::loadContent(const std::string& folder) {
    std::ifstream in(folder + "/content.json");
    if (!in)
        throw std::runtime_error("game server: cannot read " + folder + "/content.json");
    std::stringstream text;
    text << in.rdbuf();
    json content = json::parse(text.str(), nullptr, false);
    if (!content.is_object())
        throw std::runtime_error("game server: " + folder + "/content.json is not a JSON object");
    return content;
}

void GameServerLogic::setSwitches(const TestSwitches& switches) {
    std::lock_guard<std::mutex> lock(mutex_);
    switches_ = switches;
}

TestSwitches GameServerLogic::switches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_;
}

std::vector<std::string> GameServerLogic::requestBodies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestBodies_;
}

bool GameServerLogic::hasUser(const std::string& userID) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_.count(userID) != 0;
}

std::string GameServerLogic::replySignature(const std::string& text, const ReplyPhrases& phrases) {
    if (text.size() < kSignatureStart + kSignatureLength)
        throw std::invalid_argument("game server: a reply text too short to sign");
    const std::string signedText = text.substr(0, kSignatureStart) + text.substr(kSignatureStart + kSignatureLength);
    return hmacSha1Hex(signedText + md5Hex(phrases.suffixPhrase), md5Hex(phrases.keyPhrase));
}

std::string GameServerLogic::signedReplyText(const json& members, const ReplyPhrases& phrases) {
    std::string rest = members.dump();  // "{...}"
    rest = rest.size() > 2 ? "," + rest.substr(1) : "}";
    std::string text =
        std::string("{\"") + kSignatureMember + "\":\"" + std::string(kSignatureLength, '0') + "\"" + rest;
    text.replace(kSignatureStart, kSignatureLength, replySignature(text, phrases));
    return text;
}

std::string GameServerLogic::checksum(const std::string& body, const std::string& secret) {
    return hmacSha1Hex(body, secret);
}

std::int64_t GameServerLogic::serverTimeMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string GameServerLogic::errorReply(const std::string& text) {
    return signedReplyText(json{{"zephrinError", text}}, phrases_);
}

json GameServerLogic::newerRows(const json& tableTimes) const {
    json data = json::object();
    for (auto table = content_->tables.begin(); table != content_->tables.end(); ++table) {
        if (!table->is_array())
            continue;
        const double since = tableTimes.contains(table.key()) ? numberOf(tableTimes[table.key()]) : 0.0;
        for (const json& row : *table)
            if (row.is_object() && numberOf(row.value("dateModified", json(0))) > since)
                data[table.key()].push_back(rowForClient(row));
    }
    return data;
}

bool GameServerLogic::isCatalogueGun(const std::string& gunKey) const {
    const auto guns = content_->tables.find("KaloGun");
    if (guns == content_->tables.end() || !guns->is_array())
        return false;
    for (const json& row : *guns)
        if (row.is_object() && row.value("key", json()) == gunKey)
            return true;
    return false;
}

void GameServerLogic::addGunStatusRows(const json& commands, json& clientCommands) const {
    // A new gun card of the catalogue's gun: its owned-card row, in the store before the command
    // is answered; any other gun is refused.
    json rows = json::array();
    json refusals = json::array();
    for (const json& command : commands) {
        if (command["command"] != "CreateGunStatusRow")
            continue;
        const json gun = command.value("gun", json());
        if (!gun.is_string() || !isCatalogueGun(gun.get<std::string>())) {
            refusals.push_back(json{{"command", "RespondToIndex"},
                                    {"index", command.value("index", json(0))},
                                    {"failed", true},
                                    {"error", kUnknownGun}});
            continue;
        }
        const std::string key = gun.get<std::string>();
        rows.push_back(json{{"key", key},
                            {"card", key},
                            {"dateModified", std::to_string(serverTimeMs() / 1000)},
                            {"isActive", "1"},
                            {"activeLoadout", "0"},
                            {"loadoutSlots", "0"},
                            {"xLocation", "0"},
                            {"yLocation", "0"},
                            {"medal", "0"},
                            {"needsSynced", "0"},
                            {"syncRetriesRemaining", "2"}});
    }
    if (!rows.empty())
        clientCommands.push_back(json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCards", std::move(rows)}}}});
    for (json& refusal : refusals)
        clientCommands.push_back(std::move(refusal));
}

ServerReply GameServerLogic::handle(const ServerRequest& request) {
    ServerReply reply;
    const TestSwitches switches = this->switches();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requestBodies_.push_back(request.body);
    }
    reply.delayMs = switches.delayMs;
    if (switches.failStatus != 0) {
        reply.status = switches.failStatus;
        return reply;
    }
    if (switches.emptyBody)
        return reply;
    if (!switches.rawBody.empty()) {
        reply.body = switches.rawBody;
        return reply;
    }
    // The signature switches apply to every signed reply below.
    auto signedBody = [&switches, this](const json& members) {
        std::string text = signedReplyText(members, phrases_);
        if (switches.corruptSignature)
            text[kSignatureStart] = text[kSignatureStart] == '0' ? '1' : '0';
        if (switches.upperCaseSignature)
            for (std::size_t i = kSignatureStart; i < kSignatureStart + kSignatureLength; ++i)
                text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        return text;
    };
    if (!switches.replyMembers.empty()) {
        const json members = json::parse(switches.replyMembers, nullptr, false);
        if (!members.is_object()) {
            reply.status = 500;
            reply.body = "game server: the replyMembers switch is not a JSON object";
            return reply;
        }
        reply.body = signedBody(members);
        return reply;
    }

    const json envelope = json::parse(request.body, nullptr, false);
    const json* commands = nullptr;
    if (envelope.is_object()) {
        auto found = envelope.find("commands");
        if (found != envelope.end() && found->is_array())
            commands = &*found;
    }
    bool wellFormed = commands != nullptr;
    for (std::size_t i = 0; wellFormed && i < commands->size(); ++i)
        wellFormed = (*commands)[i].is_object() && (*commands)[i].contains("command") &&
                     (*commands)[i]["command"].is_string();
    if (!wellFormed) {
        reply.status = 400;
        reply.body = kMalformed;
        return reply;
    }
    if (!switches.zephrinError.empty()) {
        reply.body = errorReply(switches.zephrinError);
        return reply;
    }

    const std::string sentChecksum = headerOf(request, "checksum");
    const bool registers = !commands->empty() && (*commands)[0]["command"] == "RegisterUser";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (registers) {
            const json& registration = (*commands)[0];
            const json userID = registration.value("UserID", json());
            const json secret = registration.value("SharedSecret", json());
            if (!userID.is_string() || !secret.is_string() || userID.get<std::string>().empty() ||
                secret.get<std::string>().empty()) {
                reply.status = 400;
                reply.body = kMalformed;
                return reply;
            }
            if (!sameText(sentChecksum, checksum(request.body, secret.get<std::string>()))) {
                reply.body = errorReply(kInvalidChecksum);
                return reply;
            }
            auto existing = users_.find(userID.get<std::string>());
            // The same account may register again (a recreated account); another secret may not take it over.
            if (existing != users_.end() && !sameText(existing->second, secret.get<std::string>())) {
                reply.body = errorReply(kUserExists);
                return reply;
            }
            users_[userID.get<std::string>()] = secret.get<std::string>();
        } else {
            const json userID = envelope.value("userID", json());
            auto user = userID.is_string() ? users_.find(userID.get<std::string>()) : users_.end();
            if (user == users_.end()) {
                reply.body = errorReply(kUnknownUser);
                return reply;
            }
            if (!sameText(sentChecksum, checksum(request.body, user->second))) {
                reply.body = errorReply(kInvalidChecksum);
                return reply;
            }
        }
    }

    // Rows and the user's data go before anything that answers a command, so start-up finds
    // them in the store when its commands succeed.
    json clientCommands = json::array();
    if (auto tableTimes = envelope.find("tableTimes"); tableTimes != envelope.end() && tableTimes->is_object()) {
        json rows = newerRows(*tableTimes);
        if (!rows.empty())
            clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(rows)}});
    }
    for (const json& command : *commands)
        if (command["command"] == "GetUserData") {
            json userData = content_->newUserData;
            userData["command"] = "SetUserData";
            clientCommands.push_back(std::move(userData));
            break;
        }
    addGunStatusRows(*commands, clientCommands);

    bool cacheReady = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (switches_.cacheNotReadyReplies > 0) {
            --switches_.cacheNotReadyReplies;
            cacheReady = false;
        }
    }
    if (!switches.clientCommands.empty()) {
        const json extra = json::parse(switches.clientCommands, nullptr, false);
        if (!extra.is_array()) {
            reply.status = 500;
            reply.body = "game server: the clientCommands switch is not a JSON array";
            return reply;
        }
        for (const json& command : extra)
            clientCommands.push_back(command);
    }
    json members = {{"metadata", {{"cacheReady", cacheReady}, {"serverTime", serverTimeMs()}}},
                    {"commands", std::move(clientCommands)}};
    reply.body = signedBody(members);
    return reply;
}

}  // namespace zpgameserver
