/*
 * Renders candidate targets one after another into the cleared "Front" frame buffer and takes the
 * first whose drawing leaves alpha at the requested pixel. An angle test against the camera's line
 * to the origin skips targets before the costly draw and read. The clear colour is changed for the
 * pick and set back before returning; the early exits come before it is touched.
 */
#include "Range/TargetRangeScreen.h"

#include <algorithm>
#include <cmath>

#include "Range/TargetRangeScreenDetail.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"

// The pick of the target under a screen point: each target inside the sight's cone drawn alone
// and the pixel read back from GL.

std::shared_ptr<NodeBase> TargetRangeScreen::pickTargetAtPoint(float px, float py)
{
    const ZPOpenGLManager::ScreenPixelsWanted readsBack(ZPOpenGLManager::sharedManager());
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size size = gl->getScreenSize();
    const int x = std::max(0, static_cast<int>(px));
    const int y = static_cast<int>(py);
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (x >= width || y < 0 || y >= height)
        return nullptr;
    if (x == width - 1 || y == height - 1)
        return nullptr;
    const zcore::Vec3 camera = target_range_detail::cameraPositionOf(cameraTransform);
    // The cone's axis runs from the camera to the world origin, not through the given point: a
    // camera at (0, 0, 10) gives (0, 0, -10).
    const zcore::Vec3 sight(-camera.x, -camera.y, -camera.z);
    const float sightLength = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    const float cosCone = std::cos(kPickConeDegrees * target_range_detail::kRadiansPerDegree);

    gl->setStartThreadState();
    gl->bindFrameBuffer("Front");
    gl->setFullScreenViewport();
    gl->setClearColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (cameraTransform)
        cameraTransform->applyOpenGLTransformation();
    // One clear serves the whole loop: a target that misses leaves alpha 0 at the pixel, and one
    // that hits ends the loop.
    gl->clearColorBuffer();

    std::shared_ptr<NodeBase> picked;
    for (const std::shared_ptr<NodeBase>& target : hitTestTargets) {
        const zcore::Vec3 world = target_range_detail::worldPosition(*target);
        const zcore::Vec3 to(world.x - camera.x, world.y - camera.y, world.z - camera.z);
        const float toLength = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (toLength <= 0.0f || sightLength <= 0.0f)
            continue;
        const float cosAngle = (to.x * sight.x + to.y * sight.y + to.z * sight.z) / (toLength * sightLength);
        if (cosAngle < cosCone)
            continue;
        for (const std::shared_ptr<NodeBase>& child : target->getChildren())
            if (child)
                child->render();
        // Flushes the sprite batch and waits for GL before the read (GL rows bottom first).
        ZPPixelBlock block;
        // At height 768, y 0 reads GL row 767.
        gl->readPixels("Front", x, height - 1 - y, 1, 1, block);
        const unsigned char* pixel = block.pixel(0, 0);
        // Where targets overlap, the order of hitTestTargets decides, not the distance.
        if (pixel && pixel[3] != 0) {
            picked = target;
            break;
        }
    }
    gl->setClearColor(clearColor);
    gl->useShader("Standard");
    return picked;
}
