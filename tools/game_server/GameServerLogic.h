#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zpgameserver {

// The two phrases both sides derive the reply signature from: MD5 of the 67-character phrase
// is appended to the signed text, MD5 of the 51-character phrase is the HMAC key.
struct ReplyPhrases {
    static constexpr std::size_t kSuffixLength = 67;
    static constexpr std::size_t kKeyLength = 51;
    std::string suffixPhrase;
    std::string keyPhrase;

    // Fresh phrases from the system's CSPRNG (letters and digits).
    static ReplyPhrases random();
    bool valid() const { return suffixPhrase.size() == kSuffixLength && keyPhrase.size() == kKeyLength; }
};

struct ServerRequest {
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct ServerReply {
    int status = 200;
    std::string body;
    int delayMs = 0;  // wait this long before answering
};

// Faults a test can ask the server for.
struct TestSwitches {
    int cacheNotReadyReplies = 0;  // the next N replies carry "cacheReady": false
    std::string zephrinError;      // non-empty: every reply is this error
    bool corruptSignature = false; // every reply's signature is wrong
    int failStatus = 0;            // non-zero: every reply is this HTTP status with no envelope
    bool emptyBody = false;        // every reply is a 200 with no body
    int delayMs = 0;               // every reply waits this long
    std::string rawBody;           // non-empty: every reply is this 200 body, exactly and unsigned
    std::string replyMembers;      // non-empty (a JSON object's text): every reply is these members, signed
    std::string clientCommands;    // non-empty (a JSON array's text): appended to every signed reply's "commands"
    bool upperCaseSignature = false;  // every reply's signature is in upper-case hex digits
};

// The game server's whole behaviour: request text and headers in, reply text out. It keeps
// the accounts (user ID to shared secret), serves rows from a content set and makes the
// owned-card row of a catalogue gun on "CreateGunStatusRow". Safe to call from several threads.
class GameServerLogic {
public:
    static constexpr const char* kInvalidChecksum = "Error: Invalid checksum";
    static constexpr const char* kUnknownUser = "Error: User does not exist";
    static constexpr const char* kUserExists = "Error: User already exists";
    static constexpr const char* kMalformed = "Error: Malformed request";
    static constexpr const char* kUnknownGun = "Error: No such gun";

    // content: {"tables": {table: [rows]}, "newUserData": {...}}.
    GameServerLogic(ReplyPhrases phrases, const nlohmann::json& content);
    ~GameServerLogic();
    GameServerLogic(const GameServerLogic&) = delete;
    GameServerLogic& operator=(const GameServerLogic&) = delete;

    // Reads "content.json" of the folder; throws std::runtime_error when it is missing or broken.
    static nlohmann::json loadContent(const std::string& folder);

    ServerReply handle(const ServerRequest& request);

    void setSwitches(const TestSwitches& switches);
    TestSwitches switches() const;
    bool hasUser(const std::string& userID) const;
    // The body of every request handled so far, in arrival order.
    std::vector<std::string> requestBodies() const;

    // The reply text for the members (an object): the signature first, at offsets 22-61.
    static std::string signedReplyText(const nlohmann::json& members, const ReplyPhrases& phrases);
    // HMAC-SHA1 over the text without offsets 22-61 plus MD5(suffix phrase), keyed with
    // MD5(key phrase); 40 lower-case hex digits. The text must be at least 62 long.
    static std::string replySignature(const std::string& text, const ReplyPhrases& phrases);
    // HMAC-SHA1 of the body keyed with the secret, 40 lower-case hex digits.
    static std::string checksum(const std::string& body, const std::string& secret);

private:
    std::string errorReply(const std::string& text);
    nlohmann::json newerRows(const nlohmann::json& tableTimes) const;
    bool isCatalogueGun(const std::string& gunKey) const;
    // For each "CreateGunStatusRow" of the batch: the new owned-card row, or a refusal.
    void addGunStatusRows(const nlohmann::json& commands, nlohmann::json& clientCommands) const;
    std::int64_t serverTimeMs() const;

    ReplyPhrases phrases_;
    struct Content;
    std::unique_ptr<Content> content_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> users_;
    TestSwitches switches_;
    std::vector<std::string> requestBodies_;
};

}  // namespace zpgameserver
