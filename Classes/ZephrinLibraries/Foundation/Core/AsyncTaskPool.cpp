/*
 * Carries a task to its queue's worker thread and its callback back to the main thread. The worker
 * runs the task with no queue lock held, then passes the callback to a hand-off that either calls
 * the installed poster or stores it. That hand-off is separate from the pool object, so callbacks
 * already posted outlive destroyInstance(). Separate mutexes guard the pool pointer, each queue
 * and the hand-off.
 */
#include "Foundation/Core/AsyncTaskPool.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "Foundation/Core/ZCLog.h"

namespace zcore {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;

namespace {
std::mutex& instanceMutex()
{
    // A local static is built on first use, and the language makes that safe when several threads
    // arrive at once.
    static std::mutex mutex;
    return mutex;
}

// The mutex guards both members; callbacks are added to pending only while poster is empty.
struct MainThreadHandOff {
    std::mutex mutex;
    AsyncTaskPool::MainThreadPoster poster;
    std::deque<std::function<void()>> pending;
};

MainThreadHandOff& handOff()
{
    static MainThreadHandOff state;
    return state;
}

// A failing task or callback is logged; it must not take its thread (or the queue) down.
void runGuarded(const std::function<void()>& function, const char* what)
{
    // An exception that left a thread's function would end the whole program through
    // std::terminate.
    try {
        function();
    } catch (const std::exception& e) {
        log("AsyncTaskPool: %s failed: %s", what, e.what());
    } catch (...) {
        log("AsyncTaskPool: %s failed", what);
    }
}
}  // namespace

// Setting _stop under the lock keeps the worker from missing it between its check and its sleep.
// The join comes after the lock is released, because the worker needs that mutex to see _stop. It
// must not run on the worker itself, since a thread cannot join itself.
AsyncTaskPool::ThreadTasks::~ThreadTasks()
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        _tasks.clear();
        _taskCallBacks.clear();
    }
    _condition.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void AsyncTaskPool::ThreadTasks::enqueue(TaskCallBack callback, void* callbackParam,
                                         std::function<void()> task, zhost::HandOverTicket ticket)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop)
            return;
        // The thread starts before anything is queued, so a failed start leaves both deques
        // unchanged: this task and its callback are dropped, and the next enqueue tries again. A
        // new worker waits on the mutex until this block ends.
        if (!_thread.joinable()) {
            try {
                _thread = std::thread(&ThreadTasks::run, this);
            } catch (const std::system_error& e) {
                log("AsyncTaskPool: cannot start a worker thread: %s", e.what());
                return;
            }
        }
        // The two deques run in parallel: the same position holds a task and its callback, so they
        // are pushed, popped and cleared together under one lock.
        _tasks.push_back(std::move(task));
        _taskCallBacks.push_back(AsyncTaskCallBack{std::move(callback), callbackParam, std::move(ticket)});
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            // The condition is rechecked on each wake, which covers spurious wakes and a task
            // queued before the wait began.
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop && _tasks.empty())
                return;
            task = std::move(_tasks.front());
            callback = std::move(_taskCallBacks.front());
            _tasks.pop_front();
            _taskCallBacks.pop_front();
        }
        // The scope takes the ticket out of the callback record and lasts through both the task
        // and the posting of its callback.
        const zhost::HandOverScope scope(std::move(callback.ticket));
        runGuarded(task, "task");
        // Reached even when the task threw, so the callback runs after a failure too and is not
        // told of it.
        AsyncTaskPool::postToMainThread([callback = std::move(callback)] {
            if (callback.callback)
                callback.callback(callback.callbackParam);
        });
    }
}

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    // If memory runs out, the pointer stays null and null is returned; the next call tries again.
    if (!s_asyncTaskPool)
        s_asyncTaskPool = new (std::nothrow) AsyncTaskPool();
    return s_asyncTaskPool;
}

void AsyncTaskPool::destroyInstance()
{
    AsyncTaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        // The pointer is detached before the delete, so a getInstance() call made during the join
        // cannot return the pool being destroyed.
        pool = s_asyncTaskPool;
        s_asyncTaskPool = nullptr;
    }
    // Joining happens outside the lock, so a running task may still reach getInstance().
    delete pool;
}

void AsyncTaskPool::enqueue(TaskType type, TaskCallBack callback, void* callbackParam,
                            std::function<void()> task)
{
    // TASK_MAX_TYPE is the array size, not a queue: 0 to 2 pass, while 3 is logged and dropped
    // without its callback.
    if (type < TASK_IO || type >= TASK_MAX_TYPE) {
        log("AsyncTaskPool: no queue %d, task dropped", static_cast<int>(type));
        return;
    }
    // TASK_IO and TASK_OTHER both count as Local. The ticket is asked for here, on the calling
    // thread, before the worker can see the task.
    const auto kind = type == TASK_NETWORK ? zhost::HostHandOver::Kind::Network : zhost::HostHandOver::Kind::Local;
    _threadTasks[type].enqueue(std::move(callback), callbackParam, std::move(task),
                               zhost::HostHandOver::instance().ask(kind));
}

void AsyncTaskPool::postToMainThread(std::function<void()> function)
{
    // Posting under the lock keeps each queue's callbacks in order, also while a newly
    // installed poster takes over the waiting ones.
    MainThreadHandOff& state = handOff();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The poster is called with the mutex held, and std::mutex is not recursive, so a poster must
    // not call back into this hand-off.
    if (state.poster)
        state.poster(std::move(function));
    else
        state.pending.push_back(std::move(function));
}

void AsyncTaskPool::setMainThreadPoster(MainThreadPoster poster)
{
    MainThreadHandOff& state = handOff();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.poster = std::move(poster);
    // With an empty poster, waiting callbacks stay in pending for runPendingCallbacks().
    if (!state.poster)
        return;
    for (auto& function : state.pending)
        state.poster(std::move(function));
    state.pending.clear();
}

std::size_t AsyncTaskPool::runPendingCallbacks()
{
    MainThreadHandOff& state = handOff();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Swapping empties pending at once and lets the callbacks run without the lock, so they
        // can queue new tasks or post again.
        batch.swap(state.pending);
    }
    // Callbacks posted while this batch runs wait for the next call.
    for (const auto& function : batch)
        runGuarded(function, "callback");
    // Callbacks that threw are counted too: with three waiting and the second failing, the third
    // still runs and the result is 3.
    return batch.size();
}

}  // namespace zcore
