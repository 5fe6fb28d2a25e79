/*
 * Builds analytics events from game data and posts them to a configured endpoint. An event passes
 * through trackEvent, which needs both a token and an endpoint in the settings, then makeEvent,
 * which keeps listed fields and strips personal ones, and finally the HTTP session manager. Error
 * reports take the same path under a prefixed name. The one piece of shared state is the distinct
 * ID provider, guarded by a mutex.
 */
#include "Networking/ZPMixpanelHelper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUniqueID.h"
#include "Platform/ZPEnvironmentManager.h"

using json = nlohmann::json;

namespace {

std::mutex providerMutex;
std::function<std::string()> distinctIDProvider;

// The only members an event's properties take from its data: what crash records and error
// reports are about, and the player's counters and dates. Whatever else a payload holds (names,
// addresses, identifiers of other services) stays on the device.
constexpr std::array<const char*, 29> kEventFields = {
    "key", "crash", "payload", "DebugInformation", "MT", "N", "MN", "P", "ST",
    "appVersion", "goldCoins", "rubies", "eventCurrency", "skill", "stars", "monthStars", "points", "team",
    "teamPicked", "designCount", "rangeUses", "totalRangeUses", "tradeCount", "totaliAP", "dateCreated",
    "dateModified", "subscribedUntil", "seasonPassUntil", "seasonPassPerksUntil"};

// Personal member names, compared without regard to case; any name holding "email" counts too.
constexpr std::array<const char*, 5> kPersonalFields = {"lastip", "ip", "ipaddress", "discordid", "name"};

std::string fieldNameLowered(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "UserEmail" counts because its lowered form contains "email", and "Name" because it equals a
// listed entry; "username" does not, since the list is matched whole.
bool isPersonalField(const std::string& name) {
    const std::string lower = fieldNameLowered(name);
    if (lower.find("email") != std::string::npos)
        return true;
    return std::find(kPersonalFields.begin(), kPersonalFields.end(), lower) != kPersonalFields.end();
}

// Matching is exact and case-sensitive: "points" is kept, "Points" is dropped.
bool isEventField(const std::string& name) {
    return std::find(kEventFields.begin(), kEventFields.end(), name) != kEventFields.end();
}

std::string setting(const char* key) {
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string distinctID() {
    std::function<std::string()> provider;
    {
        // The provider is copied under the lock and called after its release, so a slow provider
        // does not block others and one that calls setDistinctIDProvider does not deadlock.
        std::lock_guard<std::mutex> lock(providerMutex);
        provider = distinctIDProvider;
    }
    try {
        if (provider)
            return provider();
        return ZPUniqueID::getDeviceID();
    } catch (const std::exception&) {
        // A failing ID lookup gives an empty ID, so the event can still be built.
        return {};
    }
}

void strip(json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (isPersonalField(it.key())) {
                // erase returns the next element's iterator, so only the other branch advances.
                // {"team": {"name": "x", "points": 3}} becomes {"team": {"points": 3}}.
                it = value.erase(it);
            } else {
                strip(it.value());
                ++it;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            strip(element);
    }
}

}  // namespace

json ZPMixpanelHelper::withoutPersonalFields(const json& value) {
    json copy = value;
    strip(copy);
    return copy;
}

json ZPMixpanelHelper::makeEvent(const std::string& eventName, const json& data, const std::string& token) {
    json properties = json::object();
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it)
            if (isEventField(it.key()))
                properties[it.key()] = it.value();
        // The field list filters only the top level, so objects and arrays nested in kept fields
        // still need stripping.
        strip(properties);
    }
    else if (!data.is_null())
        properties["payload"] = withoutPersonalFields(data);
    properties["token"] = token;
    // The fraction is dropped: 1000.9 is sent as 1000.
    properties["time"] = static_cast<std::int64_t>(std::floor(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds()));
    properties["distinct_id"] = distinctID();
    return json{{"event", eventName}, {"properties", std::move(properties)}};
}

void ZPMixpanelHelper::trackEvent(const std::string& eventName, const json& data, std::function<void()> onSent) {
    const std::string token = setting(kTokenKey);
    const std::string endpoint = setting(kEndpointKey);
    // Without a token or endpoint the event is dropped and onSent does not run.
    if (token.empty() || endpoint.empty())
        return;
    const json event = makeEvent(eventName, data, token);
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw.
    ZPHTTPSessionManager::POSTToURLString(endpoint, {{"data", event.dump(-1, ' ', false, json::error_handler_t::replace)}},
                                          std::move(onSent));
}

void ZPMixpanelHelper::logError(std::string name, json data) {
    trackEvent("Error_" + name, data);
}

// An empty function brings back the device ID as the distinct ID.
void ZPMixpanelHelper::setDistinctIDProvider(std::function<std::string()> provider) {
    std::lock_guard<std::mutex> lock(providerMutex);
    distinctIDProvider = std::move(provider);
}
