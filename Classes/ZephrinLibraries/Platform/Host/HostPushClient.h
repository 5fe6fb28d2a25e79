#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zhost {

struct HostOptions;

// The push-notification client. This machine has no push service: every call is a journal
// entry {"event": "push.<call>", ...}, so what the game tells the service can be checked.
class HostPushClient {
public:
    HostPushClient() = delete;

    // With a device token in the launch options (--push-token, hex text such as "0aff"), the
    // registration answers: the token's bytes reach the application delegate's
    // didRegisterForRemoteNotifications through the main queue. A token that is not an even
    // number of hex digits is reported and not delivered.
    static void start(const std::string& pushAppID, const HostOptions& launchOptions);
    static void start(const std::string& pushAppID);
    static void login(const std::string& externalUserID);
    static void addEmail(const std::string& email);
    static void addTag(const std::string& key, const std::string& value);
    static void optIn();

    // A push as the service delivers one: journalled as {"event": "push.received", "payload"}
    // and handed to the application delegate's didReceiveRemoteNotification through the main
    // queue. The payload is an object (a script line is checked before the run).
    static void deliverRemoteNotification(const nlohmann::json& payload);
};

}  // namespace zhost
