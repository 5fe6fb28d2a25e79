#pragma once

class ZPNodeController;
class ZPOpenGLManager;
class ZPOpenGLTransformation;

namespace zptest {

// One 1/60 s frame of a headless scene as a screen draws it: the start state, the camera,
// the tree advanced (actions first) and rendered on black, the batch flushed, clipping
// switched off, and GL finished so pixels can be read.
void drawSceneFrame(ZPOpenGLManager& glManager, ZPOpenGLTransformation& camera, ZPNodeController& controller);

} // namespace zptest
