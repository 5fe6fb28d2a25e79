/*
 * Finds the event that runs now by comparing the stored start and end dates with the synced server
 * clock, and reads its columns and game settings. The public getters go through getCurrentEvent,
 * and those for the games then pass its row to gameSettings, which parses the JSON again at each
 * call. Two getters called in a row may therefore see different events if one ends in between. The
 * first use of sharedManager also registers the hook through which the reward pipeline asks for
 * the event's key and currency name.
 */
#include "Season/KaloEventManager.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloRewardSeams.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace kalo_event_manager_detail {

using json = nlohmann::json;

constexpr const char* kTimingAlert = "Exception lookin for timing of event";
constexpr const char* kGamesAlert = "Failed to parse games";

void developerAlert(const std::string& text)
{
    ZPLogMessage("KaloEventManager: " + text);
    ZPAlertMessage(text);
}

// The running event's "games" object member, or nothing. Broken JSON raises the alert and
// gives nothing; a missing member or a parent that is not an object gives nothing quietly.
std::optional<json> gameSettings(const ZPRow& event, const char* game, const char* alert)
{
    if (!event.exists)
        return std::nullopt;
    const json games = ZPJSON::parseOutside(event["games"]);
    if (games.is_discarded()) {
        developerAlert(alert);
        return std::nullopt;
    }
    if (!games.is_object())
        return std::nullopt;
    const auto found = games.find(game);
    if (found == games.end() || !found->is_object())
        return std::nullopt;
    // Returned as a copy, because games is destroyed when this function ends.
    return *found;
}

// The server's milliseconds with six decimals, the form the store's dates are compared in.
std::string nowMillisecondsText()
{
    // The clock gives seconds and the dates are in milliseconds: 1700000000.5 becomes
    // "1700000000500.000000".
    return ZPString::doubleToStringWithDecimalCount(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0, 6);
}

// Answers the reward pipeline's questions about the running event.
class EventCurrencyFromManager : public KaloEventCurrencyHook {
public:
    std::string getCurrentEventCurrencyName() override
    {
        return KaloEventManager::sharedManager()->getCurrentEventCurrencyName();
    }
    std::string getCurrentEventKey() override { return KaloEventManager::sharedManager()->getCurrentEventKey(); }
};

}  // namespace kalo_event_manager_detail

KaloEventManager* KaloEventManager::sharedManager()
{
    // Never destroyed: screens and the reward pipeline's hook reach it until the process ends.
    static KaloEventManager* const instance = [] {
        // The hook answers through sharedManager, so it must not be asked during registration:
        // that would enter this initialiser a second time before instance is set.
        KaloEventCurrencyHook::registerHook(
            std::make_shared<kalo_event_manager_detail::EventCurrencyFromManager>());
        return new KaloEventManager();
    }();
    return instance;
}

ZPRow KaloEventManager::getCurrentEvent()
{
    using namespace kalo_event_manager_detail;
    const std::string now = nowMillisecondsText();
    std::vector<ZPRow> usable;
    // The store compares the dates as numbers, so both bounds stay strict.
    for (ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
             "KaloEvent", "startDate < " + now + " AND endDate > " + now)) {
        // Rows are filtered before they are counted, so an unusable row that overlaps the running
        // event does not trigger the alert for multiple events.
        if (row.isUsable())
            usable.push_back(std::move(row));
    }
    if (usable.size() > 1) {
        developerAlert("MULTIPLE EVENTS RUNNING. THIS IS NOT SUPPORTED. Not running any");
        return ZPRow();
    }
    if (usable.empty())
        return ZPRow();
    return usable.front();
}

bool KaloEventManager::isEventRunning()
{
    return getCurrentEvent().exists;
}

std::string KaloEventManager::getCurrentEventKey()
{
    // The row is a temporary that dies with this statement; returning the string by value keeps
    // the text alive for the caller.
    return getCurrentEvent()["key"];
}

std::string KaloEventManager::getCurrentEventName()
{
    return getCurrentEvent()["name"];
}

std::string KaloEventManager::getCurrentEventCurrencyName()
{
    return getCurrentEvent()["currencyName"];
}

double KaloEventManager::getCurrentEventEndDate()
{
    const ZPRow event = getCurrentEvent();
    if (!event.exists)
        return 0.0;
    // strtod gives 0 for text that does not start with a number, the same answer as for no event.
    return std::strtod(event["endDate"].c_str(), nullptr);
}

// Adds the wait to the time of the last game, all in seconds. With WaitMinutes 30 and a last game
// at 1000000 ms, the next one is due at 1800 + 1000 = 2800; a clock at 2500 gives 300, and one at
// 2800 or later gives 0. Callers must keep -1 apart from 0, since -1 means there is no wait to
// read, not that the game is ready.
double KaloEventManager::waitSecondsForGame(const char* game, double lastPlayedMs)
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> settings = gameSettings(getCurrentEvent(), game, kTimingAlert);
    if (!settings)
        return -1.0;
    const auto minutes = settings->find("WaitMinutes");
    if (minutes == settings->end())
        return -1.0;
    if (!minutes->is_number()) {
        developerAlert(kTimingAlert);
        return -1.0;
    }
    const double next = minutes->get<double>() * 60.0 + lastPlayedMs / 1000.0;
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    return now > next ? 0.0 : next - now;
}

double KaloEventManager::getRangeGameWaitSeconds()
{
    return waitSecondsForGame("Range", ZPProductUserManager::sharedManager()->lastEventRangeDate);
}

double KaloEventManager::getTriviaGameWaitSeconds()
{
    return waitSecondsForGame("Trivia", ZPProductUserManager::sharedManager()->lastTriviaDate);
}

std::string KaloEventManager::getRangeGameLimits()
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> range = gameSettings(getCurrentEvent(), "Range", kGamesAlert);
    // The contains test has to come first: operator[] on a const json object may not be used with
    // a key that is absent.
    if (!range || !range->contains("Limit"))
        return "";
    const json& limit = (*range)["Limit"];
    if (!limit.is_string()) {
        developerAlert(kGamesAlert);
        return "";
    }
    return limit.get<std::string>();
}

std::vector<std::string> KaloEventManager::getRangeGameTags()
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> range = gameSettings(getCurrentEvent(), "Range", kGamesAlert);
    if (!range || !range->contains("Tags"))
        return {};
    const json& tags = (*range)["Tags"];
    std::vector<std::string> out;
    if (!tags.is_array()) {
        developerAlert(kGamesAlert);
        return {};
    }
    for (const json& tag : tags) {
        if (!tag.is_string()) {
            // One bad tag empties the whole list. Keeping the rest would ask for fewer tags than
            // the event lists and let more ranges through.
            developerAlert(kGamesAlert);
            return {};
        }
        out.push_back(tag.get<std::string>());
    }
    return out;
}

std::vector<int> KaloEventManager::getTriviaGameThresholds()
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> trivia = gameSettings(getCurrentEvent(), "Trivia", kGamesAlert);
    if (!trivia || !trivia->contains("Thresholds"))
        return {};
    const json& thresholds = (*trivia)["Thresholds"];
    if (!thresholds.is_array()) {
        developerAlert(kGamesAlert);
        return {};
    }
    std::vector<int> out;
    for (const json& value : thresholds) {
        const std::optional<int> threshold = ZPJSONValue::as<int>(value);
        if (!threshold) {
            // All or nothing, because a threshold's position tells its tier; leaving one out would
            // move the later ones down a tier.
            developerAlert(kGamesAlert);
            return {};
        }
        out.push_back(*threshold);
    }
    return out;
}

std::vector<std::string> KaloEventManager::getTriviaGameRewardImages()
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> trivia = gameSettings(getCurrentEvent(), "Trivia", kGamesAlert);
    if (!trivia || !trivia->contains("Rewards"))
        return {};
    const json& rewards = (*trivia)["Rewards"];
    if (!rewards.is_array()) {
        developerAlert(kGamesAlert);
        return {};
    }
    std::vector<std::string> out;
    for (const json& reward : rewards) {
        // A skipped reward leaves no gap, so positions here can differ from those in "Rewards": if
        // the second of three has no "ImageKey", the third one's image is at index 1.
        if (!reward.is_object() || !reward.contains("ImageKey"))
            continue;
        const json& image = reward["ImageKey"];
        if (!image.is_string()) {
            developerAlert(kGamesAlert);
            // Unlike the tags and thresholds, the images read before the broken one are kept.
            return out;
        }
        out.push_back(image.get<std::string>());
    }
    return out;
}

int KaloEventManager::getTriviaGameTime()
{
    using namespace kalo_event_manager_detail;
    const std::optional<json> trivia = gameSettings(getCurrentEvent(), "Trivia", kGamesAlert);
    if (!trivia || !trivia->contains("GameTime"))
        return kDefaultTriviaGameTime;
    const std::optional<int> time = ZPJSONValue::as<int>((*trivia)["GameTime"]);
    if (!time) {
        developerAlert(kGamesAlert);
        return kDefaultTriviaGameTime;
    }
    return *time;
}

void KaloEventManager::debugEventWithKey(const std::string& key)
{
    // Looked up by key alone, without a test of dates or usability, so an event that is not
    // running can be recorded too. The check comes before the assignments, so an unknown key
    // leaves an earlier record in place.
    const ZPRow event = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloEvent", key);
    if (!event.exists) {
        ZPShowMessage("You cannot debug an event that does not exist", "EVENT NOT FOUND");
        return;
    }
    debugEventActive = true;
    debugEventKey = key;
    debugEventEndDate = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0 + kDebugEventLengthMs;
}
