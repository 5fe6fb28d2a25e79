// The whole program on the real bundle: started as a child process, headless and once in an
// SDL window under a private X server, it starts up to stage 1 and ends by itself; headless
// against the local game server it starts up to the running stage. A first start on a home
// that cannot be written says so and fails (in a window, in a dialog); a window run closes
// its audio device, finishing its wave file, and without a sound card plays into a silent
// output after one try. A home damaged the way power cuts and disk faults leave it (the
// store's log lost, a page overwritten, the keychain file garbled, the disk full or read-only)
// starts with what the player had or says why it cannot; a reward granted to a start-up cut
// short is shown at the next start.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "Platform/Host/HostKeychain.h"
#include "TestFiles.h"
#include "TextCount.h"
#include "TestPaths.h"
#include "XTestPointer.h"
#include "SideBySide.h"
#include "XvfbServer.h"

namespace program_run_test {

using zptest::ProgramRun;
using zptest::runKalovex;

std::vector<int> journalledStages(const ProgramRun& run)
{
    std::vector<int> stages;
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == "lifecycle.stage")
            stages.push_back(record.at("stage").get<int>());
    return stages;
}

bool journalHolds(const ProgramRun& run, const std::string& event, const std::string& state)
{
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == event && record.value("state", "") == state)
            return true;
    return false;
}

void expectStartedUpToStageOne(const ProgramRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    const std::size_t stage0 = run.log.find("STARTING STAGE 0");
    const std::size_t stage1 = run.log.find("STARTING STAGE 1");
    ASSERT_NE(stage0, std::string::npos) << run.log;
    ASSERT_NE(stage1, std::string::npos) << run.log;
    EXPECT_LT(stage0, stage1);
    EXPECT_EQ(run.log.find("STARTING STAGE 2"), std::string::npos) << "the run ends at stage 1";
    EXPECT_EQ(journalledStages(run), (std::vector<int>{0, 1}));
    EXPECT_TRUE(journalHolds(run, "app.state", "active"));
    EXPECT_TRUE(journalHolds(run, "app.state", "terminate"));
}

TEST(KalovexProgramSlowTest, HeadlessRunStartsUpToStageOneAndKeepsTheInstallDate)
{
    const ProgramRun run = runKalovex("headless", "--headless --until-stage 1");
    expectStartedUpToStageOne(run);
    EXPECT_EQ(run.log.find("Out of order init"), std::string::npos) << run.log;

    zhost::HostKeychain keychain(run.home + "/Keychain");
    const std::optional<std::string> installDate = keychain.get("DEVICE_INSTALL_DATE_KEY");
    ASSERT_TRUE(installDate.has_value());
    const long long seconds = std::atoll(installDate->c_str());
    EXPECT_EQ(std::to_string(seconds), *installDate);
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 600);
}

TEST(KalovexProgramSlowTest, WindowedRunUnderItsOwnXServerStartsUpToStageOne)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    const ProgramRun run = runKalovex("window", "--size 480x270 --scale 1 --no-dialogs --until-stage 1");
    expectStartedUpToStageOne(run);
}

// The names of the commands of one request body, in order.
std::vector<std::string> commandNames(const std::string& body)
{
    std::vector<std::string> names;
    const nlohmann::json envelope = nlohmann::json::parse(body);
    for (const nlohmann::json& command : envelope.at("commands"))
        names.push_back(command.at("command").get<std::string>());
    return names;
}

long long rowCount(const std::string& home, const std::string& table, std::string path = "")
{
    if (path.empty())
        path = home + "/Library/com.kalovex.game/Assets/db/primary.db";
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM " + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

TEST(KalovexProgramSlowTest, HeadlessRunAgainstTheGameServerRegistersOnceAndReachesTheRunningStage)
{
    zptest::InProcessGameServer server;
    const std::string arguments = "--headless --until-stage 5 --game-server '" + server.descriptorPath() + "'";
    const ProgramRun first = runKalovex("server-run", arguments);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    std::size_t from = 0;
    for (int stage = 0; stage <= 4; ++stage) {
        const std::size_t at = first.log.find("STARTING STAGE " + std::to_string(stage), from);
        ASSERT_NE(at, std::string::npos) << "stage " << stage << " in order\n" << first.log;
        from = at;
    }
    EXPECT_EQ(journalledStages(first), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    const std::vector<std::string> bodies = server.logic().requestBodies();
    ASSERT_GE(bodies.size(), 2u);
    EXPECT_EQ(commandNames(bodies[0]), (std::vector<std::string>{"RegisterUser"})) << bodies[0];
    // The start-up batch: the game's three commands, then the user data; the table-time sync
    // travels as the envelope's "tableTimes", never as a command.
    EXPECT_EQ(commandNames(bodies[1]),
              (std::vector<std::string>{"GetTopEntries", "GetGlobalCardCountAndPrice", "GetTrades", "GetUserData"}))
        << bodies[1];
    const nlohmann::json batch = nlohmann::json::parse(bodies[1]);
    EXPECT_TRUE(batch.contains("tableTimes") && batch["tableTimes"].contains("KaloConfig")) << bodies[1];
    // The default configuration and the second split test.
    EXPECT_EQ(rowCount(first.home, "KaloConfig"), 2);

    // A second launch on the same home is the same user: no registration.
    const std::size_t before = server.logic().requestBodies().size();
    std::filesystem::remove(first.home + "/journal.jsonl");
    const ProgramRun second = runKalovex("server-run", arguments, first.home);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::vector<int> stages = journalledStages(second);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), 0);
    EXPECT_EQ(stages.back(), 5);
    const std::vector<std::string> later = server.logic().requestBodies();
    ASSERT_GT(later.size(), before);
    for (std::size_t i = before; i < later.size(); ++i)
        for (const std::string& name : commandNames(later[i]))
            EXPECT_NE(name, "RegisterUser") << later[i];
}

std::string storeQuickCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            verdict = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return verdict;
}

// The store of a home as a power cut or a disk fault leaves it after a session: its log
// deleted or garbled, or one page in the middle of the file overwritten. The next start finds
// every row the session had, or finds the damage and rebuilds the store with them.
TEST(KalovexProgramSlowTest, AStoreDamagedOnTheDiskAfterASessionStillStartsWithEveryRow)
{
    for (const char* damage : {"deleted log", "garbled log", "overwritten page"}) {
        SCOPED_TRACE(damage);
        // Stage 2 follows the start-up scan.
        const ProgramRun first = runKalovex("damaged-store", "--headless --until-stage 2");
        ASSERT_EQ(first.exitCode, 0) << first.log;
        const long long files = rowCount(first.home, "ZPFileTable");
        const long long guns = rowCount(first.home, "KaloGun");
        ASSERT_GT(files, 0);
        ASSERT_GT(guns, 0);

        const std::string path = first.home + "/Library/com.kalovex.game/Assets/db/primary.db";
        const std::string noise(4096, '\xA5');
        const std::string what = damage;
        if (what == "deleted log") {
            std::filesystem::remove(path + "-wal");
        } else {
            const std::string target = what == "garbled log" ? path + "-wal" : path;
            std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
            if (!file)
                file.open(target, std::ios::out | std::ios::binary);
            if (what == "overwritten page") {
                file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(path) / 4096 / 2 * 4096));
            }
            file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
        if (what == "overwritten page") {
            ASSERT_NE(storeQuickCheck(path), "ok") << "the page held nothing";
        }

        std::filesystem::remove(first.home + "/journal.jsonl");
        const ProgramRun second = runKalovex("damaged-store", "--headless --until-stage 2", first.home);
        EXPECT_EQ(second.exitCode, 0) << second.log;
        EXPECT_EQ(rowCount(first.home, "ZPFileTable"), files) << second.log;
        EXPECT_EQ(rowCount(first.home, "KaloGun"), guns);
        EXPECT_EQ(storeQuickCheck(path), "ok");
        if (what == "overwritten page") {
            EXPECT_NE(second.log.find("(the quick check found: "), std::string::npos) << second.log;
        }
    }
}

// A keychain file damaged between two starts (a torn sector): the account comes from the copy
// of the file before its latest write, so the next start is the same player, not a new one.
TEST(KalovexProgramSlowTest, ADamagedKeychainFileKeepsThePlayersAccount)
{
    zptest::InProcessGameServer server;
    const std::string arguments = "--headless --until-stage 5 --game-server '" + server.descriptorPath() + "'";
    const ProgramRun first = runKalovex("damaged-keychain", arguments);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    ASSERT_EQ(server.commandsSent("RegisterUser").size(), 1u);
    const std::string items = first.home + "/Keychain/items.json";
    ASSERT_TRUE(std::filesystem::exists(items + ".bak")) << "the account was written once, the install date after it";
    {
        std::fstream file(items, std::ios::in | std::ios::out | std::ios::binary);
        file.write("\xA5\xA5\xA5\xA5", 4);
    }

    std::filesystem::remove(first.home + "/journal.jsonl");
    const ProgramRun second = runKalovex("damaged-keychain", arguments, first.home);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    // A kept account goes from stage 2 to 3 in the same frame.
    EXPECT_EQ(journalledStages(second), (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(server.commandsSent("RegisterUser").size(), 1u) << second.log;
    EXPECT_NE(second.log.find("is damaged; using the copy items.json.bak"), std::string::npos) << second.log;
}

// Cut short at stage 4, after the server granted the welcome reward in the start-up batch: the
// reward was never shown. The next start shows it (and only once), though the server does not
// grant it again.
TEST(KalovexProgramSlowTest, AWelcomeRewardGrantedToAStartUpCutShortIsShownAtTheNextStart)
{
    zptest::InProcessGameServer server;
    const std::string serverArgument = " --game-server '" + server.descriptorPath() + "'";
    const ProgramRun first = runKalovex("unshown-reward", "--headless --until-stage 4" + serverArgument);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_TRUE(zptest::screenEvents(first, "screen.shown", "RewardsReceivedScreen").empty());
    ASSERT_EQ(server.commandsSent("GetUserData").size(), 1u);

    std::filesystem::remove(first.home + "/journal.jsonl");
    const ProgramRun second = runKalovex("unshown-reward", "--headless --frames 1500" + serverArgument, first.home);
    EXPECT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(zptest::screenEvents(second, "screen.shown", "RewardsReceivedScreen").size(), 1u) << second.log;
    EXPECT_NE(second.log.find("1 granted rewards were never shown; showing them now"), std::string::npos) << second.log;

    // Shown once: a third start has nothing left to show.
    std::filesystem::remove(first.home + "/journal.jsonl");
    const ProgramRun third = runKalovex("unshown-reward", "--headless --frames 900" + serverArgument, first.home);
    EXPECT_EQ(third.exitCode, 0) << third.log;
    EXPECT_TRUE(zptest::screenEvents(third, "screen.shown", "RewardsReceivedScreen").empty()) << third.log;
}

// What a headless first start left on a home that is a file system of its own: a tmpfs
// mounted in a private mount namespace (no privilege needed), holding one file of the player's
// before the run, then made read-only or filled up by `prepare`.
struct OwnHomeRun {
    int exitCode = -1;
    std::string log;
    std::string storeFiles;  // the primary.db* files on the home after the run, one a line
    std::string kept;        // the player's file after the run
};

OwnHomeRun runOnOwnHome(const std::string& name, const std::string& tmpfsOptions, const std::string& prepare,
                        const std::string& arguments = "--headless --frames 1200")
{
    const std::string folder = zptest::freshFolder(name);
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    zptest::writeFile(folder + "/run.sh",
                      "mount -t tmpfs -o " + tmpfsOptions +
                          " kalovex-home \"$1\" || exit 90\n"
                          "mkdir \"$1/Documents\" && printf kept > \"$1/Documents/keep.txt\" || exit 91\n" +
                          prepare +
                          "\n"
                          "KALOVEX_HOME=\"$1\" timeout 120 \"$2\" " +
                          arguments +
                          " --journal \"$3/journal.jsonl\" "
                          ">\"$3/run.log\" 2>&1\n"
                          "echo $? >\"$3/exit\"\n"
                          "find \"$1\" -name 'primary.db*' >\"$3/store-files\"\n"
                          "cat \"$1/Documents/keep.txt\" >\"$3/kept\"\n");
    const std::string command = "unshare -Urm sh '" + folder + "/run.sh' '" + home + "' '" + zptest::kalovexProgram() +
                                "' '" + folder + "' >'" + folder + "/unshare.log' 2>&1";
    OwnHomeRun run;
    const int status = std::system(command.c_str());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the private home could not be set up: " << zptest::readFile(folder + "/unshare.log");
    run.exitCode = std::atoi(zptest::readFile(folder + "/exit").c_str());
    run.log = zptest::readFile(folder + "/run.log");
    run.storeFiles = zptest::readFile(folder + "/store-files");
    run.kept = zptest::readFile(folder + "/kept");
    return run;
}

TEST(KalovexProgramSlowTest, AFirstStartOnAHomeThatCannotBeWrittenSaysSoAndFails)
{
    struct Case {
        const char* what;
        const char* tmpfsOptions;
        const char* prepare;
        const char* reason;  // SQLite's words in the message
    };
    const Case cases[] = {
        {"read-only", "size=8m", "mount -o remount,ro \"$1\"", "unable to open database file"},
        // Every block taken: folders can still be made, the store's file cannot be written.
        {"full", "size=512k", "dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null; true", "database or disk is full"},
    };
    // Each case on a home of its own, side by side.
    const std::vector<OwnHomeRun> runs = zptest::sideBySide(cases, [](const Case& c) {
        return runOnOwnHome(std::string("own-home-") + c.what, c.tmpfsOptions, c.prepare);
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const OwnHomeRun& run = runs[i];
        EXPECT_EQ(run.exitCode, 1) << run.log;
        EXPECT_NE(run.log.find("Kalovex cannot start: it cannot keep its data in its folder (cannot create "),
                  std::string::npos)
            << run.log;
        EXPECT_NE(run.log.find(c.reason), std::string::npos) << run.log;
        EXPECT_EQ(run.storeFiles.find("primary.db.new"), std::string::npos) << "a partial store is left:\n"
                                                                            << run.storeFiles;
        EXPECT_EQ(run.kept, "kept") << "the player's own file is gone";
    }
}

// Runs the script in a private mount namespace with a tmpfs home mounted at "$1" (the
// program is "$2", the test's folder "$3"). In it, `kalovex TAG ARGS...` runs the program
// headless on the home, its log in TAG.log and its exit code in TAG.exit, and `keep TAG`
// copies the home's store and keychain to the folder as TAG-db and TAG-keychain.
std::string runScriptOnOwnHome(const std::string& name, const std::string& tmpfsOptions, const std::string& body)
{
    const std::string folder = zptest::freshFolder(name);
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);
    zptest::writeFile(
        folder + "/run.sh",
        "mount -t tmpfs -o " + tmpfsOptions +
            " kalovex-home \"$1\" || exit 90\n"
            "mkdir \"$1/Documents\" && printf kept > \"$1/Documents/keep.txt\" || exit 91\n"
            "kalovex() { tag=$1; shift; KALOVEX_HOME=\"$HOME_DIR\" timeout 120 \"$PROGRAM\" --headless \"$@\" "
            "--journal \"$FOLDER/$tag.jsonl\" >\"$FOLDER/$tag.log\" 2>&1; echo $? >\"$FOLDER/$tag.exit\"; }\n"
            "keep() { cp -r \"$HOME_DIR/Library/com.kalovex.game/Assets/db\" \"$FOLDER/$1-db\"; "
            "cp -r \"$HOME_DIR/Keychain\" \"$FOLDER/$1-keychain\"; "
            "find \"$HOME_DIR\" -type f >\"$FOLDER/$1-files\"; }\n"
            "HOME_DIR=\"$1\"; PROGRAM=\"$2\"; FOLDER=\"$3\"\n" +
            body + "\n");
    const std::string command = "unshare -Urm sh '" + folder + "/run.sh' '" + home + "' '" + zptest::kalovexProgram() +
                                "' '" + folder + "' >'" + folder + "/unshare.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the private home could not be set up: " << zptest::readFile(folder + "/unshare.log");
    return folder;
}

long long storeRows(const std::string& dbFolder, const std::string& table)
{
    return rowCount("", table, dbFolder + "/primary.db");
}

const char* const kNoSpace = "There is no space left on this device to save the game. Free some space: until then, "
                             "nothing new you do is kept.";

// A first start on a full disk, whichever write fails first (the store's rows, the account in
// the keychain): one message naming the cause, nothing half written, and a headless run ends
// with 1 and those words; never the configuration's "Internal App Issue" nor a crash.
TEST(KalovexProgramSlowTest, AFirstStartOnAFullDiskSaysSoOnceAndLeavesNothingHalfWritten)
{
    zptest::InProcessGameServer server;
    const char* const sizes[] = {"700k", "1m"};
    // Each size on a home of its own, side by side.
    const std::vector<std::string> folders = zptest::sideBySide(sizes, [&](const char* size) {
        return runScriptOnOwnHome("full-first-start", std::string("size=") + size,
                                  "kalovex run --until-stage 5 --frames 3000 --game-server '" +
                                      server.descriptorPath() + "'\nkeep after");
    });
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        const std::string& folder = folders[i];
        const std::string log = zptest::readFile(folder + "/run.log");
        EXPECT_EQ(std::atoi(zptest::readFile(folder + "/run.exit").c_str()), 1) << log;
        EXPECT_EQ(zptest::countOf(log, kNoSpace), 1u) << log;
        EXPECT_NE(log.find(std::string("Kalovex cannot start: Startup Problem: Profile: ")), std::string::npos) << log;
        EXPECT_EQ(log.find("Internal App Issue"), std::string::npos) << log;
        EXPECT_EQ(log.find("uncaught exception"), std::string::npos) << log;
        const std::string files = zptest::readFile(folder + "/after-files");
        for (const char* partial : {".tmp-", "primary.db.new", "items.json."})
            EXPECT_EQ(files.find(partial), std::string::npos) << partial << " is left:\n" << files;
        EXPECT_NE(files.find("keep.txt"), std::string::npos) << files;
    }
}

// An earlier home that fills up or becomes read-only: the game still starts with what it kept,
// and the player is told once that nothing new is kept; the store and the account stay whole,
// and once there is room again the next start keeps its writes.
TEST(KalovexProgramSlowTest, AnEarlierHomeOnAFullOrReadOnlyDiskTellsThePlayerOnceAndKeepsWhatItHad)
{
    zptest::InProcessGameServer server;
    const std::string serverArgument = " --game-server '" + server.descriptorPath() + "'";
    struct Case {
        const char* what;
        const char* damage;
        const char* undo;
        const char* told;
    };
    const Case cases[] = {
        {"full", "dd if=/dev/zero of=\"$HOME_DIR/filler\" bs=4k 2>/dev/null; true", "rm \"$HOME_DIR/filler\"",
         kNoSpace},
        {"read-only", "mount -o remount,ro \"$HOME_DIR\"", "mount -o remount,rw \"$HOME_DIR\"",
         "The game's folder on this device cannot be written, so the game cannot be saved: until it can, nothing new "
         "you do is kept."},
    };
    // Each case on a home of its own, side by side.
    const std::vector<std::string> folders = zptest::sideBySide(cases, [&](const Case& c) {
        return runScriptOnOwnHome(std::string("earlier-home-") + c.what, "size=16m",
                                  "kalovex first --until-stage 5 --frames 3000" + serverArgument + "\nkeep first\n" +
                                      c.damage + "\nkalovex second --frames 1500" + serverArgument + "\nkeep second\n" +
                                      c.undo + "\nkalovex third --frames 1500" + serverArgument);
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string& folder = folders[i];
        const std::string first = zptest::readFile(folder + "/first.log");
        ASSERT_EQ(zptest::readFile(folder + "/first.exit"), "0\n") << first;
        const std::string second = zptest::readFile(folder + "/second.log");
        EXPECT_EQ(zptest::readFile(folder + "/second.exit"), "0\n") << second;
        EXPECT_NE(second.find("STARTING STAGE 4"), std::string::npos) << second;
        EXPECT_EQ(zptest::countOf(second, std::string("Storage Problem: ") + c.told), 1u) << second;
        EXPECT_EQ(second.find("RegisterUser"), std::string::npos) << second;
        // What the first run kept is still there.
        EXPECT_EQ(storeRows(folder + "/second-db", "KaloGun"), storeRows(folder + "/first-db", "KaloGun"));
        EXPECT_EQ(storeRows(folder + "/second-db", "KaloConfig"), storeRows(folder + "/first-db", "KaloConfig"));
        EXPECT_EQ(zptest::readFile(folder + "/second-keychain/items.json"),
                  zptest::readFile(folder + "/first-keychain/items.json"));
        const std::string third = zptest::readFile(folder + "/third.log");
        EXPECT_EQ(zptest::readFile(folder + "/third.exit"), "0\n") << third;
        EXPECT_EQ(third.find("Storage Problem"), std::string::npos) << third;
    }
}

TEST(KalovexProgramSlowTest, AFirstStartInAWindowOnAHomeThatCannotBeWrittenShowsTheProblemInADialog)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    std::future<OwnHomeRun> running = std::async(std::launch::async, [] {
        return runOnOwnHome("own-home-window", "size=8m", "mount -o remount,ro \"$1\"",
                            "--size 480x270 --scale 1 --frames 600");
    });
    zptest::XTestPointer screen;
    const bool shown = screen.error().empty() && screen.hasWindowNamed("Startup Problem", 60.0);
    const OwnHomeRun run = running.get();
    EXPECT_TRUE(shown) << screen.error() << "\n" << run.log;
    // The run ends by itself while the dialog is up (timeout's 124 would mean it was held).
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("ALERT Startup Problem: Kalovex cannot start: it cannot keep its data in its folder (cannot "
                           "create "),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.kept, "kept") << "the player's own file is gone";
}

// The RIFF and data sizes of a wave file against its length; false when the header is
// unfinished (OpenAL's wave output writes the sizes when its device closes).
bool waveHeaderFinished(const std::string& path, std::string& why)
{
    const std::string bytes = zptest::readFile(path);
    const auto little = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        why = "not a wave file";
        return false;
    }
    if (little(4) != bytes.size() - 8) {
        why = "RIFF size " + std::to_string(little(4)) + " for a file of " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + little(at + 4)) {
        if (bytes.compare(at, 4, "data") == 0) {
            if (little(at + 4) == bytes.size() - at - 8)
                return true;
            why = "data size " + std::to_string(little(at + 4));
            return false;
        }
    }
    why = "no data chunk";
    return false;
}

// The environment variable set (or, with null, unset) for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

TEST(KalovexProgramSlowTest, AWindowedRunClosesItsAudioDeviceAndFinishesItsWaveFile)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    zptest::GameServerProcess server;
    const std::string wave = zptest::freshFolder("window-wave") + "/mix.wav";
    const ProgramRun run = runKalovex("window-wave", "--size 480x270 --no-dialogs --frames 300 --demo-gun DemoPistol "
                                                     "--game-server '" +
                                                         server.descriptorPath() + "' --audio-wave '" + wave + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.log.find("device not closed"), std::string::npos) << run.log;
    std::string why;
    EXPECT_TRUE(waveHeaderFinished(wave, why)) << why;
}

TEST(KalovexProgramSlowTest, WithoutASoundCardAWindowedRunTriesOnceThenPlaysIntoASilentOutput)
{
    zptest::XvfbServer display;
    ASSERT_TRUE(display.ok()) << display.error();
    // A machine without a sound card, whatever this one has: OpenAL may only use an ALSA
    // device that does not exist.
    const std::string folder = zptest::freshFolder("window-no-sound-card");
    zptest::writeFile(folder + "/alsoft.conf", "[general]\ndrivers=alsa\n[alsa]\ndevice=kalovex-no-such-device\n");
    const ScopedEnvironment drivers("ALSOFT_DRIVERS", nullptr);
    const ScopedEnvironment config("ALSOFT_CONF", (folder + "/alsoft.conf").c_str());
    zptest::GameServerProcess server;
    const ProgramRun run = runKalovex("window-no-sound-card", "--size 480x270 --no-dialogs --frames 300 --demo-gun "
                                                              "DemoPistol --game-server '" +
                                                                  server.descriptorPath() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::string line = "HostAudio: no sound output can be opened; the game plays into a silent output";
    const std::size_t first = run.log.find(line);
    EXPECT_NE(first, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(line, first + 1), std::string::npos) << "said more than once";
    EXPECT_EQ(run.log.find("ALSA lib"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("AL lib: (EE)"), std::string::npos) << run.log;
}

}  // namespace program_run_test
