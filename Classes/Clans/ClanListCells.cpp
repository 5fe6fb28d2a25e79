/*
 * Writes into list cells by node index, asks before a row's action and runs its request behind a
 * spinner. The helpers keep no state: what happens next is passed in as a callback, so a screen
 * can give a confirm helper a callback that calls sendBehindSpinner.
 */
#include "Clans/ClanListCells.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

void ClanListCells::setLabel(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = at<NodeTextLabel>(nodes, i))
        label->setText(text);
}

void ClanListCells::setActivity(const NodeVector& nodes, size_t i, const std::string& activity)
{
    // A button is tried first and a touch area second; only one of them is set, and an index past
    // the end leaves the cell as it was.
    if (auto button = at<NodeButton>(nodes, i))
        button->setGenerateActivity(activity);
    else if (auto touch = at<NodeTouch>(nodes, i))
        touch->setGenerateActivity(activity);
}

void ClanListCells::reportFault(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::string ClanListCells::upperCased(std::string text)
{
    // toUppercase changes the text in place, so the parameter is taken by value and the caller's
    // string stays as it was.
    ZPString::toUppercase(text);
    return text;
}

void ClanListCells::confirm(const std::string& title, const std::string& message, const std::string& button,
                            std::function<void()> confirmed)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(upperCased(title), message, {"CANCEL", button},
                                                          [confirmed = std::move(confirmed)](int choice) {
                                                              // Index 0 is CANCEL, index 1 the action's button.
                                                              if (choice != 0)
                                                                  confirmed();
                                                          });
}

void ClanListCells::confirmDelete(const std::string& askKey, const std::string& title, std::function<void()> confirmed)
{
    ZPDoNotAskAgainPopupScreen::showPopup(
        askKey, upperCased(title), "Removing a denied request will make it so they are able to resend this reqeust.",
        "CANCEL", "DELETE", [confirmed = std::move(confirmed)](bool proceed) {
            if (proceed)
                confirmed();
        });
}

void ClanListCells::sendBehindSpinner(const SendStep& send, std::function<void(bool succeeded)> settled)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    send(
        [settled](const nlohmann::json&) {
            // Runs while the spinner is still up, so whatever settled changes on the screen is
            // done before the spinner goes.
            if (settled)
                settled(true);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [settled](const nlohmann::json&, const std::string& failure) {
            if (settled)
                settled(false);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "ERROR");
        });
}
