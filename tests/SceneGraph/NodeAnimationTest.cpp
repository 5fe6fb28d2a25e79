// Sprite-list animation steps, poke reactor choice and blend names of a plain node (no GL:
// without a sprite manager every sprite size reads as (0, 0)).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "SceneGraph/NodeBase.h"

namespace {

// Frame numbers index this list from zero: A is 0, B is 1, C is 2 and D, the last, is 3. The
// expected sprites below are worked out from that.
const std::vector<std::string> kABCD = {"A", "B", "C", "D"};
// Written before a step: a step that assigns nothing leaves it in place.
const std::string kUntouched = "untouched";

struct FrameCase {
    float frame;
    std::string sprite; // kUntouched: the step changes nothing
};

// Gives a node with no parent, controller or description, so a step depends only on the three
// settings made here and on the frame.
std::shared_ptr<NodeBase> animatedNode(NodeBase::AnimationTypes type, bool interpolates,
                                       const std::vector<std::string>& sprites = kABCD)
{
    auto node = std::make_shared<NodeBase>();
    node->setAnimationSprites(sprites);
    node->setAnimationType(type);
    node->setAnimationInterpolates(interpolates);
    return node;
}

// Sets the frame anew on every call, so time added by an earlier step cannot leak into the next
// case. The result belongs to the frame just set: 1.4 must give B, whatever the 0.016 seconds add.
std::string spriteAfterStep(NodeBase& node, float frame)
{
    node.setSprite(kUntouched);
    node.setCurrentFrame(frame);
    node.advanceByTime(0.016f);
    return node.getSprite();
}

// Runs all cases on one node without interpolation, so each case also shows that the steps before
// it left nothing behind that matters.
void expectFrames(NodeBase::AnimationTypes type, const std::vector<FrameCase>& cases)
{
    auto node = animatedNode(type, false);
    for (const FrameCase& c : cases)
        EXPECT_EQ(spriteAfterStep(*node, c.frame), c.sprite) << "frame " << c.frame;
}

TEST(NodeAnimation, SingularPlaysOnceAndKeepsItsSpriteOutsideTheList)
{
    // The frame is rounded to the nearest index: 1.4 gives 1 (B), 1.5 gives 2 (C), 2.6 gives 3
    // (D). The range test looks at the unrounded frame, though: 3.2 and -0.1 would round to 3 and
    // 0, yet they lie outside 0 to 3 and assign nothing.
    expectFrames(NodeBase::AnimationSingular, {{0.0f, "A"},
                                               {1.4f, "B"},
                                               {1.5f, "C"},
                                               {2.6f, "D"},
                                               {3.0f, "D"},
                                               {3.2f, kUntouched},
                                               {-0.1f, kUntouched}});
}

TEST(NodeAnimation, LoopRepeatsTheListAndNegativeFramesShowTheFirst)
{
    // Rounding comes before wrapping: 3.6 becomes 4, and 4 modulo 4 is 0, so A shows rather than
    // D. Frame 5 wraps to 1 (B) and 7 to 3 (D).
    expectFrames(NodeBase::AnimationLoop, {{5.0f, "B"}, {3.6f, "A"}, {-1.0f, "A"}, {4.4f, "A"}, {7.0f, "D"}});
}

TEST(NodeAnimation, MirrorPlaysForwardThenBackward)
{
    // One mirror cycle is twice the list, 8 frames, with both end sprites shown twice. Frames 4 to
    // 7 map to index 7 - f, so 4 is D again and 7 is A; the ninth entry, frame 8, already begins
    // the next cycle.
    const std::vector<std::string> cycle = {"A", "B", "C", "D", "D", "C", "B", "A", "A"};
    std::vector<FrameCase> cases;
    for (size_t f = 0; f < cycle.size(); ++f)
        cases.push_back({static_cast<float>(f), cycle[f]});
    // Negative frames continue the cycle to the left: -1 matches frame 7 (A) and -2 matches frame
    // 6 (B).
    cases.push_back({-1.0f, "A"});
    cases.push_back({-2.0f, "B"});
    expectFrames(NodeBase::AnimationMirror, cases);
}

TEST(NodeAnimation, InterpolationNamesTheNextFrameAndTheFraction)
{
    struct Case {
        NodeBase::AnimationTypes type;
        float frame;
        std::string sprite;
        std::string next;
        float fraction;
    };
    // With interpolation the frame is rounded down, not to the nearest: 3.75 shows index 3 and
    // leaves 0.75 as the fraction. The next sprite follows the rule of the type: Loop wraps from D
    // to A, Mirror repeats the end sprite between 3 and 4 and between 7 and 8. A whole Singular
    // frame such as 2.0 names itself as next, with fraction 0.
    const std::vector<Case> cases = {
        {NodeBase::AnimationSingular, 1.25f, "B", "C", 0.25f},
        {NodeBase::AnimationSingular, 2.0f, "C", "C", 0.0f},
        {NodeBase::AnimationLoop, 3.5f, "D", "A", 0.5f},
        {NodeBase::AnimationMirror, 3.75f, "D", "D", 0.75f},
        {NodeBase::AnimationMirror, 4.5f, "D", "C", 0.5f},
        {NodeBase::AnimationMirror, 7.5f, "A", "A", 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.frame));
        auto node = animatedNode(c.type, true);
        EXPECT_EQ(spriteAfterStep(*node, c.frame), c.sprite);
        EXPECT_EQ(node->getInterpolationSprite(), c.next);
        EXPECT_FLOAT_EQ(node->getInterpolationFraction(), c.fraction);
    }
}

TEST(NodeAnimation, RandomChoosesOnlyOnWholeSteps)
{
    auto node = animatedNode(NodeBase::AnimationRandom, false);
    // Pairs with frames by index. Frame 0.0 is whole but chooses nothing; 1.0 and 2.0 choose, and
    // the half steps between them leave the sprite alone.
    const std::vector<bool> chooses = {false, false, true, false, true, false};
    const std::vector<float> frames = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string shown = spriteAfterStep(*node, frames[i]);
        if (chooses[i]) {
            // The choice cannot be predicted, so only membership in the list is checked.
            EXPECT_NE(std::find(kABCD.begin(), kABCD.end(), shown), kABCD.end()) << "frame " << frames[i];
        } else {
            EXPECT_EQ(shown, kUntouched) << "frame " << frames[i];
        }
    }
}

TEST(NodeAnimation, RandomWithInterpolationNeverBlanksTheSprite)
{
    // The sprite becomes the next sprite chosen one whole step earlier; on the first whole
    // step there is none yet, and the node still shows a sprite of its list.
    auto node = animatedNode(NodeBase::AnimationRandom, true);
    // Zero elapsed time keeps the frame exactly where it was set. Half a step in, the fraction is
    // already known while no next sprite has been chosen.
    node->setCurrentFrame(0.5f);
    node->advanceByTime(0.0f);
    EXPECT_FLOAT_EQ(node->getInterpolationFraction(), 0.5f);
    EXPECT_EQ(node->getInterpolationSprite(), "");

    std::set<std::string> seen;
    for (int step = 1; step <= 40; ++step) {
        // Read before the step, because the step replaces it with a new choice.
        const std::string chosenBefore = node->getInterpolationSprite();
        node->setCurrentFrame(static_cast<float>(step));
        node->advanceByTime(0.0f);
        const std::string shown = node->getSprite();
        ASSERT_NE(std::find(kABCD.begin(), kABCD.end(), shown), kABCD.end()) << "step " << step;
        if (step > 1) {
            EXPECT_EQ(shown, chosenBefore) << "step " << step;
        }
        seen.insert(node->getInterpolationSprite());
    }
    // Four equally likely sprites would give the same choice 40 times with a chance of only 4 in
    // 4^40, so a single value means that nothing is being drawn.
    EXPECT_GT(seen.size(), 1u) << "the next sprite is random";
}

TEST(NodeAnimation, FramesThatAreNotNumbersAndEmptyListsChangeNothing)
{
    // Converting such a value to an integer index is undefined in C++, so a step has to turn it
    // away before it computes an index.
    const float frames[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // Counts through the enumerators, which relies on their values being consecutive from Singular
    // to Random.
    for (int type = NodeBase::AnimationSingular; type <= NodeBase::AnimationRandom; ++type) {
        for (bool interpolates : {false, true}) {
            auto node = animatedNode(static_cast<NodeBase::AnimationTypes>(type), interpolates);
            for (float frame : frames)
                EXPECT_EQ(spriteAfterStep(*node, frame), kUntouched) << "type " << type << " frame " << frame;
            // Random steps go on normally after a frame that was not a number.
            if (type == NodeBase::AnimationRandom) {
                node->setCurrentFrame(0.0f);
                node->advanceByTime(0.0f);
                EXPECT_NE(spriteAfterStep(*node, 1.0f), kUntouched);
            }
            // With no sprites there is no valid index at all, not even for the otherwise ordinary
            // frame 1.0.
            auto empty = animatedNode(static_cast<NodeBase::AnimationTypes>(type), interpolates, {});
            EXPECT_EQ(spriteAfterStep(*empty, 1.0f), kUntouched);
        }
    }
}

TEST(NodeAnimation, AnUnknownAnimationTypeIsReportedAndTakesNoStep)
{
    auto node = animatedNode(static_cast<NodeBase::AnimationTypes>(7), false);
    // Capturing starts after the node is built, so the log holds only what the step prints.
    testing::internal::CaptureStdout();
    const std::string shown = spriteAfterStep(*node, 1.0f);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, kUntouched);
    EXPECT_NE(log.find("Illegal animation type"), std::string::npos) << log;
}

TEST(NodePoke, TheReactorIsChosenByNameThenStrippedThenWholeMessage)
{
    struct Case {
        std::unordered_map<std::string, std::string> reactors;
        std::string message;
        std::string expected; // "" = no reaction
    };
    // The order of choice, traced: "@Door" strips to "Door", which is the node's name, so "ByName"
    // wins over the key "Door"; without "ByName" that key is used. ".#Open" loses both leading
    // characters. "#Open" as a whole counts only when no key "Open" exists. "Window" is not the
    // node's name, so "ByName" stays unused.
    const std::vector<Case> cases = {
        {{{"ByName", "Named"}, {"Door", "Keyed"}}, "@Door", "Named"},
        {{{"Door", "Keyed"}}, "@Door", "Keyed"},
        {{{"ByName", "Named"}, {"Open", "Opened"}}, ".#Open", "Opened"},
        {{{"#Open", "Whole"}}, "#Open", "Whole"},
        {{{"Open", "Stripped"}, {"#Open", "Whole"}}, "#Open", "Stripped"},
        {{{"ByName", "Named"}}, "Window", ""},
        {{}, "@Door", ""},
    };
    auto node = std::make_shared<NodeBase>();
    node->setName("Door");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        node->setPokeReactors(c.reactors);
        const std::string* reaction = node->pokeReactionFor(c.message);
        // A null pointer means no reaction and is turned into empty text for the comparison, so a
        // reactor with an empty text would look the same here.
        EXPECT_EQ(reaction ? *reaction : std::string(), c.expected);
        node->poke(c.message, *node); // without a controller: nothing, and no crash
    }
}

TEST(NodeBlendNames, NamesAreMatchedExactly)
{
    struct Case {
        std::string name;
        int value;
    };
    const std::vector<Case> cases = {{"Normal", 0}, {"Add", 1}, {"Emboss", 2}, {"add", 0}, {"EMBOSS", 0}, {"", 0}};
    auto node = std::make_shared<NodeBase>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NodeBase::getBlendTypeFromBlendString(c.name), c.value);
        // Sets 1 first, so a name that matches nothing must write 0 actively; leaving the old mode
        // in place would fail the case.
        node->setBlendMode("Add");
        node->setBlendMode(c.name);
        EXPECT_EQ(node->getBlendMode(), c.value);
    }
}

} // namespace
