// The ammunition belt under a belt magazine: its rounds and links, the tweens of each shot, the
// ripple along the belt and the reload animations, on the controller and virtual clock of the
// gun tests.

#include <cmath>
#include <string>
#include <vector>

#include "GunParts/NodeAmmoBelt.h"
#include "GunTestKit.h"
#include "RecoilSettingCases.h"
#include "TestFiles.h"

namespace ammo_belt_test_detail {
using namespace zptest::guns;

// Fixture that puts a belt where it works in a gun: frame, magazine, belt. The frame and magazine
// members point at the gun built last, so a test that builds a second belt sends its shots and
// notices to the new one and must keep its own pointer to the first.
class AmmoBeltTest : public GunTest {
public:
    // A frame with a belt magazine and the belt under it, loaded into the controller's tree.
    std::shared_ptr<NodeAmmoBelt> buildBelt(const std::string& beltLayout,
                                            const std::string& magazineLayout = R"({"MagazineType": "Belt",
                                                "NumSections": 3, "NumRoundsPerSection": 50})")
    {
        frame = std::dynamic_pointer_cast<NodeFrame>(
            make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun", controller->getRootNode()));
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", magazineLayout, "Mag", frame));
        auto belt = std::dynamic_pointer_cast<NodeAmmoBelt>(make("AmmoBelt", beltLayout, "Belt", magazine));
        // The three nodes are linked by parent first and then initialised as one tree, so the belt
        // can already find the magazine above it when it works out how many rounds to make.
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
        return belt;
    }

    static float y(const std::shared_ptr<AmmoBeltComponentData>& component)
    {
        return component->transformation.position.y;
    }

    // Keeps the list's order, front round first, so index n of a new belt should hold the name
    // numbered n + 1.
    static std::vector<std::string> names(const std::vector<std::shared_ptr<AmmoBeltComponentData>>& components)
    {
        std::vector<std::string> out;
        for (const auto& c : components)
            out.push_back(c->name);
        return out;
    }

    // The player's recoil strength at its default (0.5): the layout's values stand. Without
    // the setting a belt does not sway at all.
    static void defaultRecoilStrength()
    {
        // Goes before buildBelt in the tests that need it, because the belt's recoil values
        // already carry the setting when they are read back straight after a build. A strength of
        // 0.5 scales them by 1.
        ZPEnvironmentManager::sharedManager()->setData(0.5, "GunHorizontalRecoil",
                                                       ZPEnvironmentManagerDataLevel::Temporary);
    }

    // The belt's frame steps alone (the ripple, sway and tweens), seconds at a time.
    static void stepBelt(NodeAmmoBelt& belt, float seconds, int times = 1)
    {
        // Steps the belt directly instead of through the controller, so the time it sees is
        // exactly seconds x times and a tween can be stopped halfway.
        for (int i = 0; i < times; ++i)
            belt.advanceByTime(seconds);
    }
};
} // namespace ammo_belt_test_detail

using namespace ammo_belt_test_detail;

TEST_F(AmmoBeltTest, ABeltOfThreeSectionsOfFiftyHoldsAHundredAndFiftyNamedRounds)
{
    // An empty belt layout leaves the defaults in place; the default magazine text gives 3
    // sections x 50 rounds = 150.
    auto belt = buildBelt("{}");
    ASSERT_NE(belt, nullptr) << "the product factory builds \"AmmoBelt\"";
    EXPECT_EQ(magazine->getAmmoBelt(), belt);
    EXPECT_EQ(belt->getCapacity(), 150);
    const auto shells = names(belt->getShells());
    ASSERT_EQ(shells.size(), 150u);
    EXPECT_EQ(shells.front(), "1_Shell");
    EXPECT_EQ(shells[74], "75_Shell");
    EXPECT_EQ(shells.back(), "150_Shell");
    // Oscillators are looked up by a component's name, so names have to stay unique along the
    // belt.
    EXPECT_NE(belt->getOscillator("150_Shell"), nullptr);
    EXPECT_FALSE(belt->getIncludeInMaxBoundingRect());

    // Without a magazine above it a belt makes no rounds and has nothing to move.
    auto loose = std::dynamic_pointer_cast<NodeAmmoBelt>(make("AmmoBelt", "{}", "Loose", controller->getRootNode()));
    // Called by hand because this belt is not passed to addNodeAndInitializeTree.
    loose->onClusterLoaded();
    EXPECT_TRUE(loose->getShells().empty());
    // Without a magazine the capacity falls back to 1, not 0, although the list of rounds is
    // empty.
    EXPECT_EQ(loose->getCapacity(), 1);
    // An advance with no front round to take must neither fail nor start a ripple.
    loose->advanceBelt();
    EXPECT_TRUE(loose->getShellRipples().empty());
}

TEST_F(AmmoBeltTest, RoundsPastTheInitialPlacesHangOnTheBeltLineUpToTheDrawnCount)
{
    // A place may be an object with X, Y and Z or an array of three numbers. With two places
    // given, the drawn round at index i from 2 on hangs at 10 + (i - 2) x 2.
    auto belt = buildBelt(R"({"InitialShellPositions": [{"X": 1, "Y": 2, "Z": 0}, [3, 4, 0]],
                              "SubsequentShellY": 10, "SubsequentShellYOffset": 2, "MaxShellsToGenerate": 20})");
    const auto& shells = belt->getShells();
    ASSERT_EQ(shells.size(), 150u);
    EXPECT_EQ(shells[0]->transformation.position, zcore::Vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(shells[1]->transformation.position, zcore::Vec3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(y(shells[2]), 10.0f);
    EXPECT_EQ(y(shells[3]), 12.0f);
    EXPECT_EQ(y(shells[4]), 14.0f);
    EXPECT_EQ(y(shells[19]), 10.0f + 17.0f * 2.0f);
    // Index 19, the last of the 20 drawn rounds, is at 44. Index 20 follows at 46, and the
    // remaining rounds up to 149 share that place instead of running on to 10 + 147 x 2 = 304.
    EXPECT_EQ(y(shells[20]), 10.0f + 18.0f * 2.0f) << "shells beyond the drawn count wait at its end";
    EXPECT_EQ(y(shells[149]), 10.0f + 18.0f * 2.0f);
}

TEST_F(AmmoBeltTest, AShotTakesTheFrontRoundAndTweensEveryOtherIntoItsPredecessorsPlace)
{
    // Two rounds have a place, colour and frame list of their own; the round at index 2 starts on
    // the line with the ripple frames. One shot therefore shows both changes: a move between
    // initial places, and a line round becoming an initial one.
    auto belt = buildBelt(R"({"InitialShellPositions": [{"X": 1, "Y": 2, "Z": 0}, {"X": 3, "Y": 4, "Z": 0}],
                              "InitialShellColors": [[1, 0, 0, 1], [0, 1, 0, 1]],
                              "InitialShellFrames": ["white", "white"], "RippleFrames": ["red", "white", "green"],
                              "SubsequentShellY": 10, "SubsequentShellYOffset": 2})");
    // Held by pointer because the indexes shift with the shot: these two become 0 and 1.
    const auto second = belt->getShells()[1];
    const auto third = belt->getShells()[2];
    EXPECT_EQ(third->frames, (std::vector<std::string>{"red", "white", "green"}));
    // The rest frame is the middle index, (3 - 1) / 2 = 1.
    EXPECT_EQ(third->currentFrame, 1.0f);
    ASSERT_TRUE(magazine->useRound()) << "the magazine moves its belt on with every round it gives";
    // The list, the ripple and the frame names change within useRound itself; positions and
    // colours have to wait for the belt's next steps.
    ASSERT_EQ(belt->getShells().size(), 149u);
    EXPECT_EQ(belt->getShells().front(), second);
    EXPECT_EQ(belt->getOscillator("1_Shell"), nullptr) << "the front round went with its oscillator";
    EXPECT_EQ(belt->getShellRipples(), std::vector<int>{0});
    EXPECT_TRUE(belt->isRippleActive());
    EXPECT_EQ(third->frames, std::vector<std::string>{"white"}) << "now an initial round";
    // 149 rounds are left, but tweens are queued for the drawn ones, 100 when the layout sets no
    // MaxShellsToGenerate.
    EXPECT_EQ(belt->getComponentActions().size(), 100u) << "one tween per drawn round";

    // A shot's tween lasts 0.025 s, so this is its midpoint. The colour goes from green (0, 1, 0)
    // to red (1, 0, 0), which puts x at 0.5.
    stepBelt(*belt, 0.0125f);
    EXPECT_NEAR(second->transformation.position.x, 2.0f, 1e-4f) << "halfway from (3, 4) to (1, 2)";
    EXPECT_NEAR(y(second), 3.0f, 1e-4f);
    EXPECT_NEAR(second->colour.x, 0.5f, 1e-4f);
    // This round was at index 6 before the shot, 10 + 4 x 2 = 18, and is heading for index 5, 10 +
    // 3 x 2 = 16.
    EXPECT_NEAR(y(belt->getShells()[5]), 17.0f, 1e-4f) << "from 18 towards 16";
    stepBelt(*belt, 0.0125f);
    // Compared exactly: a finished tween has to land on its target, or small errors would add up
    // over many shots.
    EXPECT_EQ(second->transformation.position, zcore::Vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(second->colour, zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(third->transformation.position, zcore::Vec3(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(y(belt->getShells()[5]), 16.0f);
    EXPECT_TRUE(belt->getComponentActions().empty()) << "finished tweens are dropped";
}

TEST_F(AmmoBeltTest, ATweenQueuedBehindAnotherStartsWhereTheFirstLeftTheRound)
{
    // No initial places are given, so the line starts at index 0 and the round at index 3 hangs at
    // 0 + 3 x 2 = 6.
    auto belt = buildBelt(R"({"SubsequentShellY": 0, "SubsequentShellYOffset": 2})");
    const auto watched = belt->getShells()[3];
    EXPECT_EQ(y(watched), 6.0f);
    // The first tween takes the round from 6 to 4 in 0.025 s, hence 5 at the midpoint.
    magazine->useRound();
    stepBelt(*belt, 0.0125f);
    EXPECT_NEAR(y(watched), 5.0f, 1e-4f);
    // The second target is fixed at the moment of the shot: the round stands at 5 and the one
    // ahead of it at 3, halfway from 4 to 2. The end point 3 is kept when the start later becomes
    // 4, so the second midpoint is 3.5.
    magazine->useRound();  // queued from 5 towards 3 while the first still runs
    stepBelt(*belt, 0.0125f);
    EXPECT_NEAR(y(watched), 4.0f, 1e-4f) << "only the older tween runs";
    stepBelt(*belt, 0.0125f);
    EXPECT_NEAR(y(watched), 3.5f, 1e-4f) << "the second starts from 4, where the first left it";
    stepBelt(*belt, 0.0125f);
    EXPECT_NEAR(y(watched), 3.0f, 1e-4f);
    EXPECT_TRUE(belt->getComponentActions().empty());
}

TEST_F(AmmoBeltTest, UnlimitedAmmunitionKeepsTheBeltFullWithNewlyNumberedRounds)
{
    // Set before the build and confirmed by the assertion below, because with limited ammunition
    // three shots would shrink the belt to 147.
    setSetting("UnlimitedAmmo", true);
    auto belt = buildBelt("{}");
    ASSERT_TRUE(magazine->isUnlimitedAmmo());
    for (int shot = 0; shot < 3; ++shot)
        magazine->useRound();
    // Three shots take rounds 1 to 3 and append 151 to 153. Numbers run on and are not reused,
    // which keeps the oscillator names apart.
    EXPECT_EQ(belt->getShells().size(), 150u);
    EXPECT_EQ(belt->getShells().front()->name, "4_Shell");
    EXPECT_EQ(belt->getShells().back()->name, "153_Shell");
    EXPECT_TRUE(belt->getLinks().empty()) << "a disintegrating belt leaves no links";
}

TEST_F(AmmoBeltTest, ANonDisintegratingBeltOfAHundredLeavesItsFirstLinkOnTheSecondShot)
{
    // The first link appears once fewer rounds are left than the capacity less one, here 99: the
    // first shot leaves 99, the second 98.
    auto belt = buildBelt(R"({"BeltType": "NonDisintegrating", "InitialLinkPositions": [{"X": 5, "Y": 1, "Z": 0}],
                              "InitialLinkColors": [[0, 0, 1, 1]], "SubsequentLinkY": 1, "SubsequentLinkYOffset": 3,
                              "LinkRippleFrames": ["a", "b", "c", "d"]})",
                          R"({"MagazineType": "Belt", "NumRoundsPerSection": 100})");
    EXPECT_EQ(belt->getBeltType(), AmmoBeltType::NonDisintegrating);
    magazine->useRound();
    EXPECT_TRUE(belt->getLinks().empty()) << "99 rounds left is not fewer than 99";
    magazine->useRound();
    ASSERT_EQ(belt->getLinks().size(), 1u);
    const auto first = belt->getLinks()[0];
    // Links draw on the same running number as rounds: 1 to 100 went to the belt, so the next is
    // 101.
    EXPECT_EQ(first->name, "101_Link");
    EXPECT_EQ(first->transformation.position, zcore::Vec3(5.0f, 1.0f, 0.0f));
    EXPECT_EQ(first->colour, zcore::Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    // (4 - 1) / 2 rounds down to index 1.
    EXPECT_EQ(first->currentFrame, 1.0f) << "the middle of four frames";
    // One entry after two shots: the first left no link and so started no link ripple.
    EXPECT_EQ(belt->getLinkRipples(), std::vector<int>{0});

    // The next link takes the first place; the older one moves up the line and turns white.
    magazine->useRound();
    ASSERT_EQ(belt->getLinks().size(), 2u);
    stepBelt(*belt, 0.025f, 2);  // the older link first runs its tween of the last shot
    // Links are added at the back, so index 1 is the newest and holds the one initial place. The
    // older link keeps x = 5 and moves by the offset, 1 + 3 = 4.
    EXPECT_EQ(belt->getLinks()[1]->transformation.position, zcore::Vec3(5.0f, 1.0f, 0.0f));
    EXPECT_EQ(first->transformation.position, zcore::Vec3(5.0f, 4.0f, 0.0f));
    EXPECT_EQ(first->colour, zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST_F(AmmoBeltTest, LinksAreCappedAtTheDrawnCountWithTheirOscillators)
{
    // Unlimited ammunition lets 40 shots come from a magazine of 10, far more than the five links
    // that are kept.
    setSetting("UnlimitedAmmo", true);
    auto belt = buildBelt(R"({"BeltType": "NonDisintegrating", "MaxShellsToGenerate": 5})",
                          R"({"MagazineType": "Belt", "NumRoundsPerSection": 10})");
    for (int shot = 0; shot < 40; ++shot) {
        magazine->useRound();
        // One frame, about 0.017 s, is shorter than the 0.025 s tween, so new shots arrive while
        // earlier tweens still run.
        stepBelt(*belt, 1.0f / 60.0f);
    }
    ASSERT_EQ(belt->getLinks().size(), 5u);
    // Each shot uses two numbers, one for the refill round and one for its link: 10 + 40 x 2 = 90.
    // The five kept links are 82, 84, 86, 88 and 90.
    EXPECT_EQ(belt->getLinks().back()->name, "90_Link") << "the newest stay";
    // The first shot made 11_Shell and then 12_Link.
    EXPECT_EQ(belt->getOscillator("12_Link"), nullptr) << "the oldest went with their oscillators";
    EXPECT_NE(belt->getOscillator(belt->getLinks().front()->name), nullptr);
    // A ripple runs down five links and goes: at one shot a frame only a few run at once.
    EXPECT_LE(belt->getLinkRipples().size(), 6u);
    // A remaining ripple must point at one of the five links, indexes 0 to 4.
    for (int ripple : belt->getLinkRipples())
        EXPECT_LT(ripple, 5);
}

TEST_F(AmmoBeltTest, TheRippleRunsDownTheBeltOneRoundPerStepDampedAtTheFront)
{
    defaultRecoilStrength();
    // Four rounds have initial places, and the kick is halved once more for each of them towards
    // the front: index i below 4 gets 8 x 0.5^(4 - i), so 0.5, 1, 2 and 4. From index 4 on the
    // full 8 applies.
    auto belt = buildBelt(R"({"InitialShellPositions": [[0, 0, 0], [0, 1, 0], [0, 2, 0], [0, 3, 0]],
                              "ShellPhysicsInitialShellDampingFactor": 0.5, "ShellRecoilBaseAmplitude": 8})",
                          R"({"MagazineType": "Belt", "NumRoundsPerSection": 101})");
    // 101 rounds less this shot leave 100, so the ripple has indexes 0 to 99 to visit.
    magazine->useRound();
    ASSERT_EQ(belt->getShells().size(), 100u);
    const float expected[] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 8.0f};  // 1/16 of 8 at the front
    for (std::size_t i = 0; i < 6; ++i) {
        // A step kicks the round at the ripple's index and moves the ripple on by one, so shell i
        // is read straight after its own kick, before time passes and the swing decays.
        belt->rippleStep();
        EXPECT_FLOAT_EQ(belt->getOscillator(belt->getShells()[i]->name)->amplitude, expected[i]) << "shell " << i;
    }
    // 94 more steps bring the total to 100, which leaves the ripple at index 100, one past the
    // last round but still listed.
    for (int stepCount = 6; stepCount < 100; ++stepCount)
        belt->rippleStep();
    EXPECT_FALSE(belt->getOscillator(belt->getShells()[99]->name)->settled) << "shell 99 kicked by step 100";
    EXPECT_EQ(belt->getShellRipples(), std::vector<int>{100});
    EXPECT_TRUE(belt->isRippleActive());
    belt->rippleStep();
    EXPECT_TRUE(belt->getShellRipples().empty()) << "dropped at the step after it left the belt";
    EXPECT_FALSE(belt->isRippleActive());

    // Two quick shots: two ripples, one behind the other.
    magazine->useRound();
    // The older ripple takes three steps in all and the newer takes one, so they read 3 and 1,
    // oldest first.
    belt->rippleStep();
    belt->rippleStep();
    magazine->useRound();
    belt->rippleStep();
    EXPECT_EQ(belt->getShellRipples(), (std::vector<int>{3, 1}));
}

TEST_F(AmmoBeltTest, ASwingRollsTheRoundThroughItsFramesAndSidewaysByItsValue)
{
    defaultRecoilStrength();
    // No decay: a quarter cycle after its kick a round is at the full base amplitude.
    auto belt = buildBelt(R"({"RippleFrames": ["red", "white", "green"], "ShellRecoilBaseAmplitude": 4,
                              "ShellRecoilDecayFactor": 0})");
    magazine->useRound();
    // Fetched after the shot, because the round that was in front before it is gone.
    const auto front = belt->getShells()[0];
    EXPECT_EQ(front->currentFrame, 1.0f) << "at rest the middle frame";
    // The sway is 4 x sin(2 pi t), one cycle a second, and the frame is 1 + sway / 4. At 0.25 s
    // that gives 4 and frame 2, at 0.75 s -4 and frame 0.
    belt->advanceByTime(0.25f);  // the ripple kicks the front round, then a quarter cycle passes
    EXPECT_NEAR(front->transformation.offset.x, 4.0f, 1e-3f);
    EXPECT_NEAR(front->currentFrame, 2.0f, 1e-3f) << "+S shows the last frame";
    belt->advanceByTime(0.5f);
    EXPECT_NEAR(front->transformation.offset.x, -4.0f, 1e-3f);
    EXPECT_NEAR(front->currentFrame, 0.0f, 1e-3f) << "-S the first";
    belt->advanceByTime(0.125f);
    // A cosine set back by a quarter turn is the sine, about -0.707 at 0.875 s, so the frame is
    // about 0.29.
    const float between = 1.0f + std::cos(6.2831855f * 0.875f - 1.5707964f);
    EXPECT_NEAR(front->currentFrame, between, 1e-3f) << "between the first and the middle frame";
}

TEST_F(AmmoBeltTest, WithoutTheRecoilSettingOrAtZeroNothingSways)
{
    for (const zptest::guns::RecoilSettingCase& c : zptest::guns::kRecoilSettingCases) {
        // Applied before the build, which also replaces the magazine member, so each case fires
        // and measures a belt scaled by its own setting.
        zptest::guns::applyRecoilSetting(c);
        // The belt alone reads an absent setting as 0, where the frame and the charm keep the
        // layout's strength.
        const float scale = c.set ? c.scale : 0.0f;
        auto belt = buildBelt(R"({"ShellRecoilMax": 50, "ShellRecoilBaseAmplitude": 6, "LinkRecoilMax": 12.7,
                                  "LinkRecoilBaseAmplitude": 3})");
        EXPECT_FLOAT_EQ(belt->getJSONValueForKey("ShellRecoilMax").get<float>(), 50.0f * scale) << c.what;
        EXPECT_FLOAT_EQ(belt->getJSONValueForKey("ShellRecoilBaseAmplitude").get<float>(), 6.0f * scale) << c.what;
        // The link maximum is cut to a whole number before it is scaled: 12.7 becomes 12 and is
        // then multiplied.
        EXPECT_FLOAT_EQ(belt->getJSONValueForKey("LinkRecoilMax").get<float>(), 12.0f * scale) << c.what;
        EXPECT_FLOAT_EQ(belt->getJSONValueForKey("LinkRecoilBaseAmplitude").get<float>(), 3.0f * scale) << c.what;
        magazine->useRound();
        belt->advanceByTime(0.25f);
        // The front round is a quarter cycle past its kick, at the top of its swing, and has
        // decayed by exp(-0.25). At a scale of 1 that leaves 6 x 0.7788 = 4.67.
        const float sway = belt->getShells()[0]->transformation.offset.x;
        if (scale == 0.0f)
            EXPECT_EQ(sway, 0.0f) << c.what;
        else
            EXPECT_NEAR(sway, 6.0f * scale * std::exp(-0.25f), 1e-3f) << c.what;
    }
}

TEST_F(AmmoBeltTest, LayoutValuesOfTheWrongTypeAreReportedAndSkipped)
{
    // The belt type set here is not the default, so a bad value that reset the key instead of
    // being skipped would show.
    auto belt = buildBelt(R"({"SubsequentShellYOffset": 2, "BeltType": "NonDisintegrating"})");
    struct Case {
        const char* key;
        const char* value;
    };
    // Each value is valid JSON of a type its key does not take. The frame list fails over one
    // element, the 2 after a good text.
    const Case cases[] = {
        {"SubsequentShellYOffset", R"("ten")"},   {"MaxShellsToGenerate", "[1]"},
        {"LinkRecoilMax", "true"},                {"BeltType", "3"},
        {"RippleFrames", R"(["red", 2])"},        {"InitialShellPositions", R"({"X": 1})"},
        {"InitialLinkColors", R"("red")"},        {"LinkMapResourceID", "{}"},
    };
    for (const Case& c : cases) {
        // setNodeValue returns true even for a bad value, since the key is one the belt handles;
        // the log line is what tells of the rejection.
        const std::string log =
            zptest::capturedStdout([&] { EXPECT_TRUE(belt->setNodeValue(json::parse(c.value), c.key)); });
        EXPECT_NE(log.find(std::string("NodeAmmoBelt setNodeValue: Invalid value for key ") + c.key + "."),
                  std::string::npos)
            << c.key << ": " << log;
    }
    EXPECT_EQ(belt->getJSONValueForKey("SubsequentShellYOffset"), json(2.0));
    // The layout did not set this key, so it is the default of 100 that must survive.
    EXPECT_EQ(belt->getJSONValueForKey("MaxShellsToGenerate"), json(100));
    EXPECT_EQ(belt->getBeltType(), AmmoBeltType::NonDisintegrating);

    // A belt type text it does not know keeps the type it had.
    const std::string log = zptest::capturedStdout([&] { belt->setNodeValue("NonDisintergrating", "BeltType"); });
    EXPECT_NE(log.find("NodeAmmoBelt setBeltType: Unrecognized belt type."), std::string::npos) << log;
    EXPECT_EQ(belt->getBeltType(), AmmoBeltType::NonDisintegrating);
    belt->setNodeValue("", "BeltType");
    EXPECT_EQ(belt->getBeltType(), AmmoBeltType::Disintegrating);
}

TEST_F(AmmoBeltTest, TheReloadAnimationsLineTheRoundsUpAndBringThemBack)
{
    // Three entries in three forms: an array, an object without Z, which reads as 0, and a bare 7,
    // which cannot be read as a place. The bad entry still counts as an initial place, as the
    // three tweens below show.
    auto belt = buildBelt(R"({"InitialShellPositions": [[4, 1, 2], {"X": 6, "Y": 3}, 7],
                              "InitialShellColors": [[1, 0, 0, 0.5]], "InitialShellFrames": ["white"],
                              "SubsequentShellY": 10, "SubsequentShellYOffset": 2, "AnimateBeltOutDuration": 0.1})");
    const auto shells = belt->getShells();
    // The belt is not called directly: it reacts to notices sent on its magazine.
    const std::string log = zptest::capturedStdout([&] { magazine->notify("ResetInitialShells", *magazine); });
    EXPECT_NE(log.find("NodeAmmoBelt resetInitialShells: Error parsing ammo belt InitialShellPositions data."),
              std::string::npos)
        << log;
    EXPECT_EQ(belt->getComponentActions().size(), 3u) << "the three rounds with an initial place";
    stepBelt(*belt, 0.1f);
    // The line is carried on past its start at 10: with three initial places, round i goes to 10 -
    // 2 x (3 - i), so 4, 6 and 8.
    EXPECT_EQ(shells[0]->transformation.position, zcore::Vec3(0.0f, 10.0f - 2.0f * 3.0f, 0.0f));
    EXPECT_EQ(shells[0]->colour, zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(shells[1]->transformation.position, zcore::Vec3(0.0f, 10.0f - 2.0f * 2.0f, 0.0f));
    EXPECT_EQ(y(shells[2]), 10.0f - 2.0f) << "an unreadable place keeps x and z but joins the line";

    // The way back takes places and colours from the layout again, so the first round regains even
    // its alpha of 0.5.
    magazine->notify("AnimateInitialShells", *magazine);
    stepBelt(*belt, 0.1f);
    EXPECT_EQ(shells[0]->transformation.position, zcore::Vec3(4.0f, 1.0f, 2.0f));
    EXPECT_EQ(shells[0]->colour, zcore::Vec4(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(shells[1]->transformation.position, zcore::Vec3(6.0f, 3.0f, 0.0f));

    // Links: counted from the newest, as they were placed.
    auto links = buildBelt(R"({"BeltType": "NonDisintegrating", "InitialLinkPositions": [[2, 5, 0]],
                               "SubsequentLinkY": 20, "SubsequentLinkYOffset": 1})",
                           R"({"MagazineType": "Belt", "NumRoundsPerSection": 10})");
    // With a capacity of 10 the first shot leaves 9 rounds and no link; the next two leave 8 and 7
    // and a link each.
    for (int shot = 0; shot < 3; ++shot)
        magazine->useRound();
    // Lets the tweens queued by the shots run out first, as the reset's tweens would otherwise
    // wait behind them.
    stepBelt(*links, 0.025f, 3);
    ASSERT_EQ(links->getLinks().size(), 2u);
    magazine->notify("ResetInitialLinks", *magazine);
    stepBelt(*links, 0.1f);
    // The newest link is at the back and has the one initial place, so it goes one offset before
    // the line's start: 20 - 1 = 19.
    EXPECT_EQ(links->getLinks().back()->transformation.position, zcore::Vec3(0.0f, 20.0f - 1.0f, 0.0f));
}
