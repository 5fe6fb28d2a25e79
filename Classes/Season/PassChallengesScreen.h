#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"
#include "Cards/SeasonTask.h"

// The season pass's challenges tab: the month's tasks as tiles in four sections from left to
// right (today's, the released weeks' open ones, the weeks to come, the finished ones) with
// two countdowns. Display only. It unloads when covered and whenever task progress changes,
// so each showing rebuilds the tiles; it rebuilds itself at the daily turnover. Registered as
// "PassChallengesScreen". Main thread only.
class PassChallengesScreen : public ZPScreen {
public:
    PassChallengesScreen();
    ~PassChallengesScreen() override;

    static PassChallengesScreen* screen();

    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    // Server time (seconds) at which today's tasks end; 0 without a current season.
    double nextDailyTime = 0;
    // Server time (seconds) of the next weekly release; 0 when there is none.
    double nextWeeklyTime = 0;
    bool hasDailyTasks = false;
    const std::string topTileName = "ChallengeTileTop";
    const std::string dailyTitle = "Daily";
    const std::string upcomingTitle = "Upcoming";
    const std::string dailyCountdownName = dailyTitle + "CountdownLabel";
    const std::string upcomingCountdownName = "UpcomingCountdownLabel";

private:
    struct Measures {
        float tileWidth = 0;
        float smallGap = 0;
        float bigGap = 0;
    };
    void buildTiles();
    float layOutSection(const std::shared_ptr<NodeBase>& container, const Measures& measures,
                        const SeasonTaskList& tasks, const std::string& title, bool dimmed, float x);
    void fillTile(const std::shared_ptr<NodeBase>& tile, const SeasonTask& task);
    void addSectionTitle(const std::shared_ptr<NodeBase>& tile, const std::string& title);
    void writeCountdown(const std::string& labelName, double serverTime);
};
