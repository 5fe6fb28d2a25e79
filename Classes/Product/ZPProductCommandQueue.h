#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPRegisteredHook.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "Platform/ZPProductCommandQueueBase.h"

class ZPErr;

// Texts of the server conversation that callers and tests compare against.
namespace ZPProductCommandQueueConstants {
// Where the server-error messages send the player.
inline constexpr const char* kSupportAddress = "support@kalovex.example";
inline constexpr const char* kEmptyResponse = "The response was empty";
inline constexpr const char* kInvalidJson = "The response was had invalid JSON";
inline constexpr const char* kCacheNotReady = "AWS cache not ready";
inline constexpr const char* kRetryTimerKey = "RetryRequest";
inline constexpr const char* kServerErrorTitle = "Server Error";
// A call that got no HTTP answer (no connection, TLS failure, time-out).
inline constexpr const char* kServerUnreachable =
    "Could not reach the game server. Check your connection and try again.";
// "Server issues: failed validation - Contact <support> if this persists".
std::string failedValidationMessage();
// "The server had an error. Please contact <support> if the problem persists".
std::string serverErrorMessage();
}  // namespace ZPProductCommandQueueConstants

// Where the "GotReward" client command hands its reward. The reward manager registers itself
// here once it exists; until then the reward is logged and dropped.
class KaloRewardHandlerHook : public ZPRegisteredHook<KaloRewardHandlerHook> {
public:
    virtual ~KaloRewardHandlerHook() = default;
    // The whole client command object; main thread.
    virtual void addRewardFromJson(const nlohmann::json& reward) = 0;
};

// The game's server command queue: one batch per HTTPS call, one call at a time, in the order
// the batches were added. Each call wraps the batch in the request envelope, and the reply is
// checked (signature), its client commands run and then each command gets exactly one answer
// (success or failure callback).
//
// Split over three files: ZPProductCommandQueue.cpp (queue, envelope, reply handling),
// ZPProductCommandQueueClientCommands.cpp (signature check and client commands) and
// ZPProductRowSync.cpp (periodicSync and the row-sync builders).
//
// Main thread only; runNextInQueue called from another thread moves itself to the main
// thread. The one instance lives until the process ends.
class ZPProductCommandQueue : public ZPProductCommandQueueBase {
public:
    // The instance, made on first use; every call also installs it as the engine's hook.
    static ZPProductCommandQueue* sharedManager();

    ZPProductCommandQueue(const ZPProductCommandQueue&) = delete;
    ZPProductCommandQueue& operator=(const ZPProductCommandQueue&) = delete;

    // Sends one batch of every row waiting for synchronisation, or nothing when none waits.
    void periodicSync() override;
    // A batch of this one command, with 3 cache retries.
    void addCommand(std::shared_ptr<ZPServerCommandObject> command) override;
    // Appends the batch and sends it when no call is in flight.
    void addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch) override;
    // Posts the front batch when there is one and no call is in flight.
    void runNextInQueue();

    // The request body for the batch, as runNextInQueue posts it. Throws std::runtime_error
    // when the stored install date is not a number.
    nlohmann::json buildRequestEnvelope(const ZPServerCommandBatch& batch) const;

    // True when the reply text carries the server's signature (40 lower-case hex digits at
    // offsets 22-61 over the rest of the text). With no reply phrases configured every reply
    // is refused, with a log line.
    bool verifyResponseSignature(const std::string& replyText) const;
    // Runs one verified reply's client commands for the batch it answers, then sends the
    // table notifications and carries out the row deletions the reply ordered.
    void runClientCommands(nlohmann::json& commands, std::shared_ptr<ZPServerCommandBatch> batch);

    // True from posting a batch until its outcome has been handled.
    bool callInFlight = false;
    // Batches waiting to be sent, oldest first.
    std::deque<std::shared_ptr<ZPServerCommandBatch>> batchQueue;

private:
    ZPProductCommandQueue() = default;
    ~ZPProductCommandQueue() = default;

    // The six members every request has ("platform" to "debugUser"); throws as above.
    static nlohmann::json baseEnvelope();
    // The identity and table times when the batch may carry them, and "commands".
    static void addBatchMembers(nlohmann::json& body, const ZPServerCommandBatch& batch);
    void handleReply(const std::shared_ptr<ZPServerCommandBatch>& batch, const std::string& text);
    // The reply's outcome for the batch; every path answers every command once or schedules
    // a resend.
    void answerReply(const std::shared_ptr<ZPServerCommandBatch>& batch, const std::string& text);
    void handleFailure(const std::shared_ptr<ZPServerCommandBatch>& batch, const ZPErr& error);
    void failAllCommands(const ZPServerCommandBatch& batch, const std::string& message);
    void scheduleRetry(std::shared_ptr<ZPServerCommandBatch> batch);
    void finishCall();

    // Client commands. The modified keys are per table, in arrival order (duplicates kept);
    // the deletions are (table, row key) pairs.
    using ModifiedKeys = std::map<std::string, std::vector<std::string>>;
    using Deletions = std::vector<std::pair<std::string, std::string>>;
    void runClientCommand_AddToTables(const nlohmann::json& command, ModifiedKeys& modified, Deletions& deletions);
    void applyLastDeleteTimes(const nlohmann::json& command);
    void runClientCommand_ClearTable(const nlohmann::json& commands, std::size_t index, ModifiedKeys& modified);
    std::vector<std::string> findKeysAddedLater(const std::string& table, const nlohmann::json& command);
    void deleteRowsWithKeys(const std::string& table, const std::vector<std::string>& keys);
    void runClientCommand_RespondToIndex(nlohmann::json& command, ZPServerCommandBatch& batch);
    void runClientCommand_Reset(ZPServerCommandBatch& batch);
    void runClientCommand_SwitchUser(const nlohmann::json& command);
    void runClientCommand_ShowMessage(const nlohmann::json& command);
    void runClientCommand_RequestTablesRefresh();
    void runClientCommand_SetUserData(const nlohmann::json& command);
    void runClientCommand_GotReward(const nlohmann::json& command);

    // Tells apart the resend timers of batches waiting at the same time.
    std::uint64_t retryCount_ = 0;
};
