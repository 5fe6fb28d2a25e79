/*
 * Exercises a keychain through get, set and erase, then checks what the file backend leaves on
 * disk. One parameterised suite runs the same body against the file and the memory backend; the
 * remaining tests use HostKeychain alone and look directly at items.json and its .bak and .damaged
 * neighbours. Each fixture sets up a temporary home first and derives the folder from it, and
 * several tests open another instance on that folder to read back what the first one wrote.
 * Refusals and recoveries are reported on stdout, so the log checks capture it around the calls.
 */
#include <gtest/gtest.h>

#include "FileSizeLimit.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostKeychain.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"
#include "TempHome.h"
#include "TestFiles.h"

using zptest::modeOf;
using zptest::readFile;

namespace {

using zhost::HostKeychain;
using zhost::IKeychain;

// ---------------------------------------------------------------------------------------
// Both backends behave alike.

struct Backend {
    const char* name;
    // The folder is where items should be kept; the memory backend ignores it, so both factories
    // fit one signature.
    std::function<std::shared_ptr<IKeychain>(const std::string& folder)> make;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a Backend would be shown as raw bytes.
void PrintTo(const Backend& backend, std::ostream* out)
{
    *out << backend.name;
}

class KeychainBackend : public ::testing::TestWithParam<Backend> {
protected:
    // Must stay above keychain: members are initialised in declaration order, and the keychain's
    // folder comes from home.file(). Destruction runs in reverse, so the fixture lets go of the
    // keychain before the home.
    zptest::TempHome home;
    std::shared_ptr<IKeychain> keychain = GetParam().make(home.file("Keychain"));
};

TEST_P(KeychainBackend, StoresReplacesAndErasesBytes)
{
    // The explicit length of 6 keeps the bytes after the embedded NUL; built from the literal
    // alone, the string would end after "a". Byte 0xff is not valid in UTF-8, so a backend that
    // put values into JSON as they are would fail here.
    const std::string binary("a\0b\xff\n\"", 6);
    EXPECT_FALSE(keychain->get("missing").has_value());

    ASSERT_TRUE(keychain->set("binary", binary));
    ASSERT_TRUE(keychain->set("empty", ""));
    ASSERT_TRUE(keychain->set("text", "first"));
    ASSERT_TRUE(keychain->set("text", "second"));
    EXPECT_EQ(keychain->get("binary"), binary);
    // An empty value is a stored item, not a missing one: get has to return an optional that holds
    // "".
    EXPECT_EQ(keychain->get("empty"), std::string());
    EXPECT_EQ(keychain->get("text"), "second");

    EXPECT_TRUE(keychain->erase("text"));
    EXPECT_FALSE(keychain->get("text").has_value());
    // Erasing what is not there is not a failure: the item is gone either way.
    EXPECT_TRUE(keychain->erase("text"));
    EXPECT_EQ(keychain->get("binary"), binary);
}

// The last argument turns Backend::name into the test's suffix, giving .../File and .../Memory, so
// names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Keychain, KeychainBackend,
                         ::testing::Values(Backend{"File",
                                                   [](const std::string& folder) {
                                                       return std::make_shared<HostKeychain>(folder);
                                                   }},
                                           Backend{"Memory",
                                                   [](const std::string&) { return zhost::makeMemoryKeychain(); }}),
                         [](const ::testing::TestParamInfo<Backend>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// The file backend

class HostKeychainFile : public ::testing::Test {
protected:
    zptest::TempHome home;
    // The order home, folder, file matters, since each initialiser uses the member above it.
    std::string folder = home.file("Keychain");
    std::string file = folder + "/items.json";
};

TEST_F(HostKeychainFile, WritesAPrivateFileInAPrivateFolderThatANewInstanceReads)
{
    HostKeychain first(folder);
    ASSERT_TRUE(first.set("DEVICE_INSTALL_DATE_KEY", "1700000000"));
    EXPECT_EQ(first.filePath(), file);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);

    // {service: {key: base64(value)}}
    const nlohmann::json content = nlohmann::json::parse(readFile(file));
    // Ten value bytes become 16 base64 characters: three full groups of three give 12, and the
    // last byte gives "MA==". The nested braces build objects because each inner list is a pair
    // that starts with a string.
    EXPECT_EQ(content, (nlohmann::json{{HostKeychain::kDefaultService, {{"DEVICE_INSTALL_DATE_KEY", "MTcwMDAwMDAwMA=="}}}}));

    HostKeychain later(folder);
    EXPECT_EQ(later.get("DEVICE_INSTALL_DATE_KEY"), "1700000000");
    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // One write leaves no items.json.bak yet either; the tests that rely on that copy write at
    // least twice first.
    EXPECT_EQ(names, std::vector<std::string>{"items.json"});
}

TEST_F(HostKeychainFile, DefaultFolderIsTheHomeKeychainFolder)
{
    HostKeychain keychain;
    ASSERT_TRUE(keychain.set("k", "v"));
    EXPECT_EQ(keychain.filePath(), zhost::HostPaths::keychain() + "/items.json");
    // Checked against the fixture's own path as well, so HostPaths has to follow the temporary
    // home for this to hold.
    EXPECT_EQ(keychain.filePath(), home.file("Keychain/items.json"));
    EXPECT_EQ(modeOf(keychain.filePath()), 0600u);
    EXPECT_EQ(modeOf(home.file("Keychain")), 0700u);
}

TEST_F(HostKeychainFile, ServicesSharingTheFileKeepTheirOwnItems)
{
    HostKeychain app(folder);
    HostKeychain other(folder, "other.service");
    ASSERT_TRUE(app.set("key", "app"));
    ASSERT_TRUE(other.set("key", "other"));
    // Both services use the same key, so an erase that ignored the service would take the app's
    // item too.
    ASSERT_TRUE(other.erase("key"));
    EXPECT_EQ(app.get("key"), "app");
    EXPECT_FALSE(other.get("key").has_value());
}

TEST_F(HostKeychainFile, RefusesAndReportsAFileOrFolderOthersCanReach)
{
    struct Case {
        const char* name;
        // Gets both paths, changes one of them and returns the system call's result, so 0 means
        // the case is really set up.
        std::function<int(const std::string& folder, const std::string& file)> widen;
        // Giving a file to another user takes root's rights, so these cases are passed over for an
        // ordinary user.
        bool needsRoot;
    };
    // The modes cover separate bits: 0640 lets only the group read, while 0602 lets others write
    // but not read. A check for readability by others alone would miss both.
    const std::vector<Case> cases = {
        {"file world-readable", [](auto&, auto& f) { return ::chmod(f.c_str(), 0644); }, false},
        {"file group-readable", [](auto&, auto& f) { return ::chmod(f.c_str(), 0640); }, false},
        {"file world-writable", [](auto&, auto& f) { return ::chmod(f.c_str(), 0602); }, false},
        {"folder open to others", [](auto& d, auto&) { return ::chmod(d.c_str(), 0755); }, false},
        {"folder open to group", [](auto& d, auto&) { return ::chmod(d.c_str(), 0770); }, false},
        {"file of another user", [](auto&, auto& f) { return ::chown(f.c_str(), 65534, 65534); }, true},
        {"folder of another user", [](auto& d, auto&) { return ::chown(d.c_str(), 65534, 65534); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // Starts each case from a new folder, because the one before left its mode or owner
        // changed and the first set would be refused.
        std::filesystem::remove_all(folder);
        HostKeychain keychain(folder);
        ASSERT_TRUE(keychain.set("CurrentUser", "secret-value-1"));
        ASSERT_EQ(c.widen(folder, file), 0);
        // Taken after the change but before the calls, to show that a refused set or erase leaves
        // the content untouched.
        const std::string before = readFile(file);

        ::testing::internal::CaptureStdout();
        const auto value = keychain.get("CurrentUser");
        const bool stored = keychain.set("CurrentUser", "secret-value-2");
        const bool erased = keychain.erase("CurrentUser");
        const std::string log = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE(value.has_value());
        EXPECT_FALSE(stored);
        EXPECT_FALSE(erased);
        EXPECT_EQ(readFile(file), before);
        EXPECT_NE(log.find("KEYCHAIN: refusing"), std::string::npos) << log;
        // The common prefix matches both the stored value and the one set was refused.
        EXPECT_EQ(log.find("secret-value"), std::string::npos) << log;
    }
}

TEST_F(HostKeychainFile, DamagedFileReadsAsNothingAndIsKeptAsideOnTheNextWrite)
{
    HostKeychain keychain(folder);
    // A single write, so there is no items.json.bak to fall back on and the damaged file has to
    // read as nothing.
    ASSERT_TRUE(keychain.set("k", "v"));
    {
        // The inner block closes the stream, which flushes the cut-off JSON to disk before get
        // reads it.
        std::ofstream out(file, std::ios::trunc);
        out << "{\"com.kalovex";
    }
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(keychain.get("k").has_value());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("damaged"), std::string::npos) << log;

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(keychain.set("k", "new"));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(keychain.get("k"), "new");
    // The damaged bytes are kept exactly as they were, under a new name, rather than overwritten.
    EXPECT_EQ(readFile(folder + "/items.json.damaged"), "{\"com.kalovex");
}

// The secret is written once and other items after it: whichever file a fault damages or
// removes, the other still holds it, and the next write makes a good file again.
TEST_F(HostKeychainFile, TheAccountSurvivesOneDamagedOrMissingFile)
{
    const std::string previous = folder + "/items.json.bak";
    // "emptied" leaves a file of zero length, which must count as damage and not as a keychain
    // without items; otherwise the copy would not be used.
    for (const char* damage : {"garbled", "emptied", "removed"}) {
        SCOPED_TRACE(damage);
        std::filesystem::remove_all(folder);
        HostKeychain keychain(folder);
        ASSERT_TRUE(keychain.set("ZP_Current_User", "secret-1"));
        // This second write brings the copy into being. Whether the copy shows the state before or
        // after it, the secret is included.
        ASSERT_TRUE(keychain.set("DEVICE_INSTALL_DATE_KEY", "1700000000"));
        EXPECT_EQ(modeOf(previous), 0600u);
        if (std::string(damage) == "removed") {
            std::filesystem::remove(file);
        } else {
            std::ofstream out(file, std::ios::trunc);
            out << (std::string(damage) == "garbled" ? "{\"com.kalovex\": {\"ZP_Cur" : "");
        }
        ::testing::internal::CaptureStdout();
        HostKeychain later(folder);
        EXPECT_EQ(later.get("ZP_Current_User"), "secret-1");
        EXPECT_TRUE(later.set("ZP_Other", "x"));
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("using the copy items.json.bak"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret-1"), std::string::npos) << log;
        HostKeychain third(folder);
        EXPECT_EQ(third.get("ZP_Current_User"), "secret-1");
        EXPECT_EQ(third.get("ZP_Other"), "x");
        EXPECT_EQ(modeOf(file), 0600u);
        // Now the copy is whole too.
        std::filesystem::remove(file);
        // With the main file gone again, the answer can only come from the copy, so the write
        // after the damage must not have put the damaged content there.
        EXPECT_EQ(HostKeychain(folder).get("ZP_Current_User"), "secret-1");
    }
}

// An erased item is gone from both files.
TEST_F(HostKeychainFile, AnErasedItemDoesNotStayInThePreviousCopy)
{
    HostKeychain keychain(folder);
    ASSERT_TRUE(keychain.set("a", "1"));
    ASSERT_TRUE(keychain.set("ZP_Default_User_Secret", "gone-secret"));
    ASSERT_TRUE(keychain.erase("ZP_Default_User_Secret"));
    // Looks for the key because values are stored as base64: a search for the plain value would
    // find nothing even if the item were still there.
    EXPECT_EQ(readFile(folder + "/items.json.bak").find("ZP_Default_User_Secret"), std::string::npos);
    std::filesystem::remove(file);
    HostKeychain later(folder);
    EXPECT_EQ(later.get("a"), "1");
    EXPECT_FALSE(later.get("ZP_Default_User_Secret").has_value());
}

TEST_F(HostKeychainFile, ValuesNeverReachTheLog)
{
    HostKeychain keychain(folder);
    ::testing::internal::CaptureStdout();
    keychain.set("CurrentUser", "hunter2-secret");
    keychain.get("CurrentUser");
    // A key that cannot be stored is reported, without the value.
    EXPECT_FALSE(keychain.set(std::string("bad\xff key"), "hunter2-secret"));
    keychain.erase("CurrentUser");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    // Keys go into the JSON as text, unlike the encoded values, so the byte 0xff makes this one
    // impossible to store.
    EXPECT_NE(log.find("not valid UTF-8"), std::string::npos) << log;
}

TEST_F(HostKeychainFile, TwoWritersOnTheSameFileLoseNoItem)
{
    // Separate instances share no mutex: only the file lock keeps their read-modify-write
    // cycles apart.
    HostKeychain a(folder);
    HostKeychain b(folder);
    constexpr int kRounds = 60;
    // Each writer has its own prefix, so the file must end up with 120 distinct items, a0 to a59
    // and b0 to b59. An update based on a stale read would drop some of the other writer's.
    auto writer = [](HostKeychain& keychain, const std::string& prefix) {
        for (int i = 0; i < kRounds; ++i)
            EXPECT_TRUE(keychain.set(prefix + std::to_string(i), std::to_string(i)));
    };
    // std::thread copies its arguments, so std::ref is needed to pass the instance itself to the
    // reference parameter.
    std::thread first(writer, std::ref(a), "a");
    std::thread second(writer, std::ref(b), "b");
    first.join();
    second.join();
    HostKeychain reader(folder);
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(reader.get("a" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(reader.get("b" + std::to_string(i)), std::to_string(i));
    }
}

TEST_F(HostKeychainFile, WriteCutShortMidFileKeepsTheOldItems)
{
    HostKeychain keychain(folder);
    ASSERT_TRUE(keychain.set("kept", "unchanged"));
    ASSERT_TRUE(keychain.set("CurrentUser", "old"));

    // A child process writes under a file size limit far below the new file: the write
    // either fails as on a full disk or the process is killed in the middle of writing.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while writing" : "full disk");
        const zptest::ChildEnd end = zptest::runWithFileSizeLimit(256, killed, [&] {
            HostKeychain writer(folder);
            // The exit code is 1 if set claims success and 0 if it reports failure. The 8192 bytes
            // grow to 10924 in base64, far beyond the limit of 256.
            return writer.set("CurrentUser", std::string(8192, 'n')) ? 1 : 0;
        });
        if (killed) {
            ASSERT_TRUE(end.signalled);
            // SIGXFSZ is the signal a process gets for writing past its file size limit; its
            // default action ends the process.
            EXPECT_EQ(end.signal, SIGXFSZ);
        } else {
            ASSERT_TRUE(end.exited);
            EXPECT_EQ(end.exitCode, 0) << "the failed write was reported as stored";
        }
        // Read in the parent after the child has ended, so this sees the files exactly as the
        // interrupted write left them.
        EXPECT_EQ(keychain.get("CurrentUser"), "old");
        EXPECT_EQ(keychain.get("kept"), "unchanged");
        EXPECT_EQ(modeOf(file), 0600u);
    }

    // The next write clears what the killed writer left behind, old secrets included; the
    // previous copy is the new file, without the erased item.
    ASSERT_TRUE(keychain.erase("CurrentUser"));
    // A set, because directory_iterator lists entries in no fixed order.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"items.json", "items.json.bak"}));
    EXPECT_EQ(readFile(folder + "/items.json.bak"), readFile(file));
}

}  // namespace
