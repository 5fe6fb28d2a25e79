#include "Networking/ZPMixpanelHelper.h"

#include <array>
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

constexpr std::array<const char*, 4> kPersonalFields = {"email", "lastIP", "discordID", "name"};

std::string setting(const char* key) {
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string distinctID() {
    std::function<std::string()> provider;
    {
        std::lock_guard<std::mutex> lock(providerMutex);
        provider = distinctIDProvider;
    }
    try {
        if (provider)
            return provider();
        return ZPUniqueID::getDeviceID();
    } catch (const std::exception&) {
        return {};
    }
}

void strip(json& value) {
    if (value.is_object()) {
        for (const char* field : kPersonalFields)
            value.erase(field);
        for (auto& member : value)
            strip(member);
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
    if (data.is_object())
        properties = withoutPersonalFields(data);
    else if (!data.is_null())
        properties["payload"] = withoutPersonalFields(data);
    properties["token"] = token;
    properties["time"] = static_cast<std::int64_t>(std::floor(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds()));
    properties["distinct_id"] = distinctID();
    return json{{"event", eventName}, {"properties", std::move(properties)}};
}

void ZPMixpanelHelper::trackEvent(const std::string& eventName, const json& data, std::function<void()> onSent) {
    const std::string token = setting(kTokenKey);
    const std::string endpoint = setting(kEndpointKey);
    if (token.empty() || endpoint.empty())
        return;
    const json event = makeEvent(eventName, data, token);
    ZPHTTPSessionManager::POSTToURLString(endpoint, {{"data", event.dump(-1, ' ', false, json::error_handler_t::replace)}},
                                          std::move(onSent));
}

void ZPMixpanelHelper::logError(std::string name, json data) {
    trackEvent("Error_" + name, data);
}

void ZPMixpanelHelper::setDistinctIDProvider(std::function<std::string()> provider) {
    std::lock_guard<std::mutex> lock(providerMutex);
    distinctIDProvider = std::move(provider);
}
