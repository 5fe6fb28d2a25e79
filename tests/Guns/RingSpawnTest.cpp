/*
 * Checks how a ring spawner turns its "Rings" JSON into nodes and how the rings turn with time.
 * spawn() joins the ring list to a shared set of templates, seeds the controller and adds the
 * spawner to the tree, which is the moment the rings are built. The tests then walk the result:
 * ring nodes, the items standing on each ring, and the branches below an item. Rejected data shows
 * up only as printed alerts and absent nodes, so stdout capture has to begin before the spawner is
 * added.
 */
#include "GunTestKit.h"

#include <cmath>

#include "GunParts/NodeRingSpawn.h"
#include "TestFiles.h"

using namespace zptest::guns;

namespace ring_spawn_test_detail {
// Where one placed item stands: x, z, rotation about y and layer field as its description gives them.
struct Placement {
    // The defaulted comparison is exact on all four floats, with no tolerance. Two layouts are
    // equal only if every value came out the same.
    float x, z, rotationY, layer;
    bool operator==(const Placement&) const = default;
};

// Reads the node's JSON description, not its live transformation. The node must have these keys,
// because operator[] on a const json object has no fallback for a missing one. Ring items have
// them; a sub-root may lack "Transformation" altogether.
Placement placementOf(const NodeBase& node)
{
    const json& data = node.getNodeData();
    return {data["Transformation"]["Position"]["X"].get<float>(), data["Transformation"]["Position"]["Z"].get<float>(),
            data["Transformation"]["Rotation"]["Y"].get<float>(), data["LayerField"].get<float>()};
}

// A fragment without its outer braces, which the callers add together with "Rings". "Plate" is the
// one template of type Target, so it is the one that needs the product factory.
const char* const kTemplates = R"("NodeTemplates": {"Post": {"Sprite": "post"}, "Cap": {"Sprite": "cap"},
                                                     "Plate": {"Type": "Target", "Sprite": "plate"}})";
} // namespace ring_spawn_test_detail

using ring_spawn_test_detail::Placement;
using ring_spawn_test_detail::placementOf;

class RingSpawnTest : public GunTest {
public:
    // A spawner with the test templates and the given rings, loaded under a controller whose
    // seed is seed.
    std::shared_ptr<NodeRingSpawn> spawn(const std::string& rings, std::uint32_t seed = 42)
    {
        // Set before the spawner is added, since the rings are laid out at that point and a later
        // seed would not reach them.
        controller->setRandomSeed(seed);
        auto node = std::dynamic_pointer_cast<NodeRingSpawn>(
            make("RingSpawn", std::string("{") + ring_spawn_test_detail::kTemplates + R"(, "Rings": )" + rings + "}",
                 "Range", controller->getRootNode()));
        controller->addNodeAndInitializeTree(node, *controller->getRootNode());
        return node;
    }

    // Flattens the items ring by ring, in child order, so two layouts can be compared as plain
    // vectors.
    static std::vector<Placement> layout(const NodeRingSpawn& spawner)
    {
        std::vector<Placement> out;
        for (const auto& ring : spawner.getRingNodes())
            for (const auto& item : ring->getChildren())
                out.push_back(placementOf(*item));
        return out;
    }
};

// An item at angle a stands at X = sin(a) * R and Z = cos(a) * R, is turned by a in degrees and
// has layer -R. With four items the step is a quarter turn, so item 1 stands near X 100, Z 0,
// turned by 90 degrees, on layer -100.
TEST_F(RingSpawnTest, WithoutNoiseItemsStandEvenlyOnTheRadius)
{
    auto spawner = spawn(R"([{"Speed": 30, "Templates": [["Post"]], "Radius": 100, "RadiusNoise": 0,
                              "Subdivisions": 4, "SubdivisionNoise": 0}])");
    EXPECT_EQ(spawner->getSeed(), 42u) << "the seed is the controller's";
    // A new controller starts with a different seed, so the 42 above can only have come from the
    // one set in spawn().
    EXPECT_EQ(ZPNodeController::createNodeController()->getRandomSeed(), 1392825729u) << "the engine's default seed";
    ASSERT_EQ(spawner->getRingNodes().size(), 1u);
    EXPECT_EQ(spawner->getRingNodes()[0]->getName(), "root_child");
    EXPECT_EQ(spawner->getRingSpeeds(), std::vector<float>{30.0f});
    const auto items = layout(*spawner);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (Placement{0.0f, 100.0f, 0.0f, -100.0f})) << "angle 0 stands at X 0, Z = R";
    // The expected values are worked out in float with these constants because Placement compares
    // exactly. Double precision or another order of operations could change the last bit.
    const float step = 6.2831855f / 4.0f;
    for (int i = 0; i < 4; ++i) {
        const float angle = step * static_cast<float>(i);
        EXPECT_EQ(items[static_cast<std::size_t>(i)],
                  (Placement{std::sin(angle) * 100.0f, std::cos(angle) * 100.0f, angle * 180.0f / 3.1415927f, -100.0f}))
            << i;
        EXPECT_EQ(spawner->getRingNodes()[0]->getChildren()[static_cast<std::size_t>(i)]->getName(), "root");
    }
}

// Each layout comes from a spawner of its own under the same controller, so setting the seed again
// must also restart the sequence of random numbers.
TEST_F(RingSpawnTest, TheSameSeedGivesTheSameLayoutAndAnotherSeedAnother)
{
    const std::string rings = R"([{"Speed": 5, "Templates": [["Post"], ["Cap"]], "Radius": 250.7, "RadiusNoise": 0.4,
                                   "Subdivisions": 12, "SubdivisionNoise": 0.8}])";
    const auto first = layout(*spawn(rings, 7));
    const auto again = layout(*spawn(rings, 7));
    const auto other = layout(*spawn(rings, 8));
    // Noise in the subdivisions shifts the items but does not change their number. The check also
    // keeps two empty layouts from passing as equal.
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    for (const Placement& p : first) {
        // A radius noise of 0.4 spreads the radius by half of that to either side, a factor
        // between 0.8 and 1.2. For 250.7 this gives about 200.56 to 300.84, and the extra 0.01
        // absorbs rounding.
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        EXPECT_GE(r, 250.7f * 0.8f - 0.01f);
        EXPECT_LE(r, 250.7f * 1.2f + 0.01f);
        // The layer follows the item's own radius after noise, not the nominal radius of the ring.
        EXPECT_FLOAT_EQ(p.layer, -r);
    }
}

TEST_F(RingSpawnTest, BadRingsAreSkippedWithTheirAlert)
{
    // ringsBuilt separates two kinds of bad data. A ring with a missing or mistyped field is
    // dropped whole, while a bad template entry only raises its alert and leaves the ring in
    // place.
    struct Case {
        const char* rings;
        const char* alert;
        std::size_t ringsBuilt;
    };
    // The first case pairs a ring lacking "Speed" with a good one, and its single built ring shows
    // that one bad ring does not stop those after it. The template cases go from the outer list
    // inwards: a non-string first element, an unknown name, a non-string branch, then the same
    // faults inside a nested array.
    for (const Case& c : {
             Case{R"([{"Templates": [["Post"]], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 2, "SubdivisionNoise": 0},
                     {"Speed": 1, "Templates": [["Post"]], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 2,
                      "SubdivisionNoise": 0}])",
                  "Skipping Ring due to missing field Speed", 1},
             Case{R"({"Speed": 1})", "Rings must be an array", 0},
             Case{R"([{"Speed": "fast", "Templates": [], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 2,
                      "SubdivisionNoise": 0}])",
                  "Skipping Ring due to invalid field Speed", 0},
             Case{R"([{"Speed": 1, "Templates": [[7]], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1,
                      "SubdivisionNoise": 0}])",
                  "Expected string as a template", 1},
             Case{R"([{"Speed": 1, "Templates": [["Nope"]], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1,
                      "SubdivisionNoise": 0}])",
                  "Failed to find template Nope", 1},
             Case{R"([{"Speed": 1, "Templates": [["Post", 3]], "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1,
                      "SubdivisionNoise": 0}])",
                  "Template name should be string!", 1},
             Case{R"([{"Speed": 1, "Templates": [["Post", ["Cap", "Gone"]]], "Radius": 10, "RadiusNoise": 0,
                      "Subdivisions": 1, "SubdivisionNoise": 0}])",
                  "Missing Template Gone", 1},
             Case{R"([{"Speed": 1, "Templates": [["Post", ["Cap", {}]]], "Radius": 10, "RadiusNoise": 0,
                      "Subdivisions": 1, "SubdivisionNoise": 0}])",
                  "Template should be string", 1}}) {
        // Captured anew for each case, so an alert from an earlier case cannot satisfy a later
        // one.
        testing::internal::CaptureStdout();
        auto spawner = spawn(c.rings);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.alert), std::string::npos) << c.alert << "\n" << printed;
        EXPECT_EQ(spawner->getRingNodes().size(), c.ringsBuilt) << c.alert;
        // Speeds and ring nodes are parallel lists, so a skipped ring must leave no entry in
        // either.
        EXPECT_EQ(spawner->getRingSpeeds().size(), c.ringsBuilt);
    }
}

TEST_F(RingSpawnTest, ARingMissingOneFieldRaisesOneAlert)
{
    testing::internal::CaptureStdout();
    auto spawner = spawn(R"([{"Speed": 1, "Templates": [["Post"]], "Radius": 10, "RadiusNoise": 0,
                              "SubdivisionNoise": 0}])");
    const std::string printed = testing::internal::GetCapturedStdout();
    // The first and last occurrence coincide when the text appears once, but also when it is
    // absent, since both searches then return npos. The next check proves that the alert was
    // printed.
    EXPECT_EQ(printed.find("Skipping Ring"), printed.rfind("Skipping Ring")) << printed;
    EXPECT_NE(printed.find("missing field Subdivisions"), std::string::npos);
    EXPECT_TRUE(spawner->getRingNodes().empty());
}

// The count of 0.9 is cut down to 0, not rounded up to 1. That is still a valid ring, so it is
// built and just stays empty.
TEST_F(RingSpawnTest, ZeroSubdivisionsBuildsATurningRingWithoutItems)
{
    auto spawner = spawn(R"([{"Speed": 10, "Templates": [["Post"]], "Radius": 10, "RadiusNoise": 0,
                              "Subdivisions": 0.9, "SubdivisionNoise": 0}])");
    ASSERT_EQ(spawner->getRingNodes().size(), 1u);
    EXPECT_TRUE(spawner->getRingNodes()[0]->getChildren().empty());
}

// A target template becomes a target only as the first element of a nested array.
TEST_F(RingSpawnTest, NestedEntriesBuildBranchesAndTargetSubRoots)
{
    testing::internal::CaptureStdout();
    // The entry becomes a "Plate" root with three children. The string "Plate" gives a plain
    // branch. The array starting with "Plate" gives a target sub-root, holding the branch "Cap"
    // and the node "Post". The array starting with "Cap" gives a plain sub-node with a "Plate"
    // branch.
    auto spawner = spawn(R"([{"Speed": 1, "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1, "SubdivisionNoise": 0,
                              "Templates": [["Plate", "Plate", ["Plate", "Cap", ["Post"]], ["Cap", "Plate"]]]}])");
    // A target with no parts of its own. Its nodes are not looked at; only its output counts, in
    // the check for "is not known" at the end.
    spawn(R"([{"Speed": 1, "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1, "SubdivisionNoise": 0,
               "Templates": [["Post", ["Plate"]]]}])");
    const std::string printed = testing::internal::GetCapturedStdout();
    const auto& root = spawner->getRingNodes().at(0)->getChildren().at(0);
    EXPECT_EQ(root->getName(), "root") << "an entry's first element is a plain root";
    EXPECT_EQ(root->getSprite(), "plate");
    // Fatal, because the children are indexed without a bounds check below.
    ASSERT_EQ(root->getChildren().size(), 3u);
    EXPECT_EQ(root->getChildren()[0]->getName(), "branch") << "a plain branch, even of a target template";
    const auto& target = root->getChildren()[1];
    EXPECT_EQ(target->getName(), "sub_root");
    ASSERT_EQ(target->getChildren().size(), 2u);
    EXPECT_EQ(target->getChildren()[0]->getName(), "sub_branch");
    EXPECT_EQ(target->getChildren()[1]->getName(), "sub_node");
    const auto& plain = root->getChildren()[2];
    EXPECT_EQ(plain->getName(), "sub_node");
    EXPECT_EQ(plain->getChildren().at(0)->getName(), "sub_branch");
    EXPECT_FALSE(target->getNodeData().contains("Transformation")) << "sub-roots keep the template's transformation";
    EXPECT_EQ(target->getType(), "NodeTarget") << "a target template becomes a target";
    EXPECT_EQ(root->getChildren()[0]->getType(), "NodeBase");
    EXPECT_EQ(printed.find("is not known"), std::string::npos) << printed;
}

// Without the game's factory a target template builds nothing, says so once per target and
// leaves the plain parts of the ring in place.
TEST_F(RingSpawnTest, WithoutTheGamesFactoryATargetIsLeftOutWithALine)
{
    // The steps of spawn() are written out here because the factory has to be taken away after the
    // spawner itself is made and before its rings are built.
    controller->setRandomSeed(42);
    auto spawner = std::dynamic_pointer_cast<NodeRingSpawn>(
        make("RingSpawn", std::string("{") + ring_spawn_test_detail::kTemplates +
                              R"(, "Rings": [{"Speed": 1, "Radius": 10, "RadiusNoise": 0, "Subdivisions": 1,
                                              "SubdivisionNoise": 0, "Templates": [["Post", ["Plate"]]]}]})",
             "Range", controller->getRootNode()));
    ZPProductNodeFactoryBase::setSharedManager(nullptr);
    const std::string printed =
        zptest::capturedStdout([&] { controller->addNodeAndInitializeTree(spawner, *controller->getRootNode()); });
    // Called ahead of the checks, since a failed ASSERT_NE returns early and would skip it.
    ZPProductNodeFactory::sharedManager();
    const std::string line = "NodeRingSpawn: no product node factory is installed; the target \"sub_root\" is not built.\n";
    const auto at = printed.find(line);
    ASSERT_NE(at, std::string::npos) << printed;
    // Searching again from one character past the first match finds any second copy of the line.
    EXPECT_EQ(printed.find(line, at + 1), std::string::npos) << "one line";
    const auto& root = spawner->getRingNodes().at(0)->getChildren().at(0);
    EXPECT_EQ(root->getSprite(), "post");
    EXPECT_TRUE(root->getChildren().empty());
}

// A ring's angle is its speed times the controller's time. Time 10 plus 2 on the clock is 12, so
// speed 30 gives 360 degrees and speed -10 gives -120. The angle is not wrapped, so a full turn
// reads 360 and not 0.
TEST_F(RingSpawnTest, RingsTurnWithTheControllersClock)
{
    auto spawner = spawn(R"([{"Speed": 30, "Templates": [], "Radius": 1, "RadiusNoise": 0, "Subdivisions": 0,
                              "SubdivisionNoise": 0},
                             {"Speed": -10, "Templates": [], "Radius": 1, "RadiusNoise": 0, "Subdivisions": 0,
                              "SubdivisionNoise": 0}])");
    controller->setGameTime(10.0f);
    clock->advance(2.0);
    spawner->advanceByTime(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(spawner->getRingNodes()[0]->getTransformation().rotation.y, 360.0f);
    EXPECT_FLOAT_EQ(spawner->getRingNodes()[1]->getTransformation().rotation.y, -120.0f);
    // The clock has not moved, so another step must change nothing: the step length passed in does
    // not enter the angle.
    spawner->advanceByTime(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(spawner->getRingNodes()[0]->getTransformation().rotation.y, 360.0f) << "recomputed, not added up";
    // Time set back to 1 brings the ring back to 30 degrees, which an accumulated angle could not
    // do.
    controller->setGameTime(1.0f);
    spawner->advanceByTime(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(spawner->getRingNodes()[0]->getTransformation().rotation.y, 30.0f);
}

// Ring data comes from downloaded packages: a huge count or deep nesting must not hang the
// game or exhaust its stack.
TEST_F(RingSpawnTest, OutsizedRingDataIsBounded)
{
    testing::internal::CaptureStdout();
    // A count of 4e9 lies beyond a signed 32-bit integer. The ring is still built, with fewer
    // items than the spawner's limit, and the alert names the field.
    auto spawner = spawn(R"([{"Speed": 1, "Templates": [["Post"]], "Radius": 1e30, "RadiusNoise": 0,
                              "Subdivisions": 4e9, "SubdivisionNoise": 0}])");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Subdivisions"), std::string::npos) << printed;
    ASSERT_EQ(spawner->getRingNodes().size(), 1u);
    EXPECT_LT(spawner->getRingNodes()[0]->getChildren().size(), NodeRingSpawn::maxSpawnedNodes());

    // Wraps the text from the inside out: one pass gives ["Cap", ["Cap"]]. The depth is taken from
    // the spawner's own limit, so the data stays just past it if the limit changes.
    std::string nested = R"(["Cap"])";
    for (int i = 0; i < NodeRingSpawn::maxTemplateDepth() + 5; ++i)
        nested = R"(["Cap", )" + nested + "]";
    testing::internal::CaptureStdout();
    auto deep = spawn(R"([{"Speed": 1, "Radius": 1, "RadiusNoise": 0, "Subdivisions": 1, "SubdivisionNoise": 0,
                           "Templates": [["Post", )" + nested + "]]}]");
    printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("nest deeper than"), std::string::npos) << printed;
    // Nesting that goes too deep does not cost the ring itself.
    EXPECT_EQ(deep->getRingNodes().size(), 1u);
}
