#pragma once

#include "Foundation/ZPRegisteredHook.h"

// What a new preview-thread context needs beyond the context itself (its shaders, textures
// and start state) belongs to the rendering layers above the platform; the preview manager
// registers this before its thread starts, and the thread only reads it.
class ZPThreadGLSetupHook : public ZPRegisteredHook<ZPThreadGLSetupHook> {
public:
    virtual ~ZPThreadGLSetupHook() = default;

    // Runs on the thread whose context was just made current.
    virtual void initializeCurrentContext() = 0;
};
