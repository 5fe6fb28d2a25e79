// A carousel of 40 image-pair entries (web images whose pictures are bundle files) spinning by
// itself for 600 frames on a small headless surface: CPU time per frame for advance + render,
// also as a share of the 16.7 ms frame budget. And the "Paralax" layer matrices of 200 web
// images with every layer key set: time per node.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchJSON.h"
#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "ScreenBenchKit.h"
#include "TempHome.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeCarousel.h"
#include "Widgets/NodeWebImage.h"

namespace zptest {
// The process home the object-store fixture builds its bundle in (made by the test main in tests).
void makeProcessHome();
} // namespace zptest

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The GL surface, the fake view and the screen-scale call share this one size, so they agree with
// each other.
constexpr int kSurface = 128;
constexpr int kEntries = 40;

// ok becomes true only after the last setup step. An early return leaves the later pointers null,
// so callers check ok before touching the scene. Members are destroyed in reverse order, so the GL
// context outlives the nodes declared after it.
struct CarouselScene {
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeCarousel> carousel;
    bool ok = false;
};

// The product's store configuration with a table of cards whose rows give the entries' pictures.
std::string carouselConfig()
{
    // The added text is indented by two spaces to continue the mapping the file ends in, so the
    // file has to end with a newline inside that mapping.
    return zptest::readFile(zptest::builtBundleDir() + "/ZephrinObjectConfig.yaml") +
           "  KaloBenchCard:\n    PrimaryKey: key\n"
           "    Columns: [key, dateModified, isActive, productTarget, versionAvailable, shader, imageWidth, imageHeight]\n";
}

// Entry 3, half 1 gives "E3H1". Picture file names, store rows and carousel items all take their
// key from here; a key built differently in one place would leave entries without pictures.
std::string cardKey(int entry, int half)
{
    return "E" + std::to_string(entry) + "H" + std::to_string(half);
}

// Built on the first call and kept for the process. A setup that failed is kept too: later calls
// return the same scene with ok false and do not try again.
CarouselScene& carouselScene()
{
    static CarouselScene s = [] {
        CarouselScene made;
        zptest::makeProcessHome();
        ZPThreading::setMainThreadToCurrentThread();
        // The context has to exist before the shaders are loaded and anything is drawn.
        made.gl = std::make_unique<zptest::HeadlessGL>(kSurface, kSurface);
        if (!made.gl->ok())
            return made;
        const zptest::ObjectStoreFixture store = zptest::ObjectStoreFixture::withConfigText(carouselConfig());
        const std::string bundle = store.bundleDir();
        // Without overwrite_existing the copy would throw on a file the fixture has already put in
        // its bundle.
        for (const char* name : {"ZephrinEngineShaderConfig.yaml", "Shaders", "Packages"})
            fs::copy(fs::path(zptest::builtBundleDir()) / name, fs::path(bundle) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Every entry's pictures in the bundle, at every resolution the layout may ask for.
        std::vector<unsigned char> pixels(16 * 16 * 4, 180);
        for (int e = 0; e < kEntries; ++e)
            for (int h = 0; h < 2; ++h)
                for (int n = 1; n <= 16; n *= 2)
                    ZPPlatform::saveBufferToPNG(pixels.data(),
                                                bundle + "/KaloBenchCard+" + cardKey(e, h) + "+PreviewV1@ZP" +
                                                    std::to_string(n) + "X.png",
                                                16, 16);
        // Has to follow the loop, which writes the source picture.
        fs::copy_file(bundle + "/KaloBenchCard+E0H0+PreviewV1@ZP1X.png", bundle + "/CardBack@ZP1X.png");

        ZPSystem::resetDeviceValuesForTesting();
        ZPPlatform::setAvailableMemoryForTesting(2048);
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kSurface), static_cast<float>(kSurface)));
        ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
        gl->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        gl->loadShaders();
        ZPZephrinObjectManager* objects = ZPZephrinObjectManager::sharedManager();
        objects->initialize();
        zpbench::waitForStoreScan(std::chrono::seconds(5));
        // Two rows per entry, 80 in all. They state a size of 64 x 64, though the PNG files are 16
        // x 16.
        for (int e = 0; e < kEntries; ++e)
            for (int h = 0; h < 2; ++h)
                objects->setRowValue(ZPRow("KaloBenchCard", {{"key", cardKey(e, h)},
                                                        {"versionAvailable", "1"},
                                                        {"imageWidth", "64"},
                                                        {"imageHeight", "64"}}));

        zpbench::startNodeScene(kSurface, made.controller, made.camera);
        std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
            "Carousel",
            zpbench::parseJSON(R"({"Dimensions": {"Width": 120, "Height": 120}, "StartingPointX": 0, "StartingPointY": -20,
                            "StartingPointZ": 0, "EndingPointX": 0, "EndingPointY": 40, "EndingPointZ": -200})"),
            "Carousel", nullptr, "", "Bench+Main", made.controller->getRootNode());
        // The factory returns a base pointer. The cast gives null for no node or another type, and
        // the scene then stays not ok.
        made.carousel = std::dynamic_pointer_cast<NodeCarousel>(node);
        if (!made.carousel)
            return made;
        made.carousel->onClusterLoaded();
        for (int e = 0; e < kEntries; ++e) {
            json data = zpbench::parseJSON(R"({"TopTitle1": {"Text": "Weekly"}, "BottomTitle1": {"Text": "Entry"}})");
            made.carousel->addCarouselItem(std::make_shared<CarouselItem>(
                std::vector<std::pair<std::string, std::string>>{{"KaloBenchCard", cardKey(e, 0)},
                                                                 {"KaloBenchCard", cardKey(e, 1)}},
                data));
        }
        made.carousel->pauseAutoSpinFor(0.0f);
        made.ok = true;
        return made;
    }();
    return s;
}

// The step is a fixed 1/60 s whatever the real time taken, so 600 frames are always 10 simulated
// seconds and the spin covers the same distance on a slow machine. The flush comes last so that
// sprites batched by render count towards their own frame.
void carouselFrame(CarouselScene& s)
{
    // The app's frame also runs the main-thread queue, where decoded pictures are uploaded.
    zcore::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    s.camera->applyOpenGLTransformation();
    s.controller->advanceByTime(1.0f / 60.0f);
    s.controller->render();
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
}

// CPU time of the calling thread only: sleeping, blocking and the work of other threads are left
// out. 2 s and 500000000 ns give 2.5.
double carouselThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Each iteration is one frame of the automatic spin (0.2 entries a second: two entries in 600 frames).
void BM_CarouselAutoSpin(benchmark::State& state)
{
    CarouselScene& s = carouselScene();
    if (!s.ok) {
        state.SkipWithError("no GL context or carousel");
        return;
    }
    // The first entries' web images are built and their pictures loaded before measuring.
    for (int i = 0; i < 100; ++i) {
        // These frames spin the carousel too: 100 steps are about 1.67 simulated seconds, a third
        // of an entry. The sleeps add at least half a second of real time for work on other
        // threads, whose results the next scheduler update can pick up.
        carouselFrame(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits for the warm-up's GL commands, so they do not run on into the measured frames.
    glFinish();
    const double loadedBefore = static_cast<double>(ZPDynamicTextureDrawer::sharedManager()->getLoadedCount());
    int frame = 0;
    double total = 0.0;
    for (auto _ : state) {
        const double begin = carouselThreadSeconds();
        carouselFrame(s);
        const double spent = carouselThreadSeconds() - begin;
        total += spent;
        // With manual timing, this value is what the library reports for the iteration.
        state.SetIterationTime(spent);
        ++frame;
    }
    glFinish();
    const double perFrame = frame > 0 ? total / frame : 0.0;
    // 0.5 ms per frame gives 0.0005 / 0.016667 * 100, or 3 percent.
    state.counters["frame_budget_percent"] = perFrame / (1.0 / 60.0) * 100.0;
    state.counters["entries"] = static_cast<double>(s.carousel->getEntries().size());
    state.counters["entries_with_nodes"] = static_cast<double>(s.carousel->getEntryNodes().size());
    state.counters["spin_offset"] = s.carousel->getSpinOffset();
    // Compared with the count at the end, this shows whether the number of loaded pictures changed
    // during the measured frames.
    state.counters["pictures_loaded_at_start"] = loadedBefore;
    state.counters["pictures_loaded_at_end"] =
        static_cast<double>(ZPDynamicTextureDrawer::sharedManager()->getLoadedCount());
}

// Layer matrices of 200 parallax web images, every layer key set, at a changing tilt.
void BM_ParalaxMatrices(benchmark::State& state)
{
    // Each array holds four elements, one per layer; an empty one gives that layer no values for
    // the key.
    const std::string shaderData = R"({"T": [[0.1, 0], [0.02, 0], [0, 0.03], [0.01, 0.01]],
        "A": [[0.5, 0.5], [0.5, 0.5], [0.4, 0.6], [0.5, 0.5]], "R": [[0, 0, 5], [0, 0, 0], [0, 0, 10], [2, 3, 4]],
        "S": [[1.1, 1.1, 1], [1, 1, 1], [0.9, 0.9, 1], [1, 1, 1]], "TT": [[0.01, 0], [0, 0.01], [], []],
        "TR": [[0, 0, 1], [], [0, 0, 2], []], "AXT": [[0.05, 0], [0.02, 0], [], [0.01, 0]],
        "AYT": [[0, 0.05], [], [0, 0.02], []], "AXR": [[0, 0, 3], [], [], []], "AYR": [[], [0, 0, 3], [], []],
        "CH": [[1, 1], [0.9, 0.9], [1, 1], [1, 1]], "CL": [[0, 0], [0.1, 0.1], [0, 0], [0, 0]], "ST": 2})";
    const ZPRow row("KaloBenchCard", {{"imageWidth", "300"}, {"imageHeight", "200"}, {"shaderData", shaderData}});
    std::vector<std::shared_ptr<NodeWebImage>> nodes;
    // Nodes are created and set up once, outside the timing, so the loop measures the matrices
    // alone.
    for (int i = 0; i < 200; ++i) {
        auto node = ZPNodeFactory::create<NodeWebImage>(json::object(), "Layers", nullptr, "", "", {});
        node->specialShaderSetup("Paralax", row);
        nodes.push_back(node);
    }
    float tilt = 0.0f;
    float sink = 0.0f;
    for (auto _ : state) {
        // A new tilt each pass keeps the inputs from repeating.
        tilt += 0.01f;
        for (const auto& node : nodes) {
            const auto matrices = node->paralaxMatrices(tilt, -tilt);
            sink += matrices[3][12];
        }
        // Uses the sum, so the compiler cannot drop the matrix work as unused.
        benchmark::DoNotOptimize(sink);
    }
    // Inverting the rate gives seconds per node: 1000 iterations in 0.4 s are 200000 nodes, or 2
    // microseconds each.
    state.counters["time_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 200.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// The fixed count also stops the library from rerunning the function to find one, which would
// repeat the warm-up.
BENCHMARK(BM_CarouselAutoSpin)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);
// The time reported per iteration covers all 200 nodes; the counter has the share of one.
BENCHMARK(BM_ParalaxMatrices)->Unit(benchmark::kMicrosecond);
