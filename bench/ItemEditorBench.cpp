// The editor's interaction nodes: one frame (advance and render) of a skin orb with three rings
// of 12 arcs on a 256 x 192 headless surface, as a share of the 16.7 ms frame budget; and the
// collision check of one attachment dragged along a rail against the 12 others on it, per move.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchJSON.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/NodeOrbControl.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneFrame.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Skinning/ZoneSkinValue.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace {

using nlohmann::json;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
// 60 frames a second, or 16.7 ms for each.
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// Members are destroyed in reverse order, so the orb, camera and controller go while the GL
// context still exists, and the temp home goes last; keep the context declared before them. When
// no context can be made the constructor returns early with the later pointers null, so callers
// check ok before using them.
struct OrbFixture {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeOrbControl> orb;
    bool ok = false;

    OrbFixture()
    {
        home = std::make_unique<zptest::TempHome>();
        ZPThreading::setMainThreadToCurrentThread();
        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        if (!gl->ok())
            return;
        // Comes before loadShaders, which needs the built bundle; dropping the file utilities
        // makes their next use start with the new variable.
        setenv("KALOVEX_BUNDLE", zptest::builtBundleDir().c_str(), 1);
        zcore::FileUtils::destroyInstance();
        zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(float(kWidth), float(kHeight)));
        auto* manager = ZPOpenGLManager::sharedManager();
        manager->UpdateHardwareScreenScale(1.0f, float(kWidth), float(kHeight));
        manager->loadShaders();
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setViewportSize(zcore::Size(float(kWidth), float(kHeight)));
        // Centres the view on the origin, x from -128 to 128 and y from -96 to 96. That equals the
        // viewport's size, so one scene unit covers one pixel.
        camera->goToRect(zcore::Rect(-kWidth / 2.0f, -kHeight / 2.0f, float(kWidth), float(kHeight)), 0.0f, 0.0f);
        controller->setTransform(camera);
        // Without the orb's package the orb draws no face; the rings are what is measured.
        orb = ZPNodeFactory::createAndLoad<NodeOrbControl>("Orb", controller->getRootNode(),
                                                           zpbench::parseJSON(R"({"ArcThickness": 12})"));
        const json colours = zpbench::parseJSON(R"([[255, 0, 0], [0, 255, 0], [0, 0, 255]])");
        for (int ring = 0; ring < 3; ++ring)
            for (int i = 0; i < 12; ++i) {
                // Neighbouring arcs never share a colour, even where the ring closes, because 12
                // is a multiple of 3: in ring 0, arc 11 takes colour 2 and arc 0 takes colour 0.
                auto zone = std::make_shared<ZoneSkinValue>(colours[static_cast<std::size_t>((ring + i) % 3)], nullptr);
                // Twelve arcs of 30 degrees close the circle; the last one runs from 330 to 360.
                auto arc = orb->addArcAtRing(ring, i * 30.0f, (i + 1) * 30.0f, false, 0.0f, zone);
                // Both edges are moved out by the same amount: 40 for ring 0, 52 for ring 1 and 64
                // for ring 2.
                arc->setNodeValue(json(arc->getMinRadius() + 40.0f + ring * 12.0f), "MinRadius");
                arc->setNodeValue(json(arc->getMaxRadius() + 40.0f + ring * 12.0f), "MaxRadius");
                // Only ring 0 gets a nonzero mode, so one frame draws arcs of both kinds.
                arc->highlightMode = ring == 0 ? 1 : 0;
            }
        ok = orb->getRings().size() == 3;
    }
};

void BM_OrbFrameOfThreeRings(benchmark::State& state)
{
    static OrbFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("no headless context or rings");
        return;
    }
    auto* manager = ZPOpenGLManager::sharedManager();
    // One frame outside the loop, so that work done only on the first draw is not measured.
    zptest::drawSceneFrame(*manager, *fixture.camera, *fixture.controller);
    for (auto _ : state)
        zptest::drawSceneFrame(*manager, *fixture.camera, *fixture.controller);
    // As a rate the counter is iterations times budget over CPU seconds, and kInvert turns it over
    // into time used per time allowed. 100 frames in 0.25 s have a budget of 1.667 s, so it shows
    // 0.15.
    state.counters["budget_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudgetSeconds,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OrbFrameOfThreeRings)->Unit(benchmark::kMillisecond);

// Needs no GL context, as nothing is drawn: the rail and its attachments are built from
// descriptions in code.
struct RailFixture {
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<NodeMount> rail;
    std::shared_ptr<NodeAttach> dragged;

    RailFixture()
    {
        ZPThreading::setMainThreadToCurrentThread();
        controller = ZPNodeController::createNodeController();
        controller->setTransform(std::make_shared<ZPOpenGLTransformation>());
        auto root = controller->getRootNode();
        rail = ZPNodeFactory::create<NodeMount>(zpbench::parseJSON(R"({"Width": 100})"), "Rail",
                                                std::make_shared<ZPBaseResourceInfo>("KaloGun+G"), "", "", root);
        // Called by hand, here and for each attachment, because the nodes come straight from the
        // factory and not from a loaded cluster.
        rail->onClusterLoaded();
        // Thirteen attachments, from 0.04 along the rail in steps of 0.075 up to 0.94. The last
        // becomes the dragged one, which leaves 12 to check against.
        for (int i = 0; i <= 12; ++i) {
            const json description = {{"BaseWidth", 4}, {"LeftOverhang", 1}, {"RightOverhang", 1},
                                      {"RailMountLocationPercentage", 0.04 + i * 0.075}};
            auto attach = ZPNodeFactory::create<NodeAttach>(
                description, "A" + std::to_string(i), std::make_shared<ZPBaseResourceInfo>("KaloAttachment+A" + std::to_string(i)),
                "", "", rail);
            attach->onClusterLoaded();
            if (i == 12)
                dragged = attach;
        }
        // Has to follow the loop, so that the segments are worked out with all 13 attachments on
        // the rail.
        rail->calculateAttachmentSegments();
        dragged->beginDragging();
    }
};

void BM_RailCollisionCheckPerMove(benchmark::State& state)
{
    // Not static: each call starts from a fresh rail, so an earlier run's dragging does not carry
    // over.
    RailFixture fixture;
    float p = 0.05f;
    // A sweep from 0.05 to 0.95 takes about 200 moves, so the dragged attachment passes the others
    // again and again and the check meets both overlaps and gaps.
    float direction = 0.0045f;
    for (auto _ : state) {
        p += direction;
        // The position that oversteps an end is still used for this move; the next one turns back.
        // 0.953 is followed by 0.9485.
        if (p > 0.95f || p < 0.05f)
            direction = -direction;
        // The order counts: the new position first, then the segments made from it, then the check
        // that reads them. Otherwise the check would work on the previous move's segments. The
        // time per move covers all three.
        fixture.dragged->updateRailMount(fixture.rail, p);
        fixture.rail->updateAttachmentSegments();
        fixture.rail->checkForAttachmentSegmentCollisionsWithAttachment(fixture.dragged);
    }
}
BENCHMARK(BM_RailCollisionCheckPerMove)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same frame with no nodes: what the frame costs around the orb.
void BM_EmptySceneFrame(benchmark::State& state)
{
    // A fixture of its own, not the one in BM_OrbFrameOfThreeRings, so this benchmark can also run
    // alone under a filter.
    static OrbFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("no headless context");
        return;
    }
    // The frame is given this controller in place of the fixture's, so the orb is not drawn while
    // the camera and surface stay alike. Taking this time from the orb benchmark's leaves the cost
    // of the orb itself.
    auto empty = ZPNodeController::createNodeController();
    empty->setTransform(fixture.camera);
    for (auto _ : state)
        zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *fixture.camera, *empty);
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
