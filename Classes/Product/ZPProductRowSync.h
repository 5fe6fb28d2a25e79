#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class ZPServerCommandObject;

constexpr std::size_t kMaxSyncBatchCommands = 50;

// The row sync: rows of "KaloOwnedCards", "KaloFavorites" and "KaloUpvotes" that game code
// flagged with "needsSynced" = "1" become server commands, which ZPProductCommandQueue::
// periodicSync sends in one batch (in batches of at most kMaxSyncBatchCommands when more rows
// wait: the game server takes at most 100 commands in one request). A row's callbacks settle it ("needsSynced" "0")
// when the server accepted it, or, when the server refused it, count "syncRetriesRemaining" down and give it up at 0
// (then "2" again). A request that failed as a whole (no reply, an unreadable one) leaves every row pending with its
// retries for the next sync. A callback only touches a row that is unchanged since it was sent, so a change made
// meanwhile is sent by a later sync instead of being settled unsent.
//
// Each builder appends one command per waiting row of its table and sends nothing. A row
// whose key or numbers cannot be read is given up at once, unsent (log line and alert).
// Main thread only.
void addOwnedCardsSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands);
void addFavoriteSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands);
void addUpvoteSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands);
