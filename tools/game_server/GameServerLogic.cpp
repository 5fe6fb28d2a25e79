/*
 * Turns a request body and its checksum into a signed JSON reply. handle() applies the test
 * switches, bounds the batch, then opens one store transaction in which the sender's account is
 * proved and runCommands() runs the batch, each handled command inside its own savepoint. The
 * reply is signed only after that transaction has ended. mutex_ guards the switches, sinks and
 * kept bodies, while stateMutex_ guards the store. log() takes mutex_ while stateMutex_ may be
 * held, so never take stateMutex_ while holding mutex_.
 */
#include "GameServerLogic.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "CommandTable.h"
#include "GameContent.h"
#include "MatchServer.h"
#include "PlayerStore.h"
#include "commands/SeededDraws.h"

namespace zpgameserver {

using nlohmann::json;

namespace game_server_detail {

// Two characters open the object and three part the name from its value: 2 + 17 + 3 = 22. A change
// to the member's name or to the spacing moves this offset.
constexpr std::size_t kSignatureStart = 22;
// A SHA-1 digest has 20 bytes, written as two hex digits each.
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

// The sizes must match first, because CRYPTO_memcmp reads the same number of bytes from both
// texts.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Anything that is not a number, or a string starting with one, reads as 0. As a table time, 0
// means the client has nothing yet, so every row with a positive date is newer.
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

// A missing header reads as empty text, which never equals a 40-digit checksum, so it fails the
// same comparison as a wrong one.
std::string headerOf(const ServerRequest& request, const std::string& name) {
    auto it = request.headers.find(name);
    return it == request.headers.end() ? std::string() : it->second;
}

// Unknown names are logged once each; past this many the rest go unlogged, so a client
// inventing names cannot grow the server without bound.
constexpr std::size_t kMaxLoggedUnknownCommands = 1000;

// A command's name as it goes into a log line: quoted, control characters escaped.
std::string quotedName(const std::string& name) {
    // The replace handler keeps dump() from throwing on invalid UTF-8, which can come from the
    // client or from boundedName() cutting a character in half.
    return json(name).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The name as the unknown ones are kept and logged: its first bytes, so a client sending long
// names grows neither the log nor the server.
std::string boundedName(const std::string& name) {
    return name.size() <= GameServerLogic::kMaxLoggedNameBytes ? name : name.substr(0, GameServerLogic::kMaxLoggedNameBytes);
}

std::string loggedName(const std::string& name) {
    std::string text = quotedName(boundedName(name));
    if (name.size() > GameServerLogic::kMaxLoggedNameBytes)
        text += " (cut from " + std::to_string(name.size()) + " bytes)";
    return text;
}

// Thrown from the parser's callback to stop at the first level too deep.
struct TooDeep {};

// Undoes a failed command's writes; the batch's other commands keep theirs.
class Savepoint {
public:
    explicit Savepoint(PlayerStore& store) : store_(store) { store_.execute("SAVEPOINT command"); }
    // Releasing only folds the writes into the request's transaction; they last once that
    // transaction commits.
    void keep() {
        store_.execute("RELEASE command");
        open_ = false;
    }
    void undo() {
        // ROLLBACK TO reverts the writes but leaves the savepoint on the stack, so it still has to
        // be released, which keep() does.
        store_.execute("ROLLBACK TO command");
        keep();
    }
    ~Savepoint() {
        // Reached when an exception leaves the block before keep() or undo() has finished. Nothing
        // may escape here, since a throw out of a destructor ends the process.
        if (open_) {
            try {
                undo();
            } catch (const std::exception&) {
                // The request's transaction is rolled back as a whole after this.
            }
        }
    }

private:
    PlayerStore& store_;
    bool open_ = true;
};

// Every table the areas make says where it keeps a player's rows, and names a real table: a
// table "DeleteMe" would not know of cannot be added unnoticed.
void checkPlayerRowsDeclared(const CommandTable& commands) {
    std::set<std::string> declared;
    for (const PlayerRows* rows : {&commands.playerRows(), &PlayerStore::sharedPlayerRows()})
        for (const auto& entry : *rows)
            declared.insert(entry.first);
    // Runs the real table statements on a database in memory, so the check sees the actual table
    // names without touching the state file.
    PlayerStore scratch(":memory:", commands.tableStatements());
    const std::vector<std::string> made = scratch.tableNames();
    // Each table made strikes its name off the declared set. A name that was not there is an
    // undeclared table, and whatever remains afterwards is a declaration without a table.
    for (const std::string& table : made)
        if (declared.erase(table) == 0)
            throw std::logic_error("game server: the table " + table + " does not declare its player rows");
    if (!declared.empty())
        throw std::logic_error("game server: player rows declared for the unknown table " + *declared.begin());
}

}  // namespace game_server_detail

using namespace game_server_detail;

ReplyPhrases ReplyPhrases::random() {
    return ReplyPhrases{randomPhrase(kSuffixLength), randomPhrase(kKeyLength)};
}

GameServerLogic::GameServerLogic(ReplyPhrases phrases, const json& content, const std::string& stateFile,
                                 RunSecrets secrets)
    : phrases_(std::move(phrases)),
      secrets_(std::move(secrets)),
      content_(std::make_unique<GameContent>(content)),
      commands_(std::make_unique<CommandTable>()),
      drawSeed_(seeded_draws::systemSeed()) {
    if (!phrases_.valid())
        throw std::invalid_argument("game server: the reply phrases must be 67 and 51 characters long");
    if (!secrets_.valid())
        throw std::invalid_argument("game server: the run secrets are malformed");
    // The order matters: the table statements come from the registered commands, so registration
    // precedes both the check and the store. The state file is opened only after every check above
    // has passed.
    registerAllCommands(*commands_);
    checkPlayerRowsDeclared(*commands_);
    store_ = std::make_unique<PlayerStore>(stateFile, commands_->tableStatements());
    matchServer_ = std::make_unique<MatchServer>(secrets_.matchSigningText);
}

GameServerLogic::~GameServerLogic() = default;

json GameServerLogic::loadContent(const std::string& folder) { return GameContent::loadFolder(folder); }

void GameServerLogic::setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    logSink_ = std::move(sink);
}

void GameServerLogic::setPushSink(std::function<void(const json&)> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    pushSink_ = std::move(sink);
}

// Runs `fn` as one transaction: all its writes are committed, or none are and its exception goes
// on to the caller. `fn` must not call withStore(), hasUser() or handle(), because stateMutex_ is
// not recursive and is already held.
void GameServerLogic::withStore(const std::function<void(PlayerStore&)>& fn) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    store_->execute("BEGIN IMMEDIATE");
    try {
        fn(*store_);
        store_->execute("COMMIT");
    } catch (...) {
        // A failing rollback is swallowed so that the caller sees the first error and not this
        // one.
        try {
            store_->execute("ROLLBACK");
        } catch (const std::exception&) {
        }
        throw;
    }
}

void GameServerLogic::log(const std::string& line) {
    std::function<void(const std::string&)> sink;
    {
        // The sink is copied so that it runs without mutex_ and may call the setters. During a
        // batch stateMutex_ is still held, so a sink must not use the store through this object.
        std::lock_guard<std::mutex> lock(mutex_);
        sink = logSink_;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "kalovex-game-server: %s\n", line.c_str());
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

void GameServerLogic::keepRequestBodies(bool keep) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepRequestBodies_ = keep;
    if (!keep)
        requestBodies_.clear();
}

json GameServerLogic::parseOutside(const std::string& text) {
    // The parser itself keeps its levels on the heap; the depth it reports is the number of
    // levels open around the value that starts.
    const json::parser_callback_t depthCheck = [](int depth, json::parse_event_t event, json&) {
        // The outermost bracket reports depth 0, so kMaxJsonDepth nested levels pass and the next
        // one throws. Returning false would only drop the value while the parser read on. Too deep
        // and malformed both come back as a discarded value, so callers need one check.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return json::parse(text, depthCheck, false);
    } catch (const TooDeep&) {
        return json(json::value_t::discarded);
    }
}

bool GameServerLogic::hasUser(const std::string& userID) const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return store_->sharedSecret(userID).has_value();
}

std::string GameServerLogic::replySignature(const std::string& text, const ReplyPhrases& phrases) {
    if (text.size() < kSignatureStart + kSignatureLength)
        throw std::invalid_argument("game server: a reply text too short to sign");
    // The 40 signature characters are cut out before hashing, so the result is the same whether
    // they hold zeros or the finished signature. The HMAC key is the MD5 of the key phrase as 32
    // hex characters, not as 16 raw bytes.
    const std::string signedText = text.substr(0, kSignatureStart) + text.substr(kSignatureStart + kSignatureLength);
    return hmacSha1Hex(signedText + md5Hex(phrases.suffixPhrase), md5Hex(phrases.keyPhrase));
}

std::string GameServerLogic::signedReplyText(const json& members, const ReplyPhrases& phrases) {
    std::string rest = members.dump();  // "{...}"
    // The signature must come first, but dump() sorts members by name, so the text is joined by
    // hand: {"a":1} becomes ,"a":1} behind the signature, and an empty object leaves just the
    // closing brace.
    rest = rest.size() > 2 ? "," + rest.substr(1) : "}";
    std::string text =
        std::string("{\"") + kSignatureMember + "\":\"" + std::string(kSignatureLength, '0') + "\"" + rest;
    text.replace(kSignatureStart, kSignatureLength, replySignature(text, phrases));
    return text;
}

// Covers the body's exact bytes, so it must be given the text as received and never a parsed and
// dumped copy. The secret is used as it stands, unlike the hashed phrases of a reply.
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

// Only strictly newer rows go out: with a client time of 500, a row dated 500 is skipped and one
// dated 501 is sent. A table the client does not list counts from 0. The table's entry in `data`
// appears with its first newer row, so `data` stays empty when nothing is new.
void GameServerLogic::addNewerRows(const json& tableTimes, json& data) const {
    for (auto table = content_->tables().begin(); table != content_->tables().end(); ++table) {
        const double since = tableTimes.contains(table.key()) ? numberOf(tableTimes[table.key()]) : 0.0;
        for (const json& row : *table)
            if (numberOf(row.value("dateModified", json(0))) > since)
                data[table.key()].push_back(rowSigning_.signedRow(table.key(), rowForClient(row)));
    }
}

// The client empties the name and the e-mail of a user record that leaves them out, so a
// command that sends only the members it changed carries the player's own ones too.
void GameServerLogic::keepIdentityMembers(CommandContext& context, json& userData) const
{
    static const char* const kIdentity[] = {"name", "email", "unconfirmedEmail"};
    bool missing = false;
    for (const char* key : kIdentity)
        missing = missing || !userData.contains(key);
    // The stored record is read only when something is missing. A member the command did send
    // stays as it is, even if empty.
    if (!missing)
        return;
    const json current = commands_->currentUserData(context);
    for (const char* key : kIdentity)
        if (!userData.contains(key) && current.contains(key))
            userData[key] = current[key];
}

// The caller must hold stateMutex_ with a transaction open, and must have checked that each
// command is an object with a string "command". Table rows come first in `clientCommands`, then
// what the handlers send, then the answers.
void GameServerLogic::runCommands(const std::string& playerID, const json& commands, const json& envelope,
                                  json& clientCommands, json& pushes) {
    PlayerState player(*store_, playerID);
    // One time in seconds for the whole batch, so all its commands agree on it.
    const std::int64_t now = serverTimeMs() / 1000;

    // Rows go before anything that answers a command, so start-up finds them in the store
    // when its commands succeed.
    json data = json::object();
    if (auto tableTimes = envelope.find("tableTimes"); tableTimes != envelope.end() && tableTimes->is_object())
        addNewerRows(*tableTimes, data);
    if (auto userTimes = envelope.find("userTableTimes"); userTimes != envelope.end() && userTimes->is_object())
        for (const auto& [table, rows] : commands_->userTables()) {
            const double since = userTimes->contains(table) ? numberOf((*userTimes)[table]) : 0.0;
            for (json& row : rows(player, since))
                data[table].push_back(rowSigning_.signedRow(table, rowForClient(row)));
        }
    if (!data.empty())
        clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});

    // Kept apart until the loop ends, so no answer precedes the client commands of a later command
    // in the batch.
    json answers = json::array();
    for (const json& command : commands) {
        const std::string name = command["command"].get<std::string>();
        const CommandHandler* handler = commands_->find(name);
        if (!handler) {
            // The size is tested before the insert, so a full set stops growing. Names that share
            // their first kMaxLoggedNameBytes bytes count as one. An unknown command gets no
            // answer entry and does not disturb the rest of the batch.
            if (unknownCommandsLogged_.size() < kMaxLoggedUnknownCommands &&
                unknownCommandsLogged_.insert(boundedName(name)).second)
                log("no handler for the command " + loggedName(name) + ": it succeeds with no data");
            continue;
        }
        CommandContext context{playerID,           command,      player,         *content_, secrets_, now,
                               matchServer_.get(), levelFolder_, &loginThrottle_};
        context.drawSeed = drawSeed_;
        CommandResult result;
        // Opened before the handler runs so that it covers all of the handler's writes.
        Savepoint savepoint(*store_);
        try {
            // The text of a CommandError is passed on to the client. Any other exception's text
            // goes only to the log, and the client gets kBadCommand.
            result = (*handler)(context);
        } catch (const CommandError& error) {
            result = CommandResult::failure(error.what());
        } catch (const std::exception& error) {
            log("the command " + quotedName(name) + " failed: " + error.what());
            result = CommandResult::failure(kBadCommand);
        }
        const json index = command.value("index", json(0));
        if (result.answer == CommandResult::Answer::Failure) {
            // Leaving the loop body here also drops the client commands and pushes of the failed
            // result, so the client hears nothing of writes that were undone.
            savepoint.undo();
            answers.push_back(json{{"command", "RespondToIndex"}, {"index", index}, {"failed", true}, {"error", result.error}});
            continue;
        }
        savepoint.keep();
        for (json& clientCommand : result.clientCommands) {
            if (clientCommand.is_object() && clientCommand.value("command", std::string()) == "SetUserData")
                keepIdentityMembers(context, clientCommand);
            clientCommands.push_back(std::move(clientCommand));
        }
        for (json& push : result.pushes)
            pushes.push_back(std::move(push));
        // A result that is neither a failure nor a response gets no answer entry.
        if (result.answer == CommandResult::Answer::Response)
            answers.push_back(json{{"command", "RespondToIndex"}, {"index", index}, {"response", std::move(result.response)}});
    }
    for (json& answer : answers)
        clientCommands.push_back(std::move(answer));
}

std::string GameServerLogic::digestMD5(const std::string& text) { return md5Hex(text); }

bool GameServerLogic::constantTimeEqual(const std::string& a, const std::string& b) { return sameText(a, b); }

ServerReply GameServerLogic::handle(const ServerRequest& request) {
    ServerReply reply;
    // A snapshot, so a switch changed during the request cannot affect half of it. The exception
    // is cacheNotReadyReplies, which is counted down in the live copy near the end.
    const TestSwitches switches = this->switches();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keepRequestBodies_)
            requestBodies_.push_back(request.body);
    }
    // Set before the first return, so the delay also applies to failing and empty replies. Of the
    // switches below, the first one set wins: failStatus, emptyBody, rawBody, then replyMembers.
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
        // Swaps the first digit for a different one in every case: '0' becomes '1' and anything
        // else becomes '0'.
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

    const json envelope = parseOutside(request.body);
    // Points into `envelope`, which must stay alive and unchanged for as long as the batch is
    // used.
    const json* commands = nullptr;
    if (envelope.is_object()) {
        auto found = envelope.find("commands");
        if (found != envelope.end() && found->is_array())
            commands = &*found;
    }
    bool wellFormed = commands != nullptr;
    // contains() has to come before the lookup, since operator[] on a const object requires the
    // member to exist. Later code relies on this check and reads "command" without testing it
    // again. An empty batch passes and can still fetch table rows.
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
    if (commands->size() > kMaxCommandsPerBatch) {
        reply.body = errorReply(kBatchTooLarge);
        return reply;
    }
    int cost = 0;
    for (const json& command : *commands)
        cost += commands_->costOf(command["command"].get_ref<const std::string&>());
    // A batch that costs exactly kMaxBatchCost is accepted. The command count is limited first,
    // which bounds the sum above.
    if (cost > kMaxBatchCost) {
        reply.body = errorReply(kBatchTooLarge);
        return reply;
    }

    const std::string sentChecksum = headerOf(request, "checksum");
    // Only the first command makes the request a registration. A RegisterUser further back runs as
    // an ordinary command of the account named in the envelope.
    const bool registers = !commands->empty() && (*commands)[0]["command"] == "RegisterUser";
    json clientCommands = json::array();
    json pushes = json::array();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        std::string playerID;
        try {
            // Takes SQLite's write lock at once, so the account check and the commands see one
            // state. Every return below has to roll back first, or the next request's BEGIN fails
            // inside the transaction left open.
            store_->execute("BEGIN IMMEDIATE");
            if (registers) {
                const json& registration = (*commands)[0];
                const json userID = registration.value("UserID", json());
                const json secret = registration.value("SharedSecret", json());
                if (!userID.is_string() || !secret.is_string() || userID.get<std::string>().empty() ||
                    secret.get<std::string>().empty()) {
                    store_->execute("ROLLBACK");
                    reply.status = 400;
                    reply.body = kMalformed;
                    return reply;
                }
                // A new account has no stored secret, so the checksum is checked with the secret
                // the body offers. If the account exists, that secret must also match the stored
                // one below.
                if (!sameText(sentChecksum, checksum(request.body, secret.get<std::string>()))) {
                    store_->execute("ROLLBACK");
                    reply.body = errorReply(kInvalidChecksum);
                    return reply;
                }
                // A deleted account stays deleted: its ID never gets a second welcome.
                if (store_->wasDeleted(userID.get<std::string>())) {
                    store_->execute("ROLLBACK");
                    reply.body = errorReply(kUserExists);
                    return reply;
                }
                const auto existing = store_->sharedSecret(userID.get<std::string>());
                // The same account may register again (a recreated account); another secret may not take it over.
                if (existing && !sameText(*existing, secret.get<std::string>())) {
                    store_->execute("ROLLBACK");
                    reply.body = errorReply(kUserExists);
                    return reply;
                }
                playerID = userID.get<std::string>();
                // Also reached when an existing account registers again with the same secret, so
                // this call must cope with an account that is already stored.
                store_->addAccount(playerID, secret.get<std::string>(), serverTimeMs() / 1000);
            } else {
                // A userID that is missing or not a string ends up as an unknown user, like an ID
                // without an account.
                const json userID = envelope.value("userID", json());
                const auto secret = userID.is_string() ? store_->sharedSecret(userID.get<std::string>()) : std::nullopt;
                if (!secret) {
                    store_->execute("ROLLBACK");
                    reply.body = errorReply(kUnknownUser);
                    return reply;
                }
                if (!sameText(sentChecksum, checksum(request.body, *secret))) {
                    store_->execute("ROLLBACK");
                    reply.body = errorReply(kInvalidChecksum);
                    return reply;
                }
                playerID = userID.get<std::string>();
            }
            // From here on only playerID, the account the checksum proved, is acted on.
            runCommands(playerID, *commands, envelope, clientCommands, pushes);
            // If the commit itself throws, the handler below discards everything the commands
            // produced and sends only the error reply.
            store_->execute("COMMIT");
        } catch (const std::exception& error) {
            // The rollback fails too when BEGIN was what threw. That is ignored so the log line
            // and the error reply still go out.
            try {
                store_->execute("ROLLBACK");
            } catch (const std::exception&) {
            }
            log(std::string("the player store failed; the request changed nothing: ") + error.what());
            reply.body = errorReply(kServerError);
            return reply;
        }
    }

    // Outside the store's lock: the services read the store again.
    if (!pushes.empty()) {
        // Pushes are handed over only after the commit, so a request that was rolled back sends
        // none.
        std::function<void(const json&)> sink;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sink = pushSink_;
        }
        if (sink)
            for (const json& push : pushes)
                sink(push);
    }

    bool cacheReady = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts the live switch down under the lock, so with a value of 2 exactly two replies
        // that get this far say the cache is not ready, even when requests overlap. Replies that
        // returned earlier use up none.
        if (switches_.cacheNotReadyReplies > 0) {
            --switches_.cacheNotReadyReplies;
            cacheReady = false;
        }
    }
    // The store has already committed here, so a malformed switch gives status 500 while the
    // commands' changes stay. Valid extras go behind the answers and are covered by the signature.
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
