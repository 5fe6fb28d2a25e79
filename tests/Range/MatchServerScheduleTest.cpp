// The match server judges hits with its own reading of the level: the shipped level loaded by
// the range screen for a match must give, target number by target number, the points the
// server takes from the layout file and, frame by frame, the shows the server draws from the
// match ID.
#include "RangeLobbyKit.h"

#include <cmath>
#include <string>
#include <vector>

#include "FakeMatchServer.h"
#include "MatchServer.h"
#include "Networking/ZPIdentityManager.h"
#include "Range/NodeTarget.h"
#include "Range/TargetRangeScreen.h"
#include "RangeLevel.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace match_server_schedule_test {

using json = nlohmann::json;
using zpgameserver::MatchServer;

class MatchServerScheduleTest : public range_lobby_kit::RangeLobbyFixture {};

}  // namespace match_server_schedule_test

using namespace match_server_schedule_test;

TEST_F(MatchServerScheduleTest, TheServersTargetsAndShowsAreTheOnesTheRangeScreenPlays)
{
    zptest::FakeMatchServer match;
    const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
    const json player = {{"name", "Me"}, {"avatar", "Colts"}, {"points", 100}, {"skill", 1500}, {"stars", 1},
                         {"card", "GoldM1911Card"}, {"range", "TrainingFacility"}, {"reticle", "CrossDot"}};
    const json reply = {{"ip", "127.0.0.1"},          {"port", match.port()},
                        {"session", "Sched-Session"}, {"match", "Sched-Session"},
                        {"userData", {{me, player}}}, {"rangeRolled", "TrainingFacility"}};
    ASSERT_TRUE(TargetRangeScreen::startMatch(reply));
    TargetRangeScreen* range = TargetRangeScreen::screen();
    ASSERT_TRUE(framesUntil([&] { return range->isScreenLoaded(); }));
    settle();

    std::string problem;
    const std::vector<MatchServer::Target> targets = zpgameserver::range_level::targetsOf(
        zptest::readFile(zptest::builtBundleDir() + "/Packages/KaloRange+TrainingFacility+Data.yaml"), problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(targets.size(), range->numberedTargets.size());
    ASSERT_EQ(targets.size(), 20u);
    const uint32_t seed = MatchServer::scheduleSeed("Sched-Session");

    constexpr float kLength = 60.0f;
    constexpr float kStep = 1.0f / 60.0f;
    int shows = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        NodeTarget& node = *range->numberedTargets[i];
        const int index = static_cast<int>(i);
        EXPECT_EQ(node.targetIndex, index);
        EXPECT_EQ(node.randomSeed, seed) << i;
        EXPECT_EQ(node.points, targets[i].points) << i;
        const std::vector<MatchServer::Show> drawn = MatchServer::showsOf(targets[i], index, seed);
        shows += static_cast<int>(drawn.size());
        const double drop = targets[i].transitionTime;
        // The game's own cycle, stepped a frame at a time over a whole game without hits.
        node.prepareWithIndex(index);
        for (int frame = 1; frame * kStep < kLength; ++frame) {
            const float left = kLength - static_cast<float>(frame) * kStep;
            node.updateCycle(left, kLength);
            const double elapsed = kLength - left;
            bool up = false;
            bool nearAnEdge = false;
            for (const MatchServer::Show& show : drawn) {
                up = up || (show.from < elapsed && elapsed <= show.until - drop);
                nearAnEdge = nearAnEdge || std::abs(elapsed - show.from) < 1e-3 || std::abs(elapsed - (show.until - drop)) < 1e-3;
            }
            if (!nearAnEdge) {
                ASSERT_EQ(node.isShown, up) << "target " << i << " at " << elapsed << " s";
            }
        }
    }
    // The level's spreads give every target several shows.
    EXPECT_GT(shows, 2 * static_cast<int>(targets.size()));
}
