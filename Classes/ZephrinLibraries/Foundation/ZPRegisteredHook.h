#pragma once

#include <memory>
#include <utility>

// The one registered instance of an interface through which a lower layer reaches a higher
// one (the higher layer registers it). Each interface derives from ZPRegisteredHook<itself>;
// with nothing registered, registeredHook() is empty and the caller does without.
// Register and read on the main thread.
template <class Hook>
class ZPRegisteredHook {
public:
    // The registered hook; empty when none is.
    static std::shared_ptr<Hook> registeredHook() { return slot(); }
    // Replaces the registered hook (empty unregisters it).
    static void registerHook(std::shared_ptr<Hook> hook) { slot() = std::move(hook); }

protected:
    ZPRegisteredHook() = default;
    ~ZPRegisteredHook() = default;

private:
    static std::shared_ptr<Hook>& slot()
    {
        static std::shared_ptr<Hook> hook;
        return hook;
    }
};
