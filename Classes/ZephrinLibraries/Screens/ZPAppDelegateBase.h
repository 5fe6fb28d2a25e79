#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"
#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/Application.h"

// The engine's application delegate, from which the game derives its own (one static object
// per process). It owns the engine's side of the launch, the per-frame entry the director
// calls, the hand-over of raw touches to the multi-touch cache, the background and
// foreground transitions, the one-time shader state, the engine's launch blocks and the
// per-frame pre-render block that feeds device tilt and lighting to the shaders.
//
// What a derived delegate does:
// - applicationDidFinishLaunching: install the product hooks (platform, configuration, user
//   manager, node factory, command queue) and the product strings, call this base, then
//   setupLifecycleManager(), start the director's animation and
//   ZPLifecycleManager::applicationDidFinishLaunching(); return the base's result.
// - setupLifecycleManager: this base first, then the systems list (the engine's own systems
//   it lists include ZPScreenManager and ZPTutorialManager), the start-up commands and its
//   own launch blocks.
// - setupInitialOpenGLState: this base first. drawScreen and applicationDidEnterBackground:
//   its own work, then this base last. applicationWillEnterForeground: this base.
//
// Main thread only.
class ZPAppDelegateBase : public zcore::Application {
public:
    // Seconds away after which a return to the foreground restarts the app (strictly more).
    static constexpr float kBackgroundResetSeconds = 120.0f;
    // Seconds the roll must stay on the other side before tiltFlipped follows (strictly more).
    static constexpr float kTiltDebounceSeconds = 2.0f;
    // A frame gap above this is logged ("FRAME TOOK: ").
    static constexpr float kSlowFrameSeconds = 0.5f;
    // The deep-store key of the first launch's time (whole seconds since 1970, as text).
    static inline const std::string kInstallDateKey = "DEVICE_INSTALL_DATE_KEY";

    ZPAppDelegateBase();
    ~ZPAppDelegateBase() override;

    // Kinds 0 to 3 of ZPTouchEvent into the multi-touch cache.
    void onTouchesBegan(const std::vector<zcore::Touch*>& touches) override;
    void onTouchesMoved(const std::vector<zcore::Touch*>& touches) override;
    void onTouchesEnded(const std::vector<zcore::Touch*>& touches) override;
    void onTouchesCancelled(const std::vector<zcore::Touch*>& touches) override;
    // The per-frame entry: slow-frame log, reset check, GL start state, touch replay (start
    // state again after replayed touches), the screens, the sprite batch, GL state restored.
    void drawScreen() override;
    // The engine's launch step; true.
    bool applicationDidFinishLaunching() override;
    // The engine's own connections across layers, made by the launch step: the keyboard
    // bridge, the sound seams of the scene graph and the skins of resource packages.
    static void connectEngineLayers();
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // RGBA 8 bits each, depth 24, stencil 8.
    void initGLContextAttrs() override;

    // Registers the engine's launch blocks on the lifecycle manager. Called by the derived
    // delegate after the launch step.
    virtual void setupLifecycleManager();
    // The built-in programs' constant uniforms and the "HoloColorMap" texture.
    virtual void setupInitialOpenGLState();

    // One entry per touch id (a later touch with the same id wins), at the touch's location.
    std::unordered_map<int, zcore::Vec2> touchMapFromVector(const std::vector<zcore::Touch*>& touches);
    // Installs the pre-render block (tilt, lights) as the screen manager's, replacing any.
    void setScreenPreRenderBlock();
    // One key/value pair of a desktop configuration: "stage", "screen_size", "notch_percent".
    // The account keys "user_id" and "user_secret" are refused: credentials never come from
    // a configuration, the command line or the environment.
    void processMacConfigData(std::string key, std::string value);

    // True between entering the background and the next return to the foreground.
    static bool inBackground();

    // Forward/backward tilt in degrees, updated every frame.
    float devicePitch = 0.0f;
    // Sideways tilt in degrees, updated every frame.
    float deviceRoll = 0.0f;
    // Debounced sign of deviceRoll: true once the roll has stayed below 0 for more than 2 s,
    // false again once it has stayed at or above 0 for more than 2 s.
    bool tiltFlipped = false;
    // How long the roll has been on the side opposite to tiltFlipped (monotonic clock).
    ZPSimpleTimer tiltTimer;
    // The gravity vector of the latest frame.
    zcore::Vec3 lastGravity{0.0f, 0.0f, 0.0f};

private:
    void runPreRenderBlock();
    void addTouches(int kind, const std::vector<zcore::Touch*>& touches);

    int focusObserver_ = -1;
};

// The desktop configuration's values (see processMacConfigData).
extern int32_t stage_flag;
extern float Global_MacNotchPercent;
// Device name -> (width, height); "design" is the default screen size.
extern const std::unordered_map<std::string, std::pair<int, int>> SCREEN_RESOLUTION_SIZES;
extern zcore::Size ScreenSize;
