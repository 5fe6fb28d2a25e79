#pragma once

#include <atomic>

// The text of every out-of-order read of a product hook.
extern const char* const kZPProductHookOutOfOrderInit;

// Reports an out-of-order read (alert plus log line, alerts being silent here).
void reportProductHookOutOfOrderInit();
// Reports as above, then throws std::logic_error with the same text.
[[noreturn]] void failProductHookOutOfOrderInit();

// The one installed instance of a product hook: the game installs it at launch and keeps it
// for the life of the process. Every hook class derives from ZPProductHook<itself>, so all
// hooks install, read and fail the same way.
template <class Hook>
class ZPProductHook {
public:
    // Stores the instance; a later call replaces it (the earlier one is neither freed nor told).
    static void setSharedManager(Hook* instance) { installed_.store(instance); }

    // The installed instance. Read before one is installed, it reports "Out of order init for
    // manager. Crash is likely" and throws std::logic_error with that text: every caller
    // dereferences the result, so a null would crash at some unrelated place.
    static Hook* sharedManager()
    {
        Hook* instance = installed_.load();
        if (instance == nullptr)
            failProductHookOutOfOrderInit();
        return instance;
    }

    // The installed instance or null, without a report (for code that can do without it).
    static Hook* sharedManagerIfInstalled() { return installed_.load(); }

    // The installed instance, or null after the report (for set-up that goes on without it).
    static Hook* sharedManagerOrReport()
    {
        Hook* instance = installed_.load();
        if (instance == nullptr)
            reportProductHookOutOfOrderInit();
        return instance;
    }

protected:
    ZPProductHook() = default;
    ZPProductHook(const ZPProductHook&) = default;
    ZPProductHook& operator=(const ZPProductHook&) = default;
    ~ZPProductHook() = default;

private:
    static inline constinit std::atomic<Hook*> installed_{nullptr};
};
