// The whole game in one run: the real program, headless, against the local game server with its
// demo content, from start-up to the home screen and through every area and back home by the
// game's own buttons. Two scripts played in order make the tour; each starts and ends on the
// home screen. At each stop the journal shows the screen, a capture shows it drawn and the
// stores hold what the step changed; at the end the log holds no unexpected error and the
// server's player state is what the game shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameTourSecondHalf.h"
#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace game_tour {

// The script of the whole tour: the welcome reward's reveal, then both halves, then a quit.
std::string tourScript()
{
    std::string text = zptest::welcomeRevealTaps();
    for (const char* half : {"tour-1.txt", "tour-2.txt"}) {
        std::vector<std::string> missing;
        text += zptest::expandLayoutTaps(zptest::readFile(zptest::fixturesDir() + "/scripts/" + half), kTourWidth,
                                         kTourHeight, &missing);
        for (const std::string& line : missing)
            ADD_FAILURE() << half << ": " << line;
    }
    return text + "+10 quit\n";
}

}  // namespace game_tour

TEST(GameTourSlowTest, EveryAreaAndBackHomeWithTheServerAgreeing)
{
    zptest::InProcessGameServer server;
    const std::string folder = zptest::freshFolder("game-tour-files");
    const std::string scriptPath = folder + "/tour.txt";
    zptest::writeFile(scriptPath, game_tour::tourScript());
    const zptest::ProgramRun run = zptest::runKalovex(
        "game-tour", "--headless --size " + std::to_string(game_tour::kTourWidth) + "x" +
                         std::to_string(game_tour::kTourHeight) + " --frames 20000 --net-latency 6 --seed 97 --game-server '" +
                         server.descriptorPath() + "' --script '" + scriptPath + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    checkTourSecondHalf(run, server);
}
