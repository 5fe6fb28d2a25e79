/*
 * Reads back what the player would see and presses popup buttons without touch input. The popup
 * helpers look nodes up by name in the popup's current window, while the other two work on data
 * already recorded by the fakes.
 */
#include "ShownTexts.h"

#include <algorithm>

#include "SceneGraph/NodeBase.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPScreenManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest {

std::string easyPopupTitle()
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    const std::vector<ZPScreen*>& active = ZPScreenManager::sharedManager()->getActiveScreens();
    // The popup object can be fetched while it is not on screen, so the list of active screens
    // decides whether it is shown.
    if (std::find(active.begin(), active.end(), popup) == active.end() || !popup->currentWindow)
        return "";
    auto title = std::dynamic_pointer_cast<NodeTextLabel>(
        popup->currentWindow->getFirstDescendantMatching("", "", "", "TitleLabel", "", ""));
    // The cast gives null both for a missing node and for one that is no text label.
    return title ? title->getText() : "";
}

bool pressEasyPopupButton(int i, const std::function<void()>& frame)
{
    ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
    // A popup that is already ready runs no frame; the limit keeps one that never gets ready from
    // hanging the test.
    for (int n = 0; n < 60 && !popup->readyForInput; ++n)
        frame();
    if (!popup->readyForInput || !popup->currentWindow)
        return false;
    auto button = std::dynamic_pointer_cast<NodeButton>(
        popup->currentWindow->getFirstDescendantMatching("", "", "", "PopupButton" + std::to_string(i), "", ""));
    if (!button)
        return false;
    // Goes straight to the popup's handler, so the button's position and the touch handling play
    // no part.
    popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
    return true;
}

std::vector<std::string> messageBoxTitles(const FakeMessageBox& box)
{
    std::vector<std::string> titles;
    for (const auto& shown : box.shown)
        titles.push_back(shown.title.value_or(""));
    return titles;
}

std::vector<nlohmann::json> commandsNamed(const std::vector<std::string>& bodies, const std::string& name)
{
    std::vector<nlohmann::json> found;
    for (const std::string& body : bodies) {
        const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
        // A command without a "command" entry reads as "", so it is found only when name is empty.
        if (parsed.is_object() && parsed.contains("commands") && parsed["commands"].is_array())
            for (const nlohmann::json& command : parsed["commands"])
                if (command.is_object() && command.value("command", "") == name)
                    found.push_back(command);
    }
    return found;
}

}  // namespace zptest
