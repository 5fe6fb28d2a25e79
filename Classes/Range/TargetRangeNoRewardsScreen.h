#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// Shown in place of the range lobby when no free range use is left: the balances, the ruby price
// of a refill now, a countdown to the free refill and the gold of the next rewards. A paid refill
// (the server charges and resets the uses) or going on without one installs the ranges and puts
// the lobby in the popup's place.
//
// Registered as "TargetRangeNoRewardsScreen" and kept for the process; modal, unloads when
// hidden. Main thread only.
class TargetRangeNoRewardsScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TargetRangeNoRewardsPopup";
    static constexpr const char* kScreenName = "TargetRangeNoRewardsScreen";

    TargetRangeNoRewardsScreen();
    ~TargetRangeNoRewardsScreen() override;

    static TargetRangeNoRewardsScreen* screen();
    // "RubiesToReset" of the range configuration as it stands now (0 without a number).
    static int refillCost();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float dt) override;

    // Server time in seconds at which the uses come back for free; 0 until loaded.
    double nextFreeRewardTime = 0.0;

private:
    void updateCountdownLabel();
    void refillTapped();
    void replaceWithLobbyAfterDownload();
};
