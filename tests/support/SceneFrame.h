#pragma once

#include <chrono>
#include <string>

class ZPNodeController;
class ZPOpenGLManager;
class ZPOpenGLTransformation;

namespace zptest {

// One 1/60 s frame of a headless scene as a screen draws it: the start state, the camera,
// the tree advanced (actions first) and rendered on black, the batch flushed, clipping
// switched off, and GL finished so pixels can be read.
void drawSceneFrame(ZPOpenGLManager& glManager, ZPOpenGLTransformation& camera, ZPNodeController& controller);

// Waits, with a deadline, for the object store's start-up scan to finish.
bool waitForStartupScan(std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Brings up the headless scene over the bundle already in place: fresh device values, a fake
// view of width x height at scale 1, the shaders loaded and the object store's start-up scan
// finished. Returns the GL manager, or null when the scan did not finish; the scan's output goes
// to scanLog.
ZPOpenGLManager* startHeadlessScene(int width, int height, std::string& scanLog);

} // namespace zptest
