#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The how-to-collect walkthrough shown once to a brand-new player: pages with a next button
// each. Every page button records its tutorial step; the screen closes on the button whose
// number is the configured number of training steps, and always on the fifth. Registered as
// "CollectHowToScreen"; it unloads when hidden. Main thread only.
class CollectHowToScreen : public ZPScreen {
public:
    CollectHowToScreen();
    static CollectHowToScreen* screen();

    // Records the first step, "HowToNextButton0Tapped", on every load.
    void didLoadAll() override;
    // "NextButton1Tapped" to "NextButton5Tapped"; anything else is declined.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    static constexpr int kPageButtons = 5;
};
