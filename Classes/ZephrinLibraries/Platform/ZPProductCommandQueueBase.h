#pragma once

#include <memory>

#include "Platform/ZPProductHook.h"

class ZPServerCommandObject;
class ZPServerCommandBatch;

// The game's server command queue as the engine reaches it. The game derives from this,
// installs one instance at launch and keeps it for the life of the process; every server
// command the engine builds is handed to it.
class ZPProductCommandQueueBase : public ZPProductHook<ZPProductCommandQueueBase> {
public:
    // The game calls this itself every 30 s to send pending row changes.
    virtual void periodicSync() = 0;
    // Sends the command and calls one of its two callbacks on the main thread when the
    // reply or the failure arrives.
    virtual void addCommand(std::shared_ptr<ZPServerCommandObject> command) = 0;
    // The same for every command of the batch, sent together in one request.
    virtual void addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch) = 0;

protected:
    ZPProductCommandQueueBase() = default;
    // Instances live until the process ends and are never deleted through the hook.
    ~ZPProductCommandQueueBase() = default;
};
