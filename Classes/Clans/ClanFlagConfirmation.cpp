/*
 * Chains two popups, the second opened from the first one's callback, and calls send at the end.
 */
#include "Clans/ClanFlagConfirmation.h"

#include "Screens/ZPEasyPopupScreen.h"

void ClanFlagConfirmation::confirm(const std::string& message, std::function<void()> send)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "FLAG OFFENSIVE MESSAGE", "Was this message offensive: \n\n" + message, {"CANCEL", "FLAG OFFENSIVE"},
        [send](int choice) {
            if (choice == 0)
                return;
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "ARE YOU SURE",
                "Are you sure you want to send the contents for manual review. False flagging an invite may result "
                "in a MUTE or BAN from the game.",
                {"SEND TO STAFF", "CANCEL"}, [send](int second) {
                    // The buttons are swapped against the first popup: index 0 sends and index 1
                    // cancels, so choosing index 1 twice sends nothing.
                    if (second != 1)
                        send();
                });
        });
}
