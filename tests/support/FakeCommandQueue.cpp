#include "FakeCommandQueue.h"

namespace zptest {

namespace {
// The fake installed last; reading the hook itself would report when it is empty.
FakeCommandQueue* installedFake = nullptr;
}  // namespace

FakeCommandQueue::FakeCommandQueue()
{
    ZPProductCommandQueueBase::setSharedManager(this);
    installedFake = this;
}

FakeCommandQueue::~FakeCommandQueue()
{
    // Leave no dangling hook behind for the next test in the same process.
    if (installedFake == this) {
        ZPProductCommandQueueBase::setSharedManager(nullptr);
        installedFake = nullptr;
    }
}

std::vector<std::string> FakeCommandQueue::commandNames() const
{
    std::vector<std::string> names;
    for (const auto& command : commands)
        names.push_back(command->command);
    return names;
}

bool FakeCommandQueue::succeed(std::size_t index, const nlohmann::json& reply)
{
    if (index >= commands.size())
        return false;
    commands[index]->responseState = 1;
    if (commands[index]->onSuccess)
        commands[index]->onSuccess(reply);
    return true;
}

bool FakeCommandQueue::fail(std::size_t index, const nlohmann::json& reply, const std::string& message)
{
    if (index >= commands.size())
        return false;
    commands[index]->responseState = 3;
    if (commands[index]->onFailure)
        commands[index]->onFailure(reply, message);
    return true;
}

}  // namespace zptest
