/*
 * Checks a key-value store with three levels, searched from 1 to 3, of which only level two
 * reaches the disk, and only on a save or a wipe. Most tests build their own ZPEnvironmentManager,
 * write values with setData and read them back raw or through the checked getValueForKey. Building
 * a second manager replays a later launch, because construction loads the saved file. That file is
 * the state the instances share, so the fixture deletes it before and after each test. The secure
 * dictionary that holds it is also used directly, to inspect or replace what is on disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPSecureDictionary.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "NoNewFiles.h"
#include "TestFiles.h"

namespace {

using nlohmann::json;

// Each instance stands for one launch of the app over the same saved file.
class EnvironmentStore : public ::testing::Test {
protected:
    void SetUp() override { removeSavedFile(); }
    void TearDown() override { removeSavedFile(); }

    static std::string savedFile()
    {
        // The part before "-SecureDict.json" is the dictionary key that the tests below load and
        // save directly. The two must agree, or the clean-up would miss the file.
        return ZPFileManager::getBackedUpStoragePathForFile("Persistent_data_store-SecureDict.json");
    }
    static void removeSavedFile()
    {
        // With an error code the removal does not throw, and a file that does not exist is no
        // error.
        std::error_code ignored;
        std::filesystem::remove_all(savedFile(), ignored);
        for (const std::string& left : zptest::temporaryFilesBeside(savedFile()))
            std::filesystem::remove_all(left, ignored);
    }
    // Gives memory separate from the shared manager and from other launches, so values pass
    // between instances only through the file.
    static std::unique_ptr<ZPEnvironmentManager> launch() { return std::make_unique<ZPEnvironmentManager>(); }
};

TEST_F(EnvironmentStore, SharedManagerIsOneInstance)
{
    EXPECT_NE(ZPEnvironmentManager::sharedManager(), nullptr);
    EXPECT_EQ(ZPEnvironmentManager::sharedManager(), ZPEnvironmentManager::sharedManager());
}

TEST_F(EnvironmentStore, LookupsTakeLevelOneThenTwoThenThree)
{
    // The writes go from the last level searched to the first, so each new value must hide the one
    // before it.
    auto env = launch();
    env->setData(std::string("temporary"), "k", Temporary);
    EXPECT_EQ(env->getDataForKey("k"), "temporary");
    env->setData(std::string("persistent"), "k", Persistent);
    EXPECT_EQ(env->getDataForKey("k"), "persistent");
    env->setData(std::string("split"), "k", SplitTest);
    EXPECT_EQ(env->getDataForKey("k"), "split");

    // Empties level one alone, which uncovers the persistent value beneath it.
    env->resetSplitTestData();
    EXPECT_EQ(env->getDataForKey("k"), "persistent");
    // A reset level takes values again.
    EXPECT_TRUE(env->setData(1, "k", 1));
    EXPECT_EQ(env->getDataForKey("k"), 1);

    // Removal acts on one level at a time: with the first two gone the temporary value shows
    // again, and only the third removal makes the key disappear.
    EXPECT_TRUE(env->removeDataForKey("k", 1));
    EXPECT_TRUE(env->removeDataForKey("k", 2));
    EXPECT_EQ(env->getDataForKey("k"), "temporary");
    EXPECT_TRUE(env->removeDataForKey("k", 3));
    EXPECT_FALSE(env->doesDataExistForKey("k"));
}

TEST_F(EnvironmentStore, MissingKeyReadsAsEmptyTextNotNull)
{
    auto env = launch();
    const json value = env->getDataForKey("never set");
    // A stored empty text reads the same way, so only doesDataExistForKey can tell the two apart.
    EXPECT_TRUE(value.is_string());
    EXPECT_EQ(value, "");
    EXPECT_FALSE(env->doesDataExistForKey("never set"));
    // Callers test the type before converting: a number read of it throws.
    EXPECT_THROW(value.get<double>(), json::exception);

    // A level that has been reset must behave like an empty one and not turn the answer into null.
    env->resetSplitTestData();
    EXPECT_EQ(env->getDataForKey("never set"), "");
}

// The checked read: a missing key and a wrongly typed value both give the caller's default,
// never an exception; the wrong type is logged once per key.
TEST_F(EnvironmentStore, CheckedReadsAnswerTheDefaultForMissingOrWronglyTypedValues)
{
    auto env = launch();
    env->setData(true, "flag", Temporary);
    env->setData(json::parse("7.9"), "count", Persistent);
    env->setData(json::parse("-3"), "negative", Persistent);
    // Parsed as a floating-point number. It is whole and fits 64 bits but not an int, so it serves
    // both the successful reads and the range failure below.
    env->setData(json::parse("1e12"), "huge", Temporary);
    // This is 2^53 + 1, which a double cannot hold; a detour through one would give
    // 9007199254740992.
    env->setData(json::parse("9007199254740993"), "exact", Temporary);
    env->setData(std::string("fast"), "mode", Temporary);
    env->setData(std::string(""), "empty", Temporary);
    env->setData(std::string("true"), "textFlag", Temporary);
    env->setData(json::parse("1"), "numberFlag", Temporary);
    env->setData(json::parse(R"({"a": 1})"), "object", Temporary);
    // A stored null counts as a value of the wrong type, not as a missing key, so reading it is
    // logged.
    env->setData(json(), "null", Temporary);

    // All the quiet reads share one capture, so a single comparison with the empty text covers
    // them.
    std::string log = zptest::capturedStdout([&] {
        // Values of the asked type.
        EXPECT_TRUE(env->getValueForKey<bool>("flag", false));
        EXPECT_EQ(env->getValueForKey<int>("count", 0), 7) << "a fraction is cut toward zero";
        EXPECT_EQ(env->getValueForKey<int>("negative", 0), -3);
        EXPECT_FLOAT_EQ(env->getValueForKey<float>("count", 0.0f), 7.9f);
        EXPECT_EQ(env->getValueForKey<double>("huge", 0.0), 1e12);
        EXPECT_EQ(env->getValueForKey<std::int64_t>("huge", 0), 1000000000000);
        EXPECT_EQ(env->getValueForKey<std::int64_t>("exact", 0), 9007199254740993) << "integers are not read as doubles";
        EXPECT_EQ(env->getValueForKey<std::string>("mode", "slow"), "fast");
        EXPECT_EQ(env->getValueForKey<std::string>("empty", "x"), "") << "a stored empty text is a value";
        // Missing keys: the default, quietly, whatever the type.
        EXPECT_TRUE(env->getValueForKey<bool>("missing", true));
        EXPECT_EQ(env->getValueForKey<int>("missing", 42), 42);
        EXPECT_EQ(env->getValueForKey<std::string>("missing", "default"), "default");
    });
    EXPECT_EQ(log, "");

    struct Case {
        const char* key;
        // A callable, because each case asks for a different type and the type is a template
        // argument.
        std::function<bool()> readsDefault;
        const char* logged;
    };
    const Case cases[] = {
        {"textFlag", [&] { return env->getValueForKey<bool>("textFlag", false) == false; },
         "\"textFlag\" holds a string, not a bool"},
        {"numberFlag", [&] { return env->getValueForKey<bool>("numberFlag", false) == false; },
         "\"numberFlag\" holds the number 1, not a bool"},
        {"huge", [&] { return env->getValueForKey<int>("huge", -1) == -1; },
         "\"huge\" holds the number 1000000000000.0, not a whole number in int's range"},
        {"mode", [&] { return env->getValueForKey<double>("mode", 2.5) == 2.5; },
         "\"mode\" holds a string, not a finite number"},
        {"object", [&] { return env->getValueForKey<std::string>("object", "d") == "d"; },
         "\"object\" holds an object, not a string"},
        {"null", [&] { return env->getValueForKey<float>("null", 0.25f) == 0.25f; },
         "\"null\" holds null, not a finite number in float's range"},
    };
    // None of these keys has been misread earlier in this test, so the first read here must log
    // and the second must stay silent. "huge" was read before, but as types that can hold it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        bool gaveDefault = false;
        log = zptest::capturedStdout([&] { gaveDefault = c.readsDefault(); });
        EXPECT_TRUE(gaveDefault);
        EXPECT_NE(log.find("ZPEnvironmentManager getValueForKey: " + std::string(c.logged) + "; the default is used"),
                  std::string::npos)
            << log;
        // A setting read every frame logs once.
        log = zptest::capturedStdout([&] { gaveDefault = c.readsDefault(); });
        EXPECT_TRUE(gaveDefault);
        EXPECT_EQ(log, "");
    }
}

TEST_F(EnvironmentStore, ASecureDictionaryThatIsAbsentLoadsAsAnEmptyObjectItsMembersReadChecked)
{
    // Makes sure that the key is absent, whatever an earlier run left behind.
    ZPSecureDictionary::DeleteSecureDictionaryWithKey("checked-read-test");
    const json absent = ZPSecureDictionary::LoadSecureDictionaryWithKey("checked-read-test");
    EXPECT_EQ(absent, json::object());
    EXPECT_EQ(ZPJSONValue::memberOr<int>(absent, "n", 5, "test"), 5);

    // "n" holds the text "7" and "m" the number 7, so the pair shows that numeric text is not
    // converted.
    ZPSecureDictionary::SaveSecureDictionaryWithKey("checked-read-test", json::parse(R"({"n": "7", "m": 7})"));
    const json saved = ZPSecureDictionary::LoadSecureDictionaryWithKey("checked-read-test");
    ZPSecureDictionary::DeleteSecureDictionaryWithKey("checked-read-test");
    EXPECT_EQ(ZPJSONValue::memberOr<int>(saved, "m", 5, "test"), 7);
    int read = 0;
    // The last argument is the caller's label, which opens the logged line.
    const std::string log = zptest::capturedStdout([&] { read = ZPJSONValue::memberOr<int>(saved, "n", 5, "Reader load"); });
    EXPECT_EQ(read, 5);
    EXPECT_NE(log.find("Reader load: \"n\" holds a string, not a whole number in int's range; the default is used"),
              std::string::npos)
        << log;
    EXPECT_EQ(ZPJSONValue::memberOr<int>(json::array({1}), "n", 5, "test"), 5) << "not an object: quietly the default";
}

TEST_F(EnvironmentStore, NumbersThatAreNotLevelsAreRefused)
{
    auto env = launch();
    // Puts one key in each level, so the final loop can notice a refused call that touched any of
    // them.
    for (int level : {1, 2, 3})
        env->setData(std::string("kept"), "k" + std::to_string(level), level);
    for (int level : {0, 4, -1, 100}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(env->setData(5, "new", level));
        // "k1" exists at level one, so a bad level that was quietly mapped to a real one could
        // replace or hide its value.
        EXPECT_FALSE(env->setData(std::string("x"), "k1", level));
        EXPECT_FALSE(env->removeDataForKey("k" + std::to_string(level), level));
        EXPECT_FALSE(env->removeDataForKey("k2", level));
        EXPECT_FALSE(env->doesDataExistForKey("new"));
    }
    for (int level : {1, 2, 3})
        EXPECT_EQ(env->getDataForKey("k" + std::to_string(level)), "kept");
}

TEST_F(EnvironmentStore, ValuesKeepTheirJsonType)
{
    auto env = launch();
    env->setData<int>(5, "int", 3);
    env->setData<float>(1.5f, "float", 3);
    env->setData<double>(2.0, "double", 3);
    env->setData<bool>(true, "bool", 3);
    env->setData(std::string("text"), "string", 3);
    // Stored as JSON text, although a character pointer could also convert to bool.
    env->setData("literal", "literal", 3);
    env->setData(json::parse(R"({"a":[1,2]})"), "json", 3);

    EXPECT_TRUE(env->getDataForKey("int").is_number_integer());
    EXPECT_TRUE(env->getDataForKey("float").is_number_float());
    // Exact because 1.5 has the same value in float and double; a level such as 0.1f would not
    // equal 0.1 after widening.
    EXPECT_EQ(env->getDataForKey("float"), 1.5);
    EXPECT_TRUE(env->getDataForKey("double").is_number_float());
    EXPECT_TRUE(env->getDataForKey("bool").is_boolean());
    EXPECT_EQ(env->getDataForKey("string"), "text");
    EXPECT_EQ(env->getDataForKey("literal"), "literal");
    EXPECT_EQ(env->getDataForKey("json"), json::parse(R"({"a":[1,2]})"));
}

// The count is the number that a lookup finds, or 0 if there is none or it is not a number. One is
// added and the sum is written to the given level, which need not be the level it was read from.
TEST_F(EnvironmentStore, IncrementCountsFromTheFirstLevelFoundAndWritesTheGivenLevel)
{
    struct Case {
        const char* name;
        std::function<void(ZPEnvironmentManager&)> before;
        int level;
        // The stored sum cut toward zero: 2.6 + 1 is stored as 3.6 and returned as 3, and -3.5 + 1
        // is stored as -2.5 and returned as -2, where rounding down would give -3.
        int result;
        double stored;  // at the given level
        // Differs from the stored sum when a level searched earlier holds the key: with 9 at level
        // one, 10 goes to level three and a lookup still gives 9.
        json lookup;    // what a lookup gives afterwards
    };
    const std::vector<Case> cases = {
        {"missing", [](ZPEnvironmentManager&) {}, 2, 1, 1.0, 1.0},
        {"text", [](ZPEnvironmentManager& e) { e.setData(std::string("abc"), "c", 2); }, 2, 1, 1.0, 1.0},
        {"numeric text", [](ZPEnvironmentManager& e) { e.setData(std::string("4"), "c", 2); }, 2, 1, 1.0, 1.0},
        {"boolean", [](ZPEnvironmentManager& e) { e.setData(true, "c", 2); }, 2, 1, 1.0, 1.0},
        {"object", [](ZPEnvironmentManager& e) { e.setData(json{{"n", 3}}, "c", 2); }, 2, 1, 1.0, 1.0},
        {"fraction", [](ZPEnvironmentManager& e) { e.setData(2.6, "c", 2); }, 2, 3, 3.6, 3.6},
        {"integer", [](ZPEnvironmentManager& e) { e.setData(4, "c", 2); }, 2, 5, 5.0, 5.0},
        {"negative", [](ZPEnvironmentManager& e) { e.setData(-3.5, "c", 2); }, 2, -2, -2.5, -2.5},
        {"level 3 read, level 2 written", [](ZPEnvironmentManager& e) { e.setData(5, "c", 3); }, 2, 6, 6.0, 6.0},
        {"level 1 read, level 3 written", [](ZPEnvironmentManager& e) { e.setData(9, "c", 1); }, 3, 10, 10.0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPEnvironmentManager env;
        c.before(env);
        EXPECT_EQ(env.incrementCountForKey("c", c.level), c.result);
        EXPECT_EQ(env.getDataForKey("c"), c.lookup);
        // Removes the copies at the other levels, since one of them could hide the value just
        // written.
        for (int other : {1, 2, 3}) {
            if (other != c.level)
                env.removeDataForKey("c", other);
        }
        // The count lands at the given level, always as a floating-point number.
        const json atLevel = env.getDataForKey("c");
        EXPECT_TRUE(atLevel.is_number_float()) << atLevel;
        EXPECT_DOUBLE_EQ(atLevel.get<double>(), c.stored);
    }

    // The level the count was read from keeps its value.
    ZPEnvironmentManager env;
    env.setData(5, "c", 3);
    env.incrementCountForKey("c", 2);
    env.removeDataForKey("c", 2);
    EXPECT_EQ(env.getDataForKey("c"), 5);
}

TEST_F(EnvironmentStore, LevelTwoSurvivesALaunchOnlyAfterSaving)
{
    auto first = launch();
    first->setData<int>(5, "coins", Persistent);
    for (int i = 0; i < 5; ++i)
        first->incrementCountForKey("launches", Persistent);
    first->setData(std::string("not saved"), "split", SplitTest);
    first->setData(std::string("not saved"), "temp", Temporary);

    // A launch at this point finds nothing, because setData and the increments have changed only
    // the first instance's memory.
    EXPECT_FALSE(launch()->doesDataExistForKey("coins"));

    ASSERT_TRUE(first->saveEnvironment());
    auto second = launch();
    // The number types survive the file too: 5 comes back as an integer, while the five increments
    // come back as the floating-point 5.0.
    EXPECT_TRUE(second->getDataForKey("coins").is_number_integer());
    EXPECT_EQ(second->getDataForKey("coins"), 5);
    EXPECT_TRUE(second->getDataForKey("launches").is_number_float());
    EXPECT_EQ(second->getDataForKey("launches"), 5.0);
    EXPECT_FALSE(second->doesDataExistForKey("split"));
    EXPECT_FALSE(second->doesDataExistForKey("temp"));

    // The file holds the settings of the default account: only its owner may read it.
    struct stat info {};
    ASSERT_EQ(::stat(savedFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Removing changes memory only, until the next save.
    second->removeAllDataForKey("coins");
    EXPECT_FALSE(second->doesDataExistForKey("coins"));
    EXPECT_TRUE(launch()->doesDataExistForKey("coins"));
    ASSERT_TRUE(second->saveEnvironment());
    EXPECT_FALSE(launch()->doesDataExistForKey("coins"));
}

TEST_F(EnvironmentStore, RemoveAllClearsEveryLevel)
{
    auto env = launch();
    for (int level : {1, 2, 3})
        env->setData(level, "k", level);
    env->setData(1, "other", 2);
    env->removeAllDataForKey("k");
    EXPECT_FALSE(env->doesDataExistForKey("k"));
    EXPECT_EQ(env->getDataForKey("other"), 1);
}

TEST_F(EnvironmentStore, DebugWipeEmptiesLevelTwoOnDiskAtOnce)
{
    auto first = launch();
    first->setData(1, "a", 2);
    first->setData(1, "t", 3);
    ASSERT_TRUE(first->saveEnvironment());
    // Needs no save afterwards: it empties level two both in memory and on disk, and leaves the
    // temporary "t" alone.
    ASSERT_TRUE(first->debugWipePersistentStore());
    EXPECT_FALSE(first->doesDataExistForKey("a"));
    EXPECT_TRUE(first->doesDataExistForKey("t"));
    // An absent dictionary loads as an empty object as well, so this holds whether the wipe
    // empties the file or removes it.
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey("Persistent_data_store"), json::object());
    EXPECT_FALSE(launch()->doesDataExistForKey("a"));
}

TEST_F(EnvironmentStore, DamagedOrForeignSavedFileStartsAnEmptyLevelTwo)
{
    // A file that loads properly but holds an array. The manager must start with an object
    // instead, because nlohmann::json throws when an array is indexed with a text key, and the
    // setData below would do that.
    ZPSecureDictionary::SaveSecureDictionaryWithKey("Persistent_data_store", json::array({1, 2}));
    auto env = launch();
    EXPECT_FALSE(env->doesDataExistForKey("0"));
    EXPECT_TRUE(env->setData(3, "k", 2));
    EXPECT_EQ(env->getDataForKey("k"), 3);

    {
        // The inner block closes the stream, so the text is on disk before the next launch reads
        // it.
        std::ofstream out(savedFile(), std::ios::trunc);
        out << "{\"Checksum\":\"00\",\"Data\":\"{}\"}";
    }
    EXPECT_FALSE(launch()->doesDataExistForKey("k"));
}

TEST_F(EnvironmentStore, FailingSaveReturnsFalseAndKeepsEverything)
{
    auto env = launch();
    env->setData(1, "k", 2);
    ASSERT_TRUE(env->saveEnvironment());
    // Taken while "k" is 1. Memory then moves on to 2, so the comparison at the end can tell
    // whether a failed save touched the file.
    const json before = ZPSecureDictionary::LoadSecureDictionaryWithKey("Persistent_data_store");

    env->setData(2, "k", 2);
    // Starts as true, so a call that throws before assigning cannot pass for a save that returned
    // false.
    bool saved = true;
    ::testing::internal::CaptureStdout();
    {
        // Lives only inside this block. The capture is started before it and read after it because
        // gtest keeps captured output in a temporary file, and the load further down has to open a
        // file too.
        zptest::NoNewFiles noFiles;
        EXPECT_NO_THROW(saved = env->saveEnvironment());
        // The wipe runs only if the save returned false, and its own result then replaces that. A
        // final false therefore means that both failed.
        EXPECT_NO_THROW(saved = saved || env->debugWipePersistentStore());
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    EXPECT_NE(log.find("unable to open file"), std::string::npos) << log;
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey("Persistent_data_store"), before);

    // Text that is not UTF-8 cannot be saved either; the call still returns.
    env->setData(std::string("bad \xff"), "name", 2);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(env->saveEnvironment());
    ::testing::internal::GetCapturedStdout();
    // As long as the bad text stays in level two, each save would fail again, including the one
    // below.
    env->removeDataForKey("name", 2);

    // The next save tries again.
    env->setData(3, "k", 2);
    ASSERT_TRUE(env->saveEnvironment());
    EXPECT_EQ(launch()->getDataForKey("k"), 3);
}

// Both threads increment one key, so reading, adding and writing must happen as one step: if both
// read 10 and both wrote 11, a count would be lost.
TEST_F(EnvironmentStore, TwoThreadsCountingSettingAndSavingLoseNothing)
{
    auto env = launch();
    constexpr int kRounds = 400;
    constexpr int kCountsPerRound = 5;
    auto worker = [&env](const std::string& name) {
        for (int i = 0; i < kRounds; ++i) {
            for (int n = 0; n < kCountsPerRound; ++n)
                env->incrementCountForKey("shared", Persistent);
            // Each thread has a key of its own here, so its last value must be the one from the
            // final round, 399.
            env->setData(i, name, Persistent);
            env->setData(json{{"i", i}}, name + "-temp", Temporary);
            (void)env->getDataForKey(name);
            (void)env->doesDataExistForKey("shared");
            // Happens at rounds 0, 25 and so on up to 375, which is 16 saves a thread, while the
            // other thread may be changing the same level.
            if (i % 25 == 0) {
                EXPECT_TRUE(env->saveEnvironment());
            }
            // Level one holds nothing in this test; the reset is there to run against the lookups
            // of the other thread.
            if (i % 50 == 0)
                env->resetSplitTestData();
        }
    };
    std::thread worker1(worker, "rescan");
    std::thread worker2(worker, "main");
    // Both threads must end before the totals are read, and before env, which they use by
    // reference, is destroyed.
    worker1.join();
    worker2.join();
    // 2 threads * 400 rounds * 5 counts = 4000, written as a double because that is how increments
    // are stored.
    EXPECT_EQ(env->getDataForKey("shared"), 2.0 * kRounds * kCountsPerRound);
    ASSERT_TRUE(env->saveEnvironment());
    auto later = launch();
    EXPECT_EQ(later->getDataForKey("shared"), 2.0 * kRounds * kCountsPerRound);
    EXPECT_EQ(later->getDataForKey("rescan"), kRounds - 1);
    EXPECT_EQ(later->getDataForKey("main"), kRounds - 1);
}

}  // namespace
