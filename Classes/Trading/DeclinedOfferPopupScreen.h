#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The popup after the player declined an offer: its one action blocks the other trader, so the
// two can no longer message or trade. A failed block leaves it open to try again or go back.
// Registered as "DeclinedOfferPopupScreen" and kept for the process; modal on layer 27;
// unloaded when it stops. Main thread only.
class DeclinedOfferPopupScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+DeclinedOfferPopup";

    DeclinedOfferPopupScreen();
    ~DeclinedOfferPopupScreen() override;

    static DeclinedOfferPopupScreen* screen();
    static void showForUser(std::string userID);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // The trader whose offer was declined; empty until the first showing.
    std::string otherUserID;
};
