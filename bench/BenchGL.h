#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "Platform/ZPPlatform.h"
#include "HeadlessGL.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace zpbench {

// A fresh app home and a current headless context of size x size on this (the main) thread,
// with the built bundle and a view of the same size: the main thread's GL manager, or null
// when no context could be made. Shaders are not loaded yet.
inline ZPOpenGLManager* startHeadlessGL(std::unique_ptr<zptest::TempHome>& home,
                                        std::unique_ptr<zptest::HeadlessGL>& gl, int size)
{
    home = std::make_unique<zptest::TempHome>();
    ZPThreading::setMainThreadToCurrentThread();
    gl = std::make_unique<zptest::HeadlessGL>(size, size);
    if (!gl->ok())
        return nullptr;
    setenv("KALOVEX_BUNDLE", zptest::builtBundleDir().c_str(), 1);
    zcore::FileUtils::destroyInstance();
    const float side = static_cast<float>(size);
    zcore::Director::getInstance()->setOpenGLView(zptest::FakeGLView::create(side, side));
    return ZPOpenGLManager::sharedManager();
}

// The fixture sprite sheet (tests/fixtures/sprites) copied into the app's home and loaded into the
// sprite manager with the basic shader: its resource ID, or "" when it did not load.
inline std::string loadFixtureSheet()
{
    namespace fs = std::filesystem;
    const std::string folder = ZPPlatform::getNoBackupPath() + "/sprites";
    fs::create_directories(folder);
    for (const char* name : {"sheet@ZP1X.png", "sheet.json"})
        fs::copy_file(zptest::fixturesDir() + "/sprites/" + name, folder + "/" + name,
                      fs::copy_options::overwrite_existing);
    const std::string sheetID = folder + "/sheet@ZP1X.png";
    return ZPSpriteManager::sharedManager()->addSpritesWithResourceID(sheetID, "Basic") ? sheetID : std::string();
}

// CPU time of the calling thread in seconds (llvmpipe draws in the calling thread too).
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace zpbench
