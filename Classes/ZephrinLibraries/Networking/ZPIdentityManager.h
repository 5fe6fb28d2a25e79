#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Networking/ZPUserObject.h"
#include "Platform/ZPLifecycleManagerSystem.h"

// Names the identity code keeps its account under.
namespace ZPIdentityManagerConstants {
// Deep store: the current user (the deep store keeps it under the item "CurrentUser").
inline constexpr const char* kCurrentUserKey = "ZP_Current_User";
inline constexpr const char* kCurrentUserItem = "CurrentUser";
inline constexpr const char* kDeviceInstallDateKey = "DEVICE_INSTALL_DATE_KEY";
// Settings (any level): the default user's ID. Its secret lives only in the deep store,
// under kDefaultUserSecretKey; a secret found in the settings is moved there once.
inline constexpr const char* kDefaultUserIDKey = "ZP_Default_User_ID";
inline constexpr const char* kDefaultUserSecretKey = "ZP_Default_User_Secret";
// Settings (any level): the two salts of the password-change authorisation code.
inline constexpr const char* kPasswordSaltKey1 = "ZP_ChangePassword_Salt1";
inline constexpr const char* kPasswordSaltKey2 = "ZP_ChangePassword_Salt2";
// The user file of earlier installs, in the backed-up folder: read once, then deleted.
inline constexpr const char* kLegacyUserFileName = "ZPCurrentUser.json";
// profileID() without a current user.
inline constexpr const char* kNoProfileID = "(NewUser)";
}  // namespace ZPIdentityManagerConstants

// The player's account on this device: which user is current, registering, logging in and
// out, passwords and the factory reset. A lifecycle system (reset and startup do nothing).
//
// Secrets are kept only in the deep store and never logged. Main thread only, except the
// two providers it installs at creation (the request signing key and the analytics ID),
// which read a locked copy of the current user.
class ZPIdentityManager : public ZPLifecycleManagerSystem {
public:
    using SuccessCallback = std::function<void(const nlohmann::json&)>;
    using FailureCallback = std::function<void(const nlohmann::json&, const std::string&)>;

    // Made on first use and never destroyed (the lifecycle manager keeps a plain pointer).
    // Creating it restores the current user: the deep store first, else the legacy user
    // file (moved into the deep store and deleted), else the default user.
    static ZPIdentityManager* sharedManager();

    ZPIdentityManager(const ZPIdentityManager&) = delete;
    ZPIdentityManager& operator=(const ZPIdentityManager&) = delete;

    void reset() override {}
    bool startup() override { return true; }
    // Records the completion and fetches the user-manager hook, so a game without one is
    // reported ("Out of order init ...") here.
    void completeWithoutErrors() override;

    // A fresh user ID and shared secret (ZPUniqueID::secretString), sent as "RegisterUser"
    // {"UserID", "SharedSecret"} plus "split937" when pendingSplitTest is set, which is then
    // emptied (and set again should the registration fail). On success the account becomes
    // current and is stored (and becomes the default user when the device has none); a store
    // that fails fails the registration. On failure the current user stays as it was. One
    // callback runs, on the main thread.
    void createNewUserAccountWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure);
    // Sends "RegisterUser" again with the current user's ID and secret. Without a current
    // user onFailure runs with a message.
    void recreateCurrentUserAccountWithSuccess(SuccessCallback onSuccess, FailureCallback onFailure);

    // In this order: clears the current user (the stored one stays), removes the user-specific
    // rows of the object store, deletes the cached previews (through ZPPreviewCacheHook) and
    // requests a lifecycle reset.
    void logoutCurrentUser();
    // Six characters of [0-9A-Z] derived from the current user's ID; "(NewUser)" without one.
    std::string profileID() const;
    // The derivation itself, for any user ID.
    static std::string profileIDForUserID(const std::string& userID);

    // Makes the user current and stores it. A user without an ID or a secret is refused
    // (logged) and nothing changes.
    void switchToUser(std::shared_ptr<ZPUserObject> user);
    // A new user object from the default user's ID (settings) and secret (deep store); either
    // text may be empty.
    std::shared_ptr<ZPUserObject> getDefaultUser();
    // When the default user's ID and secret are both non-empty, switches to it; else nothing.
    void switchToDefaultUser();

    // "AuthenticateUser" {"email", "password"}: attaches the address and password to the
    // current account.
    void registerWithEmail(std::string email, std::string password, SuccessCallback onSuccess,
                           FailureCallback onFailure);
    // "Login" {"email", "password", "device"}, device being ZPUniqueID::getDeviceID(). The
    // reply may make another account current ("SwitchUser").
    void loginWithEmail(std::string email, std::string password, SuccessCallback onSuccess,
                        FailureCallback onFailure);
    // "ForgotPassword" {"email"}.
    void forgotPasswordForEmail(std::string email, SuccessCallback onSuccess, FailureCallback onFailure);
    // "ChangePassword" {"email", "password" (the new one), "authCode"}, the code derived from
    // the old password, the current user's ID and the two salt settings. Without the salts
    // or a current user, onFailure runs with a message and nothing is sent.
    void changePasswordWithOldPassword(std::string oldPassword, std::string newPassword, std::string email,
                                       SuccessCallback onSuccess, FailureCallback onFailure);
    // The authorisation code of changePasswordWithOldPassword.
    static std::string passwordChangeAuthCode(const std::string& oldPassword, const std::string& userID,
                                              const std::string& salt1, const std::string& salt2);

    // Asks "DELETE YOUR ACCOUNT?" (CANCEL / DELETE) through ZPConfirmPromptHook. DELETE erases
    // the stored user, the default user's secret, the device install date and the device ID,
    // empties and saves the persistent settings, then logs out. CANCEL changes nothing. With
    // no prompt registered nothing is asked and nothing changes (logged).
    void factoryReset();

    // The account in use; empty when there is none. Change it only through the methods
    // above, which keep the providers' copy in step.
    std::shared_ptr<ZPUserObject> currentUser;
    // Carried by the next new account's registration as "split937"; memory only.
    std::string pendingSplitTest;
    // Set by completeWithoutErrors.
    bool completedWithoutErrors = false;

private:
    ZPIdentityManager();
    ~ZPIdentityManager() = default;

    void restoreCurrentUser();
    void setCurrentUser(std::shared_ptr<ZPUserObject> user);
    bool storeCurrentUser(const ZPUserObject& user);
    void adoptAsDefaultUserIfNone(const ZPUserObject& user);
    void sendRegistration(std::shared_ptr<ZPUserObject> user, nlohmann::json parameters, bool adoptOnSuccess,
                          SuccessCallback onSuccess, FailureCallback onFailure);
    void eraseAccountFromDevice();
    // The request signing key: the secret being registered for a "RegisterUser" body, else
    // the current user's; throws when there is none.
    std::string checksumKeyForBody(const std::string& body) const;
    std::string publishedUserID() const;

    mutable std::mutex publishedMutex_;
    // A copy of currentUser for the providers, which may run on other threads.
    std::shared_ptr<const ZPUserObject> published_;
};
