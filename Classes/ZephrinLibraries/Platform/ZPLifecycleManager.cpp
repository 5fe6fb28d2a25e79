/*
 * Turns three notifications into the launch, background and foreground operations, and supplies
 * the list and queue operations the start-up stages call. Registered blocks are appended to lists;
 * the launch and session lists run straight through, while pre-launch and finish blocks are queued
 * as pointers and run one per call. A foreground transition ends either in a requested reset,
 * which checkResetRequests picks up later, or in a resume of the old session. newSessionPending
 * and sessionTimer decide between the two.
 */
#include "Platform/ZPLifecycleManager.h"

#include "Foundation/ZPMessages.h"

namespace {

template <class T>
void appendBlock(ZPLifecycleManager::BlockList<T>& list, T&& block, const char* listName)
{
    // An empty block would throw when its moment comes, far from the registration.
    if (!block) {
        std::string message = "Ignoring an empty block for ";
        message.append(listName);
        ZPLogMessage(message);
        return;
    }
    list.push_back(std::move(block));
}

// Runs the blocks listed when the pass starts; one registered meanwhile waits for the next pass.
void runAll(ZPLifecycleManager::BlockList<ZPLifecycleManager::Block>& list)
{
    // Walked by index because push_back on a deque invalidates iterators but not elements. With 3
    // blocks listed and the first adding a fourth, the pass still ends at index 2.
    const std::size_t count = list.size();
    for (std::size_t index = 0; index < count; ++index)
        list[index]();
}

void queueAll(std::vector<ZPLifecycleManager::Block*>& queue, ZPLifecycleManager::BlockList<ZPLifecycleManager::Block>& list)
{
    // The queue holds addresses, not copies, so the list must keep its elements in place while the
    // queue is in use.
    for (auto& block : list)
        queue.push_back(&block);
}

bool runNextQueued(std::vector<ZPLifecycleManager::Block*>& queue)
{
    if (queue.empty())
        return false;
    // Off the queue before it runs, so a block that throws is not run again.
    ZPLifecycleManager::Block* block = queue.front();
    // Only the queue's slot goes; the block itself stays in its list, so the pointer taken above
    // remains valid even if the block refills the queue.
    queue.erase(queue.begin());
    (*block)();
    // True says that a block ran, not that more are waiting: the last block returns true as well.
    return true;
}

template <class Call>
void forEachSystem(const std::vector<ZPLifecycleManagerSystem*>& systems, Call call)
{
    // Null entries are skipped. A system must not add or remove systems from inside the call,
    // since that can invalidate the loop's iterators.
    for (ZPLifecycleManagerSystem* system : systems) {
        if (system != nullptr)
            call(*system);
    }
}

}  // namespace

ZPLifecycleManager* ZPLifecycleManager::sharedManager()
{
    // Never destroyed: it stays subscribed to notifications for the life of the process.
    static ZPLifecycleManager* const instance = new ZPLifecycleManager();
    return instance;
}

ZPLifecycleManager::ZPLifecycleManager()
{
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();
    // These names are compared as text in receiveNotification, so a change here needs the same
    // change there.
    notifications->subscribeToNotification("ApplicationDidFinishLaunch", this);
    notifications->subscribeToNotification("ApplicationWillEnterBackground", this);
    notifications->subscribeToNotification("ApplicationDidEnterBackground", this);
}

void ZPLifecycleManager::addAppPreLaunchBlock(Block&& block)
{
    appendBlock(appPreLaunchBlocks, std::move(block), "appPreLaunchBlocks");
}

void ZPLifecycleManager::addAppPreLaunchOnlyOnceBlock(Block&& block)
{
    appendBlock(appPreLaunchOnlyOnceBlocks, std::move(block), "appPreLaunchOnlyOnceBlocks");
}

void ZPLifecycleManager::addAppPreLaunchDoneChecks(DoneCheck&& check)
{
    appendBlock(appPreLaunchDoneChecks, std::move(check), "appPreLaunchDoneChecks");
}

void ZPLifecycleManager::addAppLaunchBlock(Block&& block)
{
    appendBlock(appLaunchBlocks, std::move(block), "appLaunchBlocks");
}

void ZPLifecycleManager::addAppFinishLaunchBlock(Block&& block)
{
    appendBlock(appFinishLaunchBlocks, std::move(block), "appFinishLaunchBlocks");
}

void ZPLifecycleManager::addAppFinishLaunchOnlyOnceBlock(Block&& block)
{
    appendBlock(appFinishLaunchOnlyOnceBlocks, std::move(block), "appFinishLaunchOnlyOnceBlocks");
}

void ZPLifecycleManager::addStartSessionBlock(Block&& block)
{
    appendBlock(startSessionBlocks, std::move(block), "startSessionBlocks");
}

void ZPLifecycleManager::addPauseSessionBlock(Block&& block)
{
    appendBlock(pauseSessionBlocks, std::move(block), "pauseSessionBlocks");
}

void ZPLifecycleManager::addResumeSessionBlock(Block&& block)
{
    appendBlock(resumeSessionBlocks, std::move(block), "resumeSessionBlocks");
}

void ZPLifecycleManager::addBackgroundTaskBlock(Block&& block)
{
    appendBlock(backgroundTaskBlocks, std::move(block), "backgroundTaskBlocks");
}

void ZPLifecycleManager::applicationDidFinishLaunching()
{
    if (launched_) {
        ZPLogMessage("Ignoring a second application launch");
        return;
    }
    // Set before the blocks run, so a launch notification raised by one of them is ignored.
    launched_ = true;
    runAll(appLaunchBlocks);
    // Forces the new-session branch whatever the session timer reads.
    newSessionPending = 1;
    // Starts the first session, which requests the first reset.
    applicationWillEnterForeground();
}

void ZPLifecycleManager::applicationDidEnterBackground()
{
    // Blocks hear of the pause before the systems do, and the timer restarts last, so the absence
    // is measured from the end of this work.
    runAll(pauseSessionBlocks);
    forEachSystem(systems, [](ZPLifecycleManagerSystem& system) { system.didEnterBackground(); });
    sessionTimer.Reset();
}

void ZPLifecycleManager::applicationWillEnterForeground()
{
    // The timer reads the monotonic clock, so a change of the device's date neither
    // starts nor prevents a session.
    if (sessionTimer.GetElapsedTime() > kNewSessionAfterSeconds)
        newSessionPending = 1;

    // An absence of exactly 3600 s still resumes; 3601 s sets the flag. A pending session set
    // earlier, as at launch, starts regardless of the time.
    if (newSessionPending == 1) {
        ZPLogMessage("Starting a new session");
        runAll(startSessionBlocks);
        // Only raises a flag, so the start-session blocks have finished before any system is
        // reset.
        requestReset();
    } else {
        ZPLogMessage("Resuming previous session");
        runAll(resumeSessionBlocks);
        forEachSystem(systems, [](ZPLifecycleManagerSystem& system) { system.willEnterForegroundWithoutReset(); });
    }
    // Cleared after the blocks, so a value set by one of them during this pass does not survive.
    newSessionPending = 0;
}

void ZPLifecycleManager::receiveNotification(std::string name, void* data)
{
    (void)data;
    if (name == "ApplicationDidFinishLaunch")
        applicationDidFinishLaunching();
    else if (name == "ApplicationDidEnterBackground")
        applicationDidEnterBackground();
    else if (name == "ApplicationWillEnterBackground")
        applicationWillEnterForeground();
}

void ZPLifecycleManager::requestReset()
{
    // Several requests before the next check collapse into one reset.
    resetRequested = true;
}

void ZPLifecycleManager::resetSystems()
{
    forEachSystem(systems, [](ZPLifecycleManagerSystem& system) { system.reset(); });
}

bool ZPLifecycleManager::startupSystems()
{
    // With three systems and the second returning false, the third is not called and the first
    // stays started until a later reset.
    for (ZPLifecycleManagerSystem* system : systems) {
        if (system != nullptr && !system->startup())
            return false;
    }
    return true;
}

void ZPLifecycleManager::completeSystemsWithoutErrors()
{
    forEachSystem(systems, [](ZPLifecycleManagerSystem& system) { system.completeWithoutErrors(); });
}

void ZPLifecycleManager::queuePreLaunchBlocks()
{
    // Drops whatever a pre-load that was cut short left behind.
    preLaunchQueue.clear();
    queueAll(preLaunchQueue, appPreLaunchBlocks);
    if (firstPreLoad)
        queueAll(preLaunchQueue, appPreLaunchOnlyOnceBlocks);
    // Marks that the once-only blocks were queued, not that they ran; later pre-loads leave them
    // out either way.
    firstPreLoad = false;
}

bool ZPLifecycleManager::runNextPreLaunchBlock()
{
    return runNextQueued(preLaunchQueue);
}

bool ZPLifecycleManager::runPreLaunchDoneChecks()
{
    // An empty list passes. Checks ahead of a failing one are called again on every retry, so a
    // check must bear repeated calls.
    const std::size_t count = appPreLaunchDoneChecks.size();
    for (std::size_t index = 0; index < count; ++index) {
        if (!appPreLaunchDoneChecks[index]())
            return false;
    }
    return true;
}

void ZPLifecycleManager::queueFinishLaunchBlocks()
{
    finishLaunchQueue.clear();
    // Once-only blocks go first here, the reverse of the pre-launch order.
    if (!has_run) {
        has_run = true;
        queueAll(finishLaunchQueue, appFinishLaunchOnlyOnceBlocks);
    }
    queueAll(finishLaunchQueue, appFinishLaunchBlocks);
    // Fixed for the whole finish phase: stage 4 divides by it to show progress while the queue
    // shrinks.
    finishLaunchQueueTotal = static_cast<int>(finishLaunchQueue.size());
}

bool ZPLifecycleManager::runNextFinishLaunchBlock()
{
    return runNextQueued(finishLaunchQueue);
}
