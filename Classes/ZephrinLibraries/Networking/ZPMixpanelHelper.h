#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Events for the outside analytics service, posted form-encoded ("data=" + the event JSON)
// to its track endpoint. The project token and the endpoint are settings in the environment
// store; while either is empty analytics is off and nothing is sent. Personal fields never
// leave the device.
class ZPMixpanelHelper {
public:
    ZPMixpanelHelper() = delete;

    // Environment store keys (any level) of the two settings.
    static constexpr const char* kTokenKey = "ZP_Analytics_Token";
    static constexpr const char* kEndpointKey = "ZP_Analytics_Endpoint";

    // Posts the event "Error_" + name with the data as its properties; returns at once, the
    // outcome is ignored.
    static void logError(std::string name, nlohmann::json data);
    // Posts an event under its full name (crash records go under their "key"). onSent, when
    // given, runs later on the main thread only once the service has taken the event; with
    // analytics off, or when the post fails, it never runs.
    static void trackEvent(const std::string& eventName, const nlohmann::json& data,
                           std::function<void()> onSent = {});

    // {"event": name, "properties": {the data's allow-listed members (the crash record's "key" and
    // "crash", report fields, the player's counters and dates), "token", "time" (server seconds),
    // "distinct_id"}}, personal fields removed below them. Data that is not an object goes under
    // "payload".
    static nlohmann::json makeEvent(const std::string& eventName, const nlohmann::json& data, const std::string& token);

    // A copy without personal members at any depth: any name holding "email", and "lastIP",
    // "IP", "IPAddress", "discordID" and "name", all compared without regard to case.
    static nlohmann::json withoutPersonalFields(const nlohmann::json& value);

    // Who the events are about; the identity manager installs the current user's ID. Without
    // one, the device identifier is used.
    static void setDistinctIDProvider(std::function<std::string()> provider);
};
