// The skin orb on a headless surface with real actions on the controller's clock: the rings
// its skin's zones give, the control scale, the skin writes and their rebuild rules, the
// moves between its places with the tutorial triggers, and what taps and drags do.

#include <algorithm>

#include <GLES2/gl2.h>

#include "EditorNodeTestKit.h"
#include "ObjectStore/ZPPackageSkinHook.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Screens/ZPAppDelegateBase.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Skinning/ZPSkinningPackageHook.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"
#include "TextCount.h"

using namespace editornodetest;

namespace orb_control_test {

// Keeps the last values for identity checks and counts the calls, so a test can tell one
// notification from several or none.
struct HeardOrb final : OrbDelegate {
    void orbSelectionChanged(std::shared_ptr<ZoneSkinValue> zone, const std::vector<std::string>& path) override
    {
        lastZone = zone;
        lastPath = path;
        ++selections;
    }
    void orbBecameActive() override { ++actives; }
    void orbBecameInactive() override { ++inactives; }
    std::shared_ptr<ZoneSkinValue> lastZone;
    std::vector<std::string> lastPath;
    int selections = 0;
    int actives = 0;
    int inactives = 0;
};

// Three colour zones, the middle one a pattern of two colours.
constexpr const char* kNestedRoot = R"({"T": 1, "P": "Camo", "Z": {"0": [255, 0, 0],
    "1": {"T": 1, "P": "Camo", "Z": {"a": [0, 255, 0], "b": [0, 0, 255]}}, "2": [0, 0, 255]}})";
// No zone is nested, so this root gives a single ring of three arcs.
constexpr const char* kThreeColours = R"({"T": 1, "P": "Camo", "Z": {"0": [255, 0, 0], "1": [0, 255, 0], "2": [0, 0, 255]}})";

class OrbControlTest : public EditorNodeTest {
protected:
    // extra is pasted after the defaults, so it must start with a comma. It may repeat a key: the
    // parser keeps the last value, so "ActiveScale": 0.3 in extra replaces the 2 given here.
    std::shared_ptr<NodeOrbControl> orbOf(const char* extra = "")
    {
        const std::string text = std::string(R"({"ActiveScale": 2, "InactiveScale": 0.5, "ArcThickness": 10)") + extra + "}";
        auto made = ZPNodeFactory::createAndLoad<NodeOrbControl>("Orb", controller->getRootNode(), json::parse(text));
        // The delegate is set only after loading, so heard receives nothing the orb might report
        // while it is created.
        made->delegate = heard;
        return made;
    }

    // Active with every ring grown.
    void activate(NodeOrbControl& orb, const char* root)
    {
        // False asks for the arcs to be built. The single frame after it lets the first skin
        // settle the orb at rest before goActive is called.
        orb.setSelectedSkinValueTo(zoneOf(root), false);
        step(1.0f / 60.0f);
        orb.goActive();
        step(0.4f);
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on. Tests that
        // depend on the state therefore check it again.
        ASSERT_EQ(orb.getOrbState(), NodeOrbControl::Active);
        step(4.0f);
    }

    // A touch at world point (x, y), as the touch node hands it over in screen pixels.
    void touch(NodeOrbControl& orb, int32_t state, float x, float y)
    {
        TouchInformation info;
        info.touchState = state;
        // World coordinates start at the middle of the surface with y upwards, while screen pixels
        // run downwards from the top. World (50, 50) thus becomes half the width plus 50 and half
        // the height minus 50.
        info.location = zcore::Vec2(kEditorWidth / 2.0f + x, kEditorHeight / 2.0f - y);
        orb.handleNodeActivity("touchEvent", orb.getTouchNode(), NodeActivityData::ofTouch(info));
    }

    // Both events share one point, so the travel is 0 and stays under the limit of 10 for a tap.
    void tap(NodeOrbControl& orb, float x, float y)
    {
        touch(orb, TouchInformation::TouchDown, x, y);
        touch(orb, TouchInformation::TouchUp, x, y);
    }

    // Between the orb's edge and ring 0's outer radius at angle degrees: where ring 0 is tapped.
    zcore::Vec2 onRing0(const NodeOrbControl& orb, float degrees)
    {
        // Ring 0 must have been built; at() throws when it has not.
        const auto& arc = orb.getRings().at(0).at(0);
        // The arc's radius is in units and the orb's width in pixels, so the radius is converted
        // first. The mean of orb edge and outer radius lies outside the orb but still on the ring.
        const float r = (orb.getRenderBoundingRect().size.width / 2.0f + arc->getMaxRadius() * orb.getPixelsPerUnit()) / 2.0f;
        // Angles run counterclockwise from the right in world coordinates: 0 degrees gives (r, 0)
        // and 90 gives (0, r).
        const double a = degrees * 3.14159265358979 / 180.0;
        return zcore::Vec2(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }

    std::shared_ptr<HeardOrb> heard = std::make_shared<HeardOrb>();
};

}  // namespace orb_control_test

using namespace orb_control_test;

TEST_F(OrbControlTest, RingsFollowTheNestingOfZones)
{
    auto orb = orbOf();
    activate(*orb, kNestedRoot);
    ASSERT_EQ(orb->getArcState(), NodeOrbControl::Built);
    EXPECT_EQ(orb->getPendingArcCount(), 0);
    const auto& rings = orb->getRings();
    ASSERT_EQ(rings.size(), 2u);
    ASSERT_EQ(rings[0].size(), 3u);
    ASSERT_EQ(rings[1].size(), 2u);
    // The three zones share the circle evenly, 360 / 3 = 120 degrees each. The two zones nested in
    // "1" then share its span from 120 to 240, 60 degrees each.
    const float expected0[3][2] = {{0, 120}, {120, 240}, {240, 360}};
    const float w = orb->getRenderBoundingRect().size.width;
    // ArcThickness is in pixels and the radii are in units, hence the division.
    const float t = 10.0f / orb->getPixelsPerUnit();
    for (int i = 0; i < 3; ++i) {
        const auto& arc = rings[0][i];
        EXPECT_FLOAT_EQ(arc->getMinAngle(), expected0[i][0]);
        EXPECT_FLOAT_EQ(arc->getMaxAngle(), expected0[i][1]);
        EXPECT_FLOAT_EQ(arc->getLayerField(), -50.0f);
        EXPECT_EQ(arc->zonePath, std::vector<std::string>{std::to_string(i)});
        // Measured on the orb as drawn when the ring was added (its scale then within a frame of its end).
        EXPECT_NEAR(arc->getMinRadius() + 20.0f, w * 0.5f / orb->getPixelsPerUnit(), 0.5f) << "JSON MinRadius";
        // An arc starts 20 units inside the orb's edge and ends t beyond it, so its full depth is
        // 20 + t.
        EXPECT_NEAR(arc->getMaxRadius() - arc->getMinRadius() - 20.0f, t, 1e-3);
        EXPECT_NEAR(arc->getTransformation().scale.x, 1.0f, 1e-4) << "grown";
    }
    EXPECT_FLOAT_EQ(rings[1][0]->getMinAngle(), 120.0f);
    EXPECT_FLOAT_EQ(rings[1][0]->getMaxAngle(), 180.0f);
    EXPECT_FLOAT_EQ(rings[1][1]->getMinAngle(), 180.0f);
    EXPECT_FLOAT_EQ(rings[1][1]->getMaxAngle(), 240.0f);
    // Each ring outwards lies 5 layers lower: -50 for ring 0 and -55 here.
    EXPECT_FLOAT_EQ(rings[1][1]->getLayerField(), -55.0f);
    // The path lists the zone keys from the root downwards, so it can be followed through the
    // nested zones of the skin.
    EXPECT_EQ(rings[1][1]->zonePath, (std::vector<std::string>{"1", "b"}));
    EXPECT_EQ(rings[1][0]->parentArc, rings[0][1]);
    // A nested ring starts one arc thickness further out than its parent.
    EXPECT_NEAR(rings[1][0]->getMinRadius() - rings[0][1]->getMinRadius(), t, 0.5f);
    EXPECT_EQ(rings[0][0]->highlightMode, 1) << "no selection: ring 0 is highlighted";
    EXPECT_EQ(rings[1][0]->highlightMode, 0);
    EXPECT_EQ(heard->actives, 1);
    EXPECT_TRUE(triggerReached("SkinOrbActive"));
}

TEST_F(OrbControlTest, ControlScaleAndTouchRadius)
{
    auto orb = orbOf(R"(, "ActiveScale": 0.3, "ArcThickness": 20)");
    // The expected scales depend on the drawn height of the orb, so it is worked out from the
    // sprite instead of being written as a number.
    const float h = NodeBase::lookUpSpriteSize("Orb", orb->getSpriteMapResourceID()).height * orb->getTransformation().ppmScale;
    ASSERT_GT(h, 0.0f) << "the orb's package gives its sprite";
    struct Case {
        const char* root;
        float scale;
    };
    // Each ring takes 2 x 20 off the scale's budget: 40 / (h x 0.3) for one ring and 80 / (h x
    // 0.3) for two. The last root is nested three deep and falls under a separate formula that
    // does not start from the thickness.
    const Case cases[] = {
        {"[255, 0, 0]", 0.3f},
        {kThreeColours, 0.3f - 40.0f / (h * 0.3f)},
        {kNestedRoot, 0.3f - 80.0f / (h * 0.3f)},
        {R"({"T": 1, "Z": {"0": {"T": 1, "Z": {"0": {"T": 1, "Z": {"0": [1, 2, 3]}}}}}})", 0.3f * 1250.0f / h * 0.333f},
    };
    for (const Case& c : cases) {
        orb->setOrbToSkinValue(zoneOf(c.root), true);
        // No frame is stepped in this loop, so the scale is asked for directly.
        orb->determineControlScale();
        EXPECT_NEAR(orb->getControlScale(), c.scale, 1e-5) << c.root;
    }
    const float w = orb->getRenderBoundingRect().size.width;
    EXPECT_FLOAT_EQ(orb->getMaxControlRadiusWithRingCount(0), w / 2.0f);
    // Two rings of thickness 20 add 40 to the orb's own half width.
    EXPECT_FLOAT_EQ(orb->getMaxControlRadiusWithRingCount(2), w / 2.0f + 40.0f);
    // Two rings of 0.4 would give 0.8 if they counted, but the radius must come out as exactly
    // half the width.
    orb->setNodeValue(json(0.4), "ArcThickness");
    EXPECT_FLOAT_EQ(orb->getMaxControlRadiusWithRingCount(2), w / 2.0f) << "below one unit the rings add nothing";
    ASSERT_TRUE(orb->getTouchNode());
    EXPECT_EQ(orb->getTouchNode()->getName(), "OrbTouch");
}

TEST_F(OrbControlTest, SkinWritesAndTheirRebuildRules)
{
    auto orb = orbOf();
    auto root = zoneOf(kNestedRoot);
    orb->setSelectedSkinValueTo(root, true);
    EXPECT_EQ(orb->rootSkinValue, root) << "with no arc selected the root is the object itself";
    EXPECT_EQ(heard->lastZone, root);
    EXPECT_TRUE(heard->lastPath.empty());
    EXPECT_EQ(orb->getArcState(), NodeOrbControl::Idle) << "keepArcs asks for no rebuild";
    // Writing the same object again is not skipped: with false it still asks for the rebuild that
    // the first write left out.
    orb->setSelectedSkinValueTo(root, false);
    step(1.0f / 60.0f);
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Inactive) << "a first skin settles the orb at rest";

    orb->goActive();
    // Long enough for both the move to the active place and the growth of the rings.
    step(4.5f);
    ASSERT_EQ(orb->getArcState(), NodeOrbControl::Built);
    // Select the pattern zone "1" (ring 0, 120 to 240 degrees).
    const zcore::Vec2 at = onRing0(*orb, 180.0f);
    tap(*orb, at.x, at.y);
    ASSERT_TRUE(orb->getSelectedArc());
    EXPECT_EQ(orb->getSelectedPath(), std::vector<std::string>{"1"});
    EXPECT_EQ(orb->getSelectedDepth(), 1);

    // A colour written to the selected pattern zone copies it in and rebuilds without its ring.
    auto colour = zoneOf("[10, 20, 30]");
    // With an arc selected the write goes to that arc's zone, not to the root. True asks to keep
    // the arcs, yet they are hidden all the same, because the zone no longer has the sub zones its
    // nested ring stood for.
    orb->setSelectedSkinValueTo(colour, true);
    EXPECT_NE(orb->getNonCopiedSlectedSkinValue(), colour) << "the zone receives a copy";
    // Changing the source afterwards must not reach the skin, which would happen if the zone held
    // the same object.
    colour->red = 1.0f;
    EXPECT_NE(orb->getNonCopiedSlectedSkinValue()->red, 1.0f);
    EXPECT_EQ(orb->getArcState(), NodeOrbControl::Hiding);
    // Covers the shrinking of the old rings and the growing of the new one.
    step(6.0f);
    ASSERT_EQ(orb->getArcState(), NodeOrbControl::Built);
    EXPECT_EQ(orb->getRings().size(), 1u);
    ASSERT_TRUE(orb->getSelectedArc()) << "the selection carries over by path";
    EXPECT_EQ(orb->getSelectedArc()->zonePath, std::vector<std::string>{"1"});
    EXPECT_TRUE(orb->getSelectedArc()->isSelected());

    // A bad path changes nothing; a pattern on ring 2 is ignored without a word.
    std::vector<std::string> bad{"9"};
    const std::string log = zptest::resourcepackage::outputOf(
        [&] { orb->setArc(orb->getSelectedArc(), bad, zoneOf("[1, 1, 1]"), true); });
    EXPECT_NE(log.find("Invalid zone path in skin orb. Aborting"), std::string::npos);
    auto deep = orb->getRings()[0][0];
    // The skin now has only one ring, so the number is set by hand to reach the rule for ring 2.
    deep->ring = 2;
    std::vector<std::string> path{"0"};
    const std::string quiet = zptest::resourcepackage::outputOf([&] { orb->setArc(deep, path, zoneOf(kThreeColours), false); });
    // The zone at the path is still a colour, so the pattern was not written.
    EXPECT_EQ(orb->rootSkinValue->subZones.at("0")->type, ZoneSkinType::Color);
    EXPECT_EQ(quiet.find("Invalid"), std::string::npos);

    orb->clearSelected();
    EXPECT_EQ(orb->getSelectedDepth(), 0);
    // The path outlives the selection, so a path with entries does not prove that something is
    // selected; the depth, the arc or selectedIsRoot tells that.
    EXPECT_EQ(orb->getSelectedPath(), std::vector<std::string>{"1"}) << "the old path stays";
    EXPECT_TRUE(orb->selectedIsRoot());
}

TEST_F(OrbControlTest, TapsSelectBySideAndAngle)
{
    auto orb = orbOf();
    activate(*orb, kThreeColours);
    struct Case {
        float degrees;
        const char* zone;
    };
    // 0 degrees is the border where "2" ends at 360 and "0" begins, and it belongs to "0". 200
    // lies between 120 and 240 and so gives "1".
    for (const Case& c : {Case{90.0f, "0"}, Case{270.0f, "2"}, Case{0.0f, "0"}, Case{200.0f, "1"}}) {
        const zcore::Vec2 at = onRing0(*orb, c.degrees);
        tap(*orb, at.x, at.y);
        ASSERT_TRUE(orb->getSelectedArc()) << c.degrees;
        EXPECT_EQ(orb->getSelectedPath(), std::vector<std::string>{c.zone}) << c.degrees;
        EXPECT_EQ(orb->getSelectedArc()->highlightMode, 3);
        EXPECT_EQ(heard->lastPath, std::vector<std::string>{c.zone});
        // Selecting must also clear the highlight on the other arcs, including the one chosen in
        // the round before.
        for (const auto& arc : orb->getRings()[0]) {
            if (arc != orb->getSelectedArc()) {
                EXPECT_EQ(arc->highlightMode, 0);
            }
        }
    }
    EXPECT_TRUE(triggerReached("ArcColorSelected"));

    // On the orb itself: deselect, the root to the delegate, ring 0 highlighted.
    tap(*orb, 0.0f, 1.0f);
    EXPECT_FALSE(orb->getSelectedArc());
    EXPECT_TRUE(heard->lastPath.empty());
    EXPECT_EQ(heard->lastZone, orb->rootSkinValue);
    for (const auto& arc : orb->getRings()[0]) {
        EXPECT_EQ(arc->highlightMode, 1);
        EXPECT_FLOAT_EQ(arc->selectPercent, 0.2f);
    }

    // Exactly 10 of travel is no tap; 9 is one, and beside the orb it sends the orb back.
    const float far = kEditorWidth / 2.0f - 4.0f;
    // Travel adds up over the moves: 4 across and then 6 up make 10, although the end is only
    // about 7.2 from the start. The second gesture makes 4 + 5 = 9 and still counts as a tap.
    touch(*orb, TouchInformation::TouchDown, far, 0.0f);
    touch(*orb, TouchInformation::TouchMove, far - 4.0f, 0.0f);
    touch(*orb, TouchInformation::TouchMove, far - 4.0f, 6.0f);
    touch(*orb, TouchInformation::TouchUp, far - 4.0f, 6.0f);
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Active);
    touch(*orb, TouchInformation::TouchDown, far, 0.0f);
    touch(*orb, TouchInformation::TouchMove, far - 4.0f, 0.0f);
    touch(*orb, TouchInformation::TouchMove, far - 4.0f, 5.0f);
    touch(*orb, TouchInformation::TouchUp, far - 4.0f, 5.0f);
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::GoingInactive);
    EXPECT_EQ(orb->getArcState(), NodeOrbControl::Hiding);

    // The outer ring shrinks first, arc k over 0.3 + 0.7 k seconds.
    step(1.0f / 60.0f);
    std::vector<float> durations;
    for (const auto& action : zptest::activeActionsNamed(actions(), "ArcScaleToInActive"))
        durations.push_back(action->getDuration());
    // The order in which the actions are listed is no part of the rule, so the durations are
    // sorted before they are compared.
    std::sort(durations.begin(), durations.end());
    ASSERT_EQ(durations.size(), 3u);
    // With three arcs k runs from 0 to 2: 0.3, then 0.3 + 0.7 = 1.0, then 0.3 + 1.4 = 1.7.
    EXPECT_FLOAT_EQ(durations[0], 0.3f);
    EXPECT_FLOAT_EQ(durations[1], 1.0f);
    EXPECT_FLOAT_EQ(durations[2], 1.7f);
    // Just past the longest shrink of 1.7 seconds, after which the rings are dropped. The next
    // half second lets the orb finish its way back.
    step(1.8f);
    EXPECT_TRUE(orb->getRings().empty());
    step(0.5f);
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Inactive);
    EXPECT_EQ(heard->inactives, 1);
    EXPECT_TRUE(triggerReached("SkinOrbInActive"));
    EXPECT_NEAR(orb->getTransformation().scale.x, 0.5f, 1e-4);

    // At rest, a tap starts the move to the active place.
    tap(*orb, 0.0f, 0.0f);
    // No frame has passed since the tap, so the orb is under way and not yet Active.
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Moving);
}

TEST_F(OrbControlTest, DragsMoveTheEnclosingOrTheSelectedPattern)
{
    struct Case {
        float rotation;
        float screenDX;
        float screenDY;
        float expectTX;
        float expectTY;
    };
    // World delta (dx, dy) = (screen dx, -screen dy); (dy, -dx) x TSX / 18000, rotated by -TR.
    const float s = 14.0f / 18000.0f;
    // With no rotation a drag of 3 to the right is world (3, 0), which turns into (0, -3) times s.
    // With TR at 90 that is turned by -90 degrees and becomes (-3, 0) times s. The 14 in s is the
    // pattern scale used when the skin gives no TSX.
    const Case cases[] = {
        {0.0f, 3.0f, 0.0f, 0.0f, -3.0f * s},
        {0.0f, 0.0f, -3.0f, 3.0f * s, 0.0f},
        {90.0f, 3.0f, 0.0f, -3.0f * s, 0.0f},
        {90.0f, 0.0f, -3.0f, 0.0f, -3.0f * s},
    };
    for (const Case& c : cases) {
        // A new orb and skin for each case, so the offsets start from 0 and do not add up across
        // cases.
        auto orb = orbOf();
        const std::string root = std::string(R"({"T": 1, "P": "Camo", "TR": )") + std::to_string(c.rotation) +
                                 R"(, "Z": {"0": [255, 0, 0], "1": [0, 255, 0]}})";
        activate(*orb, root.c_str());
        const zcore::Vec2 at = onRing0(*orb, 90.0f);
        tap(*orb, at.x, at.y);
        ASSERT_TRUE(orb->getSelectedArc());
        // A short drag with a colour zone selected moves the pattern that holds it: the root.
        touch(*orb, TouchInformation::TouchDown, 50.0f, 50.0f);
        // A move of no length comes first, so the whole offset checked below comes from the next
        // move alone.
        touch(*orb, TouchInformation::TouchMove, 50.0f, 50.0f);
        // screenDY is subtracted because touch() takes world y: -3 on the screen is 53 in the
        // world, 3 upwards. A travel of 3 is still within the limit for a tap, yet it already
        // moves the pattern.
        touch(*orb, TouchInformation::TouchMove, 50.0f + c.screenDX, 50.0f - c.screenDY);
        EXPECT_NEAR(orb->rootSkinValue->patternOffsetX, c.expectTX, 1e-7) << c.rotation << " " << c.screenDX;
        EXPECT_NEAR(orb->rootSkinValue->patternOffsetY, c.expectTY, 1e-7) << c.rotation << " " << c.screenDX;
        // Takes the orb out of the scene so that the next case has only its own.
        controller->removeNode(orb);
    }
}

TEST_F(OrbControlTest, RootsThatGiveNoRings)
{
    auto orb = orbOf();
    const std::string oneZone = zptest::resourcepackage::outputOf([&] {
        // A pattern with one zone is too little for a ring, which needs at least two. The orb
        // still becomes active, only without rings.
        orb->setSelectedSkinValueTo(zoneOf(R"({"T": 1, "P": "Camo", "Z": {"0": [255, 0, 0]}})"), false);
        step(1.0f / 60.0f);
        orb->goActive();
        step(0.5f);
    });
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Active);
    // The number of messages depends on the frames stepped, so only a lower bound is checked.
    EXPECT_GE(zptest::countOf(oneZone, "Error TopLevelSkinValue must have 2 or more zones!"), 5u) << "every frame";
    EXPECT_TRUE(orb->getRings().empty());
    const std::string colour = zptest::resourcepackage::outputOf([&] {
        // A plain colour has no zones to show, which is a normal root and not an error, so the
        // message must stop.
        orb->setSelectedSkinValueTo(zoneOf("[1, 2, 3]"), true);
        step(0.2f);
    });
    EXPECT_EQ(colour.find("Error TopLevelSkinValue"), std::string::npos);
    EXPECT_TRUE(orb->getRings().empty());
}

TEST_F(OrbControlTest, ArcActionsEndingAfterTheOrbReachNobody)
{
    auto orb = orbOf();
    orb->setSelectedSkinValueTo(zoneOf(kThreeColours), false);
    step(1.0f / 60.0f);
    orb->goActive();
    step(0.5f);
    ASSERT_FALSE(orb->getRings().empty());
    const std::weak_ptr<NodeOrbControl> gone = orb;
    // This shared pointer keeps the arc alive after the orb is gone, so its action has something
    // to finish on.
    auto arc = orb->getRings()[0][0];
    // Started before the orb is removed and 0.1 seconds long, so it ends only in the step after
    // the orb's last reference is dropped.
    arc->runScaleToInActiveActionWithDuration(0.1f);
    controller->removeNode(orb);
    orb.reset();
    // A strong reference from an arc back to the orb would form a cycle and keep both alive.
    EXPECT_TRUE(gone.expired()) << "the arcs hold the orb weakly";
    step(0.3f);
    // The arc still reaches its resting scale of 0.1 with no orb left to tell. This 0.1 is a size
    // and unrelated to the duration above.
    EXPECT_NEAR(arc->getTransformation().scale.x, 0.1f, 1e-4);
}

TEST_F(OrbControlTest, WrongTypedValuesFromOtherPlayersAreReportedAndSkipped)
{
    std::shared_ptr<NodeOrbControl> orb;
    // The text repeats a key that orbOf already gives as 10, and the last value wins. That is why
    // the check below expects the default of 20 and not 10.
    const std::string nodeLog = zptest::resourcepackage::outputOf([&] { orb = orbOf(R"(, "ArcThickness": "thick")"); });
    EXPECT_NE(nodeLog.find("NodeOrbControl Orb: a number was expected"), std::string::npos) << nodeLog;
    EXPECT_FLOAT_EQ(orb->getArcThickness(), 20.0f) << "the default stays";
    // A skin from another player with a pattern scale that is text and a zone that is a flag.
    const std::string skinLog = zptest::resourcepackage::outputOf([&] {
        activate(*orb, R"({"T": 1, "P": "Camo", "TSX": "big", "Z": {"0": [255, 0, 0], "1": [0, 255, 0], "2": true}})");
    });
    // Checked again here because an ASSERT that fails inside activate does not end this test.
    EXPECT_EQ(orb->getOrbState(), NodeOrbControl::Active);
    // The text in "TSX" is skipped and the scale falls back to its default of 14.
    EXPECT_FLOAT_EQ(orb->rootSkinValue->patternScaleX, 14.0f);
    ASSERT_EQ(orb->getRings().size(), 1u);
    EXPECT_EQ(orb->getRings()[0].size(), 3u) << "every zone still gets its arc";
}

TEST_F(OrbControlTest, TheFaceIsPaintedWithTheRootSkinThroughZone16)
{
    // Registers the skin hook that the cast below relies on; the end of the test takes it out
    // again.
    ZPAppDelegateBase::connectEngineLayers();
    auto hook = std::dynamic_pointer_cast<ZPSkinningPackageHook>(ZPPackageSkinHook::registeredHook());
    ASSERT_TRUE(hook);
    auto orb = orbOf();
    // The orb has to exist first, since creating it switches live skinning on for this package.
    // The lookup then gives the package whose skinner paints the orb.
    auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloMenu+MagicOrbControl");
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->getActiveSkinMode());
    auto skinner = hook->skinnerForPackage(*package);
    ASSERT_TRUE(skinner) << "the orb switches its package's live skinning on";
    // The disc's middle (the sheet is the 64 x 64 orb) and a corner outside it, in the painted picture.
    auto painted = [&](int x, int y) {
        // glReadPixels reads from the framebuffer bound at the time, so the skinner's picture is
        // bound first and "Front" is put back afterwards to keep later drawing out of that
        // picture.
        ZPOpenGLManager::sharedManager()->bindFrameBuffer(skinner->getPrimaryFrameBufferName());
        std::array<uint8_t, 4> rgba{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        ZPOpenGLManager::sharedManager()->bindFrameBuffer("Front");
        return rgba;
    };
    // The picture is read straight after the write with no frame in between, so the write itself
    // must do the painting.
    orb->setSelectedSkinValueTo(zoneOf("[255, 0, 0]"), true);
    const auto red = painted(32, 32);
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 60);
    // The gloss is changed between the two colours, so the blue check also shows that a gloss of
    // 0.5 does not drown the root colour.
    orb->setRootGlossTo(0.5f);
    orb->setSelectedSkinValueTo(zoneOf("[0, 0, 255]"), true);
    const auto blue = painted(32, 32);
    EXPECT_GT(blue[2], 180);
    EXPECT_LT(blue[0], 60);
    // (1, 1) lies on the sheet but outside the disc. Its blue stays below 40 while the middle is
    // above 180, so the colour did not spill over the whole sheet.
    EXPECT_LT(painted(1, 1)[2], 40) << "only zone 16 is painted";
    // The hook is shared by the whole process, so it is cleared to let later tests start without
    // it.
    ZPPackageSkinHook::registerHook(nullptr);
}
