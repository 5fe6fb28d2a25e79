/*
 * Builds a batch by moving the command list in; the commands themselves stay shared.
 */
#include "Networking/ZPServerCommandBatch.h"

#include <utility>

ZPServerCommandBatch::ZPServerCommandBatch(std::vector<std::shared_ptr<ZPServerCommandObject>> commands,
                                           std::int32_t cacheRetriesLeft)
    : commands(std::move(commands)), cacheRetriesLeft(cacheRetriesLeft)
{
}
