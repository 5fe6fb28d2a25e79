/*
 * Collects counts and text entries under names until getStatsAndClear takes them away as JSON. The
 * marking methods go through addToCounter or appendToList, which lock the same mutex as the
 * collecting step, so a mark lands either in the set being taken or in the next one.
 */
#include "Networking/ZPStatTrackingManager.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"

ZPStatTrackingManager* ZPStatTrackingManager::sharedManager()
{
    static ZPStatTrackingManager* const instance = new ZPStatTrackingManager();
    return instance;
}

void ZPStatTrackingManager::markBackgroundEnter()
{
    addToCounter("BackgroundEntered", 1);
}

void ZPStatTrackingManager::markTutorialStepComplete(std::string step)
{
    appendToList("TutorialSteps", std::move(step));
}

void ZPStatTrackingManager::markGunShootingComplete()
{
    addToCounter("GunsFired", 1);
}

void ZPStatTrackingManager::markEventTriviaPlayed()
{
    addToCounter("EventTriviaPlayed", 1);
}

void ZPStatTrackingManager::markRangeUseComplete(std::string rangeName)
{
    // remove() shifts the kept characters forward and erase() cuts off the tail: "Old Mill"
    // becomes "OldMill" and counts under "RangeOldMillUsed" besides the total.
    rangeName.erase(std::remove(rangeName.begin(), rangeName.end(), ' '), rangeName.end());
    addToCounter("RangeUsed", 1);
    addToCounter("Range" + rangeName + "Used", 1);
}

void ZPStatTrackingManager::markSpecialOfferShown(std::string offerKey)
{
    appendToList("SpecialOffers", std::move(offerKey));
}

nlohmann::json ZPStatTrackingManager::getStatsAndClear()
{
    ZPLogMessage("SUBMITTING STATS");
    std::map<std::string, std::int64_t> counters;
    std::map<std::string, std::vector<std::string>> lists;
    {
        // Swapping with empty maps reads and clears under one lock, so no mark falls in between.
        // The JSON is built after the lock is released, which keeps marking threads from waiting
        // for it.
        std::lock_guard<std::mutex> lock(mutex_);
        counters.swap(counters_);
        lists.swap(lists_);
    }
    nlohmann::json toAdd = nlohmann::json::object();
    for (const auto& [name, count] : counters)
        toAdd[name] = count;
    nlohmann::json toAppend = nlohmann::json::object();
    for (auto& [name, values] : lists)
        toAppend[name] = std::move(values);
    return {{"ToAdd", std::move(toAdd)}, {"ToAppend", std::move(toAppend)}};
}

void ZPStatTrackingManager::addToCounter(const std::string& name, std::int64_t amount)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A name not seen before starts at 0, because operator[] value-initialises the new entry.
    counters_[name] += amount;
}

void ZPStatTrackingManager::appendToList(const std::string& name, std::string value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lists_[name].push_back(std::move(value));
}
