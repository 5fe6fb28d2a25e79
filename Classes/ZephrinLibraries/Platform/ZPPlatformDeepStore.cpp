/*
 * Keeps small strings in the keychain under the caller's own key, except for the saved user, whose
 * record goes through the registered reader on the way in and on the way out. Saving stores the
 * reader's flattened form rather than the caller's text. Failures with the user record end as
 * false or an empty string, never as an exception from the parser or the reader.
 */
#include "Platform/ZPPlatform.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPPlatformHooks.h"

namespace {

// The caller's name for the saved user, and the item it really lives in.
const std::string kCurrentUserKey = "ZP_Current_User";
const std::string kCurrentUserItem = "CurrentUser";

void reportUserFailure()
{
    ZPShowMessage("Fatal Error Saving User To Deep Store", "Report This Error");
}

// The user reader the networking layer registers; null (with a line logged) when none is.
std::shared_ptr<ZPStoredUserHook> storedUserReader()
{
    std::shared_ptr<ZPStoredUserHook> reader = ZPStoredUserHook::registeredHook();
    if (!reader)
        ZPLogMessage("ZPPlatform: no user record reader is registered; the current user is not stored or read");
    return reader;
}

bool saveCurrentUser(const std::string& value)
{
    const std::shared_ptr<ZPStoredUserHook> reader = storedUserReader();
    if (!reader)
        return false;
    // Held in an optional so that the record outlives the try block, which covers both the JSON
    // parse and the reader's own throw.
    std::optional<ZPStoredUserHook::User> user;
    try {
        user.emplace(reader->readUser(nlohmann::json::parse(value)));
    } catch (const std::exception&) {
        reportUserFailure();
        return false;
    }
    if (user->userID.empty() || user->sharedSecret.empty()) {
        ZPAlertMessage("Attempted to save an empty user");
        return false;
    }
    // Both are texts that came from valid JSON, so the dump cannot fail.
    return zhost::services().keychain->set(kCurrentUserItem, user->flattened);
}

std::string loadCurrentUser()
{
    const std::optional<std::string> stored = zhost::services().keychain->get(kCurrentUserItem);
    if (!stored)
        return "";
    // Asked for only after an item was found, so a device with no saved user doesn't log a missing
    // reader.
    const std::shared_ptr<ZPStoredUserHook> reader = storedUserReader();
    if (!reader)
        return "";
    try {
        const ZPStoredUserHook::User user = reader->readUser(nlohmann::json::parse(*stored));
        // Looser than saving, which also demands a shared secret: a stored record with an ID but
        // an empty secret is still returned.
        if (user.userID.empty()) {
            ZPAlertMessage("Attempted to restore blank user");
            return "";
        }
        return user.flattened;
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

// The key isn't translated here as it is in set and get, so passing "ZP_Current_User" doesn't
// touch the "CurrentUser" item.
bool ZPPlatform::deepStoreEraseKey(std::string key)
{
    return zhost::services().keychain->erase(key);
}
