#pragma once
// What the benches of screens and node scenes share: a fresh app home on a virtual clock, a
// headless GL surface with its view, a bundle of the built packages for the store's start-up
// scan, and the frame the screen manager draws. Compiled once (ScreenBenchKit.cpp).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class ZPNodeController;
class ZPOpenGLTransformation;

namespace zhost {
class HostClock;
}

namespace zptest {
class HeadlessGL;
class TempHome;
}  // namespace zptest

namespace zpbench {

class ScreenBenchKit {
public:
    ScreenBenchKit();
    ~ScreenBenchKit();
    ScreenBenchKit(ScreenBenchKit&&) noexcept;
    ScreenBenchKit& operator=(ScreenBenchKit&&) noexcept;

    // A fresh app home, a virtual clock made current and this thread as the main thread; then
    // productSetUp, the bench's calls of the product's own set-up (the launch makes them before
    // anything reads the product manager); then a GL context of width x height. False without one.
    bool startSurface(int width, int height, const std::function<void()>& productSetUp = {});

    // The built bundle as the app's bundle as it is, the view and the shaders: for benches that
    // need no store.
    void useBuiltBundle();

    // A bundle in the home of the app's store configuration, the built packages and shaders, and
    // what addPackages writes into its Packages folder; the file table and device values reset,
    // the view and the shaders, then the store's start-up scan. "" or what went wrong.
    std::string startStore(const std::function<void(const std::filesystem::path& packages)>& addPackages = {});

    // startSurface, then startStore: "" or what went wrong ("no GL context" first).
    std::string start(int width, int height, const std::function<void()>& productSetUp,
                      const std::function<void(const std::filesystem::path& packages)>& addPackages = {});

    // One frame of the game: the clock a 60th of a second on, the screen manager's render and
    // the sprite batch drawn.
    void frame();

    std::unique_ptr<zptest::TempHome> home;
    std::unique_ptr<zptest::HeadlessGL> gl;
    std::shared_ptr<zhost::HostClock> clock;

private:
    void showView();

    int width_ = 0;
    int height_ = 0;
};

// Waits for the store's start-up scan (begun by initialize()): false when it did not finish
// within the bound.
bool waitForStoreScan(std::chrono::milliseconds bound = std::chrono::seconds(10));

// A node controller with a camera over a size x size surface centred on the origin; fixedPPM
// draws one pixel per point whatever the device's density.
void startNodeScene(int size, std::shared_ptr<ZPNodeController>& controller,
                    std::shared_ptr<ZPOpenGLTransformation>& camera, bool fixedPPM = true);

}  // namespace zpbench
