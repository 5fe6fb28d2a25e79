// The editor's interaction nodes end to end on a headless surface: a skin orb for a skin of
// three colour zones drawn and tapped, its selection pulse seen in the pixels and reported to
// the tutorial manager; and a rail attachment dragged onto another, which floats up, is drawn
// on top and settles back once the dragged one has moved clear.

#include <algorithm>
#include <cmath>

#include "EditorNodeTestKit.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneFrame.h"
#include "SceneGraph/ZPTouchController.h"

using namespace editornodetest;

namespace editor_end_to_end_test {

class EditorEndToEndTest : public EditorNodeTest {
protected:
    void frame() { zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *camera, *controller); }

    std::array<uint8_t, 4> pixelAt(float degrees, float r) const
    {
        const double a = degrees * 3.14159265358979 / 180.0;
        return gl->pixel(static_cast<int>(std::lround(kEditorWidth / 2.0 + r * std::cos(a))),
                         static_cast<int>(std::lround(kEditorHeight / 2.0 - r * std::sin(a))));
    }

    static bool isColour(const std::array<uint8_t, 4>& p, int r, int g, int b)
    {
        auto near = [](int value, int wanted) { return std::abs(value - wanted) < 60; };
        return near(p[0], r) && near(p[1], g) && near(p[2], b);
    }

    // The highest place in the draw order of any node of the subtree.
    std::ptrdiff_t lastDrawn(NodeBase& top)
    {
        const auto& order = controller->getRenderOrderedNodes();
        std::ptrdiff_t last = -1;
        top.runBlockOnTree([&](NodeBase& node) {
            const auto found = std::find_if(order.begin(), order.end(), [&](const auto& n) { return n.get() == &node; });
            if (found != order.end())
                last = std::max(last, found - order.begin());
        });
        return last;
    }
};

}  // namespace editor_end_to_end_test

using namespace editor_end_to_end_test;

TEST_F(EditorEndToEndTest, OrbDrawsItsZonesAndPulsesTheTappedOne)
{
    auto orb = ZPNodeFactory::createAndLoad<NodeOrbControl>(
        "Orb", controller->getRootNode(), json::parse(R"({"ActiveScale": 2, "InactiveScale": 0.5, "ArcThickness": 10})"));
    orb->setSelectedSkinValueTo(
        zoneOf(R"({"T": 1, "P": "Camo", "Z": {"0": [255, 0, 0], "1": [0, 255, 0], "2": [0, 0, 255]}})"), false);
    frame();
    TouchInformation touch;
    touch.location = zcore::Vec2(kEditorWidth / 2.0f, kEditorHeight / 2.0f);
    touch.touchState = TouchInformation::TouchDown;
    orb->handleNodeActivity("touchEvent", orb->getTouchNode(), NodeActivityData::ofTouch(touch));
    touch.touchState = TouchInformation::TouchUp;
    orb->handleNodeActivity("touchEvent", orb->getTouchNode(), NodeActivityData::ofTouch(touch));
    for (int i = 0; i < 300; ++i)
        frame();
    ASSERT_EQ(orb->getOrbState(), NodeOrbControl::Active);
    ASSERT_EQ(orb->getArcState(), NodeOrbControl::Built);

    // Ring 0 shows between the orb's edge and the arcs' outer radius.
    const float edge = orb->getRenderBoundingRect().size.width / 2.0f;
    const float outer = orb->getRings()[0][0]->getMaxRadius() * orb->getPixelsPerUnit();
    const float band = (edge + outer) / 2.0f;
    ASSERT_GT(outer - edge, 6.0f);
    EXPECT_TRUE(isColour(pixelAt(60.0f, band), 255, 0, 0));
    EXPECT_TRUE(isColour(pixelAt(180.0f, band), 0, 255, 0));
    EXPECT_TRUE(isColour(pixelAt(300.0f, band), 0, 0, 255));
    EXPECT_TRUE(isColour(pixelAt(180.0f, outer + 4.0f), 0, 0, 0)) << "nothing beyond the ring";

    // A tap at 180 degrees selects the green zone.
    const zcore::Vec2 at(-band, 0.0f);
    touch.location = zcore::Vec2(kEditorWidth / 2.0f + at.x, kEditorHeight / 2.0f - at.y);
    touch.touchState = TouchInformation::TouchDown;
    orb->handleNodeActivity("touchEvent", orb->getTouchNode(), NodeActivityData::ofTouch(touch));
    touch.touchState = TouchInformation::TouchUp;
    orb->handleNodeActivity("touchEvent", orb->getTouchNode(), NodeActivityData::ofTouch(touch));
    ASSERT_TRUE(orb->getSelectedArc());
    EXPECT_EQ(orb->getSelectedPath(), std::vector<std::string>{"1"});
    EXPECT_TRUE(triggerReached("ArcColorSelected"));

    // The pulse: the band narrows from both edges to nothing at its peak (grey backdrop
    // only), then opens again to a fifth of its width in from each edge.
    const auto& selected = orb->getSelectedArc();
    const float inner = selected->getPixelMinRadius();
    const float full = selected->getPixelMaxRadius() - inner;
    const float probe = inner + full * 0.5f + full * 0.2f;  // inside the band at 0 and at 0.2, outside at 0.5
    std::vector<float> percents;
    std::vector<bool> green;
    for (int i = 0; i < 32; ++i) {
        frame();
        percents.push_back(selected->selectPercent);
        green.push_back(isColour(pixelAt(180.0f, probe), 0, 255, 0));
    }
    const float peak = *std::max_element(percents.begin(), percents.end());
    EXPECT_NEAR(peak, 0.5f, 0.03f);
    EXPECT_NEAR(percents.back(), 0.2f, 0.01f);
    const std::size_t peakAt = static_cast<std::size_t>(std::max_element(percents.begin(), percents.end()) - percents.begin());
    EXPECT_FALSE(green[peakAt]) << "at the peak the probe shows the grey backdrop";
    EXPECT_TRUE(green.back()) << "after the pulse the band covers the probe again";
}

TEST_F(EditorEndToEndTest, DraggedRailAttachmentMakesTheOtherFloatUp)
{
    generate(itemnodetest::itemOf(itemnodetest::kFixtureGun));
    auto rail = itemnodetest::firstNamed<NodeMount>(*controller, "TopRail");
    auto redDot = attachAt("/TopRail/0");
    auto laser = attachAt("/TopRail/1");
    ASSERT_TRUE(rail && redDot && laser);
    const zcore::Vec3 rest = redDot->getRestPosition();
    const float layer = redDot->getLayerField();

    laser->calculateAttachmentSegments();
    laser->beginDragging();
    laser->updateRailMount(rail, 0.6f);
    laser->updateAttachmentSegments();
    EXPECT_EQ(redDot->getCollisionState(), NodeAttach::FloatingUp);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(redDot->getCollisionState(), NodeAttach::FloatedUp);
    EXPECT_NEAR(redDot->getTransformation().position.y, rest.y + 25.0f, 1e-3);
    EXPECT_NEAR(redDot->getColor().w, 0.5f, 1e-3);
    EXPECT_GT(lastDrawn(*redDot), lastDrawn(*laser)) << "the floated attachment is drawn on top";

    laser->updateRailMount(rail, 0.2f);
    laser->updateAttachmentSegments();
    laser->endDragging();
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(redDot->getCollisionState(), NodeAttach::Idle);
    EXPECT_NEAR(redDot->getTransformation().position.x, rest.x, 1e-3);
    EXPECT_NEAR(redDot->getTransformation().position.y, rest.y, 1e-3);
    EXPECT_NEAR(redDot->getColor().w, 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(redDot->getLayerField(), layer);
}
