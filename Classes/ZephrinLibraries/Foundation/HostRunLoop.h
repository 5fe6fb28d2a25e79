#pragma once

#include <atomic>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zhost {

// A source of host events (window events, a script), polled once at the start of every
// loop iteration on the loop thread. It acts on what it finds itself (HostApplication's
// state changes, touches to the view ...).
class IHostEventSource {
public:
    virtual ~IHostEventSource() = default;
    // refresh: the number of the display refresh this iteration is about to make.
    virtual void pollEvents(std::uint64_t refresh) = 0;
};

// The main run loop: the stand-in for the main thread's run loop, its dispatch queue, its
// one-shot timers and the display link. Display refreshes come at 60 Hz on the host clock:
// refresh timestamps are whole sixtieths of a second. On a real clock the loop sleeps to
// the next refresh; on a virtual clock it moves the clock exactly one sixtieth per refresh
// and never sleeps, so every run is exact and repeatable.
//
// One iteration (runOnce):
//   1. poll the event sources;
//   2. run the one-shot timers that are due, then the functions posted so far, then what
//      the ordered hand-over holds for this refresh (HostHandOver.h; headless runs only);
//   3. count one display refresh and fire every display link whose frame interval divides
//      the refresh number, with the refresh timestamp;
//   4. on a real clock, sleep to the next refresh.
//
// Everything but post() belongs to the loop thread.
class HostRunLoop {
public:
    static constexpr double kRefreshRate = 60.0;

    using Function = std::function<void()>;
    using LinkCallback = std::function<void(double timestamp)>;
    using TimerId = std::uint64_t;
    using LinkId = std::uint64_t;

    // The process-wide main loop.
    static HostRunLoop& main();

    HostRunLoop() = default;
    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    // Any thread: runs fn on the loop thread in the next iteration, in posting order. Posted
    // inside a HandOverScope, fn waits for its request's refresh instead.
    void post(Function fn);
    // Runs fn once in the first iteration at least `delay` seconds of host time from now.
    // Timers due together run in the order they are due, then in scheduling order.
    TimerId scheduleOnce(double delay, Function fn);
    // False when the timer has run already or never existed.
    bool cancelTimer(TimerId id);

    // A display link: callback(timestamp) on every refresh whose number is a multiple of
    // frameInterval (values below 1 count as 1). A link added during a refresh first fires
    // at a later one; a link removed during a refresh does not fire again, even within it.
    LinkId addDisplayLink(int frameInterval, LinkCallback callback);
    void removeDisplayLink(LinkId id);
    bool hasDisplayLink(LinkId id) const;
    std::size_t displayLinkCount() const { return links_.size(); }

    void addEventSource(IHostEventSource* source);
    void removeEventSource(IHostEventSource* source);

    // One iteration, as above.
    void runOnce();

    // Refreshes made so far (the number the next one will get).
    std::uint64_t refreshCount() const { return refreshCount_.load(std::memory_order_relaxed); }
    // The refresh a request asked now belongs to: the one the running iteration makes, or
    // between iterations the next one. Any thread.
    std::uint64_t currentRefresh() const { return currentRefresh_.load(std::memory_order_relaxed); }
    // Wall seconds the last iteration worked (steps 1 to 3), less the hand-over's waits for
    // late answers: what the refresh cost the loop thread (--frame-times).
    double lastWorkSeconds() const { return lastWorkSeconds_; }
    // Timestamp of the last refresh (seconds of host time), or -1 before the first.
    double lastRefreshTimestamp() const { return lastTimestamp_; }
    // True on the thread that ran the last iteration.
    bool isLoopThread() const;

    // Forgets every timer, posted function, display link and event source and counts
    // refreshes from 0 again: the start of a run.
    void reset();

private:
    struct Timer {
        double due;
        Function fn;
    };
    struct Link {
        int frameInterval;
        LinkCallback callback;
    };

    void runDueTimers();
    void runPosted();
    void fireLinks(double timestamp);

    mutable std::mutex postMutex_;
    std::vector<Function> posted_;

    std::mutex timerMutex_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimerId_ = 1;

    std::map<LinkId, std::shared_ptr<Link>> links_;
    LinkId nextLinkId_ = 1;

    std::vector<IHostEventSource*> sources_;

    // Read from other threads (journal stamps); written by the loop thread only.
    std::atomic<std::uint64_t> refreshCount_{0};
    std::atomic<std::uint64_t> currentRefresh_{0};
    std::int64_t lastTick_ = -1;  // refresh time in sixtieths of a second
    double lastTimestamp_ = -1.0;
    double lastWorkSeconds_ = 0.0;
    std::thread::id loopThread_;
};

}  // namespace zhost
