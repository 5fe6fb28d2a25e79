/*
 * Turns the taps of the account menu into popups, and the answers to those popups into calls on
 * the identity manager or the server. handleNodeActivity picks a method, the method opens a popup
 * and returns, and the work runs later in the popup's callback and then in a success or failure
 * callback. No callback captures the screen: they fetch the shared managers again and call static
 * methods, so they do not depend on the screen still being loaded. Buttons are told apart by their
 * place in the list passed with them, so reordering a list changes what a press does.
 */
#include "Profile/ManageAccountScreen.h"

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPServerCommand.h"
#include "Networking/ZPUniqueID.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Skinning/ZPPreviewManager.h"

using nlohmann::json;

namespace manage_account_detail {

constexpr const char* kConfirmMessage = "You must type DELETE FOREVER to delete your account.";

// Null, or a user with just one of ID and secret, does not count. The null test comes first
// because the other two read through the pointer.
bool usableDefault(const std::shared_ptr<ZPUserObject>& user)
{
    return user && !user->UserID.empty() && !user->SharedSecret.empty();
}

// Read from the user manager on each call, so a password change carries the address held when
// CHANGE is pressed, not the one the label was given on load.
std::string email() { return ZPProductUserManager::sharedManager()->email; }

}  // namespace manage_account_detail

ManageAccountScreen::ManageAccountScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 16.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ManageAccountScreen::~ManageAccountScreen() = default;

ManageAccountScreen* ManageAccountScreen::screen() { return sharedScreen<ManageAccountScreen>("ManageAccountScreen"); }

bool ManageAccountScreen::canLogoutToDefault()
{
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    const std::shared_ptr<ZPUserObject> fallback = identity->getDefaultUser();
    const std::shared_ptr<ZPUserObject> current = identity->currentUser;
    // Both users are tested for null here because the comparison below reads through both
    // pointers.
    if (!manage_account_detail::usableDefault(fallback) || !current)
        return false;
    // ID and secret must both match for the two to be the same account. With the same ID but
    // different secrets the inner test is false and the method returns true, so the logout button
    // is offered.
    return !(fallback->UserID == current->UserID && fallback->SharedSecret == current->SharedSecret);
}

void ManageAccountScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    setTextNode("AccountLabel", manage_account_detail::email(), true);
    // This code only switches the button on, so for a player already on the default account its
    // hidden state has to come from the layout.
    if (canLogoutToDefault())
        if (std::shared_ptr<NodeBase> logout = nodeNamed("LogoutButton", true, nullptr))
            logout->setRenderEnabled(true);
}

bool ManageAccountScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else if (activity == "changePasswordTapped")
        changePassword();
    else if (activity == "switchAccountTapped")
        switchAccounts();
    else if (activity == "logoutTapped")
        logoutTapped();
    else if (activity == "deleteAccountTapped")
        deleteAccountTapped();
    else
        return false;
    // True says that the name was known, not that the action worked: the results of a password
    // change, login or deletion arrive later through callbacks.
    return true;
}

void ManageAccountScreen::changePassword()
{
    ZPInputScreen::showPopup(
        "Change Password", {"Old Password", "New Password. Minimum 6 alpha numeric characters"}, {"CHANGE", "CANCEL"},
        false,
        [](int button, std::vector<std::string> fields) {
            if (button != 0)
                return true;
            // Pads or cuts the list to two entries, so the two reads below stay in range however
            // many fields come back.
            fields.resize(2);
            ZPIdentityManager::sharedManager()->changePasswordWithOldPassword(
                fields[0], fields[1], manage_account_detail::email(),
                [](const json&) { ZPShowMessage("Your password has been changed", "Success!"); },
                [](const json&, const std::string& failure) {
                    // A failure text of two characters or fewer gives way to the general sentence:
                    // "{}" has size 2 and is replaced, while "Bad" has size 3 and is shown as it
                    // came.
                    ZPShowMessage(failure.size() <= 2 ? "Unknown error occurred when chaning password" : failure,
                                  "Error");
                });
            return true;
        },
        -1, {true, true});
}

void ManageAccountScreen::switchAccounts()
{
    ZPInputScreen::showPopup(
        "SWITCH ACCOUNTS", {"Email Address", "Password"}, {"LOGIN", "FORGOT PASSWORD"}, true,
        [](int button, std::vector<std::string> fields) {
            if (button == 0) {
                // The size is tested before the entries are read. Refused input returns false to
                // the popup, and input that is acted on returns true.
                if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
                    ZPShowMessage("You must provide a vaild email address and password.", "Error");
                    return false;
                }
                ZPIdentityManager::sharedManager()->loginWithEmail(
                    fields[0], fields[1],
                    [](const json&) {
                        // Runs after the login has succeeded, so a wrong password leaves packages
                        // and previews in place. Both are cleared before the reset is requested,
                        // so the restart does not begin with the former user's packages.
                        ZPZephrinObjectManager::sharedManager()->removeUserSpecificPackages();
                        ZPPreviewManager::sharedManager()->deleteAllCachedPreviews();
                        ZPLifecycleManager::sharedManager()->requestReset();
                    },
                    [](const json&, const std::string& failure) { ZPShowMessage(failure, "Error"); });
                return true;
            }
            if (button == 1) {
                const std::string address = fields.empty() ? std::string() : fields[0];
                if (address.size() <= 4) {
                    ZPShowMessage("Please enter an email address first.", "Email Required");
                    return false;
                }
                // The nested callbacks hold their own copy of address, because the fields list
                // ends with the callback it was passed to.
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "FORGOTTEN PASSWORD?",
                    "Would you like to send a password recovery link to the email " + address + " that you entered?",
                    {"CANCEL", "SEND"}, [address](int choice) {
                        // In this popup CANCEL is index 0 and SEND is 1, unlike the input popup,
                        // whose first button acts.
                        if (choice != 1)
                            return;
                        ZPIdentityManager::sharedManager()->forgotPasswordForEmail(
                            address,
                            [address](const json&) {
                                ZPShowMessage("An email has been sent to " + address +
                                                  ". Please check your spam folder if you are unable to find it.",
                                              "Email Sent");
                            },
                            [](const json&, const std::string& failure) { ZPShowMessage(failure, "Error"); });
                    });
                return true;
            }
            return true;
        },
        -1, {false, true});
}

void ManageAccountScreen::logoutTapped()
{
    // Looked up again on the tap instead of relying on what didLoadAll found when it decided on
    // the button.
    if (!manage_account_detail::usableDefault(ZPIdentityManager::sharedManager()->getDefaultUser())) {
        ZPShowMessage("There was an error with your logout attempt. This device does not have a stored default "
                      "account for you to logout to.",
                      "Error");
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "LOGOUT?", "Are you sure you wish to logout?", {"CANCEL", "LOGOUT"}, [](int button) {
            if (button != 1)
                return;
            // The current user is logged out before the default one takes its place; swapped, the
            // logout would fall on the default user.
            ZPIdentityManager::sharedManager()->logoutCurrentUser();
            ZPIdentityManager::sharedManager()->switchToDefaultUser();
        });
}

// Takes the text by value so that it can be folded in place. Only A to Z change: 'D' is 68, and 68
// - 65 + 97 gives 100, which is 'd'. Spaces are not trimmed, so "Delete Forever" passes but the
// same words with a trailing space do not.
bool ManageAccountScreen::isDeleteConfirmation(std::string typed)
{
    for (char& c : typed)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return typed == "delete forever";
}

// Call this once the server has confirmed the deletion, since the local erasure cannot be undone.
// Deep store keys are erased one by one, so a new account key kept there needs its own line here.
void ManageAccountScreen::wipeDeletedAccount()
{
    // The default account's secret lives in the deep store, which the settings wipe below
    // does not reach: forget it here, or the reset would bring the deleted account back.
    ZPPlatform::deepStoreEraseKey(ZPIdentityManagerConstants::kDefaultUserSecretKey);
    // The other half of the default account: its ID is kept in the settings and its secret in the
    // deep store, and usableDefault accepts a user only with both.
    ZPEnvironmentManager::sharedManager()->removeAllDataForKey(ZPIdentityManagerConstants::kDefaultUserIDKey);
    ZPPlatform::deepStoreEraseKey("CurrentUser");
    ZPPlatform::deepStoreEraseKey("ZP_Current_User");
    ZPPlatform::deepStoreEraseKey("DEVICE_INSTALL_DATE_KEY");
    ZPUniqueID::eraseDeviceID();
    ZPZephrinObjectManager::sharedManager()->removeUserSpecificPackages();
    ZPPreviewManager::sharedManager()->deleteAllCachedPreviews();
    ZPEnvironmentManager::sharedManager()->debugWipePersistentStore();
}

void ManageAccountScreen::deleteAccountTapped()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "DELETE ACCOUNT",
        "This will permanently delete your account and will remove all personally identifiable information from our "
        "servers. You will no longer have access to your cards or any other aspect of the game as this user. This "
        "action cannot be undone.",
        {"CANCEL", "DELETE FOREVER"}, [](int button) {
            // The first of two gates: DELETE FOREVER is index 1 here, and the next popup then asks
            // for the typed phrase, with its button at index 0.
            if (button != 1)
                return;
            ZPInputScreen::showPopup(
                "DELETE ACCOUNT", {"To delete your account, type DELETE FOREVER."}, {"DELETE FOREVER"}, true,
                [](int index, std::vector<std::string> fields) {
                    if (index != 0)
                        return true;
                    // The test for an empty list has to stay first, since fields[0] is read right
                    // after it.
                    if (fields.empty() || fields[0].empty() || !isDeleteConfirmation(fields[0])) {
                        ZPShowMessage(manage_account_detail::kConfirmMessage, "Error");
                        return false;
                    }
                    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                    // Sends the fixed lower-case phrase, not the typed one, so the request is the
                    // same whichever case the player used.
                    ZPServerCommand::deleteUser(
                        "delete forever",
                        [](const json&) {
                            // The local wipe waits for the server's success and runs while the
                            // spinner is still up. After a failure the device keeps its account
                            // data, and the player can try again.
                            wipeDeletedAccount();
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            // Logging out waits for the press of this single button, whose index
                            // is ignored. That leaves the player time to exit the app instead, as
                            // the text offers.
                            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                                "ACCOUNT DELETED",
                                "Your account has been deleted. If you would like us to not create another account, "
                                "please exit the app and delete Kalovex now. You can also start a new account.",
                                {"CREATE NEW ACCOUNT NOW"},
                                [](int) { ZPIdentityManager::sharedManager()->logoutCurrentUser(); });
                        },
                        [](const json&, const std::string& failure) {
                            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                            ZPShowMessage(failure, "ERROR");
                        });
                    return true;
                });
        });
}
