#pragma once

#include "Screens/ZPAppDelegateBase.h"

// The game's application object: installs the product hooks and strings, runs the engine's
// launch, registers the lifecycle systems, starts the frame loop and the start-up; every frame
// it adds the periodic sync of changed rows and, once the start-up has finished, the look for
// a pushed text. One static object exists per process (the program's main.cpp makes it).
class AppDelegate : public ZPAppDelegateBase {
public:
    // The periodic sync runs when more than this many seconds passed since the last one.
    static constexpr float kPeriodicSyncSeconds = 30.0f;
    // The running stage asks for a pushed text on every 31st frame.
    static constexpr int kPushTextFrameInterval = 30;
    // tan 25 degrees in single precision: the sky-box's projection.
    static constexpr float kSkyboxTanHalfFov = 0.46630767f;

    AppDelegate() = default;
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void drawScreen() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void setupLifecycleManager() override;
    void setupInitialOpenGLState() override;
};

// Stores the flag under "Show_Mount_Segments" at the session level, so every run starts with
// the value the launch gives it.
void setShowMountSegments(bool show);
// The eight product strings into ZPProductManager, and the game's node factory as its
// product node factory.
void setupProductManager();
