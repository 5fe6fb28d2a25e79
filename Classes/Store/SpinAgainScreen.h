#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The popup after a daily spin when the player has no spins counted and is not new: up to three
// check marks for the spins counted in the user record, and another spin. Subscribers and gold
// pass holders spin again at once (the spinner replaces the popup); everyone else is told why
// no spin can be had, and the popup stays. Modal, layer 47, registered as "SpinAgainScreen";
// unloads when it stops. Main thread only.
class SpinAgainScreen : public ZPScreen {
public:
    SpinAgainScreen();
    ~SpinAgainScreen() override;

    static SpinAgainScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    static constexpr const char* kNoVideos = "No videos are available. Check your internet or try again later.";
    static constexpr const char* kNoSpins = "No spins remaining!";
};
