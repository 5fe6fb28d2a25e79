// The whole program, headless, against the local game server: from the home screen's friends
// button the board of the players the new player follows (DemoTrader and DemoLeader, by the demo
// content) with the player's own row, a follow by a profile ID typed in lower case into the
// add-friend popup, the board rebuilt with the new friend, and a row opening that profile. The
// script's taps come from the shipped layouts.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace friends_run_test {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

// One tap at a node of a shipped layout; a node the layout lacks fails the test.
std::string tapNode(const std::string& package, const std::string& node, int finger, int wait)
{
    const zptest::LayoutPoint point = zptest::layoutNodePoint(package, node);
    EXPECT_TRUE(point.found) << package << " " << node;
    return zptest::tapLines(point, finger, kWidth, kHeight, wait);
}

std::string script()
{
    const std::string friends = "KaloMenu+FriendsScreen";
    const zptest::LayoutPoint firstRow = zptest::layoutCellPoint(friends, "CollectionViewer", "Friend", 0, 0, false);
    EXPECT_TRUE(firstRow.found);
    return "@1   await screen.shown screen HomeScreenV2\n" + tapNode("KaloMenu+V11_HomeScreen", "FriendsButton", 1, 300) +
           "+0   await screen.shown screen FriendsScreen\n"
           "+90  screenshot friends.png\n" +
           tapNode(friends, "AddFriendButton", 2, 1) +
           "+0   await screen.shown screen ZPInputScreen\n" + tapNode("KaloMenu+ZPInputScreen", "Field1of1", 3, 40) +
           "+10  text \"demrv1\"\n" + tapNode("KaloMenu+ZPInputScreen", "Button2of2", 4, 10) +
           "+0   await screen.hidden screen ZPInputScreen\n"
           "+150 screenshot followed.png\n" +
           zptest::tapLines(firstRow, 5, kWidth, kHeight, 1) +
           "+0   await screen.shown screen ProfileScreen\n"
           "+90  screenshot profile.png\n"
           "+10  quit\n";
}

}  // namespace friends_run_test

TEST(FriendsRunSlowTest, FromHomeTheBoardFollowsATypedIDAndOpensAFriend)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("friends-run-content"));
    const std::string folder = zptest::freshFolder("friends-run-files");
    const std::string scriptPath = folder + "/friends.txt";
    zptest::writeFile(scriptPath, friends_run_test::script());
    const zptest::ProgramRun run = zptest::runKalovex(
        "friends-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                           "' --script '" + scriptPath + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    std::map<std::string, int> shown;
    for (const nlohmann::json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    for (const char* screen : {"FriendsScreen", "ZPInputScreen", "ProfileScreen"})
        EXPECT_GE(shown[screen], 1) << screen << "\n" << run.log;
    for (const char* capture : {"friends.png", "followed.png", "profile.png"}) {
        const zptest::PngImage image = zptest::readPng(zptest::screenshotPath(run, capture));
        EXPECT_TRUE(image.ok() && image.width == friends_run_test::kWidth && image.height == friends_run_test::kHeight) << capture << "\n" << run.log;
    }

    // The typed ID went upper-cased; the success message; the board asked again for three.
    const auto follows = server.commandsSent("FollowUser");
    ASSERT_EQ(follows.size(), 1u) << run.log;
    EXPECT_EQ(follows[0].value("userFollowed", ""), "DEMRV1");
    bool followed = false;
    for (const nlohmann::json& alert : zptest::journalEvents(run, "alert"))
        followed = followed || (alert.value("title", "") == "Success" && alert.value("message", "") == "User Successfully Followed");
    EXPECT_TRUE(followed) << run.log;
    const auto lists = server.commandsSent("GetMultipleUsers");
    ASSERT_GE(lists.size(), 2u) << run.log;
    EXPECT_EQ(lists.front()["users"].size(), 2u) << lists.front().dump();
    EXPECT_EQ(lists.back()["users"].size(), 3u) << lists.back().dump();
    // The first row is the friend with the most points (DemoLeader, 5,200 CP).
    const auto profiles = server.commandsSent("GetUsersProfile");
    ASSERT_FALSE(profiles.empty()) << run.log;
    EXPECT_EQ(profiles.back().value("otherUser", ""), "DemoLeader");

    nlohmann::json rows;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        rows = store.query("SELECT followed_id FROM profile_follows WHERE followed_id = 'DemoRival' AND player_id NOT LIKE 'Demo%'");
    });
    EXPECT_EQ(rows.size(), 1u) << rows.dump();
}
