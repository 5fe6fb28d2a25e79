#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"

// The popup that explains one badge of a profile: its name and text from "KaloBadge", the
// medal in full colour when the player holds it (faded when not) and, for a badge earned
// several times, how often the player holds it. Registered as "BadgeInfoScreen" and kept for
// the process; modal, and every showing loads the layout afresh. Main thread only.
class BadgeInfoScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+BadgeDetailsScreen";

    BadgeInfoScreen();
    ~BadgeInfoScreen() override;

    static BadgeInfoScreen* screen();
    // Shows the badge of the player whose user JSON is given (its "badges" {key: count}) with
    // LayDown.
    static void showForBadge(const std::string& badgeKey, const nlohmann::json& userData);
    // Adds the medal under "CoreWrapper", faded when not owned.
    void populateImage(const ZPRow& row, bool owned);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // The medals' pixels per millimetre, worked out from the first positive "CoreWrapper"
    // height of the process and kept; 0 until then.
    static float imageScale;

    std::string badgeKey;
    nlohmann::json userData;
};
