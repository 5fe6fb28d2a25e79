/*
 * Stores string pairs through one shared SQLite connection and four statements that are compiled
 * once and then reused. localStorageInit opens the database, creates the table and prepares the
 * statements; set, get, remove and clear then step them under a single mutex. Result codes are
 * mostly OR-ed together, so that one check at the end of a call decides whether to log. A call
 * made before init or after localStorageFree finds null statements, gets SQLITE_MISUSE from the
 * helpers and ends in a log line.
 */
#include "Platform/ZPLocalStorage.h"

#include <sqlite3.h>

#include <mutex>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"

namespace {

struct Store {
    bool initialized = false;
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;
};

Store g_store;
// The statements are shared, so calls from two threads must not interleave.
std::mutex g_mutex;

// Statements that were never prepared (before init, or after a failed open) fail like the
// library's own misuse instead of being handed to it.
int bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    if (!statement)
        return SQLITE_MISUSE;
    // Transient: the library copies the bytes, so the caller's string need not outlive the call.
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int step(sqlite3_stmt* statement)
{
    return statement ? sqlite3_step(statement) : SQLITE_MISUSE;
}

int reset(sqlite3_stmt* statement)
{
    return statement ? sqlite3_reset(statement) : SQLITE_MISUSE;
}

// The argument can be several results OR-ed together. SQLITE_OK is 0 and leaves the others as they
// are, so a bind, step and reset that return 0, 101 and 0 add up to 101, which is SQLITE_DONE.
bool doneOrOk(int codes)
{
    return codes == SQLITE_OK || codes == SQLITE_DONE;
}

int prepare(const char* sql, sqlite3_stmt** statement)
{
    *statement = nullptr;
    return g_store.db ? sqlite3_prepare_v2(g_store.db, sql, -1, statement, nullptr) : SQLITE_MISUSE;
}

void createTable()
{
    sqlite3_stmt* statement = nullptr;
    int codes = prepare("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);", &statement);
    codes |= step(statement);
    codes |= sqlite3_finalize(statement);
    if (!doneOrOk(codes))
        ZPLogMessage("Error in CREATE TABLE");
}

}  // namespace

void localStorageInit(const std::string& fullPath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_store.initialized)
        return;

    int codes = sqlite3_open(fullPath.empty() ? ":memory:" : fullPath.c_str(), &g_store.db);
    // The table has to exist before the statements below are prepared, because SQLite looks up
    // table names while compiling and would reject them in a new database.
    createTable();
    codes |= prepare("SELECT value FROM data WHERE key=?;", &g_store.read);
    codes |= prepare("REPLACE INTO data (key, value) VALUES (?,?);", &g_store.write);
    codes |= prepare("DELETE FROM data WHERE key=?;", &g_store.remove);
    codes |= prepare("DELETE FROM data;", &g_store.clear);
    if (codes != SQLITE_OK)
        ZPLogMessage("Error initializing DB");
    // Set even when a step above failed, so another init does nothing until localStorageFree has
    // run.
    g_store.initialized = true;
}

void localStorageFree()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_store.initialized)
        return;
    // Statements go before the connection, since sqlite3_close refuses to close while any are
    // unfinalised. Finalising a null statement does nothing.
    sqlite3_finalize(g_store.read);
    sqlite3_finalize(g_store.write);
    sqlite3_finalize(g_store.remove);
    sqlite3_finalize(g_store.clear);
    sqlite3_close(g_store.db);
    // Back to null pointers, so later calls fail in the helpers instead of reaching finalised
    // statements.
    g_store = Store{};
}

void localStorageSetItem(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int codes = bindText(g_store.write, 1, key);
    codes |= bindText(g_store.write, 2, value);
    codes |= step(g_store.write);
    // A stepped statement must be reset before it accepts new bindings; without this the next
    // call's bind would be refused.
    codes |= reset(g_store.write);
    if (!doneOrOk(codes))
        ZPLogMessage("Error in localStorage.setItem()");
}

bool localStorageGetItem(const std::string& key, std::string* out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int codes = reset(g_store.read);
    codes |= bindText(g_store.read, 1, key);
    const int stepped = step(g_store.read);
    codes |= stepped;
    if (codes != SQLITE_OK && codes != SQLITE_ROW && codes != SQLITE_DONE) {
        ZPLogMessage("Error in localStorage.getItem()");
        // A failed step would otherwise come back from the next call's reset.
        reset(g_store.read);
        return false;
    }
    bool found = false;
    if (stepped == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(g_store.read, 0));
        // Asked for after the text, so it counts the bytes of that UTF-8 form. Using the count
        // keeps a value with an embedded zero byte whole.
        const int size = sqlite3_column_bytes(g_store.read, 0);
        if (out)
            *out = text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
        found = true;
    }
    // Release the row so the open read does not hold the database's lock until the next call.
    reset(g_store.read);
    return found;
}

void localStorageRemoveItem(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    int codes = bindText(g_store.remove, 1, key);
    codes |= step(g_store.remove);
    codes |= reset(g_store.remove);
    if (!doneOrOk(codes))
        ZPLogMessage("Error in localStorage.removeItem()");
}

void localStorageClear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const int codes = step(g_store.clear);
    reset(g_store.clear);
    if (!doneOrOk(codes))
        ZPLogMessage("Error in localStorage.clear()");
}

std::string localStorageDefaultPath()
{
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    // Without a FileUtils instance the path is empty, which localStorageInit answers with an
    // in-memory database.
    return utils ? utils->getWritablePath() + "LocalStorage.sqlite" : std::string();
}
