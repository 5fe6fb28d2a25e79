#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The modal popup that sells the gold pass ("goldpass", real money) in front of one gun: the
// gun's factory preview, the pass's local price, buy and back, and on request a button to the
// cards that unlock the gun. Only players who could buy the pass see it (no subscription, no
// running gold pass perks, a product the store knows). Buying leaves the popup at once; the
// purchase's endings touch only the quick spinner and the message box. Nothing is saved here.
//
// Registered as "UnlockAllGunsScreen" and kept for the process; reloaded at each showing and
// unloaded when hidden. Main thread only.
class UnlockAllGunsScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+UnlockAllGunsScreen";
    static constexpr const char* kProduct = "goldpass";

    UnlockAllGunsScreen();

    static UnlockAllGunsScreen* screen();
    // Keeps the see-cards flag (whether shown or not) and, when the player could buy the pass,
    // keeps the gun and lays the popup down. Otherwise nothing, silently.
    static void showScreenIfNeeded(const std::string& gunKey, bool showSeeCardsButton);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::string gunKey;
    // Cleared at the end of each load, so every showing asks for the button anew.
    bool showSeeCardsButton = false;

private:
    void buy();
};
