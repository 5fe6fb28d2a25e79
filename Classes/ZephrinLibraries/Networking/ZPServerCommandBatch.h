#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Networking/ZPServerCommandObject.h"

// Commands sent to the server together in one request and answered together.
class ZPServerCommandBatch {
public:
    ZPServerCommandBatch(std::vector<std::shared_ptr<ZPServerCommandObject>> commands, std::int32_t cacheRetriesLeft);

    // In send order.
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    // How many more times the queue resends the batch while the server's cache is not ready.
    std::int32_t cacheRetriesLeft;
};
