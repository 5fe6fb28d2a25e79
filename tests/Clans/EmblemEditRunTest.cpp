// The whole program headless against the loopback game server, in this test process: a clan
// leader edits the clan from its page (two specialties from the picker, an icon and a backing
// from the emblem editor) and saves; and the home screen's leaderboards button opens the chart
// choice popup, from which the top designers open above it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClanDirectory.h"
#include "GameServerLogic.h"
#include "KalovexRun.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace emblem_edit_run_test {

using nlohmann::json;
using zptest::ProgramRun;

ProgramRun playRunScript(const std::string& name, const std::string& script, zptest::InProcessGameServer& server)
{
    const std::string out = zptest::freshFolder(name + "-out");
    return zptest::runKalovex(name, "--headless --size 1024x768 --game-server '" + server.descriptorPath() +
                                        "' --script '" + zptest::fixturesDir() + "/scripts/" + script +
                                        "' --out '" + out + "'");
}

// The shipped content whose new player leads Quiet Herons, a clan of nobody else with one
// specialty and no emblem.
std::string leaderContent(const std::string& name)
{
    const std::string folder = zptest::contentWithoutWelcomeReward(name);
    const std::string file = folder + "/clans.json";
    json clans = json::parse(zptest::readFile(file));
    clans["clans"]["newPlayerClan"] = "hern-0004";
    clans["clans"]["newPlayerRole"] = 3;
    clans["newUserData"]["clan"] = "hern-0004";
    clans["newUserData"]["clanRole"] = 3;
    zptest::writeFile(file, clans.dump());
    return folder;
}


TEST(EmblemEditRunSlowTest, TheLeaderPicksSpecialtiesAndAnIconAndBackingAndTheServerKeepsThemInSlotOrder)
{
    zptest::InProcessGameServer server(leaderContent("emblem-edit-content"));
    const ProgramRun run = playRunScript("emblem-edit-run", "emblem-edit.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "CreateClanScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.shown", "SpecialtySelectScreen").size(), 2u) << run.log;
    ASSERT_EQ(zptest::screenEvents(run, "screen.shown", "EmblemEditorScreen").size(), 1u) << run.log;
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "EmblemEditorScreen").size(), 1u) << run.log;
    for (const char* shot : {"specialties.png", "editor.png", "picked.png", "saved.png"})
        EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, shot)).ok()) << shot;

    // The editor asked for the clan's ownership; the form sent the keys in slot order.
    EXPECT_EQ(server.commandsSent("GetClanOwnershipTable").size(), 1u) << run.log;
    const std::vector<json> modified = server.commandsSent("ModifyClan");
    ASSERT_EQ(modified.size(), 1u) << run.log;
    EXPECT_EQ(modified[0]["emblem"], (json{"Icon_Owl_0", "Backing_Shield_0"}));
    EXPECT_EQ(modified[0]["specialties"], (json{"Competitive", "Collecting", "Trading"}));
    json clan;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        clan = zpgameserver::clan_directory::clanRecord(store, server.logic().content(), "hern-0004");
    });
    ASSERT_TRUE(clan.is_object());
    EXPECT_EQ(clan["emblem"], (json{"Icon_Owl_0", "Backing_Shield_0"}));
    EXPECT_EQ(zptest::screenEvents(run, "screen.hidden", "CreateClanScreen").size(), 1u) << "the saved form closes";
}

TEST(EmblemEditRunSlowTest, TheLeaderboardsButtonOpensTheChartPopupAndTheTopDesignersAboveIt)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("top-charts-content"));
    const ProgramRun run = playRunScript("top-charts-run", "top-charts.txt", server);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<json> popup = zptest::screenEvents(run, "screen.shown", "TopChartSelectionScreen");
    const std::vector<json> board = zptest::screenEvents(run, "screen.shown", "ContestsLeaderboardsScreen");
    ASSERT_EQ(popup.size(), 1u) << run.log;
    ASSERT_EQ(board.size(), 1u) << run.log;
    EXPECT_GT(board[0].value("layer", 0.0), popup[0].value("layer", 0.0)) << board[0] << popup[0];
    EXPECT_TRUE(zptest::screenEvents(run, "screen.hidden", "TopChartSelectionScreen").empty()) << "the popup stays";
    EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, "charts.png")).ok());
    EXPECT_TRUE(zptest::readPng(zptest::screenshotPath(run, "designers.png")).ok());
}

}  // namespace emblem_edit_run_test
