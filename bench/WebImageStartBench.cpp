// Starting web images as a screen fill does: 40 nodes made with the node factory under a node
// of a live controller on a headless 64 x 64 surface, each resolving its picture (half of them
// ship in the bundle, half were downloaded earlier and sit in the storage folder), choosing its
// texture and sizing its touch area. No frame is drawn; the nodes go away untimed.
//
// BM_WebImageStart: the 40 nodes made and started (bundled and stored pictures alternating).
// BM_WebImageClusterLoaded: the 40 starts alone (onClusterLoaded of nodes built untimed).
// BM_WebImageStartWithoutAddress: 40 layout web images without a picture yet (a list's cells
//   before their swap), for scale.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/HostClock.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "Widgets/NodeWebImage.h"

namespace web_image_start_bench {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr int kImages = 40;
constexpr int kSurface = 64;

struct Scene {
    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> camera;
    std::shared_ptr<NodeBase> host;
    std::vector<json> descriptions;
    std::string error;
};

bool writePicture(const std::string& path, std::uint8_t shade)
{
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::vector<std::uint8_t> pixels(16 * 16 * 4, shade);
    return ZPPlatform::saveBufferToPNG(pixels.data(), path, 16, 16);
}

std::string address(int i)
{
    return "https://images.invalid/avatars/Avatar" + std::to_string(i) + ".png";
}

// The address with the resolution tag that a PPM of 8 on an 8 PPM camera gives.
std::string tagged(int i)
{
    return "https://images.invalid/avatars/Avatar" + std::to_string(i) + "@ZP1X.png";
}

Scene& scene()
{
    static Scene s = [] {
        Scene made;
        made.home = std::make_unique<zptest::TempHome>();
        made.clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(made.clock);
        ZPThreading::setMainThreadToCurrentThread();
        made.gl = std::make_unique<zptest::HeadlessGL>(kSurface, kSurface);
        if (!made.gl->ok()) {
            made.error = "no GL context";
            return made;
        }
        // A bundle of the built shaders and the even pictures; the odd ones are stored downloads.
        const fs::path bundle = made.home->file("Bundle");
        const fs::path built = zptest::builtBundleDir();
        fs::create_directories(bundle);
        for (const char* shared : {"ZephrinEngineShaderConfig.yaml", "Shaders"})
            fs::copy(built / shared, bundle / shared, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        setenv("KALOVEX_BUNDLE", bundle.c_str(), 1);
        zcore::FileUtils::destroyInstance();
        zcore::Director::getInstance()->setOpenGLView(
            zptest::FakeGLView::create(static_cast<float>(kSurface), static_cast<float>(kSurface)));
        ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
        manager->UpdateHardwareScreenScale(1.0f, kSurface, kSurface);
        manager->loadShaders();

        for (int i = 0; i < kImages; ++i) {
            const bool bundled = i % 2 == 0;
            const std::string path = bundled ? (bundle / ("Avatar" + std::to_string(i) + "@ZP1X.png")).string()
                                             : NodeWebImage::downloadPathForURL(tagged(i));
            if (!writePicture(path, static_cast<std::uint8_t>(40 + i))) {
                made.error = "could not write " + path;
                return made;
            }
            made.descriptions.push_back(json{{"URL", address(i)}, {"PPM", 8}, {"UseFade", false}});
        }

        made.controller = ZPNodeController::createNodeController();
        made.camera = std::make_shared<ZPOpenGLTransformation>();
        made.camera->setPPMOverride(8.0f);
        made.controller->setTransform(made.camera);
        made.host = ZPNodeFactory::sharedManager()->createNode("Base", json::object(), "Host", nullptr, "", "",
                                                               made.controller->getRootNode());
        return made;
    }();
    return s;
}

// The images as a screen makes them, through the node factory.
std::vector<std::shared_ptr<NodeWebImage>> startImages(Scene& s, const std::vector<json>& descriptions)
{
    std::vector<std::shared_ptr<NodeWebImage>> images;
    images.reserve(descriptions.size());
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        images.push_back(
            ZPNodeFactory::createAndLoad<NodeWebImage>("Avatar" + std::to_string(i), s.host, descriptions[i]));
    return images;
}

void removeImages(Scene& s)
{
    const std::vector<std::shared_ptr<NodeBase>> children = s.host->getChildren();
    for (const std::shared_ptr<NodeBase>& child : children)
        s.host->detachChild(*child);
}

std::string checkStarted(Scene& s)
{
    if (!s.error.empty())
        return s.error;
    std::vector<std::shared_ptr<NodeWebImage>> images = startImages(s, s.descriptions);
    std::string error;
    for (std::size_t i = 0; i < images.size() && error.empty(); ++i) {
        if (!images[i] || images[i]->texturePath.empty())
            error = "a picture was not found";
        else if (!images[i]->getDownloadURLs().empty())
            error = "a picture is being downloaded";
    }
    removeImages(s);
    return error;
}

void BM_WebImageStart(benchmark::State& state)
{
    Scene& s = scene();
    const std::string error = checkStarted(s);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<NodeWebImage>> images = startImages(s, s.descriptions);
        benchmark::DoNotOptimize(images.data());
        state.PauseTiming();
        images.clear();
        removeImages(s);
        state.ResumeTiming();
    }
    state.counters["images"] = kImages;
}
BENCHMARK(BM_WebImageStart)->Unit(benchmark::kMicrosecond);

// The start alone: the nodes are built and set up untimed, then each starts its picture.
void BM_WebImageClusterLoaded(benchmark::State& state)
{
    Scene& s = scene();
    const std::string error = checkStarted(s);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    ZPNodeFactory* factory = ZPNodeFactory::sharedManager();
    std::vector<std::shared_ptr<NodeBase>> images;
    images.reserve(kImages);
    for (auto _ : state) {
        state.PauseTiming();
        images.clear();
        removeImages(s);
        for (int i = 0; i < kImages; ++i)
            images.push_back(factory->createNode("WebImage", s.descriptions[static_cast<std::size_t>(i)],
                                                 "Avatar" + std::to_string(i), s.host->getBaseResourceSpecification(),
                                                 s.host->getSpriteMapResourceID(), s.host->getClusterID(), s.host));
        state.ResumeTiming();
        for (const std::shared_ptr<NodeBase>& image : images)
            image->onClusterLoaded();
    }
    images.clear();
    removeImages(s);
    state.counters["images"] = kImages;
}
BENCHMARK(BM_WebImageClusterLoaded)->Unit(benchmark::kMicrosecond);

void BM_WebImageStartWithoutAddress(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::vector<json> empty(kImages, json{{"PPM", 8}});
    for (auto _ : state) {
        std::vector<std::shared_ptr<NodeWebImage>> images = startImages(s, empty);
        benchmark::DoNotOptimize(images.data());
        state.PauseTiming();
        images.clear();
        removeImages(s);
        state.ResumeTiming();
    }
    state.counters["images"] = kImages;
}
BENCHMARK(BM_WebImageStartWithoutAddress)->Unit(benchmark::kMicrosecond);

}  // namespace web_image_start_bench
