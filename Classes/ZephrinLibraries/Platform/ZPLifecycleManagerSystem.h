#pragma once

// A long-lived service that the lifecycle manager resets, starts and informs at fixed points
// of start-up and of a play session. Implementers are process-wide singletons; the manager
// keeps plain pointers to them in its systems list and never deletes them.
class ZPLifecycleManagerSystem {
public:
    // At the start of every start and reset, systems in list order.
    virtual void reset() = 0;
    // After the start-up data has arrived, in list order; false stops start-up at this system.
    virtual bool startup() = 0;
    // When start-up has finished, just before the app is running.
    virtual void completeWithoutErrors() {}
    // On entering the background.
    virtual void didEnterBackground() {}
    // On returning to the foreground when no new session starts.
    virtual void willEnterForegroundWithoutReset() {}

protected:
    ZPLifecycleManagerSystem() = default;
    ZPLifecycleManagerSystem(const ZPLifecycleManagerSystem&) = default;
    ZPLifecycleManagerSystem& operator=(const ZPLifecycleManagerSystem&) = default;
    // Never deleted through this interface.
    ~ZPLifecycleManagerSystem() = default;
};
