#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "HeadlessGL.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "TestPaths.h"

namespace zptest {

// The main thread's GL manager over a headless context of the chosen size, with the shipped
// shaders loaded and a counter standing in for the sprite batch flush. The manager is a
// process-wide singleton: each test runs in a process of its own (ctest).
class GLStateFixture : public HeadlessGLTest {
protected:
    explicit GLStateFixture(int width = 64, int height = 64) : HeadlessGLTest(width, height), w(width), h(height) {}

    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        HeadlessGLTest::SetUp();
        setenv("KALOVEX_BUNDLE", builtBundleDir().c_str(), 1);
        zcore::FileUtils::destroyInstance();
        ASSERT_EQ(ZPFileManager::getBundlePath(), std::filesystem::absolute(builtBundleDir()).string());
        zcore::Director::getInstance()->setOpenGLView(FakeGLView::create(static_cast<float>(w), static_cast<float>(h)));
        manager = ZPOpenGLManager::sharedManager();
        testing::internal::CaptureStdout();
        manager->loadShaders();
        testing::internal::GetCapturedStdout();
        manager->setSpriteBatchFlush([this] { ++flushes; });
    }

    void TearDown() override
    {
        manager->setSpriteBatchFlush({});
        HeadlessGLTest::TearDown();
    }

    // One world unit per pixel, origin bottom left, and "Basic" current.
    void usePixelProjection()
    {
        zcore::Mat4 projection;
        zcore::Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f,
                                                 1.0f, &projection);
        manager->setProjectionMatrix(projection, zcore::Vec3(0.0f, 0.0f, 0.0f));
        manager->useShader("Basic");
    }

    // The fixture sprite sheet copied into the download storage's "sprites" folder; returns its
    // resource ID (the sheet image's path).
    static std::string copyFixtureSheet()
    {
        const std::string folder = ZPPlatform::getNoBackupPath() + "/sprites";
        std::filesystem::create_directories(folder);
        for (const char* name : {"sheet@ZP1X.png", "sheet.json"})
            std::filesystem::copy_file(fixturesDir() + "/sprites/" + name, folder + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return folder + "/sheet@ZP1X.png";
    }

    // Fills rect (GL window pixels, origin bottom left) of the bound frame buffer with colour.
    static void fill(int x, int y, int width, int height, std::array<float, 4> color)
    {
        GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        glClearColor(color[0], color[1], color[2], color[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(box[0], box[1], box[2], box[3]);
        if (!scissorWasOn)
            glDisable(GL_SCISSOR_TEST);
    }

    // One pixel of the bound frame buffer, GL coordinates (origin bottom left).
    static std::array<uint8_t, 4> glPixel(int x, int y)
    {
        std::array<uint8_t, 4> rgba{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Captures what the manager logs while fn runs.
    template <typename Fn>
    static std::string logOf(Fn&& fn)
    {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    static bool contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    int w;
    int h;
    ZPOpenGLManager* manager = nullptr;
    int flushes = 0;
};

using RGBA = std::array<uint8_t, 4>;

}  // namespace zptest
