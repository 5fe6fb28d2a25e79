#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Clans/ClanManagerDelegate.h"
#include "Screens/ZPScreen.h"

// The clan area's tab screens and calls that later clan work builds: each fills its slot when
// it lands. An empty screen slot makes that tab an invalid one (the bar's "Invalid Screen");
// an empty reward query counts as no unclaimed reward. Each empty slot logs one line when
// reached.
struct ClanAreaLinks {
    // Tab 1, the player's clan page.
    std::function<ZPScreen*()> myClanScreen;
    // Tab 2, the clan rewards, and whether a reward waits to be claimed there.
    std::function<ZPScreen*()> rewardsScreen;
    std::function<bool()> hasUnclaimedReward;
    // Tab 4, the clan search.
    std::function<ZPScreen*()> searchScreen;
};

// The clan area's tab bar: a modal screen on top of the tab screen shown, which switches the
// five tabs with sliding transitions, colours the current tab's label and shows the clan
// manager's counters as badges on four tabs. The back button closes the whole area.
// Registered as "ClanMenuBar"; it unloads when it stops, so each opening of the area loads
// it again. Listens to the clan manager while loaded. Main thread only.
class ClanMenuBar : public ZPScreen, public ClanManagerDelegate {
public:
    ClanMenuBar();

    static ClanMenuBar* screen();
    static ClanAreaLinks& links();
    // Opens the area on the tab that suits the player: chat when connected, the clan page
    // with a clan, else the search. With a screen, it slides up over that screen and takes it
    // out; without one, the area is laid down over what is shown.
    static void openClanArea(ZPScreen* from);

    // The registered screen of tab 1 to 5; null for any other number or an unfilled tab.
    ZPScreen* getTabScreen(int tab);
    // Shows tab in place of the current one, taking alsoHide (may be null) out as well.
    void switchToTab(int tab, ZPScreen* alsoHide);
    void updateBadges();
    void highlightTab(int tab);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void stop() override;
    void didLoadAll() override;
    void unloadAll() override;

    void clanCountsChanged() override;

    // 0 while no tab is shown, else 1 to 5.
    int currentTab = 0;
};
