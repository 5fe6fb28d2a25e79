#include "Product/ZPProductCommandQueue.h"

#include <unistd.h>

#include <cmath>
#include <exception>
#include <stdexcept>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPThreading.h"
#include "Networking/ZPErr.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"

using nlohmann::json;

namespace ZPProductCommandQueueConstants {

std::string failedValidationMessage()
{
    return std::string("Server issues: failed validation - Contact ") + kSupportAddress + " if this persists";
}

std::string serverErrorMessage()
{
    return std::string("The server had an error. Please contact ") + kSupportAddress + " if the problem persists";
}

}  // namespace ZPProductCommandQueueConstants

namespace command_queue_detail {

using namespace ZPProductCommandQueueConstants;

constexpr const char* kSyncAllTableTimes = "SyncAllTableTimes";
constexpr const char* kRegisterUser = "RegisterUser";

void reportQueueProblem(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The main thread once the app has recorded it; before that, the process's first thread.
bool onMainThread()
{
    return ZPThreading::isMainThread() || ::gettid() == ::getpid();
}

// The install date as the envelope's "device": 0.0 when none is stored. A stored text that
// is not a finite number is corrupt; the caller fails the batch rather than guess a date.
double installDate()
{
    const std::string text = ZPPlatform::deepStoreGetValue(ZPIdentityManagerConstants::kDeviceInstallDateKey);
    if (text.empty())
        return 0.0;
    double value = 0.0;
    try {
        value = std::stod(text);
    } catch (const std::exception&) {
        throw std::runtime_error("The device install date is unreadable");
    }
    if (!std::isfinite(value))
        throw std::runtime_error("The device install date is unreadable");
    return value;
}

// "metadata" with a boolean "cacheReady" and a numeric "serverTime", and "commands" an array
// or null when present.
bool replyMembersUsable(const json& reply, std::string& why)
{
    const json& metadata = reply["metadata"];
    if (!metadata.is_object()) {
        why = "\"metadata\" is not an object";
        return false;
    }
    auto ready = metadata.find("cacheReady");
    if (ready == metadata.end() || !ready->is_boolean()) {
        why = "\"cacheReady\" is missing or not a boolean";
        return false;
    }
    auto time = metadata.find("serverTime");
    if (time == metadata.end() || !time->is_number()) {
        why = "\"serverTime\" is missing or not a number";
        return false;
    }
    auto commands = reply.find("commands");
    if (commands != reply.end() && !commands->is_null() && !commands->is_array()) {
        why = "\"commands\" is not an array";
        return false;
    }
    return true;
}

}  // namespace command_queue_detail

ZPProductCommandQueue* ZPProductCommandQueue::sharedManager()
{
    // Never destroyed: replies and retry timers may reach it until the process ends.
    static ZPProductCommandQueue* const instance = new ZPProductCommandQueue();
    ZPProductCommandQueueBase::setSharedManager(instance);
    return instance;
}

void ZPProductCommandQueue::addCommand(std::shared_ptr<ZPServerCommandObject> command)
{
    addCommandBatch(std::make_shared<ZPServerCommandBatch>(
        std::vector<std::shared_ptr<ZPServerCommandObject>>{std::move(command)}, 3));
}

void ZPProductCommandQueue::addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch)
{
    batchQueue.push_back(std::move(batch));
    if (!callInFlight)
        runNextInQueue();
}

json ZPProductCommandQueue::baseEnvelope()
{
    json body = json::object();
    body["platform"] = ZPPlatform::getPlatformString();
    body["versionMajor"] = ZPPlatform::getMajorVersion();
    body["versionMinor"] = ZPPlatform::getMinorVersion();
    std::string splitTest = ZPProductConfigManager::sharedManager()->getSplitTestName();
    if (splitTest.empty())
        splitTest = ZPProductUserManager::getSplitTest();
    body["splitTest"] = splitTest;
    body["device"] = command_queue_detail::installDate();
    body["debugUser"] = ZPPlatform::getDebugMode();
    return body;
}

void ZPProductCommandQueue::addBatchMembers(json& body, const ZPServerCommandBatch& batch)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    if (user && !batch.commands.empty() && batch.commands.front()->command != command_queue_detail::kRegisterUser) {
        body["userID"] = user->UserID;
        json nonUserTimes = store->getNonUserTableUpdateTimes();
        body["tableTimes"] = nonUserTimes.is_object() && nonUserTimes.contains("tableTimes")
                                 ? nonUserTimes["tableTimes"]
                                 : json::object();
        body["userTableTimes"] = store->getUserTableUpdateTimes();
    }
    json& entries = body["commands"] = json::array();
    int index = 0;
    for (const auto& command : batch.commands) {
        if (command->command == command_queue_detail::kSyncAllTableTimes) {
            body["tableTimes"] = store->getAllTableUpdateTimes();
            continue;
        }
        json entry = json::object();
        entry["index"] = index++;
        entry["command"] = command->command;
        if (command->parameters.is_object())
            ZPJSON::merge(entry, command->parameters);
        entries.push_back(std::move(entry));
    }
}

json ZPProductCommandQueue::buildRequestEnvelope(const ZPServerCommandBatch& batch) const
{
    json body = baseEnvelope();
    addBatchMembers(body, batch);
    return body;
}

void ZPProductCommandQueue::runNextInQueue()
{
    using namespace command_queue_detail;
    if (!onMainThread()) {
        reportQueueProblem("WARNING: There is a threading issue. Background thread was used to run an API call");
        // The queue is not locked: carry on where it lives.
        zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread([this] { runNextInQueue(); });
        return;
    }
    if (batchQueue.empty() || callInFlight)
        return;
    std::shared_ptr<ZPServerCommandBatch> batch = batchQueue.front();
    batchQueue.pop_front();
    if (!batch || batch->commands.empty()) {
        reportQueueProblem("ZPProductCommandQueue runNextInQueue: an empty batch was dropped");
        runNextInQueue();
        return;
    }

    json body;
    try {
        body = baseEnvelope();
    } catch (const std::exception& e) {
        // Nothing was posted, so nothing else will end this batch.
        ZPLogMessage(std::string("ZPProductCommandQueue runNextInQueue: ") + e.what());
        callInFlight = true;
        failAllCommands(*batch, e.what());
        finishCall();
        return;
    }
    // Logged before the identity, the table times and the commands go in.
    ZPLogMessage(body.dump());
    addBatchMembers(body, *batch);

    callInFlight = true;
    ZPHTTPSessionManager::POSTToURL(
        ZPZephrinObjectConfig::getServerCommandEndpoint(), body,
        [this, batch](std::string text) { handleReply(batch, text); },
        [this, batch](ZPErr& error) { handleFailure(batch, error); });
}

void ZPProductCommandQueue::handleReply(const std::shared_ptr<ZPServerCommandBatch>& batch, const std::string& text)
{
    try {
        answerReply(batch, text);
    } catch (const std::exception& e) {
        // A callback or a client command threw past its own guard. Whatever is still
        // unanswered gets its failure, so no caller waits for ever.
        ZPLogMessage(std::string("ZPProductCommandQueue: handling a reply failed: ") + e.what());
        failAllCommands(*batch, ZPProductCommandQueueConstants::serverErrorMessage());
    }
    finishCall();
}

void ZPProductCommandQueue::answerReply(const std::shared_ptr<ZPServerCommandBatch>& batch, const std::string& text)
{
    using namespace command_queue_detail;
    if (text.empty()) {
        failAllCommands(*batch, kEmptyResponse);
        return;
    }
    json reply = ZPJSON::parseOutside(text);
    if (reply.is_discarded()) {
        failAllCommands(*batch, kInvalidJson);
        return;
    }
    if (reply.is_object() && reply.contains("zephrinError")) {
        // The server's words are shown to the player only from a signed reply.
        if (!verifyResponseSignature(text)) {
            ZPLogMessage("ZPProductCommandQueue: an error reply failed validation");
            failAllCommands(*batch, failedValidationMessage());
            return;
        }
        const json& error = reply["zephrinError"];
        failAllCommands(*batch, error.is_string() ? error.get<std::string>() : serverErrorMessage());
        return;
    }
    if (!reply.is_object() || !reply.contains("metadata")) {
        failAllCommands(*batch, serverErrorMessage());
        return;
    }

    // Nothing of an unverified reply is believed, the server time included.
    if (!verifyResponseSignature(text)) {
        ZPShowMessage(failedValidationMessage(), kServerErrorTitle);
        failAllCommands(*batch, failedValidationMessage());
        return;
    }
    std::string why;
    if (!replyMembersUsable(reply, why)) {
        ZPLogMessage("ZPProductCommandQueue: unusable reply: " + why);
        failAllCommands(*batch, serverErrorMessage());
        return;
    }
    const json& metadata = reply["metadata"];
    const bool cacheReady = metadata["cacheReady"].get<bool>();
    if (!cacheReady && batch->cacheRetriesLeft <= 0) {
        failAllCommands(*batch, kCacheNotReady);
        return;
    }
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(metadata["serverTime"].get<double>() / 1000.0);
    if (!cacheReady) {
        // The server will answer this batch again; this reply answers nothing.
        --batch->cacheRetriesLeft;
        scheduleRetry(batch);
        return;
    }

    // The reply's own list, not a copy of it.
    json noCommands = json::array();
    auto listed = reply.find("commands");
    runClientCommands(listed != reply.end() && listed->is_array() ? *listed : noCommands, batch);

    for (const auto& command : batch->commands) {
        if (command->responseState == 2) {
            if (command->onSuccess)
                command->onSuccess(reply);
        } else if (command->responseState == 0) {
            command->responseState = 1;
            if (command->onSuccess)
                command->onSuccess(json());
        }
    }
}

void ZPProductCommandQueue::handleFailure(const std::shared_ptr<ZPServerCommandBatch>& batch, const ZPErr& error)
{
    // No HTTP answer at all: the transport's own words (TLS and socket errors, ports) are for
    // the log; the player gets a sentence to act on.
    if (error.status == 0) {
        ZPLogMessage("ZPProductCommandQueue: the game server was not reached: " + error.message);
        failAllCommands(*batch, ZPProductCommandQueueConstants::kServerUnreachable);
        finishCall();
        return;
    }
    failAllCommands(*batch, error.message.empty() ? "Failed with code " + std::to_string(error.status) : error.message);
    finishCall();
}

void ZPProductCommandQueue::failAllCommands(const ZPServerCommandBatch& batch, const std::string& message)
{
    for (const auto& command : batch.commands) {
        // The state goes first and each callback is guarded, so a callback that throws neither
        // gets a second answer nor keeps the others from theirs.
        if (command->responseState != 0)
            continue;
        command->responseState = 3;
        command->failedWithRequest = true;
        try {
            if (command->onFailure)
                command->onFailure(json(), message);
            else
                command_queue_detail::reportQueueProblem("Caller did not provide a handler for error: " + message);
        } catch (const std::exception& e) {
            ZPLogMessage(std::string("ZPProductCommandQueue: a failure callback threw: ") + e.what());
        }
    }
}

void ZPProductCommandQueue::scheduleRetry(std::shared_ptr<ZPServerCommandBatch> batch)
{
    // One timer per waiting batch: a shared key would let a second retry restart the first
    // timer and strand its own batch.
    const std::string key =
        std::string(ZPProductCommandQueueConstants::kRetryTimerKey) + "-" + std::to_string(++retryCount_);
    zcore::Director::getInstance()->getScheduler()->schedule(
        [batch](float) { ZPProductCommandQueue::sharedManager()->addCommandBatch(batch); }, nullptr, 1.0f, 0u, 0.0f,
        false, key);
}

void ZPProductCommandQueue::finishCall()
{
    callInFlight = false;
    runNextInQueue();
}
