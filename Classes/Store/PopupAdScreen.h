#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// A promotional popup designed on the server side: a "KaloPopupAd" row (its design height)
// and the layout package "KaloPopupAd+<key>". Its buttons carry their targets in their
// activity names: "back" closes it, "URL-<link>" opens the link through the platform's
// link opener (which takes only http, https and mailto), "iAP-<product>" buys a product the
// store knows, behind the quick spinner and with the failure message of the other purchases.
// Only the debug test-case runner opens it.
//
// Registered as "PopupAdScreen" and kept for the process; each showing builds the layout of
// the current key, and hiding unloads it. Main thread only.
class PopupAdScreen : public ZPScreen {
public:
    static constexpr const char* kBackActivity = "back";
    static constexpr const char* kURLPrefix = "URL-";
    static constexpr const char* kPurchasePrefix = "iAP-";

    PopupAdScreen();

    static PopupAdScreen* screen();
    // Lays the ad down when its row exists; otherwise reports the key and shows nothing.
    static void showPopupAd(const std::string& key);

    // Sizes the camera to the ad's design height and loads the ad's own package.
    void loadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    std::string popupAdKey;

private:
    void buy(const std::string& product);
};
