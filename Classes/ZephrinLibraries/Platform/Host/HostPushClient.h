#pragma once

#include <string>

namespace zhost {

// The push-notification client. This machine has no push service: every call is a journal
// entry {"event": "push.<call>", ...}, so what the game tells the service can be checked.
class HostPushClient {
public:
    HostPushClient() = delete;

    static void start(const std::string& pushAppID);
    static void login(const std::string& externalUserID);
    static void addEmail(const std::string& email);
    static void addTag(const std::string& key, const std::string& value);
    static void optIn();
};

}  // namespace zhost
