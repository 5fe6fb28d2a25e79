/*
 * Turns the game's asynchronous command queue into blocking waits by pumping the main thread until
 * a condition holds or the deadline passes.
 */
#include "GameQueueWaits.h"

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"

namespace zptest {

bool waitUntilQueueIdle(std::chrono::milliseconds deadline)
{
    ZPProductCommandQueue* queue = ZPProductCommandQueue::sharedManager();
    // Both tests are needed: the batch queue can be empty while a call is still unanswered.
    return pumpMainThreadUntil([queue] { return !queue->callInFlight && queue->batchQueue.empty(); }, deadline);
}

std::string registerNewAccount()
{
    bool done = false;
    std::string failure;
    ZPIdentityManager::sharedManager()->createNewUserAccountWithSuccess(
        [&](const nlohmann::json&) { done = true; }, [&](const nlohmann::json&, const std::string& message) {
            done = true;
            failure = message;
        });
    if (!pumpMainThreadUntil([&] { return done; }, std::chrono::milliseconds(20000)))
        return "timed out";
    if (!failure.empty())
        return failure;
    // This wait has its own default deadline, so the whole registration can take up to about 40 s.
    return waitUntilQueueIdle() ? "" : "timed out";
}

}  // namespace zptest
