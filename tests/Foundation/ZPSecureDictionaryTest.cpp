/*
 * Exercises saving, loading and deleting of checksummed JSON files, mainly in what happens to
 * damaged files and to interrupted saves. A value is stored as compact JSON text in "Data" beside
 * a 32-digit "Checksum". The string functions throw on a missing or altered file, while the
 * dictionary functions built on that format answer a failed load with an empty object and a failed
 * save with an exception. The tests expect a save that fails to leave the previous file as it was,
 * with new content going through a temporary file beside it. The fixture gives each test its own
 * key and removes that key's files before and after.
 */
#include <gtest/gtest.h>

#include "FileSizeLimit.h"

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSecureDictionary.h"
#include "ObjectStore/ZPFileManager.h"
#include "TestFiles.h"
#include "TextShape.h"

using zptest::modeOf;
using zptest::readFile;
using zptest::writeFile;
#include "NoNewFiles.h"

namespace {

using nlohmann::json;

// The suffix must match the one used for saving, or the tests would look at a file that nobody
// writes.
std::string pathOf(const std::string& key)
{
    return ZPFileManager::getBackedUpStoragePathForFile(key + "-SecureDict.json");
}

// The storage folder is fixed for the process, so each test works under its own keys.
class SecureDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test names are unique within a suite, so no two of these tests share a file.
        key = std::string("SD_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        path = pathOf(key);
        // Also cleans up beforehand, since a run that was killed never reached TearDown.
        cleanUp();
    }
    void TearDown() override { cleanUp(); }
    void cleanUp()
    {
        // With an error_code remove_all does not throw on a file system error, and a path that
        // does not exist is no error at all.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        for (const std::string& left : zptest::temporaryFilesBeside(path))
            std::filesystem::remove_all(left, ignored);
    }

    std::string key;
    std::string path;
};

TEST_F(SecureDictionary, ValuesRoundTripThroughAOneLinePrivateFile)
{
    // Any JSON value can be saved, not just an object. The empty object in the last row is also
    // what a failed load returns, so for that row the checks on the file text carry the proof.
    const std::vector<json> values = {
        json::parse(R"({"b":[true,null,2.5],"a":"quote \" and \\ and \n","\u00fc":"\u00e9"})"),
        json::parse(R"([1,"two",{}])"),
        json(42),
        json(-2.5),
        json("plain text"),
        json(nullptr),
        json::object(),
    };
    for (const json& value : values) {
        SCOPED_TRACE(value.dump());
        // Saving the same key again leaves only the newer value.
        ZPSecureDictionary::SaveSecureDictionaryWithKey(key, value);
        EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), value);

        const std::string text = readFile(path);
        EXPECT_TRUE(zptest::matchesShape(text, R"({"Checksum":"{hex:32}","Data":"{any}"})")) << text;
        // Data is the compact JSON text of the value, held as a JSON string.
        EXPECT_EQ(json::parse(text)["Data"], value.dump());
        // 0600 lets the owner read and write and gives the group and others nothing.
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_TRUE(zptest::temporaryFilesBeside(path).empty());
    }
}

TEST_F(SecureDictionary, NonAsciiTextIsStoredAsUtf8)
{
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"name":"J\u00fcrgen"})"));
    // C3 BC is the UTF-8 form of U+00FC. Had the text been written with ASCII escapes, the file
    // would hold a backslash sequence instead and the search would find nothing.
    EXPECT_NE(readFile(path).find("J\xc3\xbcrgen"), std::string::npos);
}

TEST_F(SecureDictionary, KeyNeverSavedLoadsAsEmptyObject)
{
    // A missing file is no error at this layer, so a caller cannot tell "never saved" from "saved
    // as an empty object".
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::object());
}

TEST_F(SecureDictionary, DamagedOrEditedFilesLoadAsEmptyObjectAndStay)
{
    const json saved = json::parse(R"({"coins":1500,"name":"abc"})");
    struct Case {
        const char* name;
        // Gets the text of a freshly saved file and returns what is to be written in its place.
        std::function<std::string(const std::string& text)> damage;
    };
    const std::vector<Case> cases = {
        {"one character of Data",
         [](std::string text) {
             // Four characters replace four and the JSON stays well formed, so only the checksum
             // can reveal the change.
             text.replace(text.find("1500"), 4, "9500");
             return text;
         }},
        {"one character of Checksum",
         [](std::string text) {
             // 12 is the length of "Checksum":" with its three quotes and the colon, so the index
             // points at the first of the 32 hex digits.
             const std::size_t at = text.find("\"Checksum\":\"") + 12;
             // Chooses a digit that differs from the present one, so the text changes whatever the
             // checksum is.
             text[at] = text[at] == '0' ? '1' : '0';
             return text;
         }},
        {"checksum in upper case",
         [](std::string text) {
             // Upper case spells the same hash value, but the load is expected to refuse it: the
             // checksum is matched as text.
             const std::size_t at = text.find("\"Checksum\":\"") + 12;
             for (std::size_t i = at; i < at + 32; ++i)
                 text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
             return text;
         }},
        {"cut short", [](std::string text) { return text.substr(0, text.size() / 2); }},
        {"empty", [](std::string) { return std::string(); }},
        {"Checksum missing", [](std::string text) { return json{{"Data", json::parse(text)["Data"]}}.dump(); }},
        {"Data not a text",
         [](std::string text) {
             json file = json::parse(text);
             // Puts the parsed object where its text was. The content is the same, but Data is no
             // longer a JSON string.
             file["Data"] = json::parse(file["Data"].get<std::string>());
             return file.dump();
         }},
        {"top level not an object", [](std::string text) { return "[" + text + "]"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZPSecureDictionary::SaveSecureDictionaryWithKey(key, saved);
        const std::string damaged = c.damage(readFile(path));
        // A damage that changed nothing would make the load succeed and blame the wrong code, so
        // the row stops here.
        ASSERT_NE(damaged, readFile(path));
        writeFile(path, damaged);
        EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::object());
        // Loading neither deletes nor repairs the file; the damaged text stays on disk.
        EXPECT_EQ(readFile(path), damaged);
    }
}

TEST_F(SecureDictionary, ValidChecksumOverTextThatIsNotJsonLoadsAsEmptyObject)
{
    // SaveSecureString stores any text with a matching checksum, so this file passes the text
    // layer and fails only when the dictionary layer parses it.
    SaveSecureString("{not json", key);
    EXPECT_EQ(LoadSecureStringFromPath(path), "{not json");
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::object());
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SecureDictionary, TextLayerRaisesItsNamedErrors)
{
    try {
        LoadSecureStringFromPath(path);
        // FAIL() records the failure and returns from the test; by default it does not throw, so
        // the handler below cannot swallow it.
        FAIL() << "no error for a missing file";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to open file " + path);
    }
    SaveSecureString("text", key);
    std::string text = readFile(path);
    // Changes the case of one letter in Data while the stored checksum stays that of "text".
    text.replace(text.find("\"text\""), 6, "\"tExt\"");
    writeFile(path, text);
    try {
        LoadSecureStringFromPath(path);
        FAIL() << "no error for a bad checksum";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bad Hash Checksum");
    }
    writeFile(path, "not json");
    // A file that is not JSON surfaces as the JSON library's own exception, so a caller that
    // catches only std::runtime_error would miss it.
    EXPECT_THROW(LoadSecureStringFromPath(path), json::exception);
}

TEST_F(SecureDictionary, DeleteRemovesTheFileOnce)
{
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"a":1})"));
    EXPECT_TRUE(ZPSecureDictionary::DeleteSecureDictionaryWithKey(key));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::object());
    // The second call finds no file and reports false, so the result tells whether something was
    // removed.
    EXPECT_FALSE(ZPSecureDictionary::DeleteSecureDictionaryWithKey(key));
}

TEST_F(SecureDictionary, FailedSavesKeepThePreviousFile)
{
    const json previous = json::parse(R"({"level":7})");
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, previous);
    const std::string previousText = readFile(path);

    // No temporary file can be made.
    try {
        // The guard lives only as long as the try block, so it is gone when the files are read
        // again below.
        zptest::NoNewFiles noFiles;
        ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"level":8})"));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "unable to open file");
    }
    EXPECT_EQ(readFile(path), previousText);
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), previous);

    // Text that is not UTF-8 fails before the disk is touched.
    EXPECT_THROW(ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json{{"name", "bad \xff"}}), json::exception);
    // The byte FF never occurs in UTF-8, and nlohmann's dump() throws on it by default. No text
    // exists yet at that point, so there is nothing to write.
    EXPECT_EQ(readFile(path), previousText);
}

TEST_F(SecureDictionary, SaveCutShortMidFileKeepsThePreviousFile)
{
    const json previous = json::parse(R"({"level":7})");
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, previous);
    const std::string previousText = readFile(path);

    // A child process saves under a file size limit far below the new value: the write
    // either fails as on a full disk or the process is killed in the middle of writing.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while writing" : "full disk");
        // The lambda runs in the child, so its outcome reaches the test only as an exit code or a
        // signal; a gtest failure recorded there would be lost with the process.
        const zptest::ChildEnd end = zptest::runWithFileSizeLimit(512, killed, [&] {
            try {
                // 4096 characters against a limit of 512 bytes make the write stop partway.
                ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json{{"level", std::string(4096, 'x')}});
            } catch (const std::runtime_error& error) {
                // The message separates a failed write from a file that could not be opened, which
                // reads "unable to open file".
                return std::strcmp(error.what(), "unable to write file") == 0 ? 0 : 2;
            } catch (...) {
                return 3;
            }
            return 1;
        });
        if (killed) {
            ASSERT_TRUE(end.signalled);
            // The kernel sends SIGXFSZ to a process that writes past its file size limit, and by
            // default this ends it. When the signal is ignored, the write fails with an error
            // instead, as in the other row.
            EXPECT_EQ(end.signal, SIGXFSZ);
        } else {
            ASSERT_TRUE(end.exited);
            EXPECT_EQ(end.exitCode, 0) << "1: no error raised, 2: wrong text, 3: wrong kind";
            // Checked only for the failed write, since a killed process has no chance to remove
            // its temporary file.
            EXPECT_TRUE(zptest::temporaryFilesBeside(path).empty());
        }
        // The parent looks at the real path: a partly written value must not have reached it in
        // either row.
        EXPECT_EQ(readFile(path), previousText);
        EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), previous);
    }
    // A save after the crash replaces the half-written temporary file.
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"level":8})"));
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::parse(R"({"level":8})"));
}

TEST_F(SecureDictionary, StaleWideTemporaryFileDoesNotWidenTheSavedFile)
{
    writeFile(path + ".tmp", "left over from a crash");
    // chmod sets the mode outright, since the umask may have removed bits at creation. If the save
    // reused this file and renamed it into place, 0666 would pass to the saved file.
    ASSERT_EQ(::chmod((path + ".tmp").c_str(), 0666), 0);
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"a":1})"));
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::parse(R"({"a":1})"));
    EXPECT_EQ(modeOf(path), 0600u);
}

// A link or hard link planted under a temporary file's name is never written through.
TEST_F(SecureDictionary, PlantedTemporaryFilesAreNotWrittenThrough)
{
    const std::string victim = pathOf(key + "-victim");
    const std::string linkTarget = pathOf(key + "-linked");
    writeFile(victim, "precious");
    writeFile(linkTarget, "precious too");
    // The hard link shares its content with the victim, so truncating and writing path + ".tmp"
    // would change the victim too. The symbolic link below leads to linkTarget in the same way.
    std::filesystem::create_hard_link(victim, path + ".tmp");
    std::filesystem::create_symlink(linkTarget, path + ".tmp-000000");
    ZPSecureDictionary::SaveSecureDictionaryWithKey(key, json::parse(R"({"a":1})"));
    EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(key), json::parse(R"({"a":1})"));
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(readFile(linkTarget), "precious too");
    // These two files lie under keys of their own and not under the fixture's path, so the test
    // removes them itself.
    std::filesystem::remove(victim);
    std::filesystem::remove(linkTarget);
}

TEST_F(SecureDictionary, KeysThatAreNotFileNamesAreRefused)
{
    const std::string folder = std::filesystem::path(pathOf("x")).parent_path().string();
    // The first three keys carry path parts. The last has a NUL in the middle, where a C file call
    // would stop and use just "a"; its length of 3 is given because the literal would otherwise
    // end there as well.
    const std::vector<std::string> keys = {"../" + key, key + "/inner", "..", std::string("a\0b", 3)};
    for (const std::string& badKey : keys) {
        SCOPED_TRACE(badKey);
        ::testing::internal::CaptureStdout();
        // Nothing is stored, so the caller's failure path must run, as for an unwritable file.
        try {
            ZPSecureDictionary::SaveSecureDictionaryWithKey(badKey, json::parse(R"({"a":1})"));
            ADD_FAILURE() << "a refused key saved without an error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "unable to open file");
        }
        // Loading and deleting answer a refused key as they do a missing file; only saving raises
        // an error.
        EXPECT_EQ(ZPSecureDictionary::LoadSecureDictionaryWithKey(badKey), json::object());
        EXPECT_FALSE(ZPSecureDictionary::DeleteSecureDictionaryWithKey(badKey));
        // Ends the capture before the next key starts a new one.
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
    }
    // These are the places where the keys would have left something if taken as paths: the parent
    // folder, a subfolder named after the key, and the name cut at the NUL.
    EXPECT_FALSE(std::filesystem::exists(folder + "/../" + key + "-SecureDict.json"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + key));
    EXPECT_FALSE(std::filesystem::exists(folder + "/a"));
}

}  // namespace
