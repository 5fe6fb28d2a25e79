#include "SceneFrame.h"

#include <GLES2/gl2.h>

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
    controller.advanceByTime(1.0f / 60.0f);
    controller.render();
    glManager.flushSpriteBatch();
    glManager.setClippingFor(zcore::Rect::ZERO);
    glFinish();
}

} // namespace zptest
