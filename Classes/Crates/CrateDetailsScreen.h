#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// What a crate contains: its name, its preview and the "You Receive:" list. Opened from the
// crate slot opening screen's info button and the season pass rewards' crate info (it is
// their registered crate details). Registered as "CrateDetailsScreen"; unloads when hidden.
// Main thread only.
class CrateDetailsScreen : public ZPScreen {
public:
    CrateDetailsScreen();

    static CrateDetailsScreen* screen();
    // Keeps the key and shows the screen.
    static CrateDetailsScreen* showScreenForCrateKey(const std::string& crateKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::string crateKey;
};
