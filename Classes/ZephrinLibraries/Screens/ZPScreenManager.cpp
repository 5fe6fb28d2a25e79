/*
 * Runs a set of named screens from one map of layers: screenLayers says which are shown and where,
 * and rebuildScreenStack derives activeScreens from it, highest first. Showing or hiding one
 * screen edits that map, rebuilds the stack and calls the screen's own start, or its stop and
 * didHide. A render call runs the queued blocks first, advances and draws the visible part of the
 * stack from the bottom up, and steps the transition last. Touches walk the same stack from the
 * top down, with touchedScreen remembering who took the finger. The screens map owns the screens;
 * the stack, touch and transition lists hold plain pointers.
 */
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPProgressStatusScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialScreen.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPLogoSplashScreen.h"
#include "Screens/ZPScreen.h"

bool ZPScreenManager::HasWaitedFrame = false;

namespace screen_manager_detail {
bool listHolds(const std::vector<ZPScreen*>& list, const ZPScreen* screen)
{
    return std::find(list.begin(), list.end(), screen) != list.end();
}

// "screen.shown" / "screen.hidden" in the run's journal, so a scripted run can wait for and
// check any screen by name.
void journalScreen(const char* event, const std::string& screenName, float layer)
{
    if (const std::shared_ptr<zhost::IJournal> journal = zhost::services().journal)
        journal->append({{"event", event}, {"screen", screenName}, {"layer", layer}});
}
} // namespace screen_manager_detail

using screen_manager_detail::listHolds;

ZPScreenManager* ZPScreenManager::sharedManager()
{
    // Built on the first call and not deleted. The constructor must not come back here, because
    // re-entering the initialisation of a static is undefined.
    static ZPScreenManager* const instance = new ZPScreenManager();
    return instance;
}

ZPScreenManager::ZPScreenManager()
{
    // A node's activities go to its own delegate first (the nodes ask it), else to the screen
    // that owns its tree.
    ZPNodeController::setDelegateLookup([](const ZPNodeController& controller) -> std::shared_ptr<NodeDelegate> {
        return controller.getScreen().lock();
    });
    // Purchases show the counted quick spinner while the store works.
    ZPIAPManager::setSpinner({[] { ZPQuickSpinnerScreen::addQuickSpinnerScreen(); },
                              [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); }});
    // Tutorial steps are shown by the tutorial screen.
    ZPTutorialScreen::installAsStepPresenter();
    // Package downloads that ask for progress show the progress status popup.
    ZPProgressStatusScreen::installAsPackageProgress();
    // Reads the screen size and creates the transition frame buffer, so the first sharedManager()
    // call has to wait until the GL manager can serve both.
    setUpTransitionResources();
}

// ---- registry and stack ----

void ZPScreenManager::registerScreen(std::shared_ptr<ZPScreen> screen, std::string screenName)
{
    auto existing = screens.find(screenName);
    if (existing != screens.end()) {
        ZPAlertMessage("Recreated an existing screen. This should not happen");
        ZPScreen* old = existing->second.get();
        if (old && old != screen.get()) {
            // The old screen may be freed once it is replaced: nothing may point at it then.
            const auto layer = screenLayers.find(screenName);
            const bool shown = layer != screenLayers.end() && listHolds(activeScreens, old);
            const float shownLayer = shown ? layer->second : 0.0f;
            if (shown)
                old->stop();
            screenLayers.erase(screenName);
            // Has to precede the assignment at the end, which drops the map's hold on the old
            // screen. The layer entry is erased first, so the rebuild cannot bring the old screen
            // back.
            forgetScreenEverywhere(old);
            rebuildScreenStack();
            if (shown) {
                screen_manager_detail::journalScreen("screen.hidden", screenName, shownLayer);
                old->didHide();
            }
        }
    }
    screens[screenName] = std::move(screen);
}

ZPScreen* ZPScreenManager::getScreenWithName(std::string screenName)
{
    auto found = screens.find(screenName);
    return found == screens.end() ? nullptr : found->second.get();
}

// Leaves screenLayers alone, so a caller must clear the name there too, or the next rebuild may
// put the screen back on the stack: registerScreen does so before the call, reset after it.
void ZPScreenManager::forgetScreenEverywhere(ZPScreen* screen)
{
    std::erase(activeScreens, screen);
    std::erase(transitioningScreens, screen);
    std::erase(replacedScreens, screen);
    if (touchedScreen == screen)
        touchedScreen = nullptr;
}

void ZPScreenManager::showOrMoveScreen(ZPScreen* screen, float layer)
{
    if (!screen)
        return;
    const std::string screenName = screen->screenName();
    auto current = screenLayers.find(screenName);
    // A hidden screen is read as layer 0, so showing it takes a layer other than 0. The same
    // comparison makes a repeated show at an unchanged layer do nothing.
    const float currentLayer = current == screenLayers.end() ? 0.0f : current->second;
    if (currentLayer == layer)
        return;
    if (ZPLifecycleManager::sharedManager()->currentStage == ZPLifecycleManager::kRunningStage) {
        if (ZPProductPlatformBase* platform = ZPProductPlatformBase::sharedManagerIfInstalled())
            platform->logCrashlytics("Start Screen: " + screenName);
    }
    // Decided before the write below, which may insert, rehash the map and so invalidate the
    // iterator.
    const bool wasShown = current != screenLayers.end();
    screenLayers[screenName] = layer;
    rebuildScreenStack();
    // A move to another layer changes the order alone; start() and the journal entry belong to the
    // change from hidden to shown.
    if (!wasShown) {
        screen_manager_detail::journalScreen("screen.shown", screenName, layer);
        screen->start();
    }
    unloadHiddenScreens();
}

void ZPScreenManager::rebuildScreenStack()
{
    activeScreens.clear();
    std::vector<std::string> stale;
    for (const auto& [screenName, layer] : screenLayers) {
        auto registered = screens.find(screenName);
        if (registered == screens.end()) {
            ZPAlertMessage("ZPScreenManager rebuildScreenStack: Attempted to access a screen with key " + screenName +
                           " that does not exist within the screen collection.");
            // Collected for later: erasing from screenLayers inside this loop would invalidate the
            // iterator it runs on.
            stale.push_back(screenName);
            continue;
        }
        if (!registered->second) {
            screens.erase(registered);
            ZPAlertMessage("ZPScreenManager rebuildScreenStack: A null screen with key " + screenName +
                           " was found in the screen collection.");
            stale.push_back(screenName);
            continue;
        }
        registered->second->stackLayer = layer;
        activeScreens.push_back(registered->second.get());
    }
    for (const std::string& screenName : stale)
        screenLayers.erase(screenName);
    // Highest first: layers 10, 50 and 20 become 50, 20, 10, and front() is the top screen. Equal
    // layers get no fixed order, as the map has none and std::sort is not stable.
    std::sort(activeScreens.begin(), activeScreens.end(),
              [](const ZPScreen* a, const ZPScreen* b) { return a->stackLayer > b->stackLayer; });
}

void ZPScreenManager::unloadHiddenScreens()
{
    bool covered = false;
    // Walks a copy from the top down, since unloading may change the stack. The first covering
    // screen keeps its resources; those under it become candidates.
    for (ZPScreen* screen : std::vector<ZPScreen*>(activeScreens)) {
        if (!covered) {
            covered = screen->coversScreensBelow;
            continue;
        }
        if (!screen->unloadWhenCovered || !screen->isScreenLoaded())
            continue;
        if (screen->unloadHeavyResourcesOnly)
            screen->nodeController->unloadHeavyResources();
        else
            screen->unloadAll();
    }
}

void ZPScreenManager::hideScreen(ZPScreen* screen)
{
    if (!screen || screenLayers.count(screen->screenName()) == 0)
        return;
    screen->stop();
    // Looked up again because stop() may itself have changed the layers; 0 is the journal's
    // fallback if the entry is gone.
    const auto shown = screenLayers.find(screen->screenName());
    const float layer = shown != screenLayers.end() ? shown->second : 0.0f;
    screenLayers.erase(screen->screenName());
    rebuildScreenStack();
    screen_manager_detail::journalScreen("screen.hidden", screen->screenName(), layer);
    // Last, so a screen that asks about the stack from didHide no longer finds itself there.
    screen->didHide();
}

void ZPScreenManager::hideAllScreens()
{
    const std::vector<ZPScreen*> shown = activeScreens;
    for (ZPScreen* screen : shown)
        screen->stop();
    journalAllHidden();
    activeScreens.clear();
    screenLayers.clear();
    for (ZPScreen* screen : shown)
        screen->didHide();
    showOverlayScreen();
}

void ZPScreenManager::journalAllHidden() const
{
    // From the top down, as the stack stands (a screen hidden here was shown by name).
    for (const ZPScreen* screen : activeScreens)
        screen_manager_detail::journalScreen("screen.hidden", screen->screenName(), screen->stackLayer);
}

void ZPScreenManager::showOverlayScreen()
{
    ZPOverlayScreen::screen()->show();
}

// ---- lifecycle ----

void ZPScreenManager::reset()
{
    // A fade's block belongs to the session being reset: it must not run in the next one.
    if (fadeBlock || fadeProgressBlock) {
        // Dropped before finishCurrentTransition, which would otherwise run a pending fade block.
        fadeBlock = nullptr;
        fadeProgressBlock = nullptr;
        ZPLogMessage("ZPScreenManager reset: the pending fade block was discarded");
    }
    if (transitionType != ZPTransitionType::None)
        finishCurrentTransition();
    for (ZPScreen* screen : std::vector<ZPScreen*>(activeScreens))
        screen->stop();
    std::vector<std::shared_ptr<ZPScreen>> registered;
    for (const auto& entry : screens)
        if (entry.second)
            registered.push_back(entry.second);
    for (const std::shared_ptr<ZPScreen>& screen : registered)
        screen->unloadAll();
    for (const std::shared_ptr<ZPScreen>& screen : registered) {
        if (screen->isScreenLoaded()) {
            ZPAlertMessage("ZPScreenManager: reset: the screen: " + screen->screenName() +
                           " is still loaded! unloading it again!!");
            screen->unloadAll();
        }
    }
    // Iterates over a copy because the body erases from screens.
    for (const auto& [screenName, screen] : std::unordered_map<std::string, std::shared_ptr<ZPScreen>>(screens)) {
        if (screen && screen->forgetOnReset) {
            forgetScreenEverywhere(screen.get());
            screens.erase(screenName);
        }
    }
    journalAllHidden();
    activeScreens.clear();
    screenLayers.clear();
    ZPLogoSplashScreen::screen()->show();
    showOverlayScreen();
}

// ---- frame ----

void ZPScreenManager::addNextFrameBlock(std::function<void()>&& block)
{
    std::lock_guard<std::mutex> lock(blocksMutex);
    incomingBlocks.push_back(std::move(block));
}

bool ZPScreenManager::blocksPending()
{
    // True from the queueing until the batch is taken out to run; the begin, move and end handlers
    // drop touches for that time.
    std::lock_guard<std::mutex> lock(blocksMutex);
    return !incomingBlocks.empty() || !readyBlocks.empty();
}

// Holds a batch back for one frame. A block queued before frame 1 is moved to readyBlocks in frame
// 1 and runs in frame 2. One that arrives between them joins the batch and also runs in frame 2.
// One queued by a running block is picked up in frame 3 and runs in frame 4.
void ZPScreenManager::runNextFrameBlocks()
{
    {
        std::lock_guard<std::mutex> lock(blocksMutex);
        for (std::function<void()>& block : incomingBlocks)
            readyBlocks.push_back(std::move(block));
        incomingBlocks.clear();
    }
    if (readyBlocks.empty())
        return;
    if (!HasWaitedFrame) {
        HasWaitedFrame = true;
    } else {
        HasWaitedFrame = false;
        // Run outside the lock, from a list of their own: a block may queue further blocks.
        std::vector<std::function<void()>> running;
        running.swap(readyBlocks);
        for (std::function<void()>& block : running)
            if (block)
                block();
    }
    ZPOpenGLManager::sharedManager()->setStartThreadState();
}

void ZPScreenManager::manuallyRunPreRenderBlock()
{
    if (preRenderBlock)
        preRenderBlock();
}

void ZPScreenManager::render()
{
    using namespace ZPScreenManagerConstants;
    runNextFrameBlocks();
    if (activeScreens.empty())
        ZPLogoSplashScreen::screen()->show();
    if (preRenderBlock)
        preRenderBlock();

    // A fade leaves both lists empty, so under it the screens draw in the normal way.
    const bool drawing = !transitioningScreens.empty() || !replacedScreens.empty();
    auto moving = [this](const ZPScreen* screen) {
        return listHolds(transitioningScreens, screen) || listHolds(replacedScreens, screen);
    };
    // The processed range, lowest screen first.
    std::vector<ZPScreen*> processed;
    for (ZPScreen* screen : activeScreens) {
        processed.push_back(screen);
        // A covering screen ends the walk unless it is moving, when it may leave part of the view
        // open. With a moving screen over two covering ones, the moving one and the next are
        // processed and the lowest is skipped.
        if (screen->coversScreensBelow && !(drawing && moving(screen)))
            break;
    }
    std::reverse(processed.begin(), processed.end());

    float elapsed = frameTimer.GetElapsedTime() + stepRemainder;
    // After a gap over 0.4 s the screens go on by one step instead of catching up 24 or more, and
    // the saved remainder is dropped with it.
    if (elapsed > MaxFrameGap)
        elapsed = FixedStep;
    // A hair of tolerance: three steps' worth of float time must give three steps, not two.
    int steps = static_cast<int>(std::floor(elapsed / FixedStep + 1e-4f));
    // The unused part is carried over: frames of 0.02 s run one step each and save about 0.0033 s
    // more each time, until the fifth has enough for two. The tolerance can round up past elapsed,
    // hence the floor of 0.
    stepRemainder = std::max(0.0f, elapsed - static_cast<float>(steps) * FixedStep);

    bool frameBufferDrawn = false;
    for (ZPScreen* screen : processed) {
        // A screen hidden or replaced by an earlier one in this frame is left alone.
        if (!listHolds(activeScreens, screen))
            continue;
        // Three steps reach such a screen as three calls of 1/60 s, and the others as one call of
        // 0.05 s. With no full step due nothing advances, yet the screens are still drawn.
        if (screen->advancePerFixedStep) {
            for (int step = 0; step < steps; ++step)
                screen->advanceByTime(FixedStep);
        } else if (steps >= 1) {
            screen->advanceByTime(static_cast<float>(steps) * FixedStep);
        }
        if (!listHolds(activeScreens, screen) || !screen->isScreenLoaded())
            continue;
        if (!drawing) {
            screen->render();
        } else if (listHolds(transitioningScreens, screen)) {
            // The transitioning screens share one image, made at the end of the previous frame or
            // at the transition's start, so it is drawn once, at the depth of the lowest of them.
            if (!frameBufferDrawn) {
                renderTransitionFB();
                frameBufferDrawn = true;
            }
        } else if (listHolds(replacedScreens, screen)) {
            renderScreenWithSlide(screen);
        } else {
            screen->render();
        }
    }

    if (drawing) {
        prepareToDrawBackBuffer();
        for (ZPScreen* screen : processed) {
            // Checked against the lists as they are now, since advancing may have ended the
            // transition or hidden a screen.
            if (listHolds(activeScreens, screen) && listHolds(transitioningScreens, screen) && screen->isScreenLoaded()) {
                screen->render();
                ZPSpriteManager::sharedManager()->executeDraw();
            }
        }
        stopUsingBackBuffer();
    }
    // Last, so a fade's quad lies over the finished frame and a moved quad is used from the next
    // one.
    if (transitionType != ZPTransitionType::None)
        handleTransition();
}

// ---- touches ----

bool ZPScreenManager::touchBeginX(float x, float y, long count)
{
    if (blocksPending() || transitionType != ZPTransitionType::None)
        return false;
    const std::vector<ZPScreen*> stack = activeScreens;
    for (ZPScreen* screen : stack) {
        if (screen->touchBegin(x, y, count)) {
            touchedScreen = screen;
            return true;
        }
        // A screen that does not pass touches through shields those below, even when it did not
        // take the touch.
        if (!screen->passesTouchesThrough)
            break;
    }
    return false;
}

bool ZPScreenManager::touchMoveX(float x, float y)
{
    if (blocksPending() || transitionType != ZPTransitionType::None)
        return false;
    if (touchedScreen && touchedScreen->touchMove(x, y))
        return true;
    // The screen that took the touch was asked first; if it declined and blocks touches, it keeps
    // the finger and nobody else is asked.
    if (touchedScreen && !touchedScreen->passesTouchesThrough)
        return false;
    const std::vector<ZPScreen*> stack = activeScreens;
    for (ZPScreen* screen : stack) {
        if (screen == touchedScreen)
            continue;
        if (screen->touchMove(x, y)) {
            // The finger changes hands: the earlier screen is cancelled so that it stops tracking
            // a touch whose end will go to another screen first.
            if (touchedScreen)
                touchedScreen->touchCancelled(x, y);
            touchedScreen = screen;
            return true;
        }
        if (!screen->passesTouchesThrough)
            return false;
    }
    return false;
}

bool ZPScreenManager::touchEndX(float x, float y)
{
    if (blocksPending() || transitionType != ZPTransitionType::None)
        return false;
    if (touchedScreen) {
        if (touchedScreen->touchEnd(x, y)) {
            touchedScreen = nullptr;
            return true;
        }
        touchedScreen->touchCancelled(x, y);
        if (!touchedScreen->passesTouchesThrough) {
            touchedScreen = nullptr;
            return false;
        }
    }
    const std::vector<ZPScreen*> stack = activeScreens;
    for (ZPScreen* screen : stack) {
        if (screen == touchedScreen)
            continue;
        if (screen->touchEnd(x, y)) {
            touchedScreen = nullptr;
            return true;
        }
        if (!screen->passesTouchesThrough)
            break;
    }
    touchedScreen = nullptr;
    return false;
}

bool ZPScreenManager::touchCancelledX(float x, float y)
{
    // Cancels pass even while blocks are pending or a transition runs: a dropped cancel
    // would leave a node tracking a touch that is gone.
    if (touchedScreen) {
        if (touchedScreen->touchCancelled(x, y)) {
            touchedScreen = nullptr;
            return true;
        }
        if (!touchedScreen->passesTouchesThrough)
            return false;
    }
    const std::vector<ZPScreen*> stack = activeScreens;
    // Unlike the other handlers, this loop does not stop at a screen that blocks touches; the
    // cancel goes down the stack until one takes it.
    for (ZPScreen* screen : stack) {
        if (screen == touchedScreen)
            continue;
        if (screen->touchCancelled(x, y)) {
            touchedScreen = nullptr;
            return true;
        }
    }
    return false;
}

void ZPScreenManager::updateAccelX(float x, float y, float z)
{
    if (!activeScreens.empty())
        activeScreens.front()->updateAccelX(x, y, z);
}
