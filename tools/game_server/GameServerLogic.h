#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "LoginThrottle.h"
#include "RowSigning.h"
#include "RunSecrets.h"

namespace zpgameserver {

struct CommandContext;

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
    int dropClanChatOnText = 0;       // the clan chat drops the connection of the next N "ClanText" frames
};

class CommandTable;
class GameContent;
class PlayerStore;
class MatchServer;

// The game server's whole behaviour: request text and headers in, reply text out. It checks
// the envelope and the account (user ID to shared secret, kept in the player store), serves
// rows from a content set, and hands each command to its handler in the command table
// (commands/<area>.cpp), one transaction per request. Safe to call from several threads.
class GameServerLogic {
public:
    static constexpr const char* kInvalidChecksum = "Error: Invalid checksum";
    static constexpr const char* kUnknownUser = "Error: User does not exist";
    static constexpr const char* kUserExists = "Error: User already exists";
    static constexpr const char* kMalformed = "Error: Malformed request";
    static constexpr const char* kUnknownGun = "Error: No such gun";
    // A handler that failed on something other than a CommandError.
    static constexpr const char* kBadCommand = "Error: Bad request";
    // The player store failed: the request changed nothing.
    static constexpr const char* kServerError = "Error: Server error";
    // A batch over kMaxCommandsPerBatch commands or kMaxBatchCost (CommandTable costs): nothing runs.
    static constexpr const char* kBatchTooLarge = "Error: Too many commands in one request";

    // Outside JSON nests at most this deep (as the game's client reads it): copying and
    // writing a value recurse once per level.
    static constexpr int kMaxJsonDepth = 256;
    // The state lock is held for a whole batch: these bound how long one request holds every
    // other player. The game's own batches carry a few dozen commands at most.
    static constexpr std::size_t kMaxCommandsPerBatch = 100;
    static constexpr int kMaxBatchCost = 160;
    // An unknown command's name goes into the log cut to this many bytes.
    static constexpr std::size_t kMaxLoggedNameBytes = 64;

    // content: {"tables": {table: [rows]}, "newUserData": {...}} (GameContent). stateFile: the
    // player store (PlayerStore); ":memory:" keeps it in this object only. Throws
    // std::runtime_error when the store cannot be opened.
    GameServerLogic(ReplyPhrases phrases, const nlohmann::json& content, const std::string& stateFile = ":memory:",
                    RunSecrets secrets = RunSecrets::random());
    ~GameServerLogic();
    GameServerLogic(const GameServerLogic&) = delete;
    GameServerLogic& operator=(const GameServerLogic&) = delete;

    // Reads "content.json" of the folder merged with its area files (GameContent::loadFolder);
    // throws std::runtime_error when one is missing, broken or clashes with another.
    static nlohmann::json loadContent(const std::string& folder);

    // The handlers; a test may add its own before the first request.
    CommandTable& commands() { return *commands_; }
    // Where the server's own lines go (stderr unless replaced). Never given a secret.
    void setLogSink(std::function<void(const std::string&)> sink);
    // Where the handlers' pushes go after their request committed (CommandResult::pushes), on
    // the request's thread; dropped while none is set.
    void setPushSink(std::function<void(const nlohmann::json&)> sink);
    const GameContent& content() const { return *content_; }
    // The run's secrets (the demo account's password among them), for the tests that log in.
    const RunSecrets& secrets() const { return secrets_; }
    // The range's match server, signing with the run's match signing text.
    MatchServer& matchServer() { return *matchServer_; }
    // The folder of the range levels' layout files; set before the first request.
    void setLevelFolder(std::string folder) { levelFolder_ = std::move(folder); }
    // The rows it serves of the game's signed tables are signed by this; set before the first
    // request (without it they go out unsigned).
    void setRowSigning(RowSigning signing) { rowSigning_ = std::move(signing); }
    // The seed of the handlers' draws (commands/SeededDraws.h): the system's unless set, before
    // the first request.
    void setDrawSeed(std::uint64_t seed) { drawSeed_ = seed; }
    std::uint64_t drawSeed() const { return drawSeed_; }
    // Runs fn with the player store in a transaction of its own (rolled back when fn throws,
    // and the exception passed on), for the server's services beside the commands.
    void withStore(const std::function<void(PlayerStore&)>& fn);

    ServerReply handle(const ServerRequest& request);

    // parse(text, nullptr, false) for what a player sent: discarded when it is not JSON or
    // nests deeper than kMaxJsonDepth (found while parsing, before anything is copied).
    static nlohmann::json parseOutside(const std::string& text);

    void setSwitches(const TestSwitches& switches);
    TestSwitches switches() const;
    bool hasUser(const std::string& userID) const;
    // The body of every request handled since keepRequestBodies(true), in arrival order; a
    // server that no test asks keeps none.
    std::vector<std::string> requestBodies() const;
    void keepRequestBodies(bool keep);

    // The reply text for the members (an object): the signature first, at offsets 22-61.
    static std::string signedReplyText(const nlohmann::json& members, const ReplyPhrases& phrases);
    // HMAC-SHA1 over the text without offsets 22-61 plus MD5(suffix phrase), keyed with
    // MD5(key phrase); 40 lower-case hex digits. The text must be at least 62 long.
    static std::string replySignature(const std::string& text, const ReplyPhrases& phrases);
    // HMAC-SHA1 of the body keyed with the secret, 40 lower-case hex digits.
    static std::string checksum(const std::string& body, const std::string& secret);
    // MD5 of the text, 32 lower-case hex digits.
    static std::string digestMD5(const std::string& text);
    // Equal texts, compared in time that does not depend on where they differ.
    static bool constantTimeEqual(const std::string& a, const std::string& b);

private:
    std::string errorReply(const std::string& text);
    void addNewerRows(const nlohmann::json& tableTimes, nlohmann::json& data) const;
    // Runs the batch's commands for the authenticated player; stateMutex_ held, inside a transaction.
    void runCommands(const std::string& playerID, const nlohmann::json& commands, const nlohmann::json& envelope,
                     nlohmann::json& clientCommands, nlohmann::json& pushes);
    void keepIdentityMembers(CommandContext& context, nlohmann::json& userData) const;
    std::int64_t serverTimeMs() const;
    void log(const std::string& line);

    ReplyPhrases phrases_;
    RunSecrets secrets_;
    RowSigning rowSigning_;
    std::unique_ptr<GameContent> content_;
    std::unique_ptr<CommandTable> commands_;
    mutable std::mutex mutex_;  // switches_, requestBodies_, logSink_
    TestSwitches switches_;
    bool keepRequestBodies_ = false;
    std::vector<std::string> requestBodies_;
    std::function<void(const std::string&)> logSink_;
    std::function<void(const nlohmann::json&)> pushSink_;
    // Invariant: the store is used only with stateMutex_ held, one transaction per request.
    mutable std::mutex stateMutex_;
    std::unique_ptr<PlayerStore> store_;
    std::unique_ptr<MatchServer> matchServer_;
    std::uint64_t drawSeed_;
    std::string levelFolder_;
    std::set<std::string> unknownCommandsLogged_;  // stateMutex_; names cut to kMaxLoggedNameBytes
    LoginThrottle loginThrottle_;                  // stateMutex_
};

}  // namespace zpgameserver
