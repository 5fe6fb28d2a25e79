#pragma once

// A recording stand-in for the game's command queue hook.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "Platform/ZPProductCommandQueueBase.h"

namespace zptest {

// Records what the engine hands to the queue and sends nothing. Installs itself as the
// process-wide hook while it lives; when it goes while still the last fake installed,
// the hook is cleared again.
class FakeCommandQueue final : public ZPProductCommandQueueBase {
public:
    FakeCommandQueue();
    ~FakeCommandQueue();
    FakeCommandQueue(const FakeCommandQueue&) = delete;
    FakeCommandQueue& operator=(const FakeCommandQueue&) = delete;

    void periodicSync() override { ++periodicSyncs; }
    void addCommand(std::shared_ptr<ZPServerCommandObject> command) override { commands.push_back(std::move(command)); }
    void addCommandBatch(std::shared_ptr<ZPServerCommandBatch> batch) override { batches.push_back(std::move(batch)); }

    // The wire names of the single commands, in arrival order.
    std::vector<std::string> commandNames() const;
    // Answers a recorded single command as the real queue would; false when there is no
    // such command. The callback is skipped when it is empty.
    bool succeed(std::size_t index, const nlohmann::json& reply);
    bool fail(std::size_t index, const nlohmann::json& reply, const std::string& message);

    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    std::vector<std::shared_ptr<ZPServerCommandBatch>> batches;
    int periodicSyncs = 0;
};

}  // namespace zptest
