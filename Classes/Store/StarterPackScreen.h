#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The modal popup that offers the starter pack, the one-time real-money special "Starter" of
// the card store configuration, to players whose record qualifies: its price on the buy
// button, its rubies, and the odds of its reward behind the info button. Buying names the
// special to the server ("SetiAPToSpecial") and then buys its product; the popup leaves as
// soon as the command is sent, and the quick spinner stays until the command fails or the
// purchase ends (removed once on each of the three endings). Nothing is saved here: what the
// purchase grants comes from the server.
//
// Registered as "StarterPackScreen" and kept for the process; unloaded when hidden, so every
// showing reads the store afresh. Main thread only.
class StarterPackScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+StarterPackPopup";
    static constexpr const char* kSpecialKey = "Starter";
    static constexpr const char* kConfigurationKey = "StarterOffer";
    static constexpr const char* kCompletedRewardKey = "Specials--Starter";

    StarterPackScreen();
    ~StarterPackScreen() override;

    static StarterPackScreen* screen();
    // The configuration allows it (present and not false), userValue at most 0.5, seven
    // sessions or more, a "Starter" special, not bought yet, and a product the store knows.
    // No side effects.
    static bool isStarterOfferAvailable();
    // Lays the popup down when the offer is available; otherwise nothing.
    static void showScreenIfAvailable();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

private:
    void buy();
    void showOdds();
};
