/*
 * Drives timed and per-frame callbacks from one call, update(), and then runs the functions queued
 * for the main thread. A pass walks the per-frame lists by ascending priority, then the timers
 * target by target. Entries sit both in a hash, for lookup by target, and in a linked list, for
 * walking in order. Callbacks may add or remove entries during the pass, so removed ones still in
 * use are flagged and freed later. A mutex guards only the function queue; calls that touch the
 * tables must not overlap with update() on another thread.
 */
#include "Foundation/Core/Scheduler.h"

#include <exception>
#include <utility>

#include "Foundation/Core/AsyncTaskPool.h"
#include "Foundation/Core/zcArray.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/ZPMessages.h"

namespace zcore {

namespace {

// Stands in for a null target, so its timers can be found and removed like any other.
char s_nullTarget;

// The scheduler whose queue currently carries AsyncTaskPool's callbacks.
std::atomic<Scheduler*> s_posterOwner{nullptr};

constexpr std::int64_t kTimerListCapacity = 10;
constexpr std::size_t kQueueReserve = 30;

}  // namespace

// -- Timer ------------------------------------------------------------------------------

Timer::Timer() = default;

Timer::~Timer() = default;

// Also restarts a timer that is already live. The -1 in _elapsed marks a clock that has not
// started, which the next update() turns into 0 without firing.
void Timer::setupTimerWithInterval(float interval, unsigned int repeat, float delay)
{
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == ZC_REPEAT_FOREVER;
    _timesExecuted = 0;
}

// repeat counts the firings after the first, hence the strict comparison: repeat 0 gives one
// firing (1 > 0), repeat 2 gives three (3 > 2).
bool Timer::isExhausted() const
{
    return !_runForever && _timesExecuted > _repeat;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        // The first pass only starts the clock.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay)
            return;
        // The delayed firing counts towards the repeat limit. Time beyond the delay is carried
        // over: delay 0.5 with 0.75 elapsed leaves 0.25, which the interval loop below goes on
        // measuring.
        ++_timesExecuted;
        trigger(_delay);
        _elapsed -= _delay;
        _useDelay = false;
        if (isExhausted()) {
            // A timer already removed by its own callback must not remove a namesake.
            if (!_aborted)
                cancel();
            return;
        }
    }

    // An interval of zero or less means once per pass: the step is then all the elapsed time, used
    // up by a single firing.
    const float step = _interval > 0.0f ? _interval : _elapsed;
    while (_elapsed >= step && !_aborted) {
        // Counted before the call, so the callback sees its own firing.
        ++_timesExecuted;
        trigger(step);
        _elapsed -= step;
        if (isExhausted()) {
            if (!_aborted)
                cancel();
            break;
        }
        // Needed for interval 0 with dt 0, for instance under a time scale of 0: step and _elapsed
        // are both 0, and the loop condition 0 >= 0 would hold for ever.
        if (_elapsed <= 0.0f)
            break;
    }
}

// -- TimerTargetSelector ----------------------------------------------------------------

TimerTargetSelector::TimerTargetSelector() = default;

TimerTargetSelector::~TimerTargetSelector() = default;

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target,
                                           float interval, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(interval, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt)
{
    if (_target && _selector)
        (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel()
{
    // Finds the timer again by selector and target, and the first match goes. That is this one
    // even if its last callback scheduled the same selector anew, since new timers are appended
    // behind it.
    if (_scheduler)
        _scheduler->unschedule(_selector, _target);
}

// -- TimerTargetCallback ----------------------------------------------------------------

TimerTargetCallback::TimerTargetCallback() = default;

TimerTargetCallback::~TimerTargetCallback() = default;

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback, void* target,
                                           const std::string& key, float interval, unsigned int repeat,
                                           float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(interval, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt)
{
    if (_callback)
        _callback(dt);
}

void TimerTargetCallback::cancel()
{
    if (_scheduler)
        _scheduler->unschedule(_key, _target);
}

// -- Scheduler: construction ------------------------------------------------------------

Scheduler::Scheduler()
{
    _functionsToPerform.reserve(kQueueReserve);
}

Scheduler::~Scheduler()
{
    // Take the pool's callbacks back first, so no worker posts into a dying queue.
    Scheduler* self = this;
    // Only the scheduler that installed its poster last may clear it; if another has taken over,
    // the exchange fails and that poster stays. A failed exchange overwrites its first argument,
    // hence the local copy of this.
    if (s_posterOwner.compare_exchange_strong(self, nullptr))
        AsyncTaskPool::setMainThreadPoster(nullptr);
    unscheduleAll();
    zhost::HostHandOver::instance().dropOwner(this);
    // Whatever is still queued is destroyed with the vector, unrun.
}

void Scheduler::installAsMainThreadPoster()
{
    s_posterOwner.store(this);
    AsyncTaskPool::setMainThreadPoster(
        [this](std::function<void()> function) { performFunctionInMainThread(std::move(function)); });
}

void* Scheduler::keyFor(const void* target)
{
    // Mapping a key again yields the same key, as the address of s_nullTarget is not null. Methods
    // here rely on that when they pass an entry's target back in as a target.
    return target ? const_cast<void*>(target) : static_cast<void*>(&s_nullTarget);
}

void* Scheduler::targetFor(void* key)
{
    return key == &s_nullTarget ? nullptr : key;
}

// -- Scheduler: timer table -------------------------------------------------------------

_hashSelectorEntry* Scheduler::findTimerEntry(const void* key) const
{
    auto it = _hashForTimers.find(key);
    return it == _hashForTimers.end() ? nullptr : it->second;
}

_hashSelectorEntry* Scheduler::addTimerEntry(void* key, bool paused)
{
    auto* entry = new _hashSelectorEntry();
    entry->target = key;
    entry->paused = paused;
    entry->timers = zcArrayNew(kTimerListCapacity);
    _hashForTimers.emplace(key, entry);
    // Entries join at the tail, so a target first scheduled by a timer callback lands behind the
    // running one and is still reached in the same pass.
    entry->prev = _timersTail;
    if (_timersTail)
        _timersTail->next = entry;
    else
        _timersHead = entry;
    _timersTail = entry;
    return entry;
}

void Scheduler::removeTimerEntry(_hashSelectorEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        _timersHead = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        _timersTail = entry->prev;
    _hashForTimers.erase(entry->target);
    if (entry->timers)
        zcArrayFree(entry->timers);
    delete entry;
}

void Scheduler::appendTimer(_hashSelectorEntry* entry, Timer* timer)
{
    // A new timer starts with a count of 1 from Ref's constructor. The list's own reference makes
    // it 2 and the release brings it back to 1; releasing first would delete the timer.
    zcArrayEnsureExtraCapacity(entry->timers, 1);
    zcArrayAppendObject(entry->timers, timer);
    timer->release();  // the list holds the only reference now
}

void Scheduler::removeTimerAt(_hashSelectorEntry* entry, std::int64_t index)
{
    auto* timer = static_cast<Timer*>(entry->timers->entries[index]);
    // A callback can get here for the very timer that is calling it. The list gives up its
    // reference below, so without an extra one the timer could be deleted under its own update().
    // The aborted flag tells runTimers() to give that reference back, and testing it here limits
    // the extra references to one.
    if (timer == entry->currentTimer && !timer->isAborted()) {
        // Keeps the running timer alive until its update returns.
        timer->retain();
        timer->setAborted();
    }
    // Later timers move down by one. With A, B, C and B running at index 1, removing A puts B at
    // 0, so timerIndex drops to 0 and the walk's increment lands on C.
    zcArrayRemoveObjectAtIndex(entry->timers, index, true);
    // The pass in progress then continues with the right neighbour.
    if (index <= entry->timerIndex)
        --entry->timerIndex;

    if (entry->timers->used == 0) {
        // runTimers() still reads the running target's entry after the callback returns, so that
        // entry is only flagged here and removed once its timers have been walked.
        if (entry == _currentTarget)
            _currentTargetSalvaged = true;
        else
            removeTimerEntry(entry);
    }
}

// -- Scheduler: scheduling timers -------------------------------------------------------

// The target's entry; a new one takes the paused flag, an existing one keeps its own.
_hashSelectorEntry* Scheduler::timerEntryFor(void* hashKey, bool paused)
{
    // A pause therefore outlasts new scheduling: a timer added to a target with a paused entry
    // waits for resumeTarget(), even when it is scheduled with paused false.
    _hashSelectorEntry* entry = findTimerEntry(hashKey);
    return entry ? entry : addTimerEntry(hashKey, paused);
}

// The first timer of the kind that is not exhausted and matches; scheduling again restarts it.
template <typename TimerKind, typename Matches>
TimerKind* Scheduler::findLiveTimer(_hashSelectorEntry* entry, Matches matches)
{
    if (!entry->timers)
        return nullptr;
    for (std::int64_t i = 0; i < entry->timers->used; ++i) {
        auto* timer = dynamic_cast<TimerKind*>(entry->timers->entries[i]);
        // A timer making its last call is already exhausted and does not match, so a callback that
        // schedules itself again from there gets a new timer.
        if (timer && !timer->isExhausted() && matches(timer))
            return timer;
    }
    return nullptr;
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    _hashSelectorEntry* entry = timerEntryFor(keyFor(target), paused);
    if (auto* live = findLiveTimer<TimerTargetCallback>(entry, [&](auto* t) { return t->getKey() == key; })) {
        // Only the timing is renewed. The timer keeps its place in the list and the callback it
        // was created with; the one passed in is not used.
        live->setupTimerWithInterval(interval, repeat, delay);
        return;
    }

    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    appendTimer(entry, timer);
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, ZC_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    _hashSelectorEntry* entry = timerEntryFor(keyFor(target), paused);
    if (auto* live = findLiveTimer<TimerTargetSelector>(entry, [&](auto* t) { return t->getSelector() == selector; })) {
        live->setupTimerWithInterval(interval, repeat, delay);
        return;
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    appendTimer(entry, timer);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, ZC_REPEAT_FOREVER, 0.0f, paused);
}

// -- Scheduler: removing timers ---------------------------------------------------------

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (key.empty())
        return;
    _hashSelectorEntry* entry = findTimerEntry(keyFor(target));
    if (!entry)
        return;
    for (std::int64_t i = 0; i < entry->timers->used; ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(entry->timers->entries[i]);
        if (timer && timer->getKey() == key) {
            removeTimerAt(entry, i);
            // removeTimerAt() may have freed the entry along with its last timer, so entry must
            // not be read again after it.
            return;
        }
    }
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target)
{
    if (!selector)
        return;
    _hashSelectorEntry* entry = findTimerEntry(keyFor(target));
    if (!entry)
        return;
    for (std::int64_t i = 0; i < entry->timers->used; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(entry->timers->entries[i]);
        if (timer && timer->getSelector() == selector) {
            removeTimerAt(entry, i);
            return;
        }
    }
}

// May be called from one of the target's own timer callbacks: the running timer gets the same
// extra reference as in removeTimerAt(), and the entry is left for runTimers() to remove.
void Scheduler::unscheduleAllForTarget(void* target)
{
    void* hashKey = keyFor(target);
    if (_hashSelectorEntry* entry = findTimerEntry(hashKey)) {
        Timer* running = entry->currentTimer;
        if (running && !running->isAborted() && zcArrayContainsObject(entry->timers, running)) {
            running->retain();
            running->setAborted();
        }
        zcArrayRemoveAllObjects(entry->timers);
        if (entry == _currentTarget)
            _currentTargetSalvaged = true;
        else
            removeTimerEntry(entry);
    }
    unscheduleUpdate(hashKey);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    for (_hashSelectorEntry* entry = _timersHead; entry;) {
        // Read first, because the call below may delete the entry. Timers carry no priority, so
        // minPriority does not spare them here.
        _hashSelectorEntry* next = entry->next;
        unscheduleAllForTarget(entry->target);
        entry = next;
    }

    auto sweep = [this, minPriority](UpdateList& list) {
        for (_listEntry* entry = list.head; entry;) {
            _listEntry* next = entry->next;
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
            entry = next;
        }
    };
    // Each list covers one range of priorities, so whole lists can be passed over: with
    // minPriority 1 the negative and zero lists cannot hold a match, and only the positive one is
    // checked entry by entry.
    if (minPriority < 0)
        sweep(_updatesNegList);
    if (minPriority <= 0)
        sweep(_updates0List);
    sweep(_updatesPosList);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    _hashSelectorEntry* entry = findTimerEntry(keyFor(target));
    if (!entry)
        return false;
    for (std::int64_t i = 0; i < entry->timers->used; ++i) {
        auto* timer = dynamic_cast<TimerTargetCallback*>(entry->timers->entries[i]);
        // A timer making its last call is still in the list but already counts as not scheduled,
        // in step with findLiveTimer().
        if (timer && timer->getKey() == key && !timer->isExhausted())
            return true;
    }
    return false;
}

bool Scheduler::isScheduled(ScheduleSelector selector, const Ref* target) const
{
    _hashSelectorEntry* entry = findTimerEntry(keyFor(target));
    if (!entry)
        return false;
    for (std::int64_t i = 0; i < entry->timers->used; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(entry->timers->entries[i]);
        if (timer && timer->getSelector() == selector && !timer->isExhausted())
            return true;
    }
    return false;
}

// -- Scheduler: update entries ----------------------------------------------------------

void Scheduler::insertUpdateEntry(UpdateList& list, const ScheduleCallback& callback, void* key, int priority,
                                  bool paused)
{
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = key;
    entry->priority = priority;
    entry->paused = paused;

    // Appending is the common case (all of priority 0) and needs no search.
    _listEntry* before = nullptr;
    // The list stays in ascending priority, with equal priorities in order of arrival. Putting 3
    // into 1, 3, 5 walks past 1 and 3 and links the entry before 5. The walk needs no null check,
    // because the tail is known to have a greater priority.
    if (list.tail && list.tail->priority > priority) {
        before = list.head;
        while (before->priority <= priority)
            before = before->next;
    }
    if (before) {
        entry->next = before;
        entry->prev = before->prev;
        if (before->prev)
            before->prev->next = entry;
        else
            list.head = entry;
        before->prev = entry;
    } else {
        entry->prev = list.tail;
        if (list.tail)
            list.tail->next = entry;
        else
            list.head = entry;
        list.tail = entry;
    }

    _hashForUpdates[key] = UpdateRecord{&list, entry};
}

void Scheduler::unlinkUpdateEntry(UpdateList& list, _listEntry* entry)
{
    // The entry's own links stay, so a pass that saved it as the next one can step over it.
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        list.head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        list.tail = entry->prev;
}

void Scheduler::schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused)
{
    void* hashKey = keyFor(target);
    auto it = _hashForUpdates.find(hashKey);
    if (it != _hashForUpdates.end()) {
        // With an unchanged priority the existing entry stays as it is, and neither callback nor
        // paused is applied. Another priority means another place in the sorted lists, so the
        // entry is replaced.
        if (it->second.entry->priority == priority)
            return;
        unscheduleUpdate(hashKey);
    }

    if (!callback)
        ZPLogMessage("Scheduler: per-frame update scheduled without a callback; it will do nothing");

    if (priority == 0)
        insertUpdateEntry(_updates0List, callback, hashKey, priority, paused);
    else if (priority < 0)
        insertUpdateEntry(_updatesNegList, callback, hashKey, priority, paused);
    else
        insertUpdateEntry(_updatesPosList, callback, hashKey, priority, paused);
}

void Scheduler::unscheduleUpdate(void* target)
{
    auto it = _hashForUpdates.find(keyFor(target));
    if (it == _hashForUpdates.end())
        return;
    _listEntry* entry = it->second.entry;
    unlinkUpdateEntry(*it->second.list, entry);
    _hashForUpdates.erase(it);

    // During a pass this may be the entry whose callback is running, or the one saved as next. It
    // is marked so that runUpdateList() skips it, and finishPass() deletes it. Its hash record is
    // already gone, so the target can be scheduled again at once.
    if (_updateHashLocked) {
        entry->markedForDeletion = true;
        _updateDeleteVector.push_back(entry);
    } else {
        delete entry;
    }
}

// -- Scheduler: pausing -----------------------------------------------------------------

void Scheduler::pauseTarget(void* target)
{
    void* hashKey = keyFor(target);
    // The flag lives in the entries, not with the target: pausing a target that has none leaves no
    // trace, and whatever is scheduled for it later follows its own paused argument.
    if (_hashSelectorEntry* entry = findTimerEntry(hashKey))
        entry->paused = true;
    auto it = _hashForUpdates.find(hashKey);
    if (it != _hashForUpdates.end())
        it->second.entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    void* hashKey = keyFor(target);
    if (_hashSelectorEntry* entry = findTimerEntry(hashKey))
        entry->paused = false;
    auto it = _hashForUpdates.find(hashKey);
    if (it != _hashForUpdates.end())
        it->second.entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const
{
    void* hashKey = keyFor(target);
    // The timer entry answers first. The two flags can differ, since each entry takes its own
    // paused argument when it is created.
    if (_hashSelectorEntry* entry = findTimerEntry(hashKey))
        return entry->paused;
    auto it = _hashForUpdates.find(hashKey);
    if (it != _hashForUpdates.end())
        return it->second.entry->paused;
    return false;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority)
{
    // Targets that were paused before the call go into the set too, so resumeTargets() will resume
    // them as well. A null target is stored as nullptr, which resumeTarget() maps back to its key.
    std::set<void*> paused;
    for (_hashSelectorEntry* entry = _timersHead; entry; entry = entry->next) {
        entry->paused = true;
        paused.insert(targetFor(entry->target));
    }

    auto sweep = [&paused, minPriority](const UpdateList& list) {
        for (_listEntry* entry = list.head; entry; entry = entry->next) {
            if (entry->priority >= minPriority) {
                entry->paused = true;
                paused.insert(targetFor(entry->target));
            }
        }
    };
    if (minPriority < 0)
        sweep(_updatesNegList);
    if (minPriority <= 0)
        sweep(_updates0List);
    sweep(_updatesPosList);
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targetsToResume)
{
    for (void* target : targetsToResume)
        resumeTarget(target);
}

// -- Scheduler: main-thread queue -------------------------------------------------------

// A function held for its refresh joins the queue then, so it still runs at the end of a pass
// (and not while the director is stopped).
void Scheduler::enqueueWhenDue(const void* owner, std::function<void()> function)
{
    static_cast<Scheduler*>(const_cast<void*>(owner))->enqueue(std::move(function));
}

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    // The function is not moved into this call, because a false result means it is still needed
    // for enqueue(). The scheduler is passed as the owner and comes back as such in
    // enqueueWhenDue().
    if (zhost::HostHandOver::instance().postInScope(function, this, &Scheduler::enqueueWhenDue))
        return;
    enqueue(std::move(function));
}

void Scheduler::enqueue(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
    // Updated under the lock to match the vector, so that runQueuedFunctions() can recognise an
    // empty queue without locking.
    _functionsQueued.store(_functionsToPerform.size(), std::memory_order_release);
}

void Scheduler::performFunctionInMainThread(const zhost::HandOverTicket& ticket, std::function<void()> function,
                                            bool answered)
{
    if (zhost::HostHandOver::instance().post(ticket, function, this, answered, 0, &Scheduler::enqueueWhenDue))
        return;
    performFunctionInMainThread(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInMainThread()
{
    zhost::HostHandOver::instance().dropOwner(this);
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        dropped.swap(_functionsToPerform);
        _functionsQueued.store(0, std::memory_order_release);
    }
    // Destroyed outside the lock: a destructor may queue again.
}

void Scheduler::runQueuedFunctions()
{
    // A function queued just after this read is not lost; it waits for the next pass.
    if (_functionsQueued.load(std::memory_order_acquire) == 0)
        return;

    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Taking the whole batch out lets the functions run without the lock, so they can queue
        // more work without deadlocking. What they queue lands in the emptied member vector and
        // runs in a later pass, so a function that keeps queueing itself cannot hold up this one.
        batch.swap(_functionsToPerform);
        _functionsQueued.store(0, std::memory_order_release);
    }

    // One failing function must not cost the others their turn: they carry results
    // that callers are waiting for.
    for (auto& function : batch) {
        if (!function) {
            ZPLogMessage("Scheduler: skipped an empty function queued for the main thread");
            continue;
        }
        try {
            function();
        } catch (const std::exception& e) {
            ZPLogMessage(std::string("Scheduler: a function queued for the main thread failed: ") + e.what());
        } catch (...) {
            ZPLogMessage("Scheduler: a function queued for the main thread failed with an unknown exception");
        }
    }
}

// -- Scheduler: the pass ----------------------------------------------------------------

void Scheduler::runUpdateList(const UpdateList& list, float dt)
{
    for (_listEntry* entry = list.head; entry;) {
        // Saved before the callback runs, so an entry which that callback inserts directly behind
        // this one is first reached in the next pass. The pointer stays valid because
        // unscheduleUpdate() puts off deletion during a pass.
        _listEntry* next = entry->next;
        if (!entry->paused && !entry->markedForDeletion && entry->callback)
            entry->callback(dt);
        entry = next;
    }
}

void Scheduler::runTimers(float dt)
{
    for (_hashSelectorEntry* entry = _timersHead; entry;) {
        // Marks the entry as in use, so that the removal methods leave it linked and set the
        // salvaged flag instead of freeing it.
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        // Read once per target: a callback that pauses its own target still lets that target's
        // remaining timers run in this pass.
        if (!entry->paused) {
            // The list may shrink or grow meanwhile; timers appended now still run.
            for (entry->timerIndex = 0; entry->timerIndex < entry->timers->used; ++entry->timerIndex) {
                auto* timer = static_cast<Timer*>(entry->timers->entries[entry->timerIndex]);
                entry->currentTimer = timer;
                timer->update(dt);
                entry->currentTimer = nullptr;
                // Gives back the extra reference taken when the running timer was removed. It may
                // be the last one, so timer must not be used afterwards.
                if (timer->isAborted())
                    timer->release();
            }
        }

        // Read after the callbacks, since they may have freed the following entry or appended a
        // new one. The current entry is still linked, because its own removal was put off.
        _hashSelectorEntry* next = entry->next;
        // The count is tested again because a callback can unschedule the last timer and then
        // schedule another, in which case the entry is still needed.
        if (_currentTargetSalvaged && entry->timers->used == 0) {
            _currentTarget = nullptr;
            removeTimerEntry(entry);
        }
        entry = next;
    }
    _currentTarget = nullptr;
}

void Scheduler::finishPass()
{
    if (_hashSelectorEntry* entry = _currentTarget) {
        // Only reached when a callback threw out of the timer walk.
        if (Timer* timer = entry->currentTimer) {
            entry->currentTimer = nullptr;
            if (timer->isAborted())
                timer->release();
        }
        if (_currentTargetSalvaged && entry->timers->used == 0)
            removeTimerEntry(entry);
    }
    // The per-frame lists have been walked or abandoned by now, so no saved next pointer still
    // leads to these entries.
    for (_listEntry* entry : _updateDeleteVector)
        delete entry;
    _updateDeleteVector.clear();
    _updateHashLocked = false;
    _currentTarget = nullptr;
    _currentTargetSalvaged = false;
}

void Scheduler::update(float dt)
{
    _updateHashLocked = true;
    // Applies to timers and per-frame callbacks alike: at a time scale of 0.5, a dt of 0.04
    // reaches them as 0.02.
    dt *= _timeScale;

    {
        // Leaves the scheduler consistent even when a callback throws out of the pass.
        struct PassEnd {
            Scheduler* scheduler;
            ~PassEnd() { scheduler->finishPass(); }
        } passEnd{this};

        runUpdateList(_updatesNegList, dt);
        runUpdateList(_updates0List, dt);
        runUpdateList(_updatesPosList, dt);
        runTimers(dt);
    }

    // Runs after finishPass(), so queued functions find the tables unlocked and their removals
    // take effect at once. If a callback throws, this is not reached and the queue is kept for a
    // later pass.
    runQueuedFunctions();
}

}  // namespace zcore
