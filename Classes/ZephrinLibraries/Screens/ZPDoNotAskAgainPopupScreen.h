#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// A confirmation with a "do not ask again" box. Once the player continues with the box
// ticked, the key is silenced for good (kept at the persistent level of the environment
// store as "ZPDoNotAsk__<key>"), and later requests under it answer continue at once.
// Main thread only.
class ZPDoNotAskAgainPopupScreen : public ZPScreen {
public:
    ZPDoNotAskAgainPopupScreen();
    static ZPDoNotAskAgainPopupScreen* screen();

    // Lays the popup down with the texts, or, for an empty or silenced key, answers true at
    // once and shows nothing. A missing callback is reported where it would be called.
    static void showPopup(std::string askKey, std::string title, std::string message, std::string cancelText,
                          std::string continueText, std::function<void(bool)> answerCallback);
    static bool shouldNotAskAgain(std::string askKey);
    // Stores true under the key at the persistent level and saves the store at once.
    static void setShouldNotAskAgain(std::string askKey);

    void didLoadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    std::string askKey;
    std::string title;
    std::string message;
    std::string cancelText;
    std::string continueText;
    std::function<void(bool)> answerCallback;

private:
    void answer(bool proceed);
};
