// The row sync, and ZPProductCommandQueue::periodicSync which sends it.

#include "Product/ZPProductRowSync.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductCommandQueue.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace row_sync_detail {

using Commands = std::vector<std::shared_ptr<ZPServerCommandObject>>;
using RowData = std::unordered_map<std::string, std::string>;

constexpr const char* kNeedsSynced = "needsSynced";
constexpr const char* kRetries = "syncRetriesRemaining";
// Two retries mean three refusals in all before a row is dropped from the sync: 2 to 1, 1 to 0,
// and the third settles it.
constexpr int kStartingRetries = 2;

// The texts of one table's callbacks.
struct SyncTexts {
    // Compared with KaloFavorites in the success callback, so it selects behaviour as well as
    // naming the table in store lookups and log lines.
    std::string table;
    std::string successPrefix;  // + key + " successfully synced"
    std::string missingOnSuccess;
    std::string missingOnFailure;
    bool logsFailureMessage;  // owned cards log the server's message, the others the row key
};

const SyncTexts& ownedCardsTexts()
{
    // Static because the callbacks keep a reference to it and run after the function that built
    // them has returned; a local object would be gone by then.
    static const SyncTexts texts{KaloTables::KaloOwnedCards, "KaloOwnedCardsPackage row ",
                                 "Row disappeared on update for OwnedCards",
                                 "Row disappeared on update for OwnedCards failure", true};
    return texts;
}

const SyncTexts& favoriteTexts()
{
    static const SyncTexts texts{KaloTables::KaloFavorites, "KaloFavorites row ",
                                 "Row disappeared on update for KaloFavorites",
                                 "Row disappeared on update for favorite failure", false};
    return texts;
}

const SyncTexts& upvoteTexts()
{
    static const SyncTexts texts{KaloTables::KaloUpvotes, "KaloUpvotes row ", "Row disappeared on update for Upvotes",
                                 "Row disappeared on update for upvotes failure", false};
    return texts;
}

void reportRowSyncProblem(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// What game code may change: everything but the two columns the sync keeps itself.
RowData syncedContent(const ZPRow& row)
{
    // Works on a copy, so the caller's row keeps both columns. Leaving them out lets the sync
    // lower a retry count without the row looking edited by the game.
    RowData content = row.data;
    content.erase(kNeedsSynced);
    content.erase(kRetries);
    return content;
}

// Decimal text as the columns hold it; false for empty, non-numeric or out-of-range text.
bool readDouble(const std::string& text, double& value)
{
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        // std::stod also accepts "inf" and "nan", which are no usable date or position, so finite
        // values alone pass.
        return used > 0 && std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}

bool readInt(const std::string& text, int& value)
{
    try {
        std::size_t used = 0;
        // std::stoi throws before the assignment, so on failure the caller's value is unchanged.
        // Reading stops at the first character that does not fit: "3.0" gives 3.
        value = std::stoi(text, &used, 10);
        return used > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Settles the row without sending it.
void giveUp(ZPRow row, const std::string& why)
{
    // Clearing the flag takes the row out of waitingRows; otherwise each sync would pick it up
    // again and repeat the alert. The full retry count is restored for the next time the row is
    // marked.
    row[kNeedsSynced] = "0";
    row[kRetries] = std::to_string(kStartingRetries);
    ZPZephrinObjectManager::sharedManager()->setRowValue(row);
    reportRowSyncProblem(why);
}

// The row as stored now when it still holds what was sent; otherwise the "no row" value,
// after the table's alert when it is gone.
ZPRow unchangedRow(const SyncTexts& texts, const std::string& key, const RowData& sent, const std::string& missingAlert)
{
    // The row is read afresh because the game may have edited or deleted it between sending and
    // the reply. Callers must check exists on the result before writing anything back.
    ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(texts.table, key);
    if (!row.exists) {
        reportRowSyncProblem(missingAlert);
        return ZPRow();
    }
    // Example: vote 1 is sent and the player changes it to 0 before the reply. The contents
    // differ, so the reply for 1 neither clears the flag nor uses up a retry, and the new vote
    // stays waiting.
    if (syncedContent(row) != sent) {
        ZPLogMessage(texts.table + " row " + key + " changed since it was sent; it waits for the next sync");
        return ZPRow();
    }
    return row;
}

ZPServerCommandObject::SuccessCallback successCallback(const SyncTexts& texts, const std::string& key, RowData sent)
{
    // The key and the sent content are held by value, since the row they came from is gone when
    // the reply arrives. The texts are held by reference, which their static lifetime allows.
    return [&texts, key, sent = std::move(sent)](const json&) {
        ZPLogMessage(texts.successPrefix + key + " successfully synced");
        ZPRow row = unchangedRow(texts, key, sent, texts.missingOnSuccess);
        if (!row.exists)
            return;
        ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
        // A removed favourite stays in the store until the server confirms the deletion, and only
        // then is its row dropped. needsDeleted is part of the compared content, so a favourite
        // restored while the request was under way does not get here.
        if (texts.table == KaloTables::KaloFavorites && row["needsDeleted"] == "1") {
            store->deleteRow(row);
            return;
        }
        row[kNeedsSynced] = "0";
        row[kRetries] = std::to_string(kStartingRetries);
        store->setRowValue(row);
    };
}

ZPServerCommandObject::FailureCallback failureCallback(const SyncTexts& texts, const std::string& key, RowData sent)
{
    return [&texts, key, sent = std::move(sent)](const json&, const std::string& message) {
        if (texts.logsFailureMessage)
            ZPLogMessage("SetCardConfiguration error: " + message);
        else
            ZPLogMessage(texts.successPrefix + key + " FAILED to synced");
        ZPRow row = unchangedRow(texts, key, sent, texts.missingOnFailure);
        if (!row.exists)
            return;
        // An empty column counts as the full number of retries, so a row that has never been
        // refused needs no preparation.
        int retries = kStartingRetries;
        const std::string stored = row[kRetries];
        if (!stored.empty() && !readInt(stored, retries)) {
            ZPLogMessage(texts.table + " row " + key + ": unreadable " + kRetries + " \"" + stored + "\"; counted as " +
                         std::to_string(kStartingRetries));
            retries = kStartingRetries;
        }
        // From 2, the first refusal stores 1 and the second stores 0, with the flag still set. The
        // third finds 0, clears the flag and puts the count back to 2, so the row is not sent
        // again until something marks it.
        if (retries >= 1) {
            --retries;
        } else {
            row[kNeedsSynced] = "0";
            retries = kStartingRetries;
        }
        row[kRetries] = std::to_string(retries);
        ZPZephrinObjectManager::sharedManager()->setRowValue(row);
    };
}

// Only a refusal the server answered for the row counts a retry down. When the request
// failed as a whole (offline, an unreadable reply) the server never saw the change, so the
// row stays pending, its retries unchanged, for the next sync.
void countRefusalsOnly(const std::shared_ptr<ZPServerCommandObject>& command, const SyncTexts& texts,
                       const std::string& key)
{
    // The command owns this callback, so holding the command by shared pointer here would form a
    // cycle and it would never be freed.
    std::weak_ptr<ZPServerCommandObject> sent = command;
    // The original handler is taken out before the slot is overwritten, and the wrapper calls it
    // for real refusals.
    ZPServerCommandObject::FailureCallback refused = std::move(command->onFailure);
    command->onFailure = [sent, refused, &texts, key](const json& reply, const std::string& message) {
        const std::shared_ptr<ZPServerCommandObject> self = sent.lock();
        // failedWithRequest is read when the callback runs, not when it is built, because the
        // outcome is not known until then. If the command no longer exists, the failure is treated
        // as a refusal.
        if (self && self->failedWithRequest) {
            ZPLogMessage(texts.table + " row " + key + " was not answered (" + message +
                         "); it waits for the next sync");
            return;
        }
        if (refused)
            refused(reply, message);
    };
}

std::vector<ZPRow> waitingRows(const std::string& table)
{
    return ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(table, "needsSynced = 1");
}

// Favourites and upvotes: the entry's user ID and contest number from "user++contest".
bool splitEntryKey(const std::string& entryKey, std::string& user, std::string& contest)
{
    // "42++7" gives user "42" and contest "7". A key that does not split into exactly two parts
    // returns false and leaves both outputs untouched.
    const std::vector<std::string> parts = ZPString::splitString(entryKey, std::string("++"));
    if (parts.size() != 2)
        return false;
    user = parts[0];
    contest = parts[1];
    return true;
}

}  // namespace row_sync_detail

// Turns each waiting row into one command whose callbacks later settle that row. Nothing is sent
// here and the flag stays set, so a row whose request gets no answer is picked up again by a later
// sync.
void addOwnedCardsSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands)
{
    using namespace row_sync_detail;
    const SyncTexts& texts = ownedCardsTexts();
    // waitingRows returns its own vector, so giveUp can write to the store inside the loop without
    // disturbing the iteration.
    for (const ZPRow& row : waitingRows(texts.table)) {
        const std::string key = row.primaryKey();
        double dateModified = 0.0, x = 0.0, y = 0.0;
        int activeLoadout = 0;
        // All four numbers go into a single command, so one unreadable column is enough to give up
        // the whole row. The other rows carry on.
        if (!readDouble(row["dateModified"], dateModified) || !readDouble(row["xLocation"], x) ||
            !readDouble(row["yLocation"], y) || !readInt(row["activeLoadout"], activeLoadout)) {
            giveUp(row, "KaloOwnedCards row " + key + " has unreadable numbers; it is not synced");
            continue;
        }
        std::shared_ptr<ZPServerCommandObject> command = KaloServerCommand::createSetCardConfigurationCommand(
            row["card"], dateModified, static_cast<float>(x), static_cast<float>(y), activeLoadout,
            successCallback(texts, key, syncedContent(row)), failureCallback(texts, key, syncedContent(row)));
        // No command means nothing to send; the row keeps its flag and is looked at again at the
        // next sync.
        if (!command)
            continue;
        // Must come after creation, as it wraps the failure handler already stored in the command,
        // and before the command is queued, so that no reply can reach the unwrapped handler.
        countRefusalsOnly(command, texts, key);
        commands.push_back(std::move(command));
    }
}

// Works like the owned cards, but the command's arguments come out of the entry key, and the row's
// needsDeleted column decides between adding and deleting on the server.
void addFavoriteSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands)
{
    using namespace row_sync_detail;
    const SyncTexts& texts = favoriteTexts();
    for (const ZPRow& row : waitingRows(texts.table)) {
        const std::string key = row.primaryKey();
        const std::string entryKey = row["entryKey"];
        std::string user, contest;
        if (!splitEntryKey(entryKey, user, contest)) {
            giveUp(row, "Strange Favorite Key! Aborting for " + entryKey);
            continue;
        }
        // Both callbacks are made before the choice below, so whichever command is created gets
        // the same pair. Each carries its own copy of the content as it was when sent.
        auto onSuccess = successCallback(texts, key, syncedContent(row));
        auto onFailure = failureCallback(texts, key, syncedContent(row));
        std::shared_ptr<ZPServerCommandObject> command =
            row["needsDeleted"] == "0"
                ? KaloServerCommand::createSetFavoritesAddCommand(user, contest, onSuccess, onFailure)
                : KaloServerCommand::createSetFavoritesDeleteCommand(user, contest, onSuccess, onFailure);
        // The key did split, yet no command came back for its parts. The same key would be tried
        // at each sync, so the row is settled instead of left waiting.
        if (!command) {
            giveUp(row, "Strange Favorite Key! Aborting for " + entryKey);
            continue;
        }
        countRefusalsOnly(command, texts, key);
        commands.push_back(std::move(command));
    }
}

void addUpvoteSyncCommands(std::vector<std::shared_ptr<ZPServerCommandObject>>& commands)
{
    using namespace row_sync_detail;
    const SyncTexts& texts = upvoteTexts();
    for (const ZPRow& row : waitingRows(texts.table)) {
        const std::string key = row.primaryKey();
        const std::string entryKey = row["entryKey"];
        std::string user, contest;
        // The key is checked before the vote, so a row with both damaged is reported for its key.
        if (!splitEntryKey(entryKey, user, contest)) {
            giveUp(row, "Strange Upvote Key! Aborting for " + entryKey);
            continue;
        }
        int vote = 0;
        // An unreadable vote is not sent as 0, which would pass a made-up value to the server; the
        // row is settled with an alert.
        if (!readInt(row["vote"], vote)) {
            giveUp(row, "KaloUpvotes row " + key + " has an unreadable vote; it is not synced");
            continue;
        }
        std::shared_ptr<ZPServerCommandObject> command = KaloServerCommand::createSetUpvotesCommand(
            user, contest, vote, successCallback(texts, key, syncedContent(row)),
            failureCallback(texts, key, syncedContent(row)));
        if (!command) {
            giveUp(row, "Strange Upvote Key! Aborting for " + entryKey);
            continue;
        }
        countRefusalsOnly(command, texts, key);
        commands.push_back(std::move(command));
    }
}

// Collects the waiting rows of the three tables into one list, owned cards first, then upvotes,
// then favourites, and queues it in batches. The batches ignore table borders, so one may hold
// commands of different kinds. With nothing waiting the loop does not run and no empty batch is
// queued.
void ZPProductCommandQueue::periodicSync()
{
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    addOwnedCardsSyncCommands(commands);
    addUpvoteSyncCommands(commands);
    addFavoriteSyncCommands(commands);
    for (std::size_t first = 0; first < commands.size(); first += kMaxSyncBatchCommands) {
        // The last batch takes what is left: if the limit were 10, 25 commands would go out as 10,
        // 10 and 5. Without the minimum the end iterator would run past the vector.
        const std::size_t last = std::min(commands.size(), first + kMaxSyncBatchCommands);
        addCommandBatch(std::make_shared<ZPServerCommandBatch>(
            std::vector<std::shared_ptr<ZPServerCommandObject>>(commands.begin() + static_cast<std::ptrdiff_t>(first),
                                                                commands.begin() + static_cast<std::ptrdiff_t>(last)),
            3));
    }
}
