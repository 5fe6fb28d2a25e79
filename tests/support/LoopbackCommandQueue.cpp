/*
 * Sends commands to an endpoint and hands the one reply to each command of the batch. addCommand
 * wraps its command in a batch, so both ways in share the posting code of addCommandBatch, and the
 * outcome comes back later through the commands' own callbacks.
 */
#include "LoopbackCommandQueue.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Networking/ZPErr.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPIdentityManager.h"

namespace zptest {

LoopbackCommandQueue::LoopbackCommandQueue(std::string endpoint) : endpoint_(std::move(endpoint))
{
    ZPProductCommandQueueBase::setSharedManager(this);
}

LoopbackCommandQueue::~LoopbackCommandQueue()
{
    // Unhooks itself only while it is still the installed queue, so one installed since then stays
    // in place.
    if (ZPProductCommandQueueBase::sharedManagerIfInstalled() == this)
        ZPProductCommandQueueBase::setSharedManager(nullptr);
}

void LoopbackCommandQueue::addCommand(std::shared_ptr<ZPServerCommandObject> command)
{
    addCommandBatch(std::make_shared<ZPServerCommandBatch>(
        std::vector<std::shared_ptr<ZPServerCommandObject>>{std::move(command)}, 3));
}

void LoopbackCommandQueue::addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch)
{
    nlohmann::json body = nlohmann::json::object();
    nlohmann::json& commands = body["commands"] = nlohmann::json::array();
    int index = 0;
    for (const auto& command : batch->commands) {
        // Works on a copy of the parameters. "index" and "command" are written afterwards and so
        // replace parameters of the same name.
        nlohmann::json entry = command->parameters.is_object() ? command->parameters : nlohmann::json::object();
        entry["index"] = index++;
        entry["command"] = command->command;
        commands.push_back(std::move(entry));
    }
    const auto& user = ZPIdentityManager::sharedManager()->currentUser;
    // front() needs a batch with at least one command. With no current user the body simply has no
    // "userID".
    if (user && batch->commands.front()->command != "RegisterUser")
        body["userID"] = user->UserID;

    ++posted;
    // The callbacks hold the batch, which keeps its commands alive until the reply, and they do
    // not use this queue.
    ZPHTTPSessionManager::POSTToURL(
        endpoint_, body,
        [batch](std::string text) {
            // Parsing without exceptions: text that is not JSON gives a value that is no object
            // and so goes the onSuccess way.
            const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
            const auto error = reply.is_object() ? reply.find("zephrinError") : reply.end();
            for (const auto& command : batch->commands) {
                if (reply.is_object() && error != reply.end() && error->is_string()) {
                    if (command->onFailure)
                        command->onFailure(reply, error->get<std::string>());
                } else if (command->onSuccess) {
                    command->onSuccess(reply);
                }
            }
        },
        [batch](ZPErr& error) {
            for (const auto& command : batch->commands)
                if (command->onFailure)
                    command->onFailure(nlohmann::json(), error.message);
        });
}

}  // namespace zptest
