// "JoinTeam" through the game's own queue against the loopback game server: the team checked and
// taken once, the record and the month's join figure sent back, the team kept across sign-ins.
// The server's content starts new players without a team.
#include "../Product/CommandQueueTestKit.h"

#include <ctime>

#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"

namespace contest_voting_commands_test {

using namespace command_queue_kit;

// The shipped content whose new players have not picked a team.
std::string contentWithoutATeam()
{
    const std::string folder = zptest::gameServerContentCopy("contest-voting-content");
    json contests = json::parse(zptest::readFile(folder + "/contests.json"));
    contests["newUserData"].erase("teamPicked");
    zptest::writeFile(folder + "/contests.json", contests.dump(1));
    return folder;
}

class ContestVotingCommandsTest : public QueueWithGameServer {
protected:
    ContestVotingCommandsTest() : QueueWithGameServer(contentWithoutATeam()) {}

    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }
    // The content's "Team<team>Joined<month>" figure.
    static int contentJoins(const std::string& key)
    {
        const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/contests.json"));
        for (const json& row : content["tables"]["KaloTeamStats"])
            if (row["key"] == key)
                return std::stoi(row["value"].get<std::string>());
        return -1;
    }
    static int serverMonth()
    {
        const std::time_t at = static_cast<std::time_t>(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds());
        std::tm fields{};
        gmtime_r(&at, &fields);
        return fields.tm_mon + 1;
    }
};

TEST_F(ContestVotingCommandsTest, ATeamIsJoinedOnceAndKeptAcrossSignIns)
{
    registerUser();
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    for (const char* team : {"0", "4", "\"2\"", "2.5", "null"}) {
        SCOPED_TRACE(team);
        EXPECT_EQ(answerOf("JoinTeam", json{{"team", json::parse(team)}}), "failure Error: Invalid team");
    }
    EXPECT_EQ(answerOf("JoinTeam", json::object()), "failure Error: Invalid team");

    const std::string name = user()->name;
    ASSERT_FALSE(name.empty());
    // Team 3 is the content's most joined: the picker hides it.
    ASSERT_EQ(answerOf("JoinTeam", json{{"team", 2}}).rfind("success", 0), 0u);
    EXPECT_EQ(user()->team, 2);
    // The reply sends only what changed, yet the player keeps its name.
    EXPECT_EQ(user()->name, name);
    EXPECT_TRUE(user()->teamPicked);
    const std::string key = "Team2Joined" + std::to_string(serverMonth());
    const ZPRow joined = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloTeamStats", key);
    ASSERT_TRUE(joined.exists) << key;
    EXPECT_EQ(joined["value"], std::to_string(contentJoins(key) + 1));

    EXPECT_EQ(answerOf("JoinTeam", json{{"team", 1}}), "failure Error: You are already in a team");
    EXPECT_EQ(user()->team, 2);
    // A later sign-in's record carries the team the server kept.
    user()->team = 1;
    ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u);
    EXPECT_EQ(user()->team, 2);
    EXPECT_TRUE(user()->teamPicked);
}

}  // namespace contest_voting_commands_test
