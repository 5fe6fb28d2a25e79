// The whole program on the real bundle: started as a child process, headless and once in an
// SDL window under a private X server, it starts up to stage 1 and ends by itself; headless
// against the local game server it starts up to the running stage.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "Platform/Host/HostKeychain.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "XvfbServer.h"

namespace program_run_test {

using zptest::ProgramRun;
using zptest::runKalovex;

// Returns the stage numbers in journal order, so a repeated or swapped stage shows up when the
// list is compared. Records without an "event" read as "" and are skipped, but a "lifecycle.stage"
// record without "stage" makes at() throw.
std::vector<int> journalledStages(const ProgramRun& run)
{
    std::vector<int> stages;
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == "lifecycle.stage")
            stages.push_back(record.at("stage").get<int>());
    return stages;
}

// Both values must be on the same record. The event is compared first, so "state" is read only on
// records of that event; value() would throw on a "state" that is not a string.
bool journalHolds(const ProgramRun& run, const std::string& event, const std::string& state)
{
    for (const nlohmann::json& record : run.journal)
        if (record.value("event", "") == event && record.value("state", "") == state)
            return true;
    return false;
}

// The ASSERTs leave only this helper, so a caller carries on with its own checks after one fails.
void expectStartedUpToStageOne(const ProgramRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    const std::size_t stage0 = run.log.find("STARTING STAGE 0");
    const std::size_t stage1 = run.log.find("STARTING STAGE 1");
    // Both positions are checked before they are compared: npos is the largest size_t, so a
    // missing stage 1 would otherwise pass as coming after stage 0.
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
    // atoll stops at the first character that is not a digit, so the number is turned back into
    // text and compared: "123x" gives 123, which no longer equals the stored string.
    const long long seconds = std::atoll(installDate->c_str());
    EXPECT_EQ(std::to_string(seconds), *installDate);
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 600);
}

TEST(KalovexProgramSlowTest, WindowedRunUnderItsOwnXServerStartsUpToStageOne)
{
    // Declared before the run so that the display lives until the child process has ended.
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

// Gives -1 when the database can't be opened or queried, which keeps a missing table apart from an
// empty one (0). The table name is joined into the SQL because SQLite can't bind a name as a
// parameter.
long long rowCount(const std::string& home, const std::string& table)
{
    const std::string path = home + "/Library/com.kalovex.game/Assets/db/primary.db";
    sqlite3* db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM " + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        // Finalizing comes before closing, as sqlite3_close refuses a connection with open
        // statements. Both calls accept null, and a handle from a failed open must still be
        // closed.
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
    // Each search begins at the previous stage's match, so a heading that appears only earlier in
    // the log is not found and the order is proved.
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
    EXPECT_EQ(commandNames(bodies[1]), (std::vector<std::string>{"GetTopEntries", "GetGlobalCardCountAndPrice",
                                                                 "GetTrades", "GetUserData"}))
        << bodies[1];
    const nlohmann::json batch = nlohmann::json::parse(bodies[1]);
    // contains() guards the lookup because operator[] on a const json object must not be given a
    // missing key.
    EXPECT_TRUE(batch.contains("tableTimes") && batch["tableTimes"].contains("KaloConfig")) << bodies[1];
    EXPECT_EQ(rowCount(first.home, "KaloConfig"), 1);

    // A second launch on the same home is the same user: no registration.
    const std::size_t before = server.logic().requestBodies().size();
    // Removed so that the stages read after the second launch can't be those of the first.
    std::filesystem::remove(first.home + "/journal.jsonl");
    const ProgramRun second = runKalovex("server-run", arguments, first.home);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::vector<int> stages = journalledStages(second);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), 0);
    EXPECT_EQ(stages.back(), 5);
    const std::vector<std::string> later = server.logic().requestBodies();
    // Without at least one new request the loop below would check nothing and pass. It starts at
    // the old count because the same server still holds the first launch's RegisterUser.
    ASSERT_GT(later.size(), before);
    for (std::size_t i = before; i < later.size(); ++i)
        for (const std::string& name : commandNames(later[i]))
            EXPECT_NE(name, "RegisterUser") << later[i];
}

}  // namespace program_run_test
