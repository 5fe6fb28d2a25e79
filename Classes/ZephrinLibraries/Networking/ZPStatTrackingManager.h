#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The session statistics: named counters and named lists, kept in memory until the game
// takes them to send to the server. Safe to call from any thread.
class ZPStatTrackingManager {
public:
    // Made on first use and never destroyed.
    static ZPStatTrackingManager* sharedManager();

    // "BackgroundEntered" += 1
    void markBackgroundEnter();
    // Appends the step to the list "TutorialSteps".
    void markTutorialStepComplete(std::string step);
    // "GunsFired" += 1
    void markGunShootingComplete();
    // "EventTriviaPlayed" += 1
    void markEventTriviaPlayed();
    // "RangeUsed" += 1 and "Range" + the name without its blanks + "Used" += 1
    void markRangeUseComplete(std::string rangeName);
    // Appends the key to the list "SpecialOffers".
    void markSpecialOfferShown(std::string offerKey);

    // Logs "SUBMITTING STATS" and returns {"ToAdd": {counter: n}, "ToAppend": {list: [..]}}
    // (both objects, empty when nothing was marked); the tracker starts empty again.
    nlohmann::json getStatsAndClear();

private:
    ZPStatTrackingManager() = default;

    void addToCounter(const std::string& name, std::int64_t amount);
    void appendToList(const std::string& name, std::string value);

    std::mutex mutex_;
    std::map<std::string, std::int64_t> counters_;
    std::map<std::string, std::vector<std::string>> lists_;
};
