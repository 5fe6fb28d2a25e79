#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"

class KaloEarnedCrateSlotFormatter;

// The contests hub the home screen opens: the player's three results slots, the teams with this
// month's points and whether the player's team leads, the days left in the month, and the ways
// on (the contest list, voting, the leaderboards, profiles, the chat channel). Preloaded at
// start-up so the home screen can count its open slots; the slots are read again whenever the
// player's entries change. Registered as
// "ContestsMyEntriesScreen" on first use; unloads when hidden. Main thread only.
class ContestsMyEntriesScreen : public ZPScreen {
public:
    ContestsMyEntriesScreen();
    ~ContestsMyEntriesScreen() override;

    static ContestsMyEntriesScreen* screen();
    // Slots whose status is empty, as of the last load or user record update.
    int countOpenContestTargets();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& data) override;

    void setupCrateSlotFormatters();
    void updateCrateSlotData();
    void crateSlotTapped(int slotNumber);
    void setTeams();
    void setTeamToIndex(int team, int position);
    void updateTeamStatus();
    void voteNowButtonTapped();
    void showContestListScreen();
    void starsPanelTapped();
    void showMyProfile();
    void openContestChatChannel();

    std::vector<std::shared_ptr<KaloEarnedCrateSlotFormatter>> crateSlotFormatters;
    // Seconds since the slots were last looked at; one screen, so one clock.
    static float slotRefreshClock;
};
