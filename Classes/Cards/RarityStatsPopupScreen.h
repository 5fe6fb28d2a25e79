#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The rarity statistics of guns. Everything it shows is its layout's; the code loads it and
// closes it on the back button. The range's gun picker lays it down once as a first-time
// explanation of gun rarity, through showGunRarityTutorialIfDue.
//
// Registered as "RarityStatsPopupScreen" and kept for the process; modal, reloaded at each
// showing and unloaded when hidden. Main thread only.
class RarityStatsPopupScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+RarityStatsPopup";
    static constexpr const char* kTutorialShownKey = "HasShownGunRarityTutorial";
    // Seconds on the gun picker, over all its showings, before the one look.
    static constexpr float kTutorialDelay = 3.0f;

    RarityStatsPopupScreen();
    ~RarityStatsPopupScreen() override;

    static RarityStatsPopupScreen* screen();

    // For the gun picker's every step: adds the step's seconds, and the first time in the
    // process the sum passes kTutorialDelay, looks once into the settings. Without a value under
    // kTutorialShownKey it stores true there at the persistent level, saves the settings and
    // lays the popup down. True only for the call that showed it.
    static bool showGunRarityTutorialIfDue(float seconds);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
};
