#pragma once

#include <atomic>

// The text of every out-of-order read of a product hook.
extern const char* const kZPProductHookOutOfOrderInit;

// Reports an out-of-order read (alert plus log line, alerts being silent here).
void reportProductHookOutOfOrderInit();
// Reports as above, then throws std::logic_error with the same text.
[[noreturn]] void failProductHookOutOfOrderInit();

// The one installed instance of a product hook: the game installs it at launch and keeps it
// for the life of the process. Every hook class keeps one slot in its own source file and
// forwards setSharedManager/sharedManager to it, so all hooks fail the same way.
template <class Hook>
class ZPProductHook {
public:
    // Stores the instance; a later call replaces it (the earlier one is neither freed nor told).
    void install(Hook* instance) { installed_.store(instance); }

    // The installed instance. Read before one is installed, it reports "Out of order init for
    // manager. Crash is likely" and throws std::logic_error with that text: every caller
    // dereferences the result, so a null would crash at some unrelated place.
    Hook* require() const
    {
        Hook* instance = installed_.load();
        if (instance == nullptr)
            failProductHookOutOfOrderInit();
        return instance;
    }

    // The installed instance or null, without a report.
    Hook* peek() const { return installed_.load(); }

private:
    std::atomic<Hook*> installed_{nullptr};
};
