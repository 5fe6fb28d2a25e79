// ZPProductCommandQueue: the reply's signature check and its client commands.

#include "Product/ZPProductCommandQueue.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <exception>
#include <set>

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Screens/ZPScreen.h"

using nlohmann::json;

namespace client_commands_detail {

// The signature sits inside the reply text: 22 characters of content, 40 of signature, then the
// rest of the content. verifyResponseSignature cuts it out by these two numbers, so the shortest
// reply it can examine has 62 characters.
constexpr std::size_t kSignatureStart = 22;
constexpr std::size_t kSignatureLength = 40;
constexpr std::size_t kSuffixPhraseLength = 67;
constexpr std::size_t kKeyPhraseLength = 51;
// A row written to this table is also an order: AddToTables stores it like other rows and queues
// the deletion of the row it names.
constexpr const char* kRowDeleteTable = "ZPRowDelete";

void reportClientCommandProblem(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::string settingText(const char* key)
{
    return ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(key, std::string());
}

// A row key as the store keeps it: a number becomes the text of its double value
// ("7.000000"), as the store writes numbers; a text is taken as it is. False for anything else.
bool keyText(const json& value, std::string& key)
{
    if (value.is_number()) {
        key = std::to_string(value.get<double>());
        return true;
    }
    if (value.is_string()) {
        key = value.get<std::string>();
        return true;
    }
    return false;
}

// A table the server may write: configured, and not one of the store's own bookkeeping tables.
bool serverWritable(const std::string& table)
{
    const ZPObjectTableSchema* schema = ZPZephrinObjectConfig::getTable(table);
    return schema != nullptr && !schema->local;
}

// Commits the transaction on every way out, as the store's own writes do.
struct TransactionScope {
    explicit TransactionScope(ZPZephrinObjectManager* store) : store_(store) { store_->beginTransaction(); }
    // Also runs while an exception unwinds, so rows written before the throw are committed and the
    // transaction does not stay open.
    ~TransactionScope() { store_->endTransaction(); }
    // A copy would end the same transaction a second time.
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    ZPZephrinObjectManager* store_;
};

std::string textMember(const json& object, const char* name)
{
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace client_commands_detail

// The signed text is the reply with the 40 signature characters cut out and its two halves joined.
// The MD5 of the suffix phrase is appended to it, the MD5 of the key phrase goes in as the second
// argument of HMACSHA1, and the result must equal the characters that were cut out.
bool ZPProductCommandQueue::verifyResponseSignature(const std::string& replyText) const
{
    using namespace client_commands_detail;
    const std::string suffixPhrase = settingText(ZPServerReplyKeys::kSuffixPhraseKey);
    const std::string keyPhrase = settingText(ZPServerReplyKeys::kKeyPhraseKey);
    if (suffixPhrase.size() != kSuffixPhraseLength || keyPhrase.size() != kKeyPhraseLength) {
        ZPLogMessage(std::string("ZPProductCommandQueue verifyResponseSignature: the reply phrases (") +
                     ZPServerReplyKeys::kSuffixPhraseKey + ", " + ZPServerReplyKeys::kKeyPhraseKey +
                     ") are not configured; every reply is refused");
        return false;
    }
    // Must come before the substr calls below, which throw std::out_of_range for a start past the
    // end. A text of 61 characters is refused here; one of 62 goes on with an empty second half.
    if (replyText.size() < kSignatureStart + kSignatureLength)
        return false;
    const std::string expected = replyText.substr(kSignatureStart, kSignatureLength);
    const std::string signedText =
        replyText.substr(0, kSignatureStart) + replyText.substr(kSignatureStart + kSignatureLength);
    const std::string computed = ZPCrypto::HMACSHA1(signedText + ZPCrypto::MD5(suffixPhrase), ZPCrypto::MD5(keyPhrase));
    // The sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both
    // buffers. Its running time does not depend on where the first difference lies.
    return computed.size() == expected.size() && CRYPTO_memcmp(computed.data(), expected.data(), expected.size()) == 0;
}

// The commands run in array order, and those that change tables also collect keys and deletions on
// the way. After the last command each collected table gets its notification, and the deletions
// come at the very end. Listeners thus hear of a table once per reply, when all its commands have
// run.
void ZPProductCommandQueue::runClientCommands(json& commands, std::shared_ptr<ZPServerCommandBatch> batch)
{
    using namespace client_commands_detail;
    ZPSimpleTimer timer;
    ModifiedKeys modified;
    Deletions deletions;

    const std::size_t count = commands.is_array() ? commands.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Not const: a response is handed over to the command it answers.
        json& command = commands[i];
        auto name = command.is_object() ? command.find("command") : command.end();
        if (!command.is_object() || name == command.end() || !name->is_string()) {
            reportClientCommandProblem("No command variable in command array");
            continue;
        }
        // A reference into the command itself. It stays valid for the catch below because
        // RespondToIndex moves away the "response" member and leaves "command" in place.
        const std::string& commandName = name->get_ref<const std::string&>();
        // One bad client command must not stop the others.
        try {
            // The name must match exactly, upper and lower case included. "DebugOnlyMessage" is
            // accepted without any action; a name not listed here is reported and the loop goes
            // on.
            if (commandName == "AddToTables")
                runClientCommand_AddToTables(command, modified, deletions);
            else if (commandName == "ClearTable")
                runClientCommand_ClearTable(commands, i, modified);
            else if (commandName == "RespondToIndex")
                runClientCommand_RespondToIndex(command, *batch);
            else if (commandName == "SetUserData")
                runClientCommand_SetUserData(command);
            else if (commandName == "GotReward")
                runClientCommand_GotReward(command);
            else if (commandName == "SwitchUser")
                runClientCommand_SwitchUser(command);
            else if (commandName == "ShowMessage")
                runClientCommand_ShowMessage(command);
            else if (commandName == "Reset")
                runClientCommand_Reset(*batch);
            else if (commandName == "RequestTablesRefresh")
                runClientCommand_RequestTablesRefresh();
            else if (commandName != "DebugOnlyMessage")
                reportClientCommandProblem("Unimplemented client command " + commandName + " executed");
        } catch (const std::exception& e) {
            // What the command did before it threw stays: keys it had already collected are still
            // announced below, and deletions it had queued are still carried out.
            ZPLogMessage("ZPProductCommandQueue runClientCommands: " + commandName + " failed: " + e.what());
        }
    }

    // One notification per table, in order of table name, however many commands touched it.
    for (auto& [table, keys] : modified) {
        const std::string notification = ZPZephrinObjectManager::getNotificationNameForTypeUpdate(table);
        json payload = json::object();
        payload["ModifiedKeys"] = keys;
        ZPNotificationManager::sharedManager()->emitNotification(notification, &payload);
        ZPScreen::sendScreenNotification(notification, payload);
    }

    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Runs after all commands, so a row that the same reply both adds and orders deleted ends up
    // deleted, whichever came first. The row's files are removed before the row itself.
    for (const auto& [table, key] : deletions) {
        ZPFileManager::removeAllFilesForPackageKey(key, table, nullptr);
        store->deleteRow(table, key);
    }

    ZPLogMessage("Finished processing server commands in " + std::to_string(timer.GetElapsedTime()));
}

// Stores the rows of each table under "data", then the delete times, in one transaction. Unusable
// tables and rows are passed over one by one, so the good ones beside them are still stored.
void ZPProductCommandQueue::runClientCommand_AddToTables(const json& command, ModifiedKeys& modified,
                                                         Deletions& deletions)
{
    using namespace client_commands_detail;
    ZPSimpleTimer timer;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Static because data below is a reference and needs an object that outlives the expression.
    // With no usable "data" the table loop does nothing, but "last_delete" is still applied.
    static const json kNoData = json::object();
    auto found = command.find("data");
    const json& data = found != command.end() && found->is_object() ? *found : kNoData;
    if (found != command.end() && !found->is_object())
        reportClientCommandProblem("AddToTables: \"data\" is not an object");

    int added = 0;
    {
        TransactionScope transaction(store);
        for (auto table = data.begin(); table != data.end(); ++table) {
            const std::string& name = table.key();
            const json& rows = table.value();
            const std::size_t rowCount = rows.is_array() || rows.is_object() ? rows.size() : rows.is_null() ? 0 : 1;
            ZPLogMessage("ADDING " + std::to_string(rowCount) + " TO " + name);
            if (!ZPZephrinObjectConfig::getTable(name))
                continue;
            if (!serverWritable(name)) {
                reportClientCommandProblem("AddToTables: the store's own table " + name +
                                           " is not written by the server");
                continue;
            }
            // Taking the reference creates the entry, so runClientCommands announces the table
            // even when no row follows, then with an empty key list.
            std::vector<std::string>& keys = modified[name];
            const std::string primaryKey = store->getPrimaryKeyForType(name);
            if (!rows.is_array() && !rows.is_object())
                continue;
            for (const json& row : rows) {
                if (!row.is_object()) {
                    reportClientCommandProblem("AddToTables: a row of " + name + " is not an object");
                    continue;
                }
                store->setRowValue(row, name);
                // The deletion is only queued here; runClientCommands carries it out after the
                // commands and notifications. Both members must be texts: a rowKey given as the
                // number 12 reads as empty and is reported, while the order row itself is already
                // stored.
                if (name == kRowDeleteTable) {
                    const std::string deleteTable = textMember(row, "tableName");
                    const std::string deleteKey = textMember(row, "rowKey");
                    if (serverWritable(deleteTable) && !deleteKey.empty())
                        deletions.emplace_back(deleteTable, deleteKey);
                    else
                        reportClientCommandProblem("AddToTables: a row deletion names no table of the server (" +
                                                   deleteTable + ")");
                }
                // A row whose primary key is missing or neither number nor text is stored and
                // counted all the same; it is just absent from the announced keys.
                auto keyMember = row.find(primaryKey);
                std::string key;
                if (keyMember != row.end() && keyText(*keyMember, key))
                    keys.push_back(std::move(key));
                ++added;
            }
        }
        // Inside the transaction, so the rows and the delete times that came with them are
        // committed together.
        applyLastDeleteTimes(command);
    }
    ZPLogMessage("Added " + std::to_string(added) + " items to tables in " + std::to_string(timer.GetElapsedTime()));
}

void ZPProductCommandQueue::applyLastDeleteTimes(const json& command)
{
    auto lastDelete = command.find("last_delete");
    if (lastDelete == command.end() || !lastDelete->is_object())
        return;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (auto time = lastDelete->begin(); time != lastDelete->end(); ++time) {
        // One time that is not a number is reported and the others still reach the store.
        if (time->is_number())
            store->setServerDeleteTimeForType(time.key(), time->get<double>());
        else
            client_commands_detail::reportClientCommandProblem("AddToTables: the delete time of " + time.key() +
                                                               " is not a number");
    }
}

// Clears a table except for the rows that later AddToTables commands of the same reply bring back;
// those stay in place until they are written. With stored keys a, b and c and a later command
// adding b, only a and c are deleted and collected here.
void ZPProductCommandQueue::runClientCommand_ClearTable(const json& commands, std::size_t index, ModifiedKeys& modified)
{
    using namespace client_commands_detail;
    const json& command = commands[index];
    auto tableMember = command.find("table");
    if (tableMember == command.end() || !tableMember->is_string()) {
        ZPShowMessage("DATABASE ERROR", "Failed to clear table due to bad command");
        return;
    }
    const std::string table = tableMember->get<std::string>();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    if (ZPZephrinObjectConfig::getTable(table) && !serverWritable(table)) {
        reportClientCommandProblem("ClearTable: the store's own table " + table + " is not cleared by the server");
        return;
    }
    // Only a report: the clear goes ahead for such a table too.
    if (!store->isUserSpecificTable(table))
        reportClientCommandProblem("Clear received and should no longer happen for table " + table);

    std::set<std::string> keys = store->getAllNonBundledPackageKeysForType(table);
    if (keys.empty())
        return;
    ZPLogMessage("Starting delete with " + std::to_string(keys.size()));
    // Starts behind this command, so rows added by an earlier command of the reply are not spared.
    for (std::size_t later = index + 1; later < commands.size(); ++later)
        for (const std::string& key : findKeysAddedLater(table, commands[later]))
            keys.erase(key);
    ZPLogMessage("Ending delete with " + std::to_string(keys.size()));
    if (keys.empty())
        return;
    const std::vector<std::string> ordered(keys.begin(), keys.end());
    deleteRowsWithKeys(table, ordered);
    // Appends, because an earlier command may already have collected keys for this table.
    std::vector<std::string>& modifiedKeys = modified[table];
    modifiedKeys.insert(modifiedKeys.end(), ordered.begin(), ordered.end());
}

// Lists the keys that one command will store in the table. Anything other than an AddToTables with
// rows for that table gives an empty list, so the caller can pass each later command without
// looking at it first.
std::vector<std::string> ZPProductCommandQueue::findKeysAddedLater(const std::string& table, const json& command)
{
    std::vector<std::string> keys;
    if (!command.is_object() || command.value("command", json()) != "AddToTables")
        return keys;
    auto data = command.find("data");
    if (data == command.end() || !data->is_object() || !data->contains(table))
        return keys;
    const json& rows = (*data)[table];
    if (!rows.is_array() && !rows.is_object())
        return keys;
    const std::string primaryKey = ZPZephrinObjectManager::sharedManager()->getPrimaryKeyForType(table);
    for (const json& row : rows) {
        std::string key;
        bool found = false;
        if (row.is_object()) {
            // "ID" stands in when the row lacks the table's own primary key name.
            auto member = row.find(primaryKey);
            if (member == row.end())
                member = row.find("ID");
            // Read as AddToTables will store it, so a numeric key brought back survives.
            found = member != row.end() && client_commands_detail::keyText(*member, key);
        }
        if (found)
            keys.push_back(std::move(key));
        else
            client_commands_detail::reportClientCommandProblem("Issue with primary key missing from add table");
    }
    return keys;
}

void ZPProductCommandQueue::deleteRowsWithKeys(const std::string& table, const std::vector<std::string>& keys)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    client_commands_detail::TransactionScope transaction(store);
    for (const std::string& key : keys)
        store->deleteRow(table, key);
}

void ZPProductCommandQueue::runClientCommand_RespondToIndex(json& command, ZPServerCommandBatch& batch)
{
    // The index counts the request's entries, which leave out "SyncAllTableTimes".
    auto indexMember = command.find("index");
    std::shared_ptr<ZPServerCommandObject> answered;
    // Only a JSON integer selects a command: 1.0, "1" or a missing index finds none and ends in
    // the report below, as does a number beyond the last entry.
    if (indexMember != command.end() && indexMember->is_number_integer()) {
        const long long wanted = indexMember->get<long long>();
        long long entry = 0;
        // With a batch of SyncAllTableTimes, Buy and Sell and index 1, the first is skipped, Buy
        // is entry 0 and Sell is entry 1, so Sell is answered.
        for (const auto& candidate : batch.commands) {
            if (candidate->command == "SyncAllTableTimes")
                continue;
            if (entry++ == wanted) {
                answered = candidate;
                break;
            }
        }
    }
    if (!answered) {
        client_commands_detail::reportClientCommandProblem(
            "RespondToIndex for no command of the batch: " +
            (indexMember != command.end() ? indexMember->dump() : "none"));
        return;
    }
    auto responseMember = command.find("response");
    // The reply's own member, not a copy of it; a success takes it over.
    json noResponse;
    // Without a "response" the callbacks get a JSON null, held by the local above for as long as
    // this method runs.
    json& response = responseMember != command.end() ? *responseMember : noResponse;
    // Only the boolean true means failure. An absent member, false or the text "true" leads to the
    // success branch.
    auto failed = command.find("failed");
    // The state is set first, so a callback that throws is still not answered twice.
    if (failed != command.end() && *failed == true) {
        const std::string error = client_commands_detail::textMember(command, "error");
        answered->responseState = 3;
        if (answered->onFailure)
            answered->onFailure(response, error);
        else
            client_commands_detail::reportClientCommandProblem("Caller did not provide a handler for error: " + error);
    } else {
        answered->responseState = 1;
        // The response is moved out, so the command's "response" must not be read after this call.
        answered->succeedWithOwnAnswer(std::move(response));
    }
}

// Looks only at the front command. If it is SyncAllTableTimes it is marked with state 2 before the
// reset is requested, and neither of its callbacks is called here.
void ZPProductCommandQueue::runClientCommand_Reset(ZPServerCommandBatch& batch)
{
    if (!batch.commands.empty() && batch.commands.front()->command == "SyncAllTableTimes")
        batch.commands.front()->responseState = 2;
    ZPLifecycleManager::sharedManager()->requestReset();
}

void ZPProductCommandQueue::runClientCommand_SwitchUser(const json& command)
{
    const std::string user = client_commands_detail::textMember(command, "user");
    const std::string secret = client_commands_detail::textMember(command, "secret");
    // A missing, empty or non-text member ends here, before the identity manager is touched.
    if (user.empty() || secret.empty()) {
        client_commands_detail::reportClientCommandProblem(
            "Got a switch user command with an invalud user/secret pair");
        return;
    }
    ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>(user, secret));
}

void ZPProductCommandQueue::runClientCommand_ShowMessage(const json& command)
{
    ZPShowMessage(client_commands_detail::textMember(command, "message"),
                  client_commands_detail::textMember(command, "title"));
}

void ZPProductCommandQueue::runClientCommand_RequestTablesRefresh()
{
    // Both handlers are empty, so neither outcome of this request is acted on here.
    ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
}

void ZPProductCommandQueue::runClientCommand_SetUserData(const json& command)
{
    // The reply's command stays as it came; the record may gain members.
    json data = command;
    ZPProductUserManager::sharedManager()->ingestNewUserData(data);
}

void ZPProductCommandQueue::runClientCommand_GotReward(const json& command)
{
    // The shared pointer keeps the handler alive for the length of the call.
    if (const std::shared_ptr<KaloRewardHandlerHook> rewards = KaloRewardHandlerHook::registeredHook())
        rewards->addRewardFromJson(command);
    else
        ZPLogMessage("ZPProductCommandQueue GotReward: no reward manager is registered; the reward is not shown: " +
                     command.dump());
}
