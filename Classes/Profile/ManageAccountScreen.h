#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The account of a player with an e-mail address: the address, password change, switching
// to another account (with recovery), logging out to the device's own account and deleting
// the account for good. Every change of account ends in a lifecycle reset. Registered as
// "ManageAccountScreen"; unloads when hidden. Typed passwords go only to the identity
// manager, never to a log. Main thread only.
class ManageAccountScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+ManageAccountScreen";

    ManageAccountScreen();
    ~ManageAccountScreen() override;

    static ManageAccountScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void changePassword();
    void switchAccounts();
    void logoutTapped();
    void deleteAccountTapped();

    // Whether the typed confirmation, lower-cased, is exactly "delete forever".
    static bool isDeleteConfirmation(std::string typed);
    // A usable default user that is not the current one: the logout button is shown.
    static bool canLogoutToDefault();
    // After the server has deleted the account: forgets every local trace of it.
    static void wipeDeletedAccount();
};
