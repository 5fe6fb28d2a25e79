/*
 * Starts the scene once and then draws it frame by frame without a real window. startHeadlessScene
 * puts the fake view in place, loads the shaders and waits for the store's scan; drawSceneFrame
 * can then be called repeatedly with the manager it returned.
 */
#include "SceneFrame.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <thread>

#include "FakeGLView.h"
#include "Foundation/Core/Director.h"
#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"

#include "Foundation/Core/Geometry.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"

namespace zptest {

void drawSceneFrame(ZPOpenGLManager& glManager, ZPOpenGLTransformation& camera, ZPNodeController& controller)
{
    glManager.setStartThreadState();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    camera.applyOpenGLTransformation();
    // A fixed step keeps results independent of the machine's speed: 60 calls advance the scene by
    // one second.
    controller.advanceByTime(1.0f / 60.0f);
    controller.render();
    // Sprites still batched are drawn before the clipping changes and before glFinish.
    glManager.flushSpriteBatch();
    glManager.setClippingFor(zcore::Rect::ZERO);
    glFinish();
}

bool waitForStartupScan(std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The scan is checked before the deadline, so one that has already finished succeeds even with
    // a deadline of zero.
    while (!ZPZephrinObjectManager::hasInitialized()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ZPOpenGLManager* startHeadlessScene(int width, int height, std::string& scanLog)
{
    ZPSystem::resetDeviceValuesForTesting();
    ZPPlatform::setAvailableMemoryForTesting(2048);
    zcore::Director::getInstance()->setOpenGLView(
        FakeGLView::create(static_cast<float>(width), static_cast<float>(height)));
    ZPOpenGLManager* glManager = ZPOpenGLManager::sharedManager();
    glManager->UpdateHardwareScreenScale(1.0f, width, height);
    testing::internal::CaptureStdout();
    glManager->loadShaders();
    ZPZephrinObjectManager::sharedManager()->initialize();
    const bool scanned = waitForStartupScan();
    // Taken after the wait so that the scan's output is included, and on a timeout too, which ends
    // the capture either way.
    scanLog = testing::internal::GetCapturedStdout();
    return scanned ? glManager : nullptr;
}

} // namespace zptest
