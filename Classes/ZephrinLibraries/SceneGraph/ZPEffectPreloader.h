#pragma once

#include <memory>
#include <string>

// The part of the audio manager that node controllers use to preload and release the sound
// effects their packages list. The audio manager implements it and registers itself; with
// nothing registered, preloading and releasing do nothing.
class ZPEffectPreloader {
public:
    virtual ~ZPEffectPreloader() = default;

    // Loads an effect so that it can be played later by that ID.
    virtual void loadEffectWithResourceID(const std::string& resourceID) = 0;
    // Releases a loaded effect; an effect that is not loaded is the implementation's to report.
    virtual void removeEffectWithResourceID(const std::string& resourceID) = 0;

    // The process-wide preloader (main thread only); an empty reference unregisters.
    static void registerPreloader(std::shared_ptr<ZPEffectPreloader> preloader);
    static std::shared_ptr<ZPEffectPreloader> registeredPreloader();

    // Forward to the registered preloader, if any.
    static void loadEffect(const std::string& resourceID);
    static void removeEffect(const std::string& resourceID);
};
