// Going to the background hands the session statistics to the game server through the game's
// own command queue when a player is signed in, and logs how the send ended; without a player
// they are dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "CommandQueueTestKit.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPStatTrackingManager.h"

namespace session_stats_test {

using json = nlohmann::json;

// Runs the real AppDelegate against the test server. The statistics and the signed-in player live
// in shared managers, so what one test leaves there is seen by the next.
class SessionStatsTest : public command_queue_kit::QueueWithGameServer {
protected:
    void TearDown() override
    {
        // The shared manager outlives the fixture; a player left in it would break the test that
        // needs nobody signed in.
        ZPIdentityManager::sharedManager()->currentUser = nullptr;
        QueueWithGameServer::TearDown();
    }

    // Some play of the session, then the background; the log of both and of the answer.
    std::string playThenEnterBackground()
    {
        ZPStatTrackingManager* stats = ZPStatTrackingManager::sharedManager();
        // Two shots and one tutorial step cover both kinds of statistic: counters that are summed,
        // here to GunsFired 2, and values appended to a list.
        stats->markGunShootingComplete();
        stats->markGunShootingComplete();
        stats->markTutorialStepComplete("HowToNextButton0Tapped");
        // The wait belongs inside the capture, because the result line is printed when the
        // server's answer arrives, after the background call has returned.
        return zptest::capturedStdout([&] {
            application.applicationDidEnterBackground();
            EXPECT_TRUE(waitUntilIdle());
        });
    }

    // The "SubmitSessionStats" commands the server received.
    std::vector<json> submittedStats()
    {
        std::vector<json> found;
        for (const std::string& body : bodies()) {
            // With exceptions turned off, an unreadable body yields a discarded value, which is
            // not an object and is skipped by the check below instead of ending the test.
            const json request = json::parse(body, nullptr, false);
            if (!request.is_object() || !request.contains("commands") || !request["commands"].is_array())
                continue;
            for (const json& command : request["commands"])
                if (command.value("command", "") == "SubmitSessionStats")
                    found.push_back(command);
        }
        return found;
    }

    AppDelegate application;
};

TEST_F(SessionStatsTest, ASignedInPlayersStatisticsReachTheServerAndTheSuccessIsLogged)
{
    registerUser();
    ASSERT_NE(ZPIdentityManager::sharedManager()->currentUser, nullptr);
    const std::string log = playThenEnterBackground();

    const std::vector<json> sent = submittedStats();
    // Fatal, since the lines below read sent[0].
    ASSERT_EQ(sent.size(), 1u) << log;
    EXPECT_EQ(sent[0]["ToAdd"], json::parse(R"({"GunsFired": 2, "BackgroundEntered": 1})")) << sent[0].dump();
    EXPECT_EQ(sent[0]["ToAppend"], json::parse(R"({"TutorialSteps": ["HowToNextButton0Tapped"]})")) << sent[0].dump();
    EXPECT_NE(log.find("STAT SUBMIT SUCCESS"), std::string::npos) << log;
    EXPECT_EQ(log.find("STAT SUBMIT FAILURE"), std::string::npos) << log;
    // getStatsAndClear() also empties the tracker, so this check doubles as a clean start for the
    // next test.
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAdd"], json::object())
        << "the tracker starts empty again";
}

// The statistics are cleared when they are handed over, not when the server accepts them; a
// refusal therefore loses them.
TEST_F(SessionStatsTest, ARefusedSubmissionIsLoggedWithTheServersMessageAndNotKept)
{
    registerUser();
    zpgameserver::TestSwitches refuse;
    refuse.zephrinError = "Error: Stats are closed";
    setSwitches(refuse);
    const std::string log = playThenEnterBackground();

    EXPECT_EQ(submittedStats().size(), 1u) << log;
    EXPECT_NE(log.find("STAT SUBMIT FAILURE: Error: Stats are closed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("STAT SUBMIT SUCCESS"), std::string::npos) << log;
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAdd"], json::object());
}

TEST_F(SessionStatsTest, WithoutAPlayerTheStatisticsAreDroppedUnsent)
{
    // Checks the precondition, as a player left by an earlier test would turn this into the
    // signed-in case.
    ASSERT_EQ(ZPIdentityManager::sharedManager()->currentUser, nullptr);
    const std::string log = playThenEnterBackground();

    EXPECT_TRUE(submittedStats().empty());
    EXPECT_TRUE(bodies().empty()) << "nothing at all went to the server";
    // Neither outcome may be logged, because no submission was started.
    EXPECT_EQ(log.find("STAT SUBMIT"), std::string::npos) << log;
    EXPECT_EQ(ZPStatTrackingManager::sharedManager()->getStatsAndClear()["ToAdd"], json::object());
}

}  // namespace session_stats_test
