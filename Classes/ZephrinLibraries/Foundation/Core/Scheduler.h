#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/Core/Ref.h"

namespace zhost {
class HandOverTicket;
}

namespace zcore {

class Scheduler;
struct _zcArray;

// A callback run by a timer or an update entry, given the delta time in seconds.
using ScheduleCallback = std::function<void(float)>;
// A member function of a Ref target, given the delta time in seconds.
using ScheduleSelector = void (Ref::*)(float);

// The repeat count that means "forever".
constexpr unsigned int ZC_REPEAT_FOREVER = 4294967294u;

// One scheduled firing rule: an optional delay, then every interval, repeat + 1 times or
// forever. Subclasses say what firing does and how the timer removes itself.
class Timer : public Ref {
public:
    ~Timer() override;

    // Fires the timer once with the given delta.
    virtual void trigger(float dt) = 0;
    // Removes the timer from its scheduler.
    virtual void cancel() = 0;

    // Restarts the clock (at the next update) with these settings.
    void setupTimerWithInterval(float interval, unsigned int repeat, float delay);
    // Advances the timer by the pass's delta and fires it as often as is due.
    void update(float dt);
    bool isExhausted() const;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    bool isAborted() const { return _aborted; }
    void setAborted() { _aborted = true; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

protected:
    Timer();

    Scheduler* _scheduler = nullptr;  // not owned
    float _elapsed = -1.0f;           // -1 until the first update starts the clock
    bool _runForever = false;
    bool _useDelay = false;           // true until the delayed first firing
    std::uint32_t _timesExecuted = 0;
    std::uint32_t _repeat = 0;        // firings after the first one
    float _delay = 0.0f;
    float _interval = 0.0f;           // 0 or less: once per pass
    bool _aborted = false;            // removed while it runs
};

// Calls a member function of a Ref target; the target is not retained.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();
    ~TimerTargetSelector() override;

    bool initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float interval,
                          unsigned int repeat, float delay);

    ScheduleSelector getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target = nullptr;
    ScheduleSelector _selector = nullptr;
};

// Calls a callback stored under a key; the target only identifies the owner.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback();
    ~TimerTargetCallback() override;

    bool initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback, void* target,
                          const std::string& key, float interval, unsigned int repeat, float delay);

    const ScheduleCallback& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void* getTarget() const { return _target; }

    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target = nullptr;  // never dereferenced
    ScheduleCallback _callback;
    std::string _key;
};

// Per-frame update entry; lives in one of the scheduler's three priority lists.
struct _listEntry {
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    ScheduleCallback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;  // removed during a pass; freed at its end
};

// The timers of one target.
struct _hashSelectorEntry {
    _zcArray* timers = nullptr;
    void* target = nullptr;
    std::int64_t timerIndex = 0;      // index of the timer being run
    Timer* currentTimer = nullptr;    // the timer being run
    bool paused = false;
    // Creation order of the timer table.
    _hashSelectorEntry* prev = nullptr;
    _hashSelectorEntry* next = nullptr;
};

// The engine's per-frame timing service: keyed timers, per-frame update entries, pausing
// by target, and the queue through which any thread hands work to the main thread.
// Everything but the queue is main-thread only. Targets are never retained; whoever
// schedules for a target unschedules before it goes away. A null target is accepted and
// stands for one private owner, so its timers can be cancelled and removed like any other.
class Scheduler : public Ref {
public:
    static constexpr int PRIORITY_SYSTEM = -2147483647 - 1;
    static constexpr int PRIORITY_NON_SYSTEM_MIN = -2147483647;

    Scheduler();
    // Unschedules everything; queued functions are destroyed without running.
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One pass: update entries by priority, then timers, then the queued functions.
    void update(float dt);

    // Keyed callback timer. A live timer of the target under the same key is only set up
    // again with the new interval, repeat and delay; its callback stays.
    void schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    // The same, repeating forever without delay.
    void schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                  const std::string& key);
    // Member-function timer.
    void schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);

    // One per-frame callback per target; lower priorities run first, equal ones in the
    // order they were added.
    void schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(ScheduleSelector selector, Ref* target);
    void unscheduleUpdate(void* target);
    // Every timer and the update entry of the target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // Every timer, and the update entries with a priority of at least minPriority.
    void unscheduleAllWithMinPriority(int minPriority);

    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(ScheduleSelector selector, const Ref* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Return the targets paused, for resumeTargets to undo it.
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targetsToResume);

    // Any thread: runs the function on the main thread at the end of the next pass, after
    // the timers, in the order of submission. Posted inside a zhost::HandOverScope, it joins
    // the queue at its request's refresh instead (headless runs).
    void performFunctionInMainThread(std::function<void()> function);
    // The answer to a request asked with this ticket: joins the queue at the ticket's refresh
    // while the ordered hand-over is on (zhost::HostHandOver), else as above. With answered,
    // the request needs nothing more; without, more answers of it follow.
    void performFunctionInMainThread(const zhost::HandOverTicket& ticket, std::function<void()> function,
                                     bool answered = true);
    // Any thread: how many functions wait in the queue for the next pass.
    std::size_t functionsQueuedForMainThread() const { return _functionsQueued.load(std::memory_order_acquire); }
    // Destroys the queued functions without running them (those held for a ticket too).
    void removeAllFunctionsToBePerformedInMainThread();

    // Makes this scheduler's queue the path by which AsyncTaskPool hands its callbacks to
    // the main thread (callbacks already waiting in the pool move over in order). The
    // destructor takes the path back if it is still this scheduler's.
    void installAsMainThreadPoster();

private:
    // One priority list; entries removed from it keep their own links until freed.
    struct UpdateList {
        _listEntry* head = nullptr;
        _listEntry* tail = nullptr;
    };
    struct UpdateRecord {
        UpdateList* list = nullptr;  // the list the entry is in
        _listEntry* entry = nullptr;
    };

    // The key under which a target's timers and update entry are filed.
    static void* keyFor(const void* target);
    // The target as callers know it (null for the private owner).
    static void* targetFor(void* key);

    _hashSelectorEntry* findTimerEntry(const void* key) const;
    _hashSelectorEntry* addTimerEntry(void* key, bool paused);
    _hashSelectorEntry* timerEntryFor(void* hashKey, bool paused);
    template <typename TimerKind, typename Matches>
    static TimerKind* findLiveTimer(_hashSelectorEntry* entry, Matches matches);
    void removeTimerEntry(_hashSelectorEntry* entry);
    // Removes the timer at index from the entry, keeping a pass in progress on track.
    void removeTimerAt(_hashSelectorEntry* entry, std::int64_t index);
    void appendTimer(_hashSelectorEntry* entry, Timer* timer);

    // Files a new entry before the first one of a greater priority, else at the end.
    void insertUpdateEntry(UpdateList& list, const ScheduleCallback& callback, void* key, int priority,
                           bool paused);
    static void unlinkUpdateEntry(UpdateList& list, _listEntry* entry);
    void runUpdateList(const UpdateList& list, float dt);
    void runTimers(float dt);
    // Ends a pass, also one left by an exception: frees what was removed during it.
    void finishPass();
    void runQueuedFunctions();
    // Any thread: the queue itself, past the hand-over.
    void enqueue(std::function<void()> function);
    static void enqueueWhenDue(const void* owner, std::function<void()> function);

    float _timeScale = 1.0f;

    UpdateList _updatesNegList;  // priority < 0, ascending
    UpdateList _updates0List;    // priority 0, order of addition
    UpdateList _updatesPosList;  // priority > 0, ascending
    std::unordered_map<const void*, UpdateRecord> _hashForUpdates;
    std::vector<_listEntry*> _updateDeleteVector;  // removed during a pass

    std::unordered_map<const void*, _hashSelectorEntry*> _hashForTimers;
    _hashSelectorEntry* _timersHead = nullptr;  // creation order
    _hashSelectorEntry* _timersTail = nullptr;
    _hashSelectorEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;  // a pass is running

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    // Mirrors the queue's length so the pass can skip the lock when nothing is queued.
    std::atomic<std::size_t> _functionsQueued{0};
};

}  // namespace zcore
