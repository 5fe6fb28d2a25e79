/*
 * Records each push call in the journal and, for two of them, plays the part of the service's
 * answer. The start that takes launch options and deliverRemoteNotification both write their entry
 * first and then post a closure to the main run loop. The application delegate is looked up when
 * that closure runs, not when the call is made; without one the closure does nothing.
 */
#include "Platform/Host/HostPushClient.h"

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPHexDigit.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostServices.h"

namespace zhost {

namespace host_push_detail {
void journalPush(nlohmann::json record)
{
    // A run may have no journal, and the record is then dropped. The local shared_ptr keeps the
    // journal alive through the append.
    if (const std::shared_ptr<IJournal> journal = services().journal)
        journal->append(record);
}

// The token's bytes, or false when the text is not whole hex bytes.
bool tokenBytes(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = ZPHexDigitValue(text[i]);
        const int low = ZPHexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        // Two digits make one byte: "0aff" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255. On
        // failure bytes may already hold the pairs before the bad one, so use it only after true.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}
}  // namespace host_push_detail

void HostPushClient::start(const std::string& pushAppID)
{
    host_push_detail::journalPush({{"event", "push.start"}, {"appID", pushAppID}});
}

void HostPushClient::start(const std::string& pushAppID, const HostOptions& launchOptions)
{
    // Journalled before the token is looked at, so a missing or malformed token still leaves its
    // push.start entry.
    start(pushAppID);
    if (!launchOptions.has("push-token"))
        return;
    std::vector<std::uint8_t> token;
    if (!host_push_detail::tokenBytes(launchOptions.value("push-token"), token)) {
        ZPLogMessage("HostPushClient: the device token is not hex bytes; no registration is reported");
        return;
    }
    // The token is captured by copy because the local one is gone once this call has returned.
    HostRunLoop::main().post([token] {
        if (HostAppDelegate* delegate = HostApplication::delegate())
            delegate->didRegisterForRemoteNotifications(token);
    });
}

void HostPushClient::login(const std::string& externalUserID)
{
    host_push_detail::journalPush({{"event", "push.login"}, {"externalUserID", externalUserID}});
}

void HostPushClient::addEmail(const std::string& email)
{
    host_push_detail::journalPush({{"event", "push.email"}, {"email", email}});
}

void HostPushClient::addTag(const std::string& key, const std::string& value)
{
    host_push_detail::journalPush({{"event", "push.tag"}, {"key", key}, {"value", value}});
}

void HostPushClient::deliverRemoteNotification(const nlohmann::json& payload)
{
    host_push_detail::journalPush({{"event", "push.received"}, {"payload", payload}});
    HostRunLoop::main().post([payload] {
        if (HostAppDelegate* delegate = HostApplication::delegate())
            delegate->didReceiveRemoteNotification(payload);
    });
}

void HostPushClient::optIn()
{
    host_push_detail::journalPush({{"event", "push.optIn"}});
}

}  // namespace zhost
