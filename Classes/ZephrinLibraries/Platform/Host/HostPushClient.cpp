#include "Platform/Host/HostPushClient.h"

#include <nlohmann/json.hpp>

#include "Platform/Host/HostServices.h"

namespace zhost {

namespace host_push_detail {
void journalPush(nlohmann::json record)
{
    if (const std::shared_ptr<IJournal> journal = services().journal)
        journal->append(record);
}
}  // namespace host_push_detail

void HostPushClient::start(const std::string& pushAppID)
{
    host_push_detail::journalPush({{"event", "push.start"}, {"appID", pushAppID}});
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

void HostPushClient::optIn()
{
    host_push_detail::journalPush({{"event", "push.optIn"}});
}

}  // namespace zhost
