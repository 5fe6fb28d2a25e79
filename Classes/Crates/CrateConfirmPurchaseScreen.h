#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The small modal popup that asks the player to confirm a crate purchase: the crate's
// preview, the confirmation text and the price on the buy button; the answer goes to the
// caller after the popup has started to leave. The store's rubies purchases ask through it
// (it is the registered crate confirmation). Registered as "CrateConfirmPurchaseScreen";
// unloads when hidden. Main thread only.
class CrateConfirmPurchaseScreen : public ZPScreen {
public:
    using Answer = std::function<void(bool buy)>;

    CrateConfirmPurchaseScreen();

    static CrateConfirmPurchaseScreen* screen();
    // With skip: answers true before returning and shows nothing. Otherwise keeps the values
    // and shows the popup. An empty answer is never called (the popup still shows).
    static void confirmPurchase(const std::string& crateKey, const std::string& confirmText, int price, bool skip,
                                Answer answer);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::string crateKey;
    std::string confirmText;
    int price = 10000;
    // Kept after answering; the next confirmPurchase replaces it.
    Answer answer;

private:
    void answerAfterHide(bool buy);
};
