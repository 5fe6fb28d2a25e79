#pragma once

// Knows which thread is the main (drawing) thread; code that touches the graphics
// context asks before it does.
class ZPThreading {
public:
    // Records the calling thread as the main thread (done once at launch).
    static void setMainThreadToCurrentThread();
    // True only when a main thread has been recorded and the caller is that thread.
    static bool isMainThread();
};
