// The whole program on the real bundle: started as a child process, headless and once in an
// SDL window under a private X server, it starts up to stage 1 and ends by itself.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Host/HostKeychain.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "XvfbServer.h"

namespace program_run_test {

struct ProgramRun {
    int exitCode = -1;
    std::string log;
    std::vector<nlohmann::json> journal;
    std::string home;
};

// Runs Kalovex with the arguments on a fresh home, its output and journal kept in that home.
// A stuck run is ended after four minutes.
ProgramRun runKalovex(const std::string& name, const std::string& arguments)
{
    ProgramRun run;
    run.home = zptest::freshFolder(name);
    const std::string logPath = run.home + "/run.log";
    const std::string journalPath = run.home + "/journal.jsonl";
    const std::string command = "KALOVEX_HOME='" + run.home + "' timeout 240 '" + zptest::kalovexProgram() + "' " +
                                arguments + " --journal '" + journalPath + "' >'" + logPath + "' 2>&1";
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.log = zptest::readFile(logPath);
    std::ifstream in(journalPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            run.journal.push_back(nlohmann::json::parse(line));
    return run;
}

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

}  // namespace program_run_test
