/*
 * Asks a yes/no question that the player can silence per key, and hands the answer to a callback.
 * The static showPopup first checks the stored key and either answers at once or fills the shared
 * instance and shows it. didLoadAll then copies the stored texts into the layout's nodes, and a
 * button tap ends in answer. Because there is one shared instance, it holds the texts, key and
 * callback of one question at a time.
 */
#include "Screens/ZPDoNotAskAgainPopupScreen.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCheckbox.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace do_not_ask_detail {
const std::string kKeyPrefix = "ZPDoNotAsk__";

} // namespace do_not_ask_detail

ZPDoNotAskAgainPopupScreen::ZPDoNotAskAgainPopupScreen()
{
    // The layout name has no "Screen" ending, unlike the name given to sharedScreen, so the two
    // strings are not interchangeable.
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPDoNotAskAgainPopup");
    screenLayer = 57.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ZPDoNotAskAgainPopupScreen* ZPDoNotAskAgainPopupScreen::screen()
{
    return sharedScreen<ZPDoNotAskAgainPopupScreen>("ZPDoNotAskAgainPopupScreen");
}

void ZPDoNotAskAgainPopupScreen::showPopup(std::string askKey, std::string title, std::string message,
                                           std::string cancelText, std::string continueText,
                                           std::function<void(bool)> answerCallback)
{
    // An empty key short-circuits before the store is read, so nothing is ever looked up under the
    // bare prefix.
    if (askKey.empty() || shouldNotAskAgain(askKey)) {
        if (answerCallback)
            answerCallback(true);
        else
            report("ZPDoNotAskAgainPopupScreen showPopup: no callback for key (" + askKey + ")");
        return;
    }
    ZPDoNotAskAgainPopupScreen* popup = screen();
    // The fields are filled before the transition starts because didLoadAll reads the texts from
    // them and not from arguments.
    popup->askKey = std::move(askKey);
    popup->title = std::move(title);
    popup->message = std::move(message);
    popup->cancelText = std::move(cancelText);
    popup->continueText = std::move(continueText);
    popup->answerCallback = std::move(answerCallback);
    popup->showWithTransition(ZPTransitionType::LayDown);
}

bool ZPDoNotAskAgainPopupScreen::shouldNotAskAgain(std::string askKey)
{
    const std::string key = do_not_ask_detail::kKeyPrefix + askKey;
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (!environment->doesDataExistForKey(key))
        return false;
    const nlohmann::json value = environment->getDataForKey(key);
    // Only a JSON true silences the question. A stored false, a number such as 1 or the text
    // "true" all give false, so the popup is shown.
    return value.is_boolean() && value.get<bool>();
}

void ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain(std::string askKey)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData<bool>(true, do_not_ask_detail::kKeyPrefix + askKey, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
}

void ZPDoNotAskAgainPopupScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::string who = "ZPDoNotAskAgainPopupScreen didLoadAll";
    // Each node is looked up and checked on its own, so a missing or wrongly typed one leaves the
    // other texts filled in.
    if (auto label = typedNodeNamed<NodeTextLabel>("Title_Label", who, true))
        label->setText(title);
    if (auto content = typedNodeNamed<NodeTextMultiLine>("ContentText", who, true))
        content->setText(message);
    if (auto button = typedNodeNamed<NodeButton>("ContinueButton", who, true))
        button->setText(continueText);
    if (auto button = typedNodeNamed<NodeButton>("CancelButton", who, true))
        button->setText(cancelText);
}

bool ZPDoNotAskAgainPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                    const NodeActivityData& data)
{
    if (activity == "continueButtonTapped") {
        // The box is read and the key stored before the callback runs, so a callback that asks
        // under the same key again already finds it silenced. Without a checkbox node nothing is
        // stored, and the answer is still true.
        auto check = typedNodeNamed<NodeCheckbox>("DontAskCheck", "ZPDoNotAskAgainPopupScreen continue", true);
        if (check && check->currentStatus)
            setShouldNotAskAgain(askKey);
        answer(true);
    } else if (activity == "cancelButtonTapped") {
        // The box is not read: cancelling never silences the question.
        answer(false);
    }
    // The base class sees every activity, including the two handled above. The arguments are moved
    // only here, after the last comparison.
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void ZPDoNotAskAgainPopupScreen::answer(bool proceed)
{
    if (answerCallback)
        answerCallback(proceed);
    else
        report("ZPDoNotAskAgainPopupScreen: no callback for key (" + askKey + ")");
    hideWithTransition(ZPTransitionType::PickUp);
}
