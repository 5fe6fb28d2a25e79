#include "Networking/ZPIdentityManager.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPConfirmPromptHook.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPPreviewCacheHook.h"
#include "Networking/ZPServerCommandObject.h"
#include "Networking/ZPUniqueID.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Platform/ZPProductUserManagerBase.h"

using json = nlohmann::json;
namespace identity_keys = ZPIdentityManagerConstants;

namespace identity_detail {

std::string settingText(const char* key)
{
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The user in a flattened-user JSON text, or null when the text holds none (both members
// must be non-empty texts).
std::shared_ptr<ZPUserObject> userFromText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    try {
        auto user = std::make_shared<ZPUserObject>(json::parse(text));
        if (user->UserID.empty() || user->SharedSecret.empty())
            return nullptr;
        return user;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string legacyUserFilePath()
{
    return ZPPlatform::getBackupPath() + "/" + identity_keys::kLegacyUserFileName;
}

// Runs a local failure later on the main thread, as a server failure would arrive.
void failLater(ZPIdentityManager::FailureCallback onFailure, std::string message)
{
    ZPLogMessage(message);
    zcore::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [onFailure = std::move(onFailure), message = std::move(message)] {
            if (onFailure)
                onFailure(json(), message);
        });
}

void queueCommand(std::string name, json parameters, ZPIdentityManager::SuccessCallback onSuccess,
                  ZPIdentityManager::FailureCallback onFailure)
{
    ZPProductCommandQueueBase::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
        std::move(name), std::move(parameters), std::move(onSuccess), std::move(onFailure)));
}

}  // namespace identity_detail

ZPIdentityManager* ZPIdentityManager::sharedManager()
{
    // Never destroyed: the lifecycle manager and the installed providers point at it.
    static ZPIdentityManager* const instance = new ZPIdentityManager();
    return instance;
}

ZPIdentityManager::ZPIdentityManager()
{
    restoreCurrentUser();
    ZPHTTPSessionManager::setChecksumKeyProvider(
        [this](const std::string& body) { return checksumKeyForBody(body); });
    ZPMixpanelHelper::setDistinctIDProvider([this] {
        std::string userID = publishedUserID();
        return userID.empty() ? ZPUniqueID::getDeviceID() : userID;
    });
}

void ZPIdentityManager::restoreCurrentUser()
{
    std::shared_ptr<ZPUserObject> user =
        identity_detail::userFromText(ZPPlatform::deepStoreGetValue(identity_keys::kCurrentUserKey));

    // The user file holds the secret in the clear: it is read once, and removed as soon as
    // the deep store holds an account.
    const std::string legacyPath = identity_detail::legacyUserFilePath();
    std::ifstream legacy(legacyPath, std::ios::binary);
    if (legacy) {
        std::ostringstream text;
        text << legacy.rdbuf();
        legacy.close();
        bool keepFile = false;
        if (!user) {
            user = identity_detail::userFromText(text.str());
            if (!user)
                ZPLogMessage("ZPIdentityManager: the user file holds no account; it is removed");
            else if (!storeCurrentUser(*user))
                keepFile = true;  // the only copy of the account: keep it until the deep store takes it
        }
        if (!keepFile)
            std::remove(legacyPath.c_str());
    }

    if (!user) {
        std::shared_ptr<ZPUserObject> fallback = getDefaultUser();
        if (!fallback->UserID.empty() && !fallback->SharedSecret.empty()) {
            storeCurrentUser(*fallback);
            user = std::move(fallback);
        }
    }
    setCurrentUser(std::move(user));
}

void ZPIdentityManager::setCurrentUser(std::shared_ptr<ZPUserObject> user)
{
    currentUser = user;
    std::lock_guard<std::mutex> lock(publishedMutex_);
    published_ = user ? std::make_shared<const ZPUserObject>(*user) : nullptr;
}

bool ZPIdentityManager::storeCurrentUser(const ZPUserObject& user)
{
    if (ZPPlatform::deepStoreSetKeyValue(identity_keys::kCurrentUserKey, user.flatten().dump()))
        return true;
    ZPLogMessage("ZPIdentityManager: the account could not be stored in the deep store");
    return false;
}

std::string ZPIdentityManager::publishedUserID() const
{
    std::lock_guard<std::mutex> lock(publishedMutex_);
    return published_ ? published_->UserID : std::string();
}

std::string ZPIdentityManager::checksumKeyForBody(const std::string& body) const
{
    // A registration is signed with the secret it registers: the server learns it from
    // this very request.
    const json envelope = json::parse(body, nullptr, false);
    if (envelope.is_object()) {
        const auto commands = envelope.find("commands");
        if (commands != envelope.end() && commands->is_array() && !commands->empty()) {
            const json& first = commands->front();
            if (first.is_object() && first.value("command", json()) == "RegisterUser") {
                const auto secret = first.find("SharedSecret");
                if (secret != first.end() && secret->is_string() && !secret->get<std::string>().empty())
                    return secret->get<std::string>();
            }
        }
    }
    std::lock_guard<std::mutex> lock(publishedMutex_);
    if (!published_)
        throw std::runtime_error("ZPIdentityManager: no account to sign the request with");
    return published_->SharedSecret;
}

void ZPIdentityManager::completeWithoutErrors()
{
    completedWithoutErrors = true;
    ZPProductUserManagerBase::sharedManagerOrReport();
}

void ZPIdentityManager::createNewUserAccountWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure)
{
    std::string userID;
    std::string secret;
    try {
        userID = ZPUniqueID::uuidString();
        secret = ZPUniqueID::secretString();
    } catch (const std::exception&) {
    }
    if (userID.empty() || secret.empty()) {
        identity_detail::failLater(
            std::move(onFailure),
            "ZPIdentityManager createNewUserAccountWithSuccess: the random source failed; no account was made");
        return;
    }
    auto user = std::make_shared<ZPUserObject>(std::move(userID), std::move(secret));
    json parameters = user->flatten();
    std::string splitTest = std::move(pendingSplitTest);
    pendingSplitTest.clear();
    if (!splitTest.empty())
        parameters["split937"] = splitTest;
    FailureCallback failure = [this, splitTest, onFailure = std::move(onFailure)](const json& reply,
                                                                                   const std::string& message) {
        // Start-up registers again after a failure; that account must still carry the split test.
        if (pendingSplitTest.empty())
            pendingSplitTest = splitTest;
        if (onFailure)
            onFailure(reply, message);
    };
    sendRegistration(std::move(user), std::move(parameters), true, std::move(onSuccess), std::move(failure));
}

void ZPIdentityManager::recreateCurrentUserAccountWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure)
{
    if (!currentUser) {
        identity_detail::failLater(
            std::move(onFailure),
            "ZPIdentityManager recreateCurrentUserAccountWithSuccess: there is no current user to register");
        return;
    }
    auto user = std::make_shared<ZPUserObject>(*currentUser);
    json parameters = user->flatten();
    sendRegistration(std::move(user), std::move(parameters), false, std::move(onSuccess), std::move(onFailure));
}

void ZPIdentityManager::sendRegistration(std::shared_ptr<ZPUserObject> user, json parameters, bool adoptOnSuccess,
                                         SuccessCallback onSuccess, FailureCallback onFailure)
{
    // The success path can fail too (the store), so it keeps its own copy of onFailure.
    FailureCallback failOnStore = onFailure;
    identity_detail::queueCommand(
        "RegisterUser", std::move(parameters),
        [this, user, adoptOnSuccess, onSuccess = std::move(onSuccess), failOnStore = std::move(failOnStore)](
            const json& reply) {
            if (adoptOnSuccess) {
                // An account that is gone at the next start is worse than a failed start-up,
                // which is retried.
                if (!storeCurrentUser(*user)) {
                    const std::string message =
                        "ZPIdentityManager createNewUserAccountWithSuccess: the new account could not be stored on "
                        "this device";
                    ZPLogMessage(message);
                    if (failOnStore)
                        failOnStore(reply, message);
                    return;
                }
                setCurrentUser(user);
                adoptAsDefaultUserIfNone(*user);
            }
            if (onSuccess)
                onSuccess(reply);
        },
        std::move(onFailure));
}

void ZPIdentityManager::adoptAsDefaultUserIfNone(const ZPUserObject& user)
{
    if (!identity_detail::settingText(identity_keys::kDefaultUserIDKey).empty())
        return;
    // The secret first: an ID without its secret is no default user, a secret without its ID
    // is simply unused.
    if (!ZPPlatform::deepStoreSetKeyValue(identity_keys::kDefaultUserSecretKey, user.SharedSecret)) {
        ZPLogMessage("ZPIdentityManager: the default user could not be stored in the deep store");
        return;
    }
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData(user.UserID, identity_keys::kDefaultUserIDKey, ZPEnvironmentManagerDataLevel::Persistent);
    settings->saveEnvironment();
}

void ZPIdentityManager::logoutCurrentUser()
{
    setCurrentUser(nullptr);
    ZPZephrinObjectManager::sharedManager()->removeUserSpecificPackages();
    if (std::shared_ptr<ZPPreviewCacheHook> previews = ZPPreviewCacheHook::registeredHook())
        previews->deleteAllCachedPreviews();
    else
        ZPLogMessage("ZPIdentityManager logoutCurrentUser: no preview cache is registered; no previews deleted");
    ZPLifecycleManager::sharedManager()->requestReset();
}

std::string ZPIdentityManager::profileIDForUserID(const std::string& userID)
{
    // The first 64 bits of the ID's MD5, reduced to six base-36 digits.
    const std::string digest = ZPCrypto::MD5(userID);
    std::uint64_t value = std::stoull(digest.substr(0, 16), nullptr, 16);
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string id(6, '0');
    for (int i = 5; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] = kDigits[value % 36];
        value /= 36;
    }
    return id;
}

std::string ZPIdentityManager::profileID() const
{
    if (!currentUser)
        return identity_keys::kNoProfileID;
    return profileIDForUserID(currentUser->UserID);
}

void ZPIdentityManager::switchToUser(std::shared_ptr<ZPUserObject> user)
{
    if (!user || user->UserID.empty() || user->SharedSecret.empty()) {
        ZPLogMessage("ZPIdentityManager switchToUser: refused an account without a user ID or secret");
        return;
    }
    storeCurrentUser(*user);
    setCurrentUser(std::move(user));
}

std::shared_ptr<ZPUserObject> ZPIdentityManager::getDefaultUser()
{
    std::string secret = ZPPlatform::deepStoreGetValue(identity_keys::kDefaultUserSecretKey);

    // Earlier installs kept the secret in the settings, which are only checksummed: move it
    // to the deep store, and drop the settings copy once the deep store holds one.
    const std::string settingSecret = identity_detail::settingText(identity_keys::kDefaultUserSecretKey);
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    if (!settingSecret.empty() || settings->doesDataExistForKey(identity_keys::kDefaultUserSecretKey)) {
        if (secret.empty() && !settingSecret.empty() &&
            ZPPlatform::deepStoreSetKeyValue(identity_keys::kDefaultUserSecretKey, settingSecret))
            secret = settingSecret;
        if (!secret.empty() || settingSecret.empty()) {
            settings->removeAllDataForKey(identity_keys::kDefaultUserSecretKey);
            settings->saveEnvironment();
        } else {
            ZPLogMessage("ZPIdentityManager getDefaultUser: the default user's secret could not be moved to the "
                         "deep store");
            secret = settingSecret;
        }
    }
    return std::make_shared<ZPUserObject>(identity_detail::settingText(identity_keys::kDefaultUserIDKey),
                                          std::move(secret));
}

void ZPIdentityManager::switchToDefaultUser()
{
    std::shared_ptr<ZPUserObject> user = getDefaultUser();
    if (user->UserID.empty() || user->SharedSecret.empty())
        return;
    switchToUser(std::move(user));
}

void ZPIdentityManager::registerWithEmail(std::string email, std::string password, SuccessCallback onSuccess,
                                          FailureCallback onFailure)
{
    identity_detail::queueCommand("AuthenticateUser", {{"email", std::move(email)}, {"password", std::move(password)}},
                 std::move(onSuccess), std::move(onFailure));
}

void ZPIdentityManager::loginWithEmail(std::string email, std::string password, SuccessCallback onSuccess,
                                       FailureCallback onFailure)
{
    std::string device;
    try {
        device = ZPUniqueID::getDeviceID();
    } catch (const std::exception&) {
        identity_detail::failLater(std::move(onFailure),
                                   "ZPIdentityManager loginWithEmail: the device ID could not be made");
        return;
    }
    identity_detail::queueCommand("Login",
                 {{"email", std::move(email)}, {"password", std::move(password)}, {"device", std::move(device)}},
                 std::move(onSuccess), std::move(onFailure));
}

void ZPIdentityManager::forgotPasswordForEmail(std::string email, SuccessCallback onSuccess, FailureCallback onFailure)
{
    identity_detail::queueCommand("ForgotPassword", {{"email", std::move(email)}}, std::move(onSuccess),
                                  std::move(onFailure));
}

std::string ZPIdentityManager::passwordChangeAuthCode(const std::string& oldPassword, const std::string& userID,
                                                      const std::string& salt1, const std::string& salt2)
{
    // The salted password digest the server keeps, bound to the account.
    const std::string passwordDigest = ZPCrypto::HMACSHA1(oldPassword, salt1);
    return ZPCrypto::HMACSHA1(userID + passwordDigest, salt2);
}

void ZPIdentityManager::changePasswordWithOldPassword(std::string oldPassword, std::string newPassword,
                                                      std::string email, SuccessCallback onSuccess,
                                                      FailureCallback onFailure)
{
    if (!currentUser) {
        identity_detail::failLater(std::move(onFailure),
                                   "ZPIdentityManager changePasswordWithOldPassword: there is no current user");
        return;
    }
    const std::string salt1 = identity_detail::settingText(identity_keys::kPasswordSaltKey1);
    const std::string salt2 = identity_detail::settingText(identity_keys::kPasswordSaltKey2);
    if (salt1.empty() || salt2.empty()) {
        identity_detail::failLater(
            std::move(onFailure),
            "ZPIdentityManager changePasswordWithOldPassword: the password salts are not configured");
        return;
    }
    std::string authCode = passwordChangeAuthCode(oldPassword, currentUser->UserID, salt1, salt2);
    // The server gives the account a new secret with the change ("SwitchUser", which has run
    // when this answer comes): when it is the device's own account, its default keeps step, or
    // logging out to it would sign with a secret the server no longer takes.
    auto keepDefaultUser = [this, user = currentUser->UserID, onSuccess = std::move(onSuccess)](const nlohmann::json& reply) {
        if (currentUser && currentUser->UserID == user && getDefaultUser()->UserID == user)
            ZPPlatform::deepStoreSetKeyValue(identity_keys::kDefaultUserSecretKey, currentUser->SharedSecret);
        if (onSuccess)
            onSuccess(reply);
    };
    identity_detail::queueCommand("ChangePassword",
                 {{"email", std::move(email)}, {"password", std::move(newPassword)}, {"authCode", std::move(authCode)}},
                 std::move(keepDefaultUser), std::move(onFailure));
}

void ZPIdentityManager::factoryReset()
{
    std::shared_ptr<ZPConfirmPromptHook> prompt = ZPConfirmPromptHook::registeredHook();
    if (!prompt) {
        ZPLogMessage("ZPIdentityManager factoryReset: no confirmation prompt is registered; nothing was reset");
        return;
    }
    prompt->showPopupScreenWithTitle(
        "DELETE YOUR ACCOUNT?",
        "You may not be able to recover your account if you delete your link to it on this account.",
        {"CANCEL", "DELETE"}, [this](int button) {
            if (button != 1)
                return;
            eraseAccountFromDevice();
            logoutCurrentUser();
        });
}

void ZPIdentityManager::eraseAccountFromDevice()
{
    ZPPlatform::deepStoreEraseKey(identity_keys::kCurrentUserItem);
    ZPPlatform::deepStoreEraseKey(identity_keys::kCurrentUserKey);
    ZPPlatform::deepStoreEraseKey(identity_keys::kDefaultUserSecretKey);
    ZPPlatform::deepStoreEraseKey(identity_keys::kDeviceInstallDateKey);
    ZPUniqueID::eraseDeviceID();
    ZPEnvironmentManager::sharedManager()->debugWipePersistentStore();
}
