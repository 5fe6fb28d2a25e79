#pragma once

// The least command queue that reaches a real server: each command or batch is one signed
// POST through ZPHTTPSessionManager. No retries, no batching of single commands, no reply
// signature; the game's own queue does those.

#include <memory>
#include <string>

#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "Platform/ZPProductCommandQueueBase.h"

namespace zptest {

// Installs itself as the command queue hook while it lives. The body sent is
// {"commands": [{"index", "command", ...parameters}], "userID"?}, "userID" being the
// current user's when the first command is not "RegisterUser". A 200 reply whose JSON holds
// "zephrinError" fails every command with that text; any other 200 reply succeeds every
// command with the reply; anything else fails them with the transport's message.
class LoopbackCommandQueue : public ZPProductCommandQueueBase {
public:
    explicit LoopbackCommandQueue(std::string endpoint);
    ~LoopbackCommandQueue();
    LoopbackCommandQueue(const LoopbackCommandQueue&) = delete;
    LoopbackCommandQueue& operator=(const LoopbackCommandQueue&) = delete;

    void periodicSync() override {}
    void addCommand(std::shared_ptr<ZPServerCommandObject> command) override;
    void addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch) override;

    // Requests posted so far.
    int posted = 0;

private:
    std::string endpoint_;
};

}  // namespace zptest
