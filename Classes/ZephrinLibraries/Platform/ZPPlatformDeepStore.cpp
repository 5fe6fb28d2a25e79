#include "Platform/ZPPlatform.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPUserObject.h"
#include "Platform/Host/HostServices.h"

namespace {

// The caller's name for the saved user, and the item it really lives in.
const std::string kCurrentUserKey = "ZP_Current_User";
const std::string kCurrentUserItem = "CurrentUser";

void reportUserFailure()
{
    ZPShowMessage("Fatal Error Saving User To Deep Store", "Report This Error");
}

bool saveCurrentUser(const std::string& value)
{
    std::optional<ZPUserObject> user;
    try {
        user.emplace(nlohmann::json::parse(value));
    } catch (const std::exception&) {
        reportUserFailure();
        return false;
    }
    if (user->UserID.empty() || user->SharedSecret.empty()) {
        ZPAlertMessage("Attempted to save an empty user");
        return false;
    }
    // Both are texts that came from valid JSON, so the dump cannot fail.
    return zhost::services().keychain->set(kCurrentUserItem, user->flatten().dump());
}

std::string loadCurrentUser()
{
    const std::optional<std::string> stored = zhost::services().keychain->get(kCurrentUserItem);
    if (!stored)
        return "";
    try {
        const ZPUserObject user(nlohmann::json::parse(*stored));
        if (user.UserID.empty()) {
            ZPAlertMessage("Attempted to restore blank user");
            return "";
        }
        return user.flatten().dump();
    } catch (const std::exception&) {
        reportUserFailure();
        return "";
    }
}

}  // namespace

bool ZPPlatform::deepStoreSetKeyValue(std::string key, std::string value)
{
    if (key == kCurrentUserKey)
        return saveCurrentUser(value);
    return zhost::services().keychain->set(key, value);
}

std::string ZPPlatform::deepStoreGetValue(std::string key)
{
    if (key == kCurrentUserKey)
        return loadCurrentUser();
    return zhost::services().keychain->get(key).value_or("");
}

bool ZPPlatform::deepStoreEraseKey(std::string key)
{
    return zhost::services().keychain->erase(key);
}
