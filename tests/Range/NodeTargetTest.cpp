// The target node in a real node tree on its controller: layout keys, the seeded schedule of
// shows and hides over a game, hits, long frames, the freeze at the end, the looks of the
// transitions and transition times of 0 or less.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Foundation/HostClock.h"
#include "App/ZPProductNodeFactory.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Range/NodeTarget.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace node_target_test {

using nlohmann::json;

constexpr float kGameLength = 60.0f;
constexpr float kStep = 1.0f / 60.0f;

// One change of a target seen by the frame loop: the frame's game time and the new state.
struct Change {
    int frame;
    bool shown;
    bool operator==(const Change&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Change& c)
{
    return out << "{" << c.frame << ", " << (c.shown ? "true" : "false") << "}";
}

class NodeTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        info = std::make_shared<ZPBaseResourceInfo>("KaloRange+Test+1");
    }
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // A target of the layout with two child sprites, loaded under a fresh controller whose seed
    // is seed, through the game's factory as a level file makes it.
    std::shared_ptr<NodeTarget> load(const std::string& layout, std::uint32_t seed = 7)
    {
        auto controller = ZPNodeController::createNodeController();
        controllers.push_back(controller);
        controller->setRandomSeed(seed);
        auto node = ZPProductNodeFactory::sharedManager()->createNode("Target", json::parse(layout), "Target", info,
                                                                      "", "", controller->getRootNode());
        auto target = std::dynamic_pointer_cast<NodeTarget>(node);
        EXPECT_NE(target, nullptr) << "\"Target\" makes a NodeTarget";
        if (!target)
            return nullptr;
        for (const char* child : {"Plate", "Post"})
            ZPNodeFactory::create<NodeBase>(json::object(), child, info, "", "", target);
        controller->addNodeAndInitializeTree(target, *controller->getRootNode());
        return target;
    }

    // The changes of a whole game stepped frame by frame: a 5 s countdown, then 60 s.
    static std::vector<Change> play(NodeTarget& target, int index, const std::function<void(int frame)>& each = {})
    {
        target.prepareWithIndex(index);
        std::vector<Change> changes;
        bool shown = target.isShown;
        const int frames = static_cast<int>(std::lround((kGameLength + 5.0f) / kStep));
        for (int frame = 1; frame <= frames; ++frame) {
            const float timeLeft = kGameLength + 5.0f - frame * kStep;
            target.updateCycle(timeLeft, kGameLength);
            if (each)
                each(frame);
            if (target.isShown != shown) {
                shown = target.isShown;
                changes.push_back({frame, shown});
            }
        }
        return changes;
    }

    static bool childrenRendered(NodeTarget& target)
    {
        bool all = true;
        for (const auto& child : target.getChildren())
            all = all && child->getRenderEnabled();
        return all;
    }
    static bool childrenHidden(NodeTarget& target)
    {
        for (const auto& child : target.getChildren())
            if (child->getRenderEnabled())
                return false;
        return true;
    }

    zptest::FakeServices services;
    std::shared_ptr<ZPBaseResourceInfo> info;
    std::vector<std::shared_ptr<ZPNodeController>> controllers;
};

const char* const kSpread = R"({"StartDelay": 1, "StartDelayRandom": 2, "ShowCount": 3, "ShowCountRandom": 1,
    "ShowTime": 2, "ShowTimeRandom": 1, "HideTime": 1.5, "HideTimeRandom": 1, "TransitionTime": 0.5,
    "RotationHide": {"X": -90, "Y": 0, "Z": 0}, "Points": 25})";

} // namespace node_target_test

using namespace node_target_test;

// The layout keys land on their members (a boolean counts as 1 or 0); the target starts hit,
// down and invisible, with its controller's seed.
TEST_F(NodeTargetTest, LoadingReadsTheKeysAndStartsDownAndInvisible)
{
    auto target = load(R"({"StartDelay": 1.5, "StartDelayRandom": true, "ShowCount": 2, "ShowCountRandom": 0.5,
        "HideTime": 4, "HideTimeRandom": 1, "ExtraHitHideTime": 6, "ExtraHitHideTimeRandom": 2, "ShowTime": 5,
        "ShowTimeRandom": 0.25, "TransitionTime": 0.75, "RotationHide": {"X": 90, "Y": 0, "Z": 10},
        "HitRotationHide": {"X": -45, "Y": 5, "Z": 0}, "ColorHide": {"R": 0.5, "G": 0.25, "B": 0, "A": 1},
        "ColorShow": {"R": 1, "G": 0.5, "B": 1, "A": 0.75}, "Points": 40})",
                       1234);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getType(), "NodeTarget");
    EXPECT_TRUE(target->amIOfType("NodeTarget"));
    EXPECT_TRUE(target->amIOfType("NodeBase"));
    EXPECT_FLOAT_EQ(target->startDelay, 1.5f);
    EXPECT_FLOAT_EQ(target->startDelayRandom, 1.0f);
    EXPECT_FLOAT_EQ(target->showCount, 2.0f);
    EXPECT_FLOAT_EQ(target->showCountRandom, 0.5f);
    EXPECT_FLOAT_EQ(target->hideTime, 4.0f);
    EXPECT_FLOAT_EQ(target->hideTimeRandom, 1.0f);
    EXPECT_FLOAT_EQ(target->extraHitHideTime, 6.0f);
    EXPECT_FLOAT_EQ(target->extraHitHideTimeRandom, 2.0f);
    EXPECT_FLOAT_EQ(target->showTime, 5.0f);
    EXPECT_FLOAT_EQ(target->showTimeRandom, 0.25f);
    EXPECT_FLOAT_EQ(target->transitionTime, 0.75f);
    EXPECT_FLOAT_EQ(target->rotationHide.x, 90.0f);
    EXPECT_FLOAT_EQ(target->rotationHide.z, 10.0f);
    EXPECT_FLOAT_EQ(target->hitRotationHide.x, -45.0f);
    EXPECT_FLOAT_EQ(target->colorHide.y, 0.25f);
    EXPECT_FLOAT_EQ(target->colorShow.w, 0.75f);
    EXPECT_EQ(target->points, 40);
    EXPECT_EQ(target->randomSeed, 1234u);
    EXPECT_EQ(target->targetIndex, -1);
    EXPECT_TRUE(target->isHit) << "a hit before the first show counts for nothing";
    EXPECT_FALSE(target->isShown);
    EXPECT_TRUE(childrenHidden(*target));

    auto plain = load("{}");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->showCount, 1.0f);
    EXPECT_FLOAT_EQ(plain->hideTime, 2.0f);
    EXPECT_FLOAT_EQ(plain->showTime, 3.0f);
    EXPECT_FLOAT_EQ(plain->transitionTime, 0.5f);
    EXPECT_FLOAT_EQ(plain->nextChangeTime, 1000.0f);
    EXPECT_EQ(plain->points, 10);
    EXPECT_EQ(plain->maxShows, 1);
}

// The schedule of one seeded target over a game, as every device plays it, and the rules around
// it: the same seed twice gives the same schedule, another index another one, and the count of
// shows stays within ShowCount + 0..1.
TEST_F(NodeTargetTest, TheSeededScheduleIsTheSameOnEveryRun)
{
    auto first = load(kSpread, 7);
    auto second = load(kSpread, 7);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::vector<Change> schedule = play(*first, 3);
    // Frames of 1/60 s from the start of the 5 s countdown (frame 300 is game time 0).
    const std::vector<Change> golden = {{397, true},  {552, false},  {661, true},  {783, false},
                                        {914, true},  {1073, false}, {1185, true}, {1342, false}};
    EXPECT_EQ(schedule, golden);
    EXPECT_EQ(first->maxShows, 4);
    EXPECT_EQ(first->showsDone, 4);
    EXPECT_EQ(play(*second, 3), schedule) << "the same seed and index";
    EXPECT_NE(play(*second, 4), schedule) << "another index";

    // ShowCount 3 with a spread of 1 gives 3 or 4 shows, never 5.
    std::set<int> counts;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        auto target = load(kSpread, seed);
        ASSERT_NE(target, nullptr);
        target->prepareWithIndex(0);
        counts.insert(target->maxShows);
    }
    EXPECT_EQ(counts, (std::set<int>{3, 4}));
}

// A hit knocks a shown target down at once; its next show comes at the time of an unhit twin's.
// A hit on a target that is down only records it; the next show clears it.
TEST_F(NodeTargetTest, AHitDropsAtOnceWithoutMovingTheSchedule)
{
    auto hit = load(kSpread, 99);
    auto twin = load(kSpread, 99);
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(twin, nullptr);
    const std::vector<Change> unhit = play(*twin, 2);
    ASSERT_GE(unhit.size(), 4u);
    const int firstShow = unhit[0].frame;
    const int hitFrame = firstShow + 60;  // 1 s into a show of 2-3 s
    ASSERT_LT(hitFrame, unhit[1].frame);
    int hitsRecorded = 0;
    const std::vector<Change> changes = play(*hit, 2, [&](int frame) {
        if (frame == hitFrame) {
            ASSERT_TRUE(hit->isShown);
            ASSERT_FALSE(hit->isHit) << "a show clears the hit";
            hit->registerHit();
            EXPECT_FALSE(hit->isShown) << "down at once";
            EXPECT_TRUE(hit->isHit);
            EXPECT_FLOAT_EQ(hit->transitionRemaining, 0.5f) << "the drop starts";
            EXPECT_EQ(hit->showsDone, 1);
            const int before = hit->showsDone;
            hit->registerHit();
            EXPECT_EQ(hit->showsDone, before) << "a second hit changes nothing";
            ++hitsRecorded;
        }
        if (frame == hitFrame + 10) {
            EXPECT_TRUE(hit->isHit) << "still hit while down";
        }
    });
    EXPECT_EQ(hitsRecorded, 1);
    std::vector<Change> expected = unhit;
    expected[1].frame = hitFrame;
    EXPECT_EQ(changes, expected) << "only the hit show ends early";

    auto down = load(kSpread, 99);
    ASSERT_NE(down, nullptr);
    down->prepareWithIndex(2);
    down->isHit = false;
    const float next = down->nextChangeTime;
    down->registerHit();
    EXPECT_TRUE(down->isHit);
    EXPECT_FALSE(down->isShown);
    EXPECT_EQ(down->showsDone, 0);
    EXPECT_FLOAT_EQ(down->nextChangeTime, next);
}

// One long frame plays every change it passes; the end of the game freezes the targets as they
// are, a running transition included; during the countdown they wait.
TEST_F(NodeTargetTest, LongFramesPlayEveryChangeAndTheEndFreezes)
{
    auto stepped = load(kSpread, 5);
    auto jumped = load(kSpread, 5);
    ASSERT_NE(stepped, nullptr);
    ASSERT_NE(jumped, nullptr);
    stepped->prepareWithIndex(1);
    jumped->prepareWithIndex(1);
    for (float left = kGameLength; left > kGameLength - 12.0f; left -= kStep)
        stepped->updateCycle(left, kGameLength);
    jumped->updateCycle(kGameLength + 2.0f, kGameLength);
    EXPECT_FLOAT_EQ(jumped->lastElapsed, 0.0f) << "the countdown waits";
    EXPECT_EQ(jumped->showsDone, 0);
    jumped->updateCycle(kGameLength - 12.0f, kGameLength);
    EXPECT_GE(jumped->showsDone, 2) << "several changes in one frame";
    EXPECT_EQ(jumped->showsDone, stepped->showsDone);
    EXPECT_EQ(jumped->isShown, stepped->isShown);
    EXPECT_FLOAT_EQ(jumped->nextChangeTime, stepped->nextChangeTime);

    // Frozen mid-transition at the end.
    auto frozen = load(kSpread, 5);
    ASSERT_NE(frozen, nullptr);
    frozen->prepareWithIndex(1);
    float left = kGameLength;
    while (!frozen->isShown)
        frozen->updateCycle(left -= kStep, kGameLength);
    frozen->updateCycle(left -= kStep, kGameLength);
    ASSERT_GT(frozen->transitionRemaining, 0.0f);
    const float remaining = frozen->transitionRemaining;
    const float rotation = frozen->getTransformation().rotation.x;
    const float next = frozen->nextChangeTime;
    for (const float end : {0.0f, -1.0f, -30.0f})
        frozen->updateCycle(end, kGameLength);
    EXPECT_FLOAT_EQ(frozen->transitionRemaining, remaining);
    EXPECT_FLOAT_EQ(frozen->getTransformation().rotation.x, rotation);
    EXPECT_FLOAT_EQ(frozen->nextChangeTime, next);
    EXPECT_TRUE(frozen->isShown);
}

// The drop turns to HitRotationHide only for a hit and only when it is set; colours blend only
// when one of them is not white, on the children alone.
TEST_F(NodeTargetTest, TransitionsTurnAndTintAsTheLayoutSays)
{
    struct Case {
        const char* name;
        const char* hitRotation;
        bool hit;
        float droppedX;
    };
    for (const Case& c : {Case{"scheduled drop", R"({"X": 45, "Y": 0, "Z": 0})", false, -90.0f},
                          Case{"hit with its own rotation", R"({"X": 45, "Y": 0, "Z": 0})", true, 45.0f},
                          Case{"hit without one", R"({"X": 0, "Y": 0, "Z": 0})", true, -90.0f}}) {
        SCOPED_TRACE(c.name);
        auto target = load(std::string(R"({"ShowTime": 1, "HideTime": 1, "ShowCount": 2, "TransitionTime": 0.5,
            "RotationHide": {"X": -90, "Y": 0, "Z": 0}, "HitRotationHide": )") + c.hitRotation + "}");
        ASSERT_NE(target, nullptr);
        target->prepareWithIndex(0);
        float left = kGameLength;
        for (int i = 0; i < 50; ++i)
            target->updateCycle(left -= kStep, kGameLength);
        ASSERT_TRUE(target->isShown);
        EXPECT_FLOAT_EQ(target->getTransformation().rotation.x, 0.0f) << "up: no rotation";
        EXPECT_TRUE(childrenRendered(*target));
        if (c.hit)
            target->registerHit();
        for (int i = 0; i < 60 && target->isShown; ++i)
            target->updateCycle(left -= kStep, kGameLength);
        for (int i = 0; i < 40; ++i)
            target->updateCycle(left -= kStep, kGameLength);
        ASSERT_FALSE(target->isShown);
        EXPECT_FLOAT_EQ(target->getTransformation().rotation.x, c.droppedX);
        EXPECT_TRUE(childrenHidden(*target)) << "invisible once down";
    }

    // Both white: the children keep the colour they have.
    auto white = load(R"({"TransitionTime": 0.5})");
    ASSERT_NE(white, nullptr);
    const zcore::Vec4 own{0.2f, 0.4f, 0.6f, 1.0f};
    for (const auto& child : white->getChildren())
        child->setColor(own);
    white->prepareWithIndex(0);
    for (float left = kGameLength; left > kGameLength - 4.0f; left -= kStep)
        white->updateCycle(left, kGameLength);
    for (const auto& child : white->getChildren())
        EXPECT_FLOAT_EQ(child->getColor().y, 0.4f);

    auto tinted = load(R"({"TransitionTime": 0.5, "ColorHide": {"R": 0, "G": 0, "B": 0, "A": 1},
                           "ColorShow": {"R": 1, "G": 0.5, "B": 0.25, "A": 1}})");
    ASSERT_NE(tinted, nullptr);
    tinted->setColor(own);
    tinted->prepareWithIndex(0);
    float left = kGameLength;
    tinted->updateCycle(left -= kStep, kGameLength);
    tinted->updateCycle(left -= 0.25f, kGameLength);
    for (const auto& child : tinted->getChildren())
        EXPECT_NEAR(child->getColor().y, 0.25f, 0.02f) << "half way through the pop-up";
    for (int i = 0; i < 30; ++i)
        tinted->updateCycle(left -= kStep, kGameLength);
    for (const auto& child : tinted->getChildren()) {
        EXPECT_FLOAT_EQ(child->getColor().x, 1.0f);
        EXPECT_FLOAT_EQ(child->getColor().z, 0.25f);
    }
    EXPECT_FLOAT_EQ(tinted->getColor().y, 0.4f) << "the target itself is not tinted";
}

// A transition time of 0 or less makes each change instant: no division by zero, children shown
// and hidden at once, the end rotation at once.
TEST_F(NodeTargetTest, ATransitionTimeOfZeroOrLessChangesAtOnce)
{
    for (const char* time : {"0", "-1"}) {
        SCOPED_TRACE(time);
        auto target = load(std::string(R"({"ShowTime": 1, "HideTime": 1, "ShowCount": 2, "TransitionTime": )") + time +
                           R"(, "RotationHide": {"X": -90, "Y": 0, "Z": 0}, "ColorHide": {"R": 0, "G": 0, "B": 0, "A": 1}})");
        ASSERT_NE(target, nullptr);
        target->prepareWithIndex(0);
        float left = kGameLength;
        target->updateCycle(left -= kStep, kGameLength);
        ASSERT_TRUE(target->isShown);
        EXPECT_TRUE(childrenRendered(*target));
        EXPECT_FLOAT_EQ(target->getTransformation().rotation.x, 0.0f);
        for (const auto& child : target->getChildren())
            EXPECT_FLOAT_EQ(child->getColor().x, 1.0f) << "the show colour at once";
        while (target->isShown)
            target->updateCycle(left -= kStep, kGameLength);
        EXPECT_TRUE(childrenHidden(*target)) << "hidden at once";
        EXPECT_FLOAT_EQ(target->getTransformation().rotation.x, -90.0f);
        EXPECT_EQ(target->transitionRemaining, 0.0f);
        while (!target->isShown)
            target->updateCycle(left -= kStep, kGameLength);
        target->registerHit();
        EXPECT_TRUE(childrenHidden(*target)) << "a hit too";
        for (const auto& child : target->getChildren())
            EXPECT_TRUE(std::isfinite(child->getColor().x));
    }
}
