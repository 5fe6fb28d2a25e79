// A scripted sequence end to end: a layout package installed by the start-up scan, loaded
// through the controller's package cache, drawn on a headless GLES2 surface frame by frame while
// its stored "Seq" runs (fade in, move by an offset, add a cluster with a fade on its new nodes,
// play a package sound through OpenAL Soft's wave-file output, report to the screen's delegate).
// Pixels read back show the fade and the move; the mix file holds the sound.

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sndfile.h>

#include "SceneFrame.h"
#include "../ObjectStore/ResourcePackageTestKit.h"
#include "Audio/SimpleAudioEngine.h"
#include "Audio/ZPAudioManager.h"
#include "AudioFixtures.h"
#include "LeafActionKit.h"
#include "SceneGraph/NodeRoot.h"

namespace {

using namespace zptest::resourcepackage;
using zptest::actions::RecordingDelegate;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr const char* kScene = "KaloMenu+ActionScene";

class ActionSequenceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        const std::string fixture = zptest::fixturesDir() + "/packages";
        const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
            zptest::readFile(fixture + "/" + ZPZephrinObjectConfig::kConfigFileName));
        bundleDir = bundle.bundleDir();
        // OpenAL Soft mixes into a wave file, in real time.
        mixPath = bundleDir + "/mix.wav";
        const std::string conf = bundleDir + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << mixPath << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);

        gl = std::make_unique<zptest::HeadlessGL>(kWidth, kHeight);
        ASSERT_TRUE(gl->ok()) << "no headless OpenGL ES 2 context";
        const fs::path packages = fs::path(bundleDir) / "Packages";
        fs::create_directories(packages);
        for (const auto& file : fs::directory_iterator(fs::path(fixture) / "ActionScene"))
            fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        copyFromBuiltBundle(bundleDir, "ZephrinEngineShaderConfig.yaml");
        copyFromBuiltBundle(bundleDir, "Shaders");

        std::string scanLog;
        glManager = zptest::startHeadlessScene(kWidth, kHeight, scanLog);
        ASSERT_NE(glManager, nullptr) << "the start-up scan did not finish: " << scanLog;

        // The package's sound, on disk and loaded; the device opens here.
        ding = std::string(kScene) + "+Ding.wav";
        ASSERT_TRUE(ZPFileManager::addFileForBaseResourceID(kScene, false, ding));
        zptest::WaveSpec tone;
        tone.frames = 11025;
        tone.frequency = 2205.0;
        tone.peak = 0.9;
        zptest::writeBytes(ZPFileManager::getStoragePathForFile(ding), zptest::makeWaveBytes(tone));
        audioOpened = Clock::now();
        ASSERT_TRUE(ZPAudioManager::sharedManager()->loadEffectWithResourceID(ding));

        factory.install();
        controller = ZPNodeController::createNodeController();
        camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-128, -96, 256, 192), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(kWidth, kHeight));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
        screen = std::make_shared<RecordingDelegate>();
        std::weak_ptr<NodeDelegate> weak = screen;
        ZPNodeController::setDelegateLookup([weak](const ZPNodeController&) { return weak.lock(); });
    }

    void TearDown() override
    {
        ZPNodeController::setDelegateLookup(nullptr);
        controller.reset();
        ZPProductNodeFactoryBase::setSharedManager(nullptr);
        ZPProductManager::sharedManager()->productNodeFactory = nullptr;
        ZPPlatform::setAvailableMemoryForTesting(-1);
        gl.reset();
    }

    // One frame of 1/60 s: advance (actions first), then draw.
    void frame()
    {
        zptest::drawSceneFrame(*glManager, *camera, *controller);
    }

    // The grey level at a world point (y up, origin at the centre).
    int greyAt(float x, float y) const
    {
        return gl->pixel(static_cast<int>(kWidth / 2 + x), static_cast<int>(kHeight / 2 - y))[1];
    }

    std::shared_ptr<NodeBase> named(const std::string& name, const NodeBase& under) const
    {
        for (const auto& child : const_cast<NodeBase&>(under).getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    std::string bundleDir;
    std::string mixPath;
    std::string ding;
    Clock::time_point audioOpened;
    std::unique_ptr<zptest::HeadlessGL> gl;
    ZPOpenGLManager* glManager = nullptr;
    RecordingNodeFactory factory;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<RecordingDelegate> screen;
};

TEST_F(ActionSequenceEndToEnd, TheStoredSequenceFadesMovesAddsPlaysAndReports)
{
    controller->addDefaultClusterForBaseResourceID(kScene);
    const std::shared_ptr<NodeBase> root = controller->getRootNode();
    const std::shared_ptr<NodeBase> panel = named("Panel", *root);
    const std::shared_ptr<NodeBase> oldSpark = named("Spark", *root);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(oldSpark, nullptr);
    auto actions = controller->getActionController();
    ASSERT_NE(actions->runAction(nlohmann::json("Seq"), root, kScene, 0.0f, false), nullptr);

    // Frame n shows the clock at n/60 s (running an action runs its first frame).
    frame();
    EXPECT_LT(greyAt(-64, 0), 20) << "the panel starts transparent";
    for (int i = 0; i < 14; ++i)
        frame();
    EXPECT_NEAR(greyAt(-64, 0), 128, 12) << "halfway through the fade";
    for (int i = 0; i < 15; ++i)
        frame();
    EXPECT_GT(greyAt(-64, 0), 240) << "faded in";
    for (int i = 0; i < 15; ++i)
        frame();
    EXPECT_LT(greyAt(-64, 0), 20) << "moving: gone from the start";
    EXPECT_GT(greyAt(0, 0), 240) << "halfway along the offset";

    Clock::time_point played{};
    for (int i = 0; i < 60 && screen->received.empty(); ++i) {
        frame();
        if (played == Clock::time_point{} && !ZPAudioManager::sharedManager()->playingSoundIDsOf(ding).empty())
            played = Clock::now();
    }
    EXPECT_GT(greyAt(64, 0), 240) << "moved by the offset";
    EXPECT_LT(greyAt(0, 0), 20);
    EXPECT_EQ(screen->received, zptest::actions::Strings{R"(seqDone|Panel|{"Step":5.0})"});
    ASSERT_NE(played, Clock::time_point{}) << "the sound was played";

    // The cluster arrived under the panel; its fade reaches the new nodes only.
    const std::shared_ptr<NodeBase> spark = named("Spark", *panel);
    ASSERT_NE(spark, nullptr);
    ASSERT_NE(named("Smoke", *panel), nullptr);
    const std::shared_ptr<NodeBase> ember = named("Ember", *spark);
    ASSERT_NE(ember, nullptr);
    EXPECT_LT(ember->getColor().w, 0.5f);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_FLOAT_EQ(ember->getColor().w, 1.0f);
    EXPECT_FLOAT_EQ(oldSpark->getColor().w, 1.0f);

    // Removing the panel clears its pixels.
    actions->runAction(nlohmann::json::parse(R"({"ActionType":"RemoveNodes","Nodes":"@Panel"})"), root, "", 0.0f,
                       false);
    frame();
    EXPECT_LT(greyAt(64, 0), 20) << "the panel was removed";
    EXPECT_GT(gl->pixel(kWidth / 2, kHeight / 2 - 64)[0], 240) << "the old red spark still draws";

    // Let the quarter-second tone ring out, then close the device to complete the mix file.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    zsound::SimpleAudioEngine::end();
    SF_INFO info{};
    SNDFILE* file = sf_open(mixPath.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<std::int16_t> frames(std::size_t(info.frames) * info.channels);
    sf_readf_short(file, frames.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(info.channels, 2);

    // The first loud frame is where the sound was played, give or take the mixer's period.
    std::size_t firstLoud = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (std::abs(frames[i]) > 8000) {
            firstLoud = i / 2;
            break;
        }
    ASSERT_LT(firstLoud, frames.size() / 2) << "the mix holds no sound at all";
    const double expected = std::chrono::duration<double>(played - audioOpened).count();
    const double heard = static_cast<double>(firstLoud) / info.samplerate;
    EXPECT_GT(heard, expected - 0.2) << "silent before the sound was played";
    EXPECT_LT(heard, expected + 0.5);
    EXPECT_GT(zptest::rms(frames, 0, firstLoud, static_cast<std::size_t>(0.2 * info.samplerate)), 4000.0)
        << "a span of tone, not a click";
}

}  // namespace
