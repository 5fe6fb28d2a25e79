#pragma once

#include <array>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"

// The contest star charts: the first ten players of all time and of this month (from the
// store's "KaloCharts"), the player's own stars and places, the three teams with this month's
// points and last month's winner. Row taps open profiles; the expand buttons fetch the full
// lists. Registered as "ContestsLeaderboardsScreen" on first use; forgotten on a reset; unloads
// when hidden, so each showing reads the store afresh. Main thread only.
class ContestsLeaderboardsScreen : public ZPScreen {
public:
    ContestsLeaderboardsScreen();
    ~ContestsLeaderboardsScreen() override;

    static ContestsLeaderboardsScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void showAllTimeLeaders();
    void showMontlyLeaders();
    void setTeamToIndex(int team, int slot);

    // The place text for a star count from an index chart: T[0] reaches first place, each
    // further element is how many stars fewer reach the next place; "---" below them all.
    static std::string placeForStars(const nlohmann::json& index, long long stars);
    // "1st", "2nd", "3rd", otherwise the number and "th" (also 11th and 21th).
    static std::string ordinalForPlace(int place);

    // The user IDs shown in rows 1 to 10; kept across loads.
    std::array<std::string, 10> allTimeUserIDs;
    std::array<std::string, 10> thisMonthUserIDs;

private:
    nlohmann::json readChart(const std::string& rowKey, bool* rowMissing = nullptr);
    void storeChartUserIDs(const nlohmann::json& chart, std::array<std::string, 10>& slots);
    void fillChartRows(const std::string& prefix, const nlohmann::json& chart, const std::string& starsKey);
    void setTeams();
    void showLastMonthWinner();
    void openRowProfile(const std::shared_ptr<NodeBase>& node, const std::string& prefix,
                        const std::array<std::string, 10>& ids);
    void showTopPlayers(bool monthly);
};
