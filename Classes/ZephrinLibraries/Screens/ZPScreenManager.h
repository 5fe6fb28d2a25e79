#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec2.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Platform/ZPLifecycleManagerSystem.h"
#include "Rendering/ZPSprite.h"
#include "Screens/ZPTransitionType.h"

class ZPScreen;
class ZPOpenGLTransformation;

namespace ZPScreenManagerConstants {
inline const std::string FrameBufferName = "ScreenManagerBuffer";
inline const std::string FadeVertexDataName = "ScreenManagerSprites";
inline const std::string OverlayScreenName = "ZPOverlayScreen";
// One fixed simulation step.
inline constexpr float FixedStep = 1.0f / 60.0f;
// A frame gap above this counts as one step.
inline constexpr float MaxFrameGap = 0.4f;
// A transition step gap above this counts as StalledTransitionStep.
inline constexpr float MaxTransitionGap = 0.1f;
inline constexpr float StalledTransitionStep = 0.04f;
inline constexpr float FadePhaseTime = 0.25f;
} // namespace ZPScreenManagerConstants

// Owns every screen, keeps the stack of shown ones ordered by layer, runs the fixed-step
// frame loop, the transitions between screens, the blocks queued for a later frame and the
// routing of single-finger touches. Main thread only, except addNextFrameBlock.
class ZPScreenManager : public ZPLifecycleManagerSystem {
public:
    static ZPScreenManager* sharedManager();

    ZPScreenManager(const ZPScreenManager&) = delete;
    ZPScreenManager& operator=(const ZPScreenManager&) = delete;

    // ---- lifecycle ----
    void reset() override;
    bool startup() override { return true; }

    // ---- registry and stack ----
    // A name registered before: the old screen is stopped, hidden and forgotten everywhere
    // (stack, touch, transitions) before the new one takes its place.
    void registerScreen(std::shared_ptr<ZPScreen> screen, std::string screenName);
    ZPScreen* getScreenWithName(std::string screenName);
    std::vector<ZPScreen*>& getActiveScreens() { return activeScreens; }
    void showOrMoveScreen(ZPScreen* screen, float layer);
    void hideScreen(ZPScreen* screen);
    void hideAllScreens();

    // ---- frame ----
    // Any thread.
    void addNextFrameBlock(std::function<void()>&& block);
    void render();
    void manuallyRunPreRenderBlock();

    // ---- touches (one finger) ----
    bool touchBeginX(float x, float y, long count);
    bool touchMoveX(float x, float y);
    bool touchEndX(float x, float y);
    bool touchCancelledX(float x, float y);
    void updateAccelX(float x, float y, float z);

    // ---- transitions (ZPScreenManagerTransitions.cpp) ----
    void transitionScreen(ZPTransitionType type, ZPScreen* screen);
    void transitionScreens(ZPTransitionType type, std::vector<ZPScreen*> in, std::vector<ZPScreen*> out);
    void fadeWithBlock(std::function<void()>&& block, std::function<void(float)>&& progressBlock);
    void handleTransition();
    void finishCurrentTransition();
    bool isScreenTransitioningOut(ZPScreen* screen) const;
    void renderTransitionFB();
    void renderScreenWithSlide(ZPScreen* screen);
    void prepareToDrawBackBuffer();
    void stopUsingBackBuffer();

    // ---- reading the state ----
    ZPTransitionType getTransitionType() const { return transitionType; }
    float getTransitionTime() const { return transitionTime; }
    const zcore::Vec4& getTransitionColor() const { return transitionColor; }
    zcore::Vec2 getSlideOffset() const { return slideOffset; }
    const std::vector<ZPScreen*>& getTransitioningScreens() const { return transitioningScreens; }
    const std::vector<ZPScreen*>& getReplacedScreens() const { return replacedScreens; }
    bool hasPendingFadeBlock() const { return static_cast<bool>(fadeBlock); }
    ZPScreen* getTouchedScreen() const { return touchedScreen; }
    float getStepRemainder() const { return stepRemainder; }
    const std::array<ZPSpriteVertex, 4>& getQuadVertices() const { return quadVertices; }

    std::function<void()> preRenderBlock;
    std::function<void(float)> transitionProgressBlock;

    static bool HasWaitedFrame;

private:
    ZPScreenManager();
    ~ZPScreenManager() = default;

    void rebuildScreenStack();
    void unloadHiddenScreens();
    void runNextFrameBlocks();
    bool blocksPending();
    // Shows the screen registered as the overlay, if any (the overlay arrives later).
    void showOverlayScreen();
    // "screen.hidden" for every screen of the stack, before it is emptied.
    void journalAllHidden() const;
    // Drops every plain reference to screen (stack, touch, transition lists).
    void forgetScreenEverywhere(ZPScreen* screen);

    // ---- transitions, private ----
    void setUpTransitionResources();
    void writeQuad(const zcore::Vec4* corners, const zcore::Vec4& color, const float* matrix);
    void writeQuadColor(const zcore::Vec4& color);
    void drawScreensIntoBackBuffer(const std::vector<ZPScreen*>& screens);
    void stepMovingTransition(float dt);
    void stepFade(float dt);
    void drawFadeQuad(float alpha);

    ZPTransitionType transitionType = ZPTransitionType::None;
    bool fadeBrightening = false;
    float transitionTime = 0.0f;
    std::vector<ZPScreen*> transitioningScreens;
    std::vector<ZPScreen*> replacedScreens;
    zcore::Vec2 slideOffset{0.0f, 0.0f};
    ZPSimpleTimer transitionTimer;
    std::function<void()> fadeBlock;
    zcore::Vec4 transitionColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::function<void(float)> fadeProgressBlock;
    std::array<ZPSpriteVertex, 4> quadVertices{};
    std::array<unsigned short, 6> quadIndices{};
    std::array<zcore::Vec4, 4> quadCorners{};
    std::shared_ptr<ZPOpenGLTransformation> transitionCamera;
    zcore::Size frameBufferSize{0.0f, 0.0f};

    std::vector<std::function<void()>> readyBlocks;
    std::mutex blocksMutex;
    std::vector<std::function<void()>> incomingBlocks;
    ZPSimpleTimer frameTimer;
    float stepRemainder = 0.0f;
    std::vector<ZPScreen*> activeScreens;
    std::unordered_map<std::string, float> screenLayers;
    std::unordered_map<std::string, std::shared_ptr<ZPScreen>> screens;
    ZPScreen* touchedScreen = nullptr;
};
