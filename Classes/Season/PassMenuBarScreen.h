#pragma once

#include <map>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class NodeBase;

// The frame of the season pass area, above one of its three tab screens (0 rewards, 1 perks,
// 2 challenges): the tab buttons, the pass level and its points bar, the season's and the
// gold pass perks' countdowns, the claimable rewards badge and the gold pass button. It slides
// between the tab screens and reloads itself and the tab shown once the season has ended.
// Stays loaded when hidden; the opener writes selectedTab and pointsGained before showing it.
// Registered as "PassMenuBarScreen". Main thread only.
class PassMenuBarScreen : public ZPScreen {
public:
    PassMenuBarScreen();
    ~PassMenuBarScreen() override;

    static PassMenuBarScreen* screen();

    ZPScreen* getCurrentTabScreen();
    void switchToTab(int tab);
    void updateRewardsBadge();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    // Tab -> place along the bar; a move to a later place slides left.
    std::map<int, int> tabPositions{{0, 0}, {1, 1}, {2, 2}};
    int selectedTab = 0;
    // Season points credited just before the area opened; 0 for none. Cleared by the next load.
    int pointsGained = 0;
    // Server time (seconds) at which the season ends; 0 before the first load.
    double seasonEndTime = 0;
    std::shared_ptr<NodeBase> seasonEndsLabel;
    // Set while the player has gold pass perks.
    std::shared_ptr<NodeBase> perksEndLabel;

private:
    static ZPScreen* tabScreen(int tab);
    void updateTopBar();
    void applyPassContent();
    void updateLevelDisplay();
    void updateTimes();
    bool canRunLayoutActions() const;
    void runRootAction(const std::string& name);
};

// The season pass's perks tab: its layout says it all; the perks show as locked while the
// player has no gold pass. Registered as "PassPerksScreen". Main thread only.
class PassPerksScreen : public ZPScreen {
public:
    PassPerksScreen();
    ~PassPerksScreen() override;

    static PassPerksScreen* screen();

    void loadAll() override;
    void didLoadAll() override;
};
