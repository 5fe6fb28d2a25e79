#pragma once

// Shared by the dynamic texture drawer tests: a headless GL context with the shipped shaders,
// a virtual global clock that only the test moves, PNG files in the download storage, and the
// drawer's loader thread answered through the pumped main-thread queue.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPSpriteManager.h"
#include "GLStateFixture.h"
#include "MainThreadPump.h"

namespace drawerkit {

using namespace std::chrono_literals;

inline std::string writeSolidPNG(const std::string& name, int width, int height, std::array<uint8_t, 4> color)
{
    std::filesystem::create_directories(ZPPlatform::getNoBackupPath() + "/dynamic");
    const std::string path = ZPPlatform::getNoBackupPath() + "/dynamic/" + name;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::copy(color.begin(), color.end(), pixels.begin() + static_cast<long>(i));
    EXPECT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, width, height)) << path;
    return path;
}

inline std::string writeBytes(const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(ZPPlatform::getNoBackupPath() + "/dynamic");
    const std::string path = ZPPlatform::getNoBackupPath() + "/dynamic/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Real GL, the shipped shaders, a virtual clock and the drawer made on this (main) thread.
class DynamicTextureDrawerTest : public zptest::GLStateFixture {
protected:
    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        ZPSimpleTimer::GetGlobalTime(); // time 0 from here on
        GLStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The drawer's batch is its own; the main manager's flush only counts.
        drawer = ZPDynamicTextureDrawer::sharedManager();
        sprites = drawer->getSpriteManager();
    }

    // Moves the global clock to the reading (seconds since the test began).
    void at(double seconds) { clock->advanceTo(seconds); }
    double time() const { return ZPSimpleTimer::GetGlobalTime(); }

    uint8_t ask(const std::string& path, const std::string& shader = "Basic", float scale = 1.0f)
    {
        return drawer->loadTextureAtPathIfNeeded(path, shader, scale, false, false);
    }
    uint8_t draw(const std::string& path, float scale = 1.0f, bool fadeIn = false,
                 const std::shared_ptr<NodeBase>& node = nullptr)
    {
        return drawer->drawTextureAtPath(path, "Basic", scale, node, false, fadeIn, BlendModeType::Normal, false);
    }
    // Asks until the loader's image arrives through the pumped queue.
    bool loadNow(const std::string& path, const std::string& shader = "Basic")
    {
        ask(path, shader);
        return zptest::pumpMainThreadUntil([&] { return drawer->isLoaded(path); }, 5000ms);
    }
    // Two loaded images: "old.png" (64x64) last drawn two seconds before "recent.png" (32x16).
    void drawOldThenRecent(std::string& old, std::string& recent)
    {
        old = writeSolidPNG("old.png", 64, 64, {9, 9, 9, 255});
        recent = writeSolidPNG("recent.png", 32, 16, {8, 8, 8, 255});
        ASSERT_TRUE(loadNow(old));
        ASSERT_TRUE(loadNow(recent));
        draw(old);
        at(2.0);
        draw(recent);
        drawer->executeQueue();
    }
    bool requestFailed(const std::string& path)
    {
        ZPTextureLoadingInMemory request;
        return drawer->getRequest(path, request) && request.failed;
    }
    // Real time for the loader to see the state (it naps 50 ms when idle).
    static void letLoaderRun(std::chrono::milliseconds duration = 200ms) { zptest::pumpMainThreadFor(duration); }

    // Projection with the origin at the surface's centre, one unit per pixel, "Basic" current.
    void centredProjection()
    {
        zcore::Mat4 projection;
        zcore::Mat4::createOrthographicOffCenter(-w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, -1.0f, 1.0f, &projection);
        manager->setProjectionMatrix(projection, zcore::Vec3(0.0f, 0.0f, 0.0f));
        manager->useShader("Basic");
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::shared_ptr<zhost::HostClock> clock;
    ZPDynamicTextureDrawer* drawer = nullptr;
    ZPSpriteManager* sprites = nullptr;
};

}  // namespace drawerkit
