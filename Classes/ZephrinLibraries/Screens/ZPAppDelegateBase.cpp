#include "Screens/ZPAppDelegateBase.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Audio/ZPAudioManager.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/Core/Touch.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPStorageTrouble.h"
#include "Foundation/ZPSystem.h"
#include "Foundation/ZPThreading.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/GLView.h"
#include "Foundation/HostRunLoop.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPScreenDescription.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPStartupProblem.h"
#include "Screens/ZPiOSKeyboardBridge.h"
#include "Skinning/ZPSkinningPackageHook.h"
#include "Widgets/ZPAudioSceneHooks.h"

int32_t stage_flag = 0;
float Global_MacNotchPercent = 0.0f;

const std::unordered_map<std::string, std::pair<int, int>> SCREEN_RESOLUTION_SIZES = {
    {"design", {1824, 1000}},       {"small", {480, 320}},          {"medium", {1024, 768}},
    {"large", {2048, 1536}},        {"iphone4", {960, 640}},        {"iphone11", {1792, 828}},
    {"iphone5", {1136, 640}},       {"iphone6", {1334, 750}},       {"iphonex", {2436, 1125}},
    {"iphonexsmall", {1218, 562}},  {"ipad", {2160, 1620}},         {"ipadsmall", {1080, 810}},
    {"ipadmed", {1620, 1215}},      {"ipadpro", {2732, 2048}},      {"iphone13", {2532, 1170}},
    {"iphone12", {2532, 1170}},     {"iphonese2", {1334, 750}},     {"iphone7", {1334, 750}},
    {"iphone8", {1334, 750}},       {"iphonese", {1136, 640}},      {"ipadmini", {2266, 1488}},
    {"ipodtouch", {1136, 640}},     {"ipadair", {2360, 1640}},      {"nexus6", {2560, 1440}},
    {"nexus5", {1920, 1080}},       {"pixel3", {2160, 1080}},       {"pixel2", {2560, 1440}},
    {"pixel", {1920, 1080}},        {"galaxynote9", {2960, 1440}},  {"galaxynote5", {2560, 1440}},
    {"g5", {2560, 1440}},           {"galaxys9", {2960, 1440}},     {"galaxys8", {2960, 1440}},
    {"galaxys7", {2560, 1440}},     {"nexus9", {2048, 1536}},       {"nexus7", {1920, 1200}},
    {"galaxytab10", {1280, 800}},   {"chromebookpixel", {2560, 1700}}, {"macbookair13", {1680, 1050}},
};

zcore::Size ScreenSize(static_cast<float>(SCREEN_RESOLUTION_SIZES.at("design").first),
                       static_cast<float>(SCREEN_RESOLUTION_SIZES.at("design").second));

namespace app_delegate_detail {

bool AmInBackground = false;

ZPSimpleTimer& backgroundTimer()
{
    static ZPSimpleTimer timer;
    return timer;
}

constexpr double kDegreesPerRadian = 57.29577951308232;

// The lights and colours every lit program gets, in the order the programs list them.
struct LightState {
    zcore::Vec3 light1;
    zcore::Vec3 light2;
};

void setSpectrumLights(ZPOpenGLManager* gl, const LightState& lights)
{
    gl->setUniformFloat("light1Intensity", 1.0f);
    gl->setUniformFloat("light2Intensity", 1.25f);
    gl->setUniformVec3("light1Position", lights.light1);
    gl->setUniformVec3("light2Position", lights.light2);
    gl->setUniformFloat("shine", 20.0f);
    gl->setUniformVec4("colorChange", zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    gl->setUniformVec3("channelIntensities", zcore::Vec3(0.1f, 1.0f, 1.0f));
}

// A game that runs while the device keeps nothing it writes (a full disk, a read-only
// folder): the player is told once per run, when the start-up has not already told them.
void tellStorageTroubleOnce()
{
    if (ZPLifecycleManager::sharedManager()->currentStage != ZPLifecycleManager::kRunningStage ||
        !ZPStorageTrouble::takeUntold())
        return;
    const std::string message = ZPStorageTrouble::message(ZPStorageTrouble::current());
    ZPLogMessage("Storage Problem: " + message);
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("Storage Problem", message, {"OK"}, [](int) {});
}

}  // namespace app_delegate_detail

using namespace app_delegate_detail;

ZPAppDelegateBase::ZPAppDelegateBase() = default;

// The focus observer holds nothing of this object and stays registered: the game's delegate is
// a static object, destroyed after the host application's own records at exit.
ZPAppDelegateBase::~ZPAppDelegateBase() = default;

bool ZPAppDelegateBase::inBackground()
{
    return AmInBackground;
}

void ZPAppDelegateBase::initGLContextAttrs()
{
    zcore::GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
    zcore::GLView::setGLContextAttrs(attrs);
}

std::unordered_map<int, zcore::Vec2> ZPAppDelegateBase::touchMapFromVector(const std::vector<zcore::Touch*>& touches)
{
    std::unordered_map<int, zcore::Vec2> map;
    for (zcore::Touch* touch : touches) {
        if (touch != nullptr)
            map[touch->getID()] = touch->getLocation();
    }
    return map;
}

void ZPAppDelegateBase::addTouches(int kind, const std::vector<zcore::Touch*>& touches)
{
    ZPMultiTouchManager::sharedManager()->addTouchEventToCache(kind, touchMapFromVector(touches));
}

void ZPAppDelegateBase::onTouchesBegan(const std::vector<zcore::Touch*>& touches)
{
    addTouches(ZPTouchEvent::Began, touches);
}

void ZPAppDelegateBase::onTouchesMoved(const std::vector<zcore::Touch*>& touches)
{
    addTouches(ZPTouchEvent::Moved, touches);
}

void ZPAppDelegateBase::onTouchesEnded(const std::vector<zcore::Touch*>& touches)
{
    addTouches(ZPTouchEvent::Ended, touches);
}

void ZPAppDelegateBase::onTouchesCancelled(const std::vector<zcore::Touch*>& touches)
{
    addTouches(ZPTouchEvent::Cancelled, touches);
}

void ZPAppDelegateBase::drawScreen()
{
    // Starts on the first frame, so the first frame is never reported as slow.
    static ZPSimpleTimer timer;
    static GLint current_shader = 0;

    const float frameTime = timer.GetElapsedTime();
    if (frameTime > kSlowFrameSeconds)
        ZPLogMessage("FRAME TOOK: " + std::to_string(frameTime));

    glGetIntegerv(GL_CURRENT_PROGRAM, &current_shader);

    ZPLifecycleManager::sharedManager()->checkResetRequests();
    app_delegate_detail::tellStorageTroubleOnce();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    // The loop counts the refresh before the display link draws it.
    const std::uint64_t counted = zhost::HostRunLoop::main().refreshCount();
    const std::uint64_t refresh = counted > 0 ? counted - 1 : 0;
    // A frame that would draw what the last one drew is not drawn (Foundation/Core/ScreenChange.h).
    const bool drawn = zcore::ScreenChange::beginFrame(zhost::HostCapture::captureDue(refresh));
    const bool unseen = !drawn || zhost::HostCapture::frameUnseen(refresh);
    // An unseen frame skips the start state's clear of the screen too, but for touch handlers,
    // which may draw and read the screen back: they meet it cleared, as in any frame.
    const bool touching = touches->getCachedEventCount() > 0;
    gl->setUnseenFrame(unseen && !touching);
    gl->setStartThreadState();
    gl->setUnseenFrame(false);
    // A replayed touch may have drawn or changed GL state: back to the start state.
    if (touching && touches->respondToTouchesInCache()) {
        gl->setUnseenFrame(unseen);
        gl->setStartThreadState();
    }
    gl->setUnseenFrame(unseen);
    gl->setNextFrameUnseen(zhost::HostCapture::nextFramesUnseen(refresh));
    ZPScreenManager::sharedManager()->render();
    ZPSpriteManager::sharedManager()->executeDraw();
    zcore::ScreenChange::endFrame();
    gl->setUnseenFrame(false);
    gl->setNextFrameUnseen(false);

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(static_cast<GLuint>(current_shader));
    glActiveTexture(GL_TEXTURE0);
}

void ZPAppDelegateBase::connectEngineLayers()
{
    ZPiOSKeyboardBridge::install();
    ZPAudioSceneHooks::install();
    ZPSkinningPackageHook::install();
    ZPScreenDescription::install();
}

bool ZPAppDelegateBase::applicationDidFinishLaunching()
{
    ZPThreading::setMainThreadToCurrentThread();

    // The first launch on the device records its time once; later launches keep it.
    if (ZPPlatform::deepStoreGetValue(kInstallDateKey).empty())
        ZPPlatform::deepStoreSetKeyValue(kInstallDateKey, std::to_string(ZPSimpleTimer::GetCurrentTime()));

    // Before the view, which uses the keyboard.
    connectEngineLayers();

    zcore::Director* director = zcore::Director::getInstance();
    if (director->getOpenGLView() == nullptr)
        director->setOpenGLView(zcore::GLViewImpl::create("MyGame"));
    director->setAnimationInterval(1.0f / 60.0f);

    ZPPlatform::OSSpecificSetup();

    if (zcore::GLView* view = director->getOpenGLView()) {
        const zcore::Size& frame = view->getFrameSize();
        ZPSystem::setScreenMegaPixels(frame.width * frame.height / 1000000.0f);
    }

    setupInitialOpenGLState();
    setScreenPreRenderBlock();
    ZPPlatform::initializeAccelerometer();

    // Fingers on the screen when the window loses the focus may never report their lift.
    if (focusObserver_ < 0) {
        focusObserver_ = zhost::HostApplication::addObserver([](zhost::ApplicationNotification notification) {
            if (notification == zhost::ApplicationNotification::WillResignActive)
                ZPMultiTouchManager::sharedManager()->focusLost();
        });
    }
    return true;
}

void ZPAppDelegateBase::applicationDidEnterBackground()
{
    ZPLifecycleManager::sharedManager()->applicationDidEnterBackground();
    // A process in the background may be ended at any time, and the device may lose power:
    // what the session wrote leaves the write-ahead log for the database file now.
    ZPZephrinObjectManager::sharedManager()->checkpoint();
    zcore::Director::getInstance()->stopAnimation();
    ZPLogMessage("DidEnterBackground");
    AmInBackground = true;
    backgroundTimer().Reset();
}

void ZPAppDelegateBase::applicationWillEnterForeground()
{
    zcore::Director::getInstance()->startAnimation();
    ZPLifecycleManager::sharedManager()->applicationWillEnterForeground();
    ZPLogMessage("DidEnterForeground");
    if (AmInBackground) {
        AmInBackground = false;
        // The timer reads the monotonic clock: a change of the device's date changes nothing.
        if (backgroundTimer().PeekElapsedTime() > kBackgroundResetSeconds)
            ZPLifecycleManager::sharedManager()->requestReset();
    }
}

namespace app_delegate_detail {

// A home folder that is read-only or full leaves the game without its store, and with it
// without any screen to show: the player is told why, and a headless run ends with a failure.
void reportStoreProblemAtStart()
{
    const std::string problem = ZPZephrinObjectManager::sharedManager()->openProblem();
    if (problem.empty())
        return;
    const std::string message = "Kalovex cannot start: it cannot keep its data in its folder (" + problem +
                                "). Free some space there or make it writable, then start Kalovex again.";
    ZPReportCannotStart(message, true);
}

}  // namespace app_delegate_detail

void ZPAppDelegateBase::setupLifecycleManager()
{
    ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    lifecycle->addAppPreLaunchBlock([] { ZPAudioManager::sharedManager()->setupAudio(); });
    // The game's randomness is the host's seeded source, seeded before the launch (--seed).
    lifecycle->addAppPreLaunchOnlyOnceBlock([] { ZPPlatform::OSSpecificSetupAfterLaunchOnce(); });
    lifecycle->addAppPreLaunchOnlyOnceBlock([] {
        ZPZephrinObjectManager::sharedManager()->initialize();
        app_delegate_detail::reportStoreProblemAtStart();
    });
    lifecycle->addAppPreLaunchDoneChecks([] { return ZPZephrinObjectManager::hasInitialized(); });
    lifecycle->addPauseSessionBlock([] { ZPEnvironmentManager::sharedManager()->saveEnvironment(); });
    lifecycle->addBackgroundTaskBlock([] { ZPAudioManager::sharedManager()->setBackgroundMusicVolume(0.0f, false); });
}

void ZPAppDelegateBase::setupInitialOpenGLState()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->loadShaders();
    gl->checkForErrors();

    const zcore::Size screen = gl->getScreenSize();
    gl->useShader("Basic");
    gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, zcore::Mat4::IDENTITY.m);
    for (const char* lit : {"Standard", "Preview"}) {
        gl->useShader(lit);
        gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, zcore::Mat4::IDENTITY.m);
        gl->setUniformVec2("screenSize", screen.width, screen.height);
    }
    gl->useShader("Spectrum");
    gl->setUniformFloat("timeOffset", 0.0f);
    gl->useShader("Holo");
    gl->setUniformVec2("holoPositionOffset", 0.0f, 0.0f);
    gl->setUniform("textureMatrix", ZPOpenGLManager::UniformShape::Mat4, zcore::Mat4::IDENTITY.m);
    gl->setUniformVec2("screenSize", screen.width, screen.height);

    std::shared_ptr<ZPTextureFile> spectrum = gl->retainTextureAtPath(ZPFileManager::getBundlePathForFile("HoloSpectrum.png"));
    if (spectrum == nullptr || spectrum->textureName == 0) {
        ZPLogMessage("ZPAppDelegateBase: HoloSpectrum.png could not be loaded; holo programs draw without it");
        return;
    }
    gl->permanentlyBindRawTexture(spectrum->textureName, "HoloColorMap");
    glBindTexture(GL_TEXTURE_2D, spectrum->textureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void ZPAppDelegateBase::setScreenPreRenderBlock()
{
    ZPScreenManager::sharedManager()->preRenderBlock = [this] { runPreRenderBlock(); };
}

void ZPAppDelegateBase::runPreRenderBlock()
{
    static float animation_time = 0.0f;
    static double time = 0.0;
    static float angle = 0.0f;

    const zcore::Vec3 g = ZPPlatform::getAccelerometerGravity();
    devicePitch = static_cast<float>(std::atan2(g.y, std::sqrt(g.x * g.x + g.z * g.z)) * kDegreesPerRadian);
    deviceRoll = static_cast<float>(std::atan2(-g.x, std::sqrt(g.y * g.y + g.z * g.z)) * kDegreesPerRadian);

    // The roll must stay on the other side for more than the debounce time; a swing back
    // restarts the wait.
    const bool onOtherSide = tiltFlipped ? deviceRoll >= 0.0f : deviceRoll < 0.0f;
    if (onOtherSide) {
        if (tiltTimer.PeekElapsedTime() > kTiltDebounceSeconds) {
            tiltFlipped = !tiltFlipped;
            tiltTimer.Reset();
        }
    } else {
        tiltTimer.Reset();
    }
    lastGravity = g;

    animation_time += 0.025f;
    const float t = animation_time;
    const LightState lights{
        zcore::Vec3(std::sin(0.6f * t) * 2000.0f - 140.0f, std::sin(0.1f * t) * 230.0f + 6000.0f, 11000.0f),
        zcore::Vec3(-4100.0f, 1300.0f, 370.0f)};

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("Holo");
    gl->setUniformVec3("light1Position", lights.light1);
    gl->setUniformVec3("light2Position", lights.light2);
    gl->setUniformVec3("holoOffset", zcore::Vec3(g.y * -8.0f, g.x * 10.0f, t * 0.95f));
    gl->setUniformVec3("channelIntensities", zcore::Vec3(0.1f, 1.0f, 1.0f));
    gl->setUniformFloat("shine", 20.0f);
    gl->setUniformFloat("light1Intensity", 1.0f);
    gl->setUniformFloat("light2Intensity", 1.25f);
    gl->setUniformVec4("colorChange", zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));

    gl->useShader("Spectrum");
    setSpectrumLights(gl, lights);
    time += 0.025;
    if (time > 10.0)
        time -= 10.0;
    gl->setUniformFloat("timeOffset", static_cast<float>(time / 10.0));

    gl->useShader("DualSpectrum");
    setSpectrumLights(gl, lights);
    gl->setUniformFloat("timeOffset", static_cast<float>(time / 10.0));

    const float accelOffset = (g.y + g.z) * 0.5f;
    gl->useShader("SpectrumAccel");
    setSpectrumLights(gl, lights);
    gl->setUniformFloat("timeOffset", accelOffset);
    gl->useShader("DualSpectrumAccel");
    setSpectrumLights(gl, lights);
    gl->setUniformFloat("timeOffset", accelOffset);

    gl->useShader("Paralax");
    setSpectrumLights(gl, lights);

    angle += 0.0004f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float normalMatrix[9] = {c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
    // Stored preview images are drawn by "Preview", the same lit program fed from their
    // colour and normal files: unfed, its colour factor stays 0 and they draw nothing.
    for (const char* lit : {"Standard", "Preview"}) {
        gl->useShader(lit);
        gl->setUniform("normalMatrix", ZPOpenGLManager::UniformShape::Mat3, normalMatrix);
        gl->setUniformVec3("light1Position", lights.light1);
        gl->setUniformVec3("light2Position", lights.light2);
        gl->setUniformVec3("channelIntensities", zcore::Vec3(0.1f, 1.0f, 1.0f));
        gl->setUniformFloat("shine", 20.0f);
        gl->setUniformFloat("light1Intensity", 1.0f);
        gl->setUniformFloat("light2Intensity", 1.25f);
        gl->setUniformVec4("colorChange", zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

void ZPAppDelegateBase::processMacConfigData(std::string key, std::string value)
{
    if (key == "stage") {
        static const std::unordered_map<std::string, int32_t> stages = {
            {"prod", 1}, {"sandbox", 2}, {"dev", 3}, {"local", 4}};
        auto found = stages.find(value);
        if (found != stages.end())
            stage_flag = found->second;
    } else if (key == "screen_size") {
        auto found = SCREEN_RESOLUTION_SIZES.find(value);
        if (found != SCREEN_RESOLUTION_SIZES.end())
            ScreenSize = zcore::Size(static_cast<float>(found->second.first), static_cast<float>(found->second.second));
    } else if (key == "notch_percent") {
        char* end = nullptr;
        const float percent = std::strtof(value.c_str(), &end);
        if (end != value.c_str())
            Global_MacNotchPercent = percent;
    } else if (key == "user_id" || key == "user_secret") {
        // The account comes only from the identity's own secure store.
        ZPLogMessage("ZPAppDelegateBase: ignoring \"" + key + "\" from a desktop configuration; accounts are never taken from one");
    }
}
