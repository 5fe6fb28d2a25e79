#include "Platform/Host/HostApplication.h"

#include <atomic>
#include <csignal>
#include <exception>
#include <map>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostCapture.h"
#include "Platform/Host/HostFrameTimes.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostInput.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostScript.h"
#include "Platform/Host/HostServices.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostStore.h"
#include "Platform/Host/HostSurface.h"
#include "Platform/Host/HostView.h"

namespace zhost {

std::shared_ptr<HostViewHook> HostViewHook::registeredOrReport()
{
    std::shared_ptr<HostViewHook> hook = registeredHook();
    static bool reported = false;
    if (!hook && !reported) {
        reported = true;
        ZPLogMessage("HostApplication: no platform views are registered; running without touches or a link opener");
    }
    return hook;
}

namespace {

struct AppRecord {
    HostOptions options;
    std::unique_ptr<HostAppDelegate> delegate;
    ApplicationState state = ApplicationState::Inactive;
    bool running = false;
    std::map<int, HostApplication::Observer> observers;
    std::map<int, HostApplication::FrameObserver> frameObservers;
    int nextObserverId = 1;
    int badgeNumber = 0;
};

AppRecord& record()
{
    static AppRecord app;
    return app;
}

std::atomic<bool> g_quitRequested{false};
std::atomic<int> g_exitCode{HostApplication::kExitOk};
// Set by the signal handlers, read by the loop; lock-free so the handlers may touch them.
std::atomic<int> g_quitSignal{0};
std::atomic<bool> g_memorySignal{false};

extern "C" void onQuitSignal(int signalNumber)
{
    g_quitSignal.store(signalNumber);
}

extern "C" void onMemorySignal(int)
{
    g_memorySignal.store(true);
}

// Installs the handlers for the run and puts the earlier ones back afterwards.
class SignalHandlers {
public:
    SignalHandlers()
    {
        install(SIGINT, onQuitSignal, oldInt_);
        install(SIGTERM, onQuitSignal, oldTerm_);
        install(SIGUSR1, onMemorySignal, oldUsr1_);
    }
    ~SignalHandlers()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGUSR1, &oldUsr1_, nullptr);
    }
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

private:
    static void install(int signalNumber, void (*handler)(int), struct sigaction& old)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, &old);
    }

    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldUsr1_ {};
};

// The drawable and main screen the game's views are made for, set from the options for
// one run and put back after it.
class ViewSettings {
public:
    explicit ViewSettings(const HostOptions& options) : views_(HostViewHook::registeredOrReport())
    {
        if (!views_)
            return;
        kind_ = views_->defaultSurfaceKind();
        bounds_ = views_->mainScreenBounds();
        scale_ = views_->mainScreenScale();
        views_->setDefaultSurfaceKind(options.headless ? SurfaceKind::Pbuffer : SurfaceKind::Window);
        const float scale = static_cast<float>(options.scale);
        views_->setMainScreen(zcore::Rect(0.0f, 0.0f, static_cast<float>(options.width) / scale,
                                          static_cast<float>(options.height) / scale),
                              scale);
    }
    ~ViewSettings()
    {
        if (!views_)
            return;
        views_->setDefaultSurfaceKind(kind_);
        views_->setMainScreen(bounds_, scale_);
    }
    ViewSettings(const ViewSettings&) = delete;
    ViewSettings& operator=(const ViewSettings&) = delete;

private:
    std::shared_ptr<HostViewHook> views_;
    SurfaceKind kind_ = SurfaceKind::Pbuffer;
    zcore::Rect bounds_;
    float scale_ = 1.0f;
};

const char* stateName(ApplicationState state)
{
    switch (state) {
    case ApplicationState::Active:
        return "active";
    case ApplicationState::Inactive:
        return "inactive";
    case ApplicationState::Background:
        return "background";
    }
    return "";
}

void enterState(ApplicationState state)
{
    record().state = state;
    services().journal->append({{"event", "app.state"}, {"state", stateName(state)}});
}

void runFrameObservers(std::uint64_t refresh)
{
    if (record().frameObservers.empty())
        return;
    // An observer may add or remove observers.
    const auto observers = record().frameObservers;
    for (const auto& [id, observer] : observers) {
        if (record().frameObservers.count(id) && observer)
            observer(refresh);
    }
}

}  // namespace

const HostOptions& HostApplication::options()
{
    return record().options;
}

HostAppDelegate* HostApplication::delegate()
{
    return record().delegate.get();
}

ApplicationState HostApplication::applicationState()
{
    return record().state;
}

bool HostApplication::isRunning()
{
    return record().running;
}

void HostApplication::setApplicationIconBadgeNumber(int number)
{
    record().badgeNumber = number;
    if (const auto& journal = services().journal)
        journal->append({{"event", "badge"}, {"number", number}});
}

int HostApplication::applicationIconBadgeNumber()
{
    return record().badgeNumber;
}

void HostApplication::requestQuit(int exitCode)
{
    bool expected = false;
    // The first request decides the exit code.
    if (g_quitRequested.compare_exchange_strong(expected, true))
        g_exitCode.store(exitCode);
}

bool HostApplication::quitRequested()
{
    return g_quitRequested.load();
}

int HostApplication::addObserver(Observer observer)
{
    const int id = record().nextObserverId++;
    record().observers.emplace(id, std::move(observer));
    return id;
}

void HostApplication::removeObserver(int id)
{
    record().observers.erase(id);
}

int HostApplication::addFrameObserver(FrameObserver observer)
{
    const int id = record().nextObserverId++;
    record().frameObservers.emplace(id, std::move(observer));
    return id;
}

void HostApplication::removeFrameObserver(int id)
{
    record().frameObservers.erase(id);
}

void HostApplication::notify(ApplicationNotification notification)
{
    const auto observers = record().observers;
    for (const auto& [id, observer] : observers) {
        if (record().observers.count(id) && observer)
            observer(notification);
    }
}

void HostApplication::handleEvent(HostEvent event)
{
    AppRecord& app = record();
    HostAppDelegate* const delegate = app.delegate.get();
    switch (event) {
    case HostEvent::ResignActive:
        if (app.state != ApplicationState::Active)
            return;
        enterState(ApplicationState::Inactive);
        if (delegate)
            delegate->willResignActive();
        notify(ApplicationNotification::WillResignActive);
        return;
    case HostEvent::BecomeActive:
        if (app.state != ApplicationState::Inactive)
            return;
        enterState(ApplicationState::Active);
        if (delegate)
            delegate->didBecomeActive();
        notify(ApplicationNotification::DidBecomeActive);
        return;
    case HostEvent::EnterBackground:
        if (app.state == ApplicationState::Background)
            return;
        handleEvent(HostEvent::ResignActive);
        enterState(ApplicationState::Background);
        if (delegate)
            delegate->didEnterBackground();
        notify(ApplicationNotification::DidEnterBackground);
        return;
    case HostEvent::EnterForeground:
        if (app.state != ApplicationState::Background)
            return;
        enterState(ApplicationState::Inactive);
        if (delegate)
            delegate->willEnterForeground();
        notify(ApplicationNotification::WillEnterForeground);
        handleEvent(HostEvent::BecomeActive);
        return;
    case HostEvent::MemoryWarning:
        if (delegate)
            delegate->didReceiveMemoryWarning();
        notify(ApplicationNotification::DidReceiveMemoryWarning);
        return;
    case HostEvent::Quit:
        requestQuit(kExitOk);
        return;
    }
}

void HostApplication::terminate()
{
    handleEvent(HostEvent::ResignActive);
    handleEvent(HostEvent::EnterBackground);
    services().journal->append({{"event", "app.state"}, {"state", "terminate"}});
    if (HostAppDelegate* delegate = record().delegate.get())
        delegate->willTerminate();
    notify(ApplicationNotification::WillTerminate);
}

namespace {
// The interactive window's events: SDL input reaches the view the director draws into,
// and closing or minimising the window drives the application's states.
class WindowEvents final : public IHostEventSource {
public:
    void pollEvents(std::uint64_t refresh) override
    {
        const std::shared_ptr<HostViewHook> views = HostViewHook::registeredOrReport();
        input_.setView(views ? views->directorView() : nullptr);
        input_.pollEvents(refresh);
    }
    HostInput& input() { return input_; }

private:
    HostInput input_;
};

WindowEvents* g_windowEvents = nullptr;

// Local notifications fall due on the wall clock; looking once a second (60 refreshes) is
// as often as their one-second resolution needs.
void deliverDueNotifications(std::uint64_t refresh)
{
    if (refresh % 60 != 0)
        return;
    const auto& notifications = services().localNotifications;
    HostAppDelegate* target = HostApplication::delegate();
    if (!notifications || !target)
        return;
    for (const LocalNotification& due : notifications->deliverDue(HostClock::current()->wallNow()))
        target->didReceiveLocalNotification(due.identifier);
}
}  // namespace

HostInput* HostApplication::input()
{
    return g_windowEvents ? &g_windowEvents->input() : nullptr;
}

int HostApplication::main(int argc, char** argv, std::unique_ptr<HostAppDelegate> delegate)
{
    HostOptions options;
    std::string error;
    if (!HostOptions::parse(argc, argv, options, error)) {
        ZPLogMessage(error);
        ZPLogMessage(HostOptions::usage());
        return kExitBadArguments;
    }
    if (options.has("help")) {
        ZPLogMessage(HostOptions::usage());
        return kExitOk;
    }
    // A window without --scale takes the display's pixels per point, so its text is drawn at
    // the size it was made for.
    if (!options.headless && !options.has("scale"))
        options.scale = HostSurface::windowPixelsPerPoint();
    {
        std::string sizeNote;
        if (!HostOptions::fitDrawableToScale(options, error, sizeNote)) {
            ZPLogMessage(error);
            return kExitBadArguments;
        }
        if (!sizeNote.empty())
            ZPLogMessage("HostApplication: " + sizeNote);
    }
    if (!delegate) {
        ZPLogMessage("HostApplication: no application delegate");
        return kExitLaunchFailed;
    }
    if (record().running) {
        ZPLogMessage("HostApplication: the application is already running");
        return kExitLaunchFailed;
    }

    AppRecord& app = record();
    app.options = options;
    app.state = ApplicationState::Inactive;
    g_quitRequested.store(false);
    g_exitCode.store(kExitOk);
    g_quitSignal.store(0);
    g_memorySignal.store(false);

    // Headless runs live on virtual time: every frame exactly 1/60 s, every run the same.
    // Two runs given one --start-time read the same wall times too (a notification's fire time).
    const double launchWall = options.has("start-time") ? static_cast<double>(options.startTime) : -1.0;
    HostClock::setCurrent(options.headless ? HostClock::createVirtual(launchWall) : HostClock::createReal());
    // And on fixed hand-overs: answers from other threads come at refreshes fixed by when
    // they were asked, and the game's randomness starts from a given seed.
    if (options.headless)
        HostHandOver::instance().enable(options.netLatency);
    else
        HostHandOver::instance().disable();
    if (options.headless || options.has("seed"))
        HostRandom::seed(options.seed);
    struct HandOverEnd {
        ~HandOverEnd() { HostHandOver::instance().disable(); }
    } handOverEnd;
    // Before anything opens an OpenAL device.
    configureAudioOutput(options);
    // The wave file of a headless run ends with the run, however it ends.
    struct RecordingEnd {
        ~RecordingEnd() { HostAudioRecording::stop(); }
    } recordingEnd;
    const bool recording = HostAudioRecording::isRunning();
    HostRunLoop& loop = HostRunLoop::main();
    loop.reset();
    // A run's first frame is drawn, whatever the run before it drew last.
    zcore::ScreenChange::reset();

    // The device idiom is configuration here; the registry's replacement entry installs it.
    if (options.has("device")) {
        DeviceFacts facts;
        facts.interfaceIdiom = options.tablet ? kIdiomTablet : kIdiomPhone;
        Services device;
        device.deviceInfo = makeLinuxDeviceInfo(facts);
        install(std::move(device));
    }

    // The journal of platform side effects: --journal, else HOME/Logs/journal.jsonl.
    {
        std::string journalPath = options.value("journal");
        if (journalPath.empty() && HostPaths::makePrivateFolder(HostPaths::logs()))
            journalPath = HostPaths::logs() + "/journal.jsonl";
        Services journal;
        journal.journal = makeLinuxJournal(journalPath);
        install(std::move(journal));
    }
    // A window run shows its alerts to the player as well, unless told not to.
    if (!options.headless && !options.has("no-dialogs")) {
        Services dialogs;
        dialogs.messageBox = makeLinuxMessageBox(true);
        install(std::move(dialogs));
    }
    // Purchases: the local store file only in development builds.
    HostStore::configure(options);
    // The torch recorder only with --torch.
    HostDevice::configure(options);

    // The frames to save and the script: both are checked whole before the launch, so a
    // mistake in either ends the run at once with the bad-arguments code.
    std::unique_ptr<HostScript> script;
    {
        std::string scriptError;
        if (!HostCapture::configure(options, scriptError) || !HostFrameTimes::configure(options, scriptError)) {
            ZPLogMessage(scriptError);
            HostCapture::reset();
            return kExitBadArguments;
        }
        if (options.has("script") && !(script = HostScript::load(options.value("script"), scriptError))) {
            ZPLogMessage("HostScript: " + scriptError);
            HostCapture::reset();
            HostFrameTimes::reset();
            return kExitBadArguments;
        }
        if (script)
            HostCapture::expectScriptChange(0);
    }
    clearAccelerometerReading();

    ViewSettings viewSettings(options);
    SignalHandlers signalHandlers;
    std::unique_ptr<WindowEvents> windowEvents;
    if (!options.headless) {
        windowEvents = std::make_unique<WindowEvents>();
        windowEvents->input().setFocusIsActive(options.has("focus-is-active"));
        loop.addEventSource(windowEvents.get());
        g_windowEvents = windowEvents.get();
    }
    if (script)
        loop.addEventSource(script.get());
    // Links the application opens go through the host's allow-listed opener.
    const std::shared_ptr<HostViewHook> views = HostViewHook::registeredOrReport();
    if (views) {
        views->setURLOpener([](const std::string& url) {
            const auto& opener = services().urlOpener;
            return opener && opener->openURL(url);
        });
    }
    app.delegate = std::move(delegate);
    app.running = true;

    int exitCode = kExitOk;
    try {
        if (!app.delegate->didFinishLaunching(app.options)) {
            ZPLogMessage("HostApplication: launch failed");
            exitCode = kExitLaunchFailed;
        } else {
            loop.post([] { handleEvent(HostEvent::BecomeActive); });
            for (;;) {
                if (g_quitSignal.load() != 0)
                    requestQuit(kExitOk);
                if (g_memorySignal.exchange(false))
                    handleEvent(HostEvent::MemoryWarning);
                if (quitRequested())
                    break;
                if (options.frames != 0 && loop.refreshCount() >= options.frames)
                    break;
                const std::uint64_t refresh = loop.refreshCount();
                loop.runOnce();
                HostFrameTimes::record(refresh, loop.lastWorkSeconds());
                runFrameObservers(refresh);
                deliverDueNotifications(refresh);
                // The refresh stands for the sixtieth after its timestamp: whatever it started
                // sounds from there.
                if (recording)
                    HostAudioRecording::renderUntil(loop.lastRefreshTimestamp() + 1.0 / HostRunLoop::kRefreshRate);
            }
            terminate();
            exitCode = g_exitCode.load();
        }
    } catch (const std::exception& exception) {
        ZPLogMessage(std::string("HostApplication: uncaught exception: ") + exception.what());
        exitCode = kExitUncaughtException;
    } catch (...) {
        ZPLogMessage("HostApplication: uncaught exception");
        exitCode = kExitUncaughtException;
    }

    if (views)
        views->setURLOpener(nullptr);
    if (windowEvents) {
        loop.removeEventSource(windowEvents.get());
        g_windowEvents = nullptr;
    }
    if (script)
        loop.removeEventSource(script.get());
    HostCapture::reset();
    HostFrameTimes::reset();
    app.running = false;
    app.delegate.reset();
    return exitCode;
}

}  // namespace zhost
