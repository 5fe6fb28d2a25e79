// The game server's reading of a range level's layout for the match server: which nodes are
// targets, their number order, their keys, and the layouts it cannot number as the game does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RangeLevel.h"

namespace range_level_test {

using zpgameserver::MatchServer;
using zpgameserver::range_level::targetsOf;

std::string layout(const std::string& nodes)
{
    return "StartupCluster: Main\nClusters:\n  Other:\n    Nodes:\n      - {Name: Far, Type: Target, Points: 99}\n"
           "  Main:\n    Nodes:\n" +
           nodes;
}

std::vector<int> pointsOf(const std::vector<MatchServer::Target>& targets)
{
    std::vector<int> points;
    for (const MatchServer::Target& target : targets)
        points.push_back(target.points);
    return points;
}

}  // namespace range_level_test

using namespace range_level_test;

// Targets of the startup cluster only, at any depth, numbered by world position (a parent's
// position moves its children; X, then Y, then Z, the larger first), then by name, the greater
// first; keys left out keep the node's defaults, booleans count as 1 and 0, whole points are exact.
TEST(RangeLevelTest, TheStartupClustersTargetsInTheGamesNumberOrderWithTheirKeys)
{
    const std::string text = layout(
        "      - {Name: Sky, Type: Skybox}\n"
        "      - Name: Mount\n        Type: Base\n        Position: {X: 100, Y: 0, Z: 0}\n        Children:\n"
        "          - {Name: A, Type: Target, Position: {X: -50, Y: 0, Z: 0}, Points: 1}\n"
        "          - {Name: B, Type: Target, Transformation: {Position: [0, 5, 0]}, Points: 2}\n"
        "      - {Name: C, Type: Target, Position: {X: 100, Y: 5, Z: 0}, Points: 3}\n"
        "      - {Name: D, Type: Target, Position: {X: 100, Y: 5, Z: 0}, Points: 2147483647, ShowCount: true,"
        " StartDelay: 1.5, ShowTimeRandom: false}\n"
        "      - {Name: E, Type: Target, Points: 5}\n");
    std::string problem;
    const std::vector<MatchServer::Target> targets = targetsOf(text, problem);
    EXPECT_EQ(problem, "");
    // D and C share B's place (100, 5, 0), D's name the greater; then A at (50, 0, 0), E at 0.
    EXPECT_EQ(pointsOf(targets), (std::vector<int>{2147483647, 3, 2, 1, 5}));
    ASSERT_EQ(targets.size(), 5u);
    EXPECT_FLOAT_EQ(targets[0].showCount, 1.0f);
    EXPECT_FLOAT_EQ(targets[0].startDelay, 1.5f);
    EXPECT_FLOAT_EQ(targets[0].showTimeRandom, 0.0f);
    const MatchServer::Target defaults;
    EXPECT_FLOAT_EQ(targets[4].showTime, defaults.showTime);
    EXPECT_FLOAT_EQ(targets[4].hideTime, defaults.hideTime);
    EXPECT_FLOAT_EQ(targets[4].transitionTime, defaults.transitionTime);
}

TEST(RangeLevelTest, ALayoutItCannotNumberAsTheGameDoesGivesNoTargetsAndTheReason)
{
    struct Case {
        std::string text;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {layout("      - Name: Turned\n        Rotation: {X: 0, Y: 30, Z: 0}\n        Children:\n"
                "          - {Name: A, Type: Target}\n"),
         "a target under a turned or scaled node"},
        {layout("      - Name: Scaled\n        Transformation: {Scale: [2, 2, 1]}\n        Children:\n"
                "          - {Name: A, Type: Target}\n"),
         "a target under a turned or scaled node"},
        {"Clusters:\n  Main:\n    Nodes: []\n", "no startup cluster"},
        {"StartupCluster: Main\nClusters: [\n", "not a layout"},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_TRUE(targetsOf(c.text, problem).empty()) << c.text;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    // A turned target itself is numbered by its own position, as the game numbers it.
    std::string problem;
    EXPECT_EQ(targetsOf(layout("      - {Name: A, Type: Target, Rotation: {X: 0, Y: 90, Z: 0}}\n"), problem).size(), 1u);
    EXPECT_EQ(problem, "");
}
