// The run's secrets reach the game through the descriptor only: a whole scripted run of the
// real program against the real server program writes none of them to any log or journal line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"

namespace run_secrets_run_test {

TEST(RunSecretsSlowTest, AScriptedRunAgainstTheServerLogsAndJournalsNoneOfTheRunsSecrets)
{
    zptest::GameServerProcess server;
    const nlohmann::json descriptor = nlohmann::json::parse(zptest::readFile(server.descriptorPath()));
    // Every secret as the text it would show as in a line; the addend, a number below 100,
    // would match by chance and is left out.
    std::vector<std::string> secrets;
    for (const char* member :
         {"replySuffixPhrase", "replyKeyPhrase", "matchSigningText", "levelHashSalt", "clanChatIntegrityText"}) {
        ASSERT_TRUE(descriptor[member].is_string()) << member;
        secrets.push_back(descriptor[member].get<std::string>());
    }
    ASSERT_TRUE(descriptor["triviaAnswerFactor"].is_number());
    secrets.push_back(descriptor["triviaAnswerFactor"].dump());
    ASSERT_GE(secrets.back().size(), 5u) << secrets.back();

    const std::string folder = zptest::freshFolder("run-secrets");
    const std::string script = folder + "/run.txt";
    // Once the start-up is running (stage 5), so the state changes meet the whole game.
    zptest::writeFile(script, "@1 await lifecycle.stage stage 5\n+30 background\n+30 foreground\n"
                              "+30 down 1 100 100\n+1 up 1 100 100\n+10 memory-warning\n+60 quit\n");
    const zptest::ProgramRun run =
        zptest::runKalovex("run-secrets", "--headless --size 320x180 --scale 1 --game-server '" +
                                              server.descriptorPath() + "' --script '" + script + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // The run did talk to the server: it registered and got through start-up.
    bool reachedRunning = false;
    for (const nlohmann::json& record : run.journal)
        reachedRunning =
            reachedRunning || (record.value("event", "") == "lifecycle.stage" && record.value("stage", 0) == 5);
    EXPECT_TRUE(reachedRunning) << run.log;

    const std::string journal = zptest::readFile(run.home + "/journal.jsonl");
    const std::string serverLog = server.log();
    ASSERT_FALSE(journal.empty());
    ASSERT_FALSE(run.log.empty());
    for (const std::string& secret : secrets) {
        EXPECT_EQ(run.log.find(secret), std::string::npos) << "the program's log holds " << secret;
        EXPECT_EQ(journal.find(secret), std::string::npos) << "the journal holds " << secret;
        EXPECT_EQ(serverLog.find(secret), std::string::npos) << "the server's log holds " << secret;
    }
    EXPECT_TRUE(server.stop());
}

}  // namespace run_secrets_run_test
