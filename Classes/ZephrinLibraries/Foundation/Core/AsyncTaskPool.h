#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "Foundation/HostHandOver.h"

namespace zcore {

// Runs work off the main thread on three fixed queues, one worker thread each, and hands
// each task's completion callback back to the main thread.
//
// Tasks of one queue run one at a time in the order they were queued; different queues
// run in parallel. A queue's thread starts when the queue receives its first task.
//
// Callbacks reach the main thread through the main-thread poster. The scheduler installs
// its performFunctionInMainThread there; until a poster is installed, callbacks wait in
// the pool's own queue and run when the main thread calls runPendingCallbacks().
class AsyncTaskPool {
public:
    using TaskCallBack = std::function<void(void*)>;
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    enum TaskType {
        TASK_IO,        // the file utilities' queue
        TASK_NETWORK,
        TASK_OTHER,
        TASK_MAX_TYPE,
    };

    class ThreadTasks {
    public:
        struct AsyncTaskCallBack {
            TaskCallBack callback;
            void* callbackParam = nullptr;
            // The callback's refresh in a headless run (asked when the task is queued).
            zhost::HandOverTicket ticket;
        };

        ThreadTasks() = default;
        // Drops the waiting tasks (and their callbacks), lets a running task finish (its
        // callback is still posted) and joins the thread.
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        // Queues the task; dropped silently once the queue is stopping.
        void enqueue(TaskCallBack callback, void* callbackParam, std::function<void()> task,
                     zhost::HandOverTicket ticket = {});

    private:
        void run();

        std::thread _thread;
        std::deque<std::function<void()>> _tasks;
        std::deque<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
    };

    // The pool, created on first use.
    static AsyncTaskPool* getInstance();
    // Stops and frees the pool; waiting tasks are lost without a callback. The next
    // getInstance() builds a fresh pool.
    static void destroyInstance();

    // Runs the task on the given queue's thread, then posts callback(callbackParam) to the
    // main thread (in a headless run at a refresh fixed by when the task was queued).
    void enqueue(TaskType type, TaskCallBack callback, void* callbackParam, std::function<void()> task);

    // Installs the function that runs work on the main thread (an empty one goes back to
    // the pool's own queue). Callbacks already waiting are handed over in order.
    static void setMainThreadPoster(MainThreadPoster poster);
    // Runs the callbacks waiting in the pool's own queue, in the order they were posted;
    // call on the main thread. Returns how many ran.
    static std::size_t runPendingCallbacks();

private:
    AsyncTaskPool() = default;
    ~AsyncTaskPool() = default;

    static void postToMainThread(std::function<void()> function);

    static AsyncTaskPool* s_asyncTaskPool;
    // Destroyed in reverse order: queue 2 first, then 1, then 0.
    ThreadTasks _threadTasks[TASK_MAX_TYPE];
};

}  // namespace zcore
