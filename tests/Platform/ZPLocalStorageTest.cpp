/*
 * Exercises the localStorage functions against database files in a temporary home and against the
 * store that an empty path opens. The functions take no handle, so they share one process-wide
 * store: a test calls localStorageInit, then sets, reads, removes or clears, and the fixture frees
 * the store afterwards. Failures appear as a false result or as a line on standard output, which
 * is why several tests capture that stream.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ZPLocalStorage.h"
#include "TempHome.h"

namespace {

class ZPLocalStorageTest : public testing::Test {
protected:
    // Runs after a failed test too, so an open store cannot reach the next test, whose own init
    // would then be ignored.
    void TearDown() override { localStorageFree(); }

    static std::string dbPath(const std::string& name) { return zptest::processHome().file(name); }

    // The marker survives a miss because a failed lookup leaves the output string alone, so tests
    // compare one string instead of a result and a value.
    static std::string get(const std::string& key)
    {
        std::string value = "<missing>";
        localStorageGetItem(key, &value);
        return value;
    }
};

TEST_F(ZPLocalStorageTest, StoresKeysAndValuesLiterally)
{
    localStorageInit(dbPath("literal.sqlite"));
    // A row outside the table below, read back at the end to show that none of the hostile texts
    // deleted or changed it.
    localStorageSetItem("keep", "me");
    // The explicit lengths in the last row keep the embedded zero byte: 3 + 1 + 3 = 7 for the key
    // and 3 + 1 + 5 = 9 for the value. Without them the string would end at "nul".
    const std::vector<std::pair<std::string, std::string>> items = {
        {"plain", "value"},
        {"it's", "a \"quoted\" 'value'"},
        {"x'); DROP TABLE data; --", "'; DELETE FROM data; --"},
        {"' OR '1'='1", "injection"},
        {"%_*?", "wildcards"},
        {"", "empty key"},
        {"empty value", ""},
        {"unicode \xE2\x9C\x93", "\xF0\x9F\x98\x80"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
    };
    for (const auto& [key, value] : items)
        localStorageSetItem(key, value);
    // Reading starts after all the writes, so a key that overwrote another one shows up as a wrong
    // value.
    for (const auto& [key, value] : items) {
        SCOPED_TRACE(key);
        std::string out;
        ASSERT_TRUE(localStorageGetItem(key, &out));
        EXPECT_EQ(out, value);
    }
    // The texts were data, not SQL: the table and its other rows are intact, and a
    // key that reads like a condition matches only itself.
    EXPECT_EQ(get("keep"), "me");
    EXPECT_EQ(get("' OR '1'='2"), "<missing>");
    // The stored key goes on past its zero byte, so the shorter text must miss; a store that cut
    // keys there would find it.
    EXPECT_EQ(get("nul"), "<missing>");
}

TEST_F(ZPLocalStorageTest, SetReplacesAndMissingKeyLeavesOutputAlone)
{
    localStorageInit("");
    localStorageSetItem("k", "one");
    localStorageSetItem("k", "two");
    EXPECT_EQ(get("k"), "two");

    std::string out = "untouched";
    EXPECT_FALSE(localStorageGetItem("never set", &out));
    EXPECT_EQ(out, "untouched");
}

TEST_F(ZPLocalStorageTest, RemoveAndClear)
{
    localStorageInit("");
    localStorageSetItem("a", "1");
    localStorageSetItem("b", "2");

    testing::internal::CaptureStdout();
    // Removing an absent key is no error and must stay as silent as a real removal.
    localStorageRemoveItem("missing");
    localStorageRemoveItem("a");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(get("a"), "<missing>");
    EXPECT_EQ(get("b"), "2");

    testing::internal::CaptureStdout();
    localStorageClear();
    // The second clear meets an already empty table and must print nothing either.
    localStorageClear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(get("b"), "<missing>");

    // Still usable after clearing.
    localStorageSetItem("c", "3");
    EXPECT_EQ(get("c"), "3");
}

TEST_F(ZPLocalStorageTest, FileStorePersistsAcrossReopenAndMemoryStoreDoesNot)
{
    const std::string path = dbPath("persist.sqlite");
    localStorageInit(path);
    localStorageSetItem("score", "42");
    // The free is needed before reopening, since an init on an open store does nothing.
    localStorageFree();
    localStorageInit(path);
    EXPECT_EQ(get("score"), "42");
    localStorageFree();

    // With an empty path the data lives only until the free, so the same sequence loses the score.
    localStorageInit("");
    localStorageSetItem("score", "42");
    localStorageFree();
    localStorageInit("");
    EXPECT_EQ(get("score"), "<missing>");
}

TEST_F(ZPLocalStorageTest, SecondInitWhileOpenKeepsTheFirstDatabase)
{
    const std::string first = dbPath("first.sqlite");
    const std::string second = dbPath("second.sqlite");
    localStorageInit(first);
    localStorageInit(second);
    localStorageSetItem("k", "v");
    localStorageFree();

    // The ignored init must not even create its file; the value is then found in the first one.
    EXPECT_FALSE(std::filesystem::exists(second));
    localStorageInit(first);
    EXPECT_EQ(get("k"), "v");
}

TEST_F(ZPLocalStorageTest, UnusableStoreReportsEachCallAndChangesNothing)
{
    struct Call {
        const char* name;
        void (*run)();
        const char* line;
    };
    const std::vector<Call> calls = {
        {"set", [] { localStorageSetItem("k", "v"); }, "Error in localStorage.setItem()\n"},
        {"get", [] { EXPECT_EQ(get("k"), "<missing>"); }, "Error in localStorage.getItem()\n"},
        {"remove", [] { localStorageRemoveItem("k"); }, "Error in localStorage.removeItem()\n"},
        {"clear", [] { localStorageClear(); }, "Error in localStorage.clear()\n"},
    };
    // Comparing the whole captured text means each call prints its one line and nothing more.
    auto expectEveryCallFails = [&calls] {
        for (const Call& call : calls) {
            SCOPED_TRACE(call.name);
            testing::internal::CaptureStdout();
            call.run();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), call.line);
        }
    };

    {
        SCOPED_TRACE("before init");
        expectEveryCallFails();
    }
    {
        SCOPED_TRACE("database that cannot be opened");
        testing::internal::CaptureStdout();
        // The parent folder does not exist, and SQLite creates a missing file but not a missing
        // folder.
        localStorageInit(dbPath("no-such-folder/db.sqlite"));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Error initializing DB\n"), std::string::npos) << log;
        expectEveryCallFails();
        // Still marked initialised: a second init is ignored until freed.
        localStorageInit("");
        expectEveryCallFails();
    }
    {
        SCOPED_TRACE("after free");
        // The failed init above still counts as initialised, so this free has to come first for
        // the next init to open a working store.
        localStorageFree();
        localStorageInit("");
        localStorageSetItem("k", "v");
        localStorageFree();
        expectEveryCallFails();
    }
}

TEST_F(ZPLocalStorageTest, DefaultPathIsInTheWritableFolder)
{
    const std::string path = localStorageDefaultPath();
    EXPECT_EQ(path, zptest::processHome().path() + "/Documents/LocalStorage.sqlite");
    localStorageInit(path);
    localStorageSetItem("k", "v");
    EXPECT_EQ(get("k"), "v");
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
