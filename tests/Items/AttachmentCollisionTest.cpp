// Attachments that make room on a rail: the segments of each attachment along its mount, the
// overlap test, and the float-up / float-down state machine driven by real actions that the
// test finishes or cancels by hand (or steps on the controller's clock).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPThreading.h"
#include "Items/MountAttachmentSegment.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "ManualActions.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"

using nlohmann::json;

namespace attachment_collision_test {

// Builds a scene with one rail of width 10 and puts attachments on it at fractional positions, so
// each test can work out the spans by hand. Two layers are covered: the geometry, where a mount
// turns its attachments into segments and compares them, and the collision state, which collide,
// uncollide and the drag calls change. A float runs as a move and a fade on the controller's
// action controller, and the state advances once both have completed. Tests therefore either
// complete the two actions by name or step the clock past their duration. After a move, segments
// have to be updated before collisions are checked again.
class RailFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        controller = ZPNodeController::createNodeController();
        // The controller comes first because the mount needs its root node as parent. Width 10
        // sets the scale of the tests: a BaseWidth of 2 covers 0.2 of the rail, so an attachment
        // at 0.3 spans 0.2 to 0.4.
        rail = addMount("TopRail", R"({"Width": 10})", *controller->getRootNode());
    }

    std::shared_ptr<NodeMount> addMount(const std::string& name, const char* description, NodeBase& parent)
    {
        // Made under the parent, so the controller indexes its name and node ID as a layout's nodes.
        auto mount = ZPNodeFactory::create<NodeMount>(json::parse(description), name,
                                                      std::make_shared<ZPBaseResourceInfo>("KaloGun+G"), "", "",
                                                      parent.weak_from_this());
        mount->onClusterLoaded();
        return mount;
    }

    // An attachment placed on mount at rail position p (the description may add to it).
    std::shared_ptr<NodeAttach> addAttach(const std::string& name, float p, NodeBase& mount,
                                          const std::string& extra = "\"BaseWidth\": 2")
    {
        // The extra text is pasted in as bare JSON members, so it must not be empty: a leading
        // comma would make the parse throw. It replaces the default rather than adding to it, so a
        // caller passing its own text has to repeat BaseWidth.
        const json description = json::parse("{" + extra + ", \"RailMountLocationPercentage\": " + std::to_string(p) + "}");
        auto attach = ZPNodeFactory::create<NodeAttach>(description, name,
                                                        std::make_shared<ZPBaseResourceInfo>("KaloAttachment+" + name),
                                                        "", "", mount.weak_from_this());
        attach->onClusterLoaded();
        return attach;
    }

    ZPActionController& actions() { return *controller->getActionController(); }

    // The unique name in the key limits a completion or cancel to one attachment's actions. It is
    // read at the time of the call, so a key needed after a rename must be built before it.
    std::string named(const char* stem, const NodeAttach& attach) { return std::string(stem) + "_" + attach.getUniqueName(); }

    // Ends the move and fade of the attachment's current float.
    void finishFloat(const NodeAttach& attach, bool up)
    {
        // Both actions have to be completed: after the move alone the attachment keeps its state,
        // and the second completion changes it.
        zptest::completeActionsNamed(actions(), named(up ? "COLLIDE_MOVE_OUT" : "COLLIDE_MOVE_IN", attach));
        zptest::completeActionsNamed(actions(), named(up ? "COLLIDE_FADE_OUT" : "COLLIDE_FADE_IN", attach));
    }

    void step(float seconds)
    {
        // Advances in whole 1/60 s steps, so step(0.5f) makes 30 of them. The 1e-4 margin absorbs
        // the rounding of the summed floats, which could otherwise add a 31st step.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f)
            controller->advanceByTime(1.0f / 60.0f);
    }

    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<NodeMount> rail;
};

}  // namespace attachment_collision_test

using namespace attachment_collision_test;

TEST_F(RailFixture, SegmentsSpanBaseAndOverhangsAlongTheMount)
{
    struct Case {
        const char* what;
        const char* extra;
        bool pointMount;
        float expected[3][3];  // start, centre, end of left overhang, base, right overhang
    };
    // Lengths are divided by the mount's width: at 0.5 on width 10, a base of 2 spans 0.4 to 0.6
    // and a left overhang of 1 adds 0.3 to 0.4. A BaseOffset of 1 shifts the base by 0.05, half of
    // 1/10. An overhang that isn't given collapses to a point on the base's edge. A mount without
    // a Width is filled from 0 to 1 by the base, whatever its BaseWidth.
    const Case cases[] = {
        {"width 10", R"("BaseWidth": 2, "LeftOverhang": 1, "RightOverhang": 0.5)", false,
         {{0.3f, 0.35f, 0.4f}, {0.4f, 0.5f, 0.6f}, {0.6f, 0.625f, 0.65f}}},
        {"base offset 1", R"("BaseWidth": 2, "BaseOffset": 1)", false,
         {{0.45f, 0.45f, 0.45f}, {0.45f, 0.55f, 0.65f}, {0.65f, 0.65f, 0.65f}}},
        {"point mount", R"("BaseWidth": 1)", true, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        auto mount = c.pointMount ? addMount("Point", "{}", *controller->getRootNode()) : rail;
        auto attach = addAttach("Grip", 0.5f, *mount, c.extra);
        mount->calculateAttachmentSegments();
        const auto& segments = mount->getAttachmentSegments();
        // Stops the test here if the count is off, as the loop below indexes three entries.
        // Overhangs of zero length still get their segments.
        ASSERT_EQ(segments.size(), 3u) << c.what;
        const MountAttachmentSegment::MountAttachmentSegmentType order[3] = {
            MountAttachmentSegment::LeftOverhang, MountAttachmentSegment::Base, MountAttachmentSegment::RightOverhang};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(segments[i].segmentType, order[i]) << c.what;
            EXPECT_NEAR(segments[i].start, c.expected[i][0], 1e-6) << c.what << " segment " << i;
            EXPECT_NEAR(segments[i].center, c.expected[i][1], 1e-6) << c.what << " segment " << i;
            EXPECT_NEAR(segments[i].end, c.expected[i][2], 1e-6) << c.what << " segment " << i;
            EXPECT_NEAR(segments[i].length, c.expected[i][2] - c.expected[i][0], 1e-6) << c.what << " segment " << i;
        }
        // The first two cases share the rail, so the attachment has to go before the next one is
        // added; otherwise the rail would hold six segments instead of three.
        controller->removeNode(attach);
    }
}

TEST_F(RailFixture, SegmentTextAndTheEmptyType)
{
    auto grip = addAttach("Grip", 0.3f, *rail);
    MountAttachmentSegment base(MountAttachmentSegment::Base, rail, grip);
    // The text gives the type, the length, then start, centre and end, then the names of mount and
    // attachment. At 0.3 the base runs from 0.2 to 0.4, hence the length 0.2.
    EXPECT_EQ(base.toString(), "Base : 0.200000 (0.200000, 0.300000, 0.400000) (TopRail, Grip)");
    MountAttachmentSegment none(MountAttachmentSegment::None, rail, grip);
    EXPECT_EQ(none.toString(), "None : 0.000000 (0.000000, 0.000000, 0.000000) (TopRail, Grip)");
    // A None segment stays at zero even when its position is recomputed, although its mount and
    // attachment both exist.
    none.updatePosition();
    EXPECT_EQ(none.end, 0.0f);
    // A segment outlives its attachment with its last span and collides with nothing.
    controller->removeNode(grip);
    // Drops the test's own reference as well, so that the segment is left with an attachment that
    // is gone. The empty name in the text below shows that the segment doesn't keep it alive.
    grip.reset();
    base.updatePosition();
    EXPECT_NEAR(base.end, 0.4f, 1e-6);
    EXPECT_EQ(base.toString(), "Base : 0.200000 (0.200000, 0.300000, 0.400000) (TopRail, )");
    // Placed exactly where the removed attachment was, so the spans coincide at 0.2 to 0.4 and
    // only the missing attachment can explain the absence of a collision, whichever segment asks.
    auto other = addAttach("Other", 0.3f, *rail);
    MountAttachmentSegment overlapping(MountAttachmentSegment::Base, rail, other);
    EXPECT_FALSE(base.checkForCollisionWithSegment(overlapping));
    EXPECT_FALSE(overlapping.checkForCollisionWithSegment(base));
}

TEST_F(RailFixture, OverlapCountsTouchingEndsButNeverAnAncestor)
{
    // Bases 0.2-0.4 against 0.4-0.6 touch; against 0.41-0.61 they are apart.
    auto left = addAttach("Left", 0.3f, *rail);
    auto touching = addAttach("Touching", 0.5f, *rail);
    auto apart = addAttach("Apart", 0.51f, *rail);
    MountAttachmentSegment a(MountAttachmentSegment::Base, rail, left);
    MountAttachmentSegment b(MountAttachmentSegment::Base, rail, touching);
    MountAttachmentSegment c(MountAttachmentSegment::Base, rail, apart);
    EXPECT_TRUE(a.checkForCollisionWithSegment(b));
    EXPECT_TRUE(b.checkForCollisionWithSegment(a));
    EXPECT_FALSE(a.checkForCollisionWithSegment(c));
    EXPECT_FALSE(a.checkForCollisionWithSegment(a)) << "an attachment never collides with itself";

    // An attachment on a mount of another attachment overlaps it but never collides with it.
    auto carrierMount = addMount("Carrier", R"({"Width": 10})", *left);
    // Rides at 0.3 on a mount of the same width, so its base has the same 0.2 to 0.4 as Left's.
    // The numbers overlap fully, and only the ancestry prevents a collision.
    auto riding = addAttach("Riding", 0.3f, *carrierMount);
    MountAttachmentSegment below(MountAttachmentSegment::Base, rail, left);
    MountAttachmentSegment above(MountAttachmentSegment::Base, rail, riding);
    EXPECT_FALSE(below.checkForCollisionWithSegment(above));
    EXPECT_FALSE(above.checkForCollisionWithSegment(below));
}

TEST_F(RailFixture, OnlyTheOverlappedAttachmentFloatsUp)
{
    auto a = addAttach("A", 0.3f, *rail);
    auto b = addAttach("B", 0.5f, *rail);
    auto c = addAttach("C", 0.8f, *rail);
    // A spans 0.2 to 0.4, B 0.4 to 0.6 and C 0.7 to 0.9, so A touches B at 0.4 and is clear of C.
    // Three attachments with three segments each give the nine below.
    rail->calculateAttachmentSegments();
    ASSERT_EQ(rail->getAttachmentSegments().size(), 9u);
    // Dragging has to begin before the check, because collide leaves a dragging attachment in its
    // state, whereas an idle one would start to float.
    a->beginDragging();
    rail->checkForAttachmentSegmentCollisionsWithAttachment(a);
    EXPECT_EQ(a->getCollisionState(), NodeAttach::Dragging) << "the dragged attachment ignores its own checks";
    EXPECT_EQ(b->getCollisionState(), NodeAttach::FloatingUp);
    // The two pending actions are one move and one fade. A collide that arrives while B is already
    // floating up starts nothing more, so the count doesn't grow with the number of overlapping
    // segments.
    EXPECT_EQ(b->getPendingActions(), 2) << "told collide three times, B started one float";
    EXPECT_EQ(c->getCollisionState(), NodeAttach::Idle);

    // A checked against a mount it has no segments on changes nothing.
    auto other = addMount("Other", R"({"Width": 10})", *controller->getRootNode());
    auto d = addAttach("D", 0.5f, *other);
    // Gives D real segments, so the check has something to compare. D's base of 0.4 to 0.6 would
    // touch A's 0.2 to 0.4 if A had been measured against this mount.
    other->calculateAttachmentSegments();
    other->checkForAttachmentSegmentCollisionsWithAttachment(a);
    EXPECT_EQ(d->getCollisionState(), NodeAttach::Idle);

    // Moved clear, B settles back.
    a->updateRailMount(rail, 0.15f);
    // Refreshes the spans after the move and before the check. A now covers 0.05 to 0.25, which
    // leaves a gap before B's start at 0.4.
    rail->updateAttachmentSegments();
    rail->checkForAttachmentSegmentCollisionsWithAttachment(a);
    EXPECT_EQ(b->getCollisionState(), NodeAttach::FloatingDown);
}

TEST_F(RailFixture, EveryTransitionOfTheCollisionStates)
{
    enum Event { Collide, Uncollide, ForceUncollide, BeginDrag, EndDrag };
    struct Row {
        int32_t from;
        Event event;
        int32_t to;
    };
    // The numbers are the collision states: 0 Idle, 1 Dragging, 3 FloatingUp, 4 FloatedUp, 6
    // FloatingDown. A plain uncollide only acts on 3 and 4, while a forced one leads to 6 even
    // from Idle and Dragging. A collide during the settle turns back to 3. Beginning a drag gives
    // 1 and ending one gives 0 from each of these states.
    const Row rows[] = {
        {0, Collide, 3}, {0, Uncollide, 0}, {0, ForceUncollide, 6}, {0, BeginDrag, 1}, {0, EndDrag, 0},
        {1, Collide, 1}, {1, Uncollide, 1}, {1, ForceUncollide, 6}, {1, BeginDrag, 1}, {1, EndDrag, 0},
        {3, Collide, 3}, {3, Uncollide, 6}, {3, ForceUncollide, 6}, {3, BeginDrag, 1}, {3, EndDrag, 0},
        {4, Collide, 4}, {4, Uncollide, 6}, {4, ForceUncollide, 6}, {4, BeginDrag, 1}, {4, EndDrag, 0},
        {6, Collide, 3}, {6, Uncollide, 6}, {6, ForceUncollide, 6}, {6, BeginDrag, 1}, {6, EndDrag, 0},
    };
    int serial = 0;
    for (const Row& row : rows) {
        // Each row gets a new attachment with its own name, so actions still running from an
        // earlier row can't be matched by this row's finishFloat.
        auto attach = addAttach("Row" + std::to_string(serial++), 0.5f, *rail);
        // Reaches the starting state through the public calls. States 4 and 6 need the float-up
        // finished first, since uncollide from 3 would also give 6 but with the attachment not yet
        // fully raised.
        switch (row.from) {
        case 1: attach->beginDragging(); break;
        case 3: attach->collide(); break;
        case 4: attach->collide(); finishFloat(*attach, true); break;
        case 6: attach->collide(); finishFloat(*attach, true); attach->uncollide(false); break;
        default: break;
        }
        ASSERT_EQ(attach->getCollisionState(), row.from);
        switch (row.event) {
        case Collide: attach->collide(); break;
        case Uncollide: attach->uncollide(false); break;
        case ForceUncollide: attach->uncollide(true); break;
        case BeginDrag: attach->beginDragging(); break;
        case EndDrag: attach->endDragging(); break;
        }
        EXPECT_EQ(attach->getCollisionState(), row.to) << "from " << row.from << " event " << row.event;
        // Dragging counts as colliding too; Idle is the one state here that doesn't.
        EXPECT_EQ(attach->isColliding(), row.to != 0);
    }

    // The last pending completion of each float decides the state, whatever it was before.
    auto dragged = addAttach("Dragged", 0.5f, *rail);
    dragged->collide();
    // The drag changes the state but doesn't stop the float, whose two actions can still complete.
    dragged->beginDragging();
    zptest::completeActionsNamed(actions(), named("COLLIDE_MOVE_OUT", *dragged));
    EXPECT_EQ(dragged->getCollisionState(), NodeAttach::Dragging) << "one of two completions";
    zptest::completeActionsNamed(actions(), named("COLLIDE_FADE_OUT", *dragged));
    EXPECT_EQ(dragged->getCollisionState(), NodeAttach::FloatedUp);
    EXPECT_TRUE(dragged->allActionsStopped());
    dragged->uncollide(true);
    // Ending the drag sets Idle at once while the settle's move and fade are still pending.
    // Completing them afterwards lands on Idle again.
    dragged->endDragging();
    finishFloat(*dragged, false);
    EXPECT_EQ(dragged->getCollisionState(), NodeAttach::Idle);
}

TEST_F(RailFixture, FloatRaisesTheLayerAndSettlesBackWhereItWas)
{
    auto attach = addAttach("Grip", 0.25f, *rail, R"("BaseWidth": 2, "LayerField": 7)");
    // Read before the collide, as the expected positions are offsets from it.
    const zcore::Vec3 rest = attach->getRestPosition();
    attach->collide();
    // The layer rises by 20000 as soon as collide is called, before any step of the clock.
    EXPECT_FLOAT_EQ(attach->getLayerField(), 20007.0f);
    // Half a second outlasts the 0.4 s float, so move and fade have both completed.
    step(0.5f);
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::FloatedUp);
    EXPECT_NEAR(attach->getTransformation().position.x, rest.x - 25.0f, 1e-3) << "left of the middle it floats left";
    EXPECT_NEAR(attach->getTransformation().position.y, rest.y + 25.0f, 1e-3);
    EXPECT_NEAR(attach->getColor().w, 0.5f, 1e-4);
    attach->uncollide(false);
    // The layer drops back when the settle begins, not when it ends, so the attachment travels
    // down on its own layer.
    EXPECT_FLOAT_EQ(attach->getLayerField(), 7.0f);
    step(0.5f);
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::Idle);
    EXPECT_NEAR(attach->getTransformation().position.x, rest.x, 1e-3);
    EXPECT_NEAR(attach->getTransformation().position.y, rest.y, 1e-3);
    EXPECT_NEAR(attach->getColor().w, 1.0f, 1e-4);
}

TEST_F(RailFixture, ForcedSettleOfAnAttachmentThatNeverFloatedKeepsItsLayer)
{
    // A detach from the mount settles every other attachment on it by force.
    auto resting = addAttach("Resting", 0.25f, *rail, R"("BaseWidth": 2, "LayerField": 7, "Color": {"A": 0.3})");
    auto leaving = addAttach("Leaving", 0.75f, *rail);
    rail->calculateAttachmentSegments();
    rail->detachChild(*leaving);
    // Lowering the layer without an earlier raise would give 7 - 20000 = -19993. The forced settle
    // runs from Idle, so it has to tell the two cases apart.
    EXPECT_FLOAT_EQ(resting->getLayerField(), 7.0f) << "a layer that was never raised is left alone";
    EXPECT_EQ(resting->getCollisionState(), NodeAttach::FloatingDown);
    step(0.5f);
    EXPECT_EQ(resting->getCollisionState(), NodeAttach::Idle);
    // The description starts it at alpha 0.3. The fade ends at 1, not at the alpha it had before.
    EXPECT_NEAR(resting->getColor().w, 1.0f, 1e-4) << "the settle fades it in to opaque";
}

TEST_F(RailFixture, CollideDuringTheSettleTurnsBackFromWhereItStands)
{
    auto attach = addAttach("Grip", 0.75f, *rail);
    const zcore::Vec3 floatAt = attach->getFloatPosition();
    attach->collide();
    step(0.5f);
    attach->uncollide(false);
    // Twelve steps leave the settle partway. The two asserts below make sure of it, with a unit to
    // spare at either end; otherwise the turn back would prove nothing.
    step(0.2f);
    const zcore::Vec3 reached = attach->getTransformation().position;
    ASSERT_GT(reached.y, attach->getRestPosition().y + 1.0f);
    ASSERT_LT(reached.y, floatAt.y - 1.0f);
    attach->collide();
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::FloatingUp);
    EXPECT_TRUE(zptest::activeActionsNamed(actions(), named("COLLIDE_MOVE_IN", *attach)).empty()) << "the settle is cancelled";
    // The float-up starts from where the settle stood (its first 1/60 s step already taken).
    EXPECT_GE(attach->getTransformation().position.y, reached.y);
    // Together with the lower bound this rules out a jump: a restart from rest would lie below the
    // reached height, and a jump to the float position more than a unit above it.
    EXPECT_LT(attach->getTransformation().position.y, reached.y + 0.5f);
    step(0.2f);
    EXPECT_GT(attach->getTransformation().position.y, reached.y);
    // With the 0.2 s before, this makes 0.45 s, just past the 0.4 s that the float-up takes
    // however short the remaining way is.
    step(0.25f);
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::FloatedUp) << "0.4 s for the whole remaining way";
    EXPECT_NEAR(attach->getTransformation().position.y, floatAt.y, 1e-3);
    EXPECT_NEAR(attach->getTransformation().position.x, floatAt.x, 1e-3);
}

TEST_F(RailFixture, RenamedAttachmentLosesItsGroupsButResetsItsCount)
{
    auto renamed = addAttach("Grip", 0.25f, *rail);
    auto other = addAttach("Other", 0.75f, *rail);
    renamed->collide();
    other->collide();
    // Kept from before the rename, because the key built afterwards no longer matches the action
    // already running.
    const std::string oldMove = named("COLLIDE_MOVE_OUT", *renamed);
    renamed->setName("Stock");
    renamed->uncollide(false);
    EXPECT_FALSE(zptest::activeActionsNamed(actions(), oldMove).empty()) << "the old groups are no longer named";
    // Without the reset the count would be four: two from the float-up that still runs under the
    // old name and two from the settle.
    EXPECT_EQ(renamed->getPendingActions(), 2) << "reset, then the two new actions";
    EXPECT_FALSE(zptest::activeActionsNamed(actions(), named("COLLIDE_MOVE_OUT", *other)).empty())
        << "one attachment's cancel leaves the others' actions running";
    // A cancel of an action with no derived name does not count.
    zptest::cancelActionsNamed(actions(), named("COLLIDE_MOVE_IN", *renamed));
    EXPECT_EQ(renamed->getPendingActions(), 2);
}

TEST(AttachmentWithoutController, StaysFloatingUntilTheNextCall)
{
    // The empty parent leaves the attachment outside a scene, so it has no controller to run its
    // actions.
    auto attach = ZPNodeFactory::create<NodeAttach>(json::parse(R"({"BaseWidth": 2})"), "Loose",
                                                    std::make_shared<ZPBaseResourceInfo>("KaloAttachment+L"), "", "", {});
    attach->collide();
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::FloatingUp);
    // The state changes at once, but with no action there is no completion either, so FloatedUp is
    // not reached. The next uncollide still moves it on to FloatingDown.
    EXPECT_EQ(attach->getPendingActions(), 0) << "nothing ran, nothing is counted";
    attach->uncollide(false);
    EXPECT_EQ(attach->getCollisionState(), NodeAttach::FloatingDown);
}
