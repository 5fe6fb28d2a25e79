#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Host/HostOptions.h"

namespace zhost {

class HostInput;

using LaunchOptions = HostOptions;

// The application delegate as the game's app controller implements it: launch, the state
// changes, termination and the system's messages. All calls come on the loop thread.
struct HostAppDelegate {
    virtual ~HostAppDelegate() = default;
    // False means the launch failed; the program then ends without running the loop.
    virtual bool didFinishLaunching(const LaunchOptions& options) = 0;
    virtual void willResignActive() {}
    virtual void didBecomeActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool openURL(const std::string& /*url*/) { return false; }
    virtual void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& /*token*/) {}
    virtual void didReceiveLocalNotification(const std::string& /*id*/) {}
    virtual void didReceiveRemoteNotification(const nlohmann::json& /*payload*/) {}
};

// The application's state; it starts inactive and becomes active at the end of launch.
enum class ApplicationState { Active, Inactive, Background };

// Host events that change the state (window minimised or restored, a script line ...).
enum class HostEvent {
    ResignActive,     // active -> inactive
    BecomeActive,     // inactive -> active
    EnterBackground,  // (resign first when active) -> background
    EnterForeground,  // background -> inactive -> active
    MemoryWarning,
    Quit,             // ends the loop; the quit path resigns, enters the background and terminates
};

// What observers hear, after the delegate's matching call.
enum class ApplicationNotification {
    DidBecomeActive,
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    WillTerminate,
    DidReceiveMemoryWarning,
};

// The stand-in for the system's application: runs the launch, the main run loop and the
// application state machine, turns SIGINT and SIGTERM into a clean quit and reports the
// exit code.
class HostApplication {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitLaunchFailed = 1;
    static constexpr int kExitBadArguments = 2;  // bad command line (or script)
    static constexpr int kExitUncaughtException = 3;

    using Observer = std::function<void(ApplicationNotification)>;
    // Called after every loop iteration with the number of the refresh just made.
    using FrameObserver = std::function<void(std::uint64_t refresh)>;

    // Parses the options, picks the clock (real interactive, virtual headless), launches
    // the delegate, makes the application active, runs the loop until a quit, then resigns,
    // enters the background and terminates. Returns the exit code.
    static int main(int argc, char** argv, std::unique_ptr<HostAppDelegate> delegate);

    // The options of the running (or last) program; defaults before main.
    static const HostOptions& options();
    // The delegate while main runs, else null.
    static HostAppDelegate* delegate();
    static ApplicationState applicationState();
    // True while main runs its loop.
    static bool isRunning();

    // Loop thread: applies a host event to the state machine, calling the delegate and the
    // observers. Events that do not fit the state are ignored.
    static void handleEvent(HostEvent event);

    // The interactive window's input while a windowed run is going on (null when headless
    // or not running); the app's view controller hands it the view's text input.
    static HostInput* input();

    // The number on the app's icon; journalled as {"event": "badge", "number": n}.
    static void setApplicationIconBadgeNumber(int number);
    static int applicationIconBadgeNumber();

    // Any thread: ends the loop after the current iteration with this exit code.
    static void requestQuit(int exitCode = kExitOk);
    static bool quitRequested();

    // Observers of the state changes; an id for removal. Loop thread only.
    static int addObserver(Observer observer);
    static void removeObserver(int id);
    static int addFrameObserver(FrameObserver observer);
    static void removeFrameObserver(int id);

private:
    static void terminate();
    static void notify(ApplicationNotification notification);
};

}  // namespace zhost
