#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ZPLifecycleManagerSystem.h"
#include "Cards/SeasonTask.h"

class KaloRewardDefinition;
class ZPItem;
class ZPRow;

// The monthly season pass: levels from points, the two reward tracks and their claims, the
// month's tasks and the progress the device counts for them. The server owns the truth and
// mirrors it into the KaloSeasons and KaloUserSeasonStatus rows, which every query reads
// afresh (nothing is cached). Progress lives in the secure dictionary "TaskStatusDictionary",
// keyed by task and period. Main thread only.
class KaloSeasonPassManager : public ZPLifecycleManagerSystem {
public:
    using SuccessCallback = std::function<void(const nlohmann::json& reply)>;
    using FailureCallback = std::function<void(const nlohmann::json& reply, const std::string& message)>;

    static KaloSeasonPassManager* sharedManager();

    // ---- lifecycle ----
    void reset() override;
    // Checks the player, asks for the month's status when the row is stale or missing (and
    // for next month's ahead of time) and loads the stored progress.
    bool startup() override;

    // ---- months and times ----
    // UTC month (0-11) of the server time plus debugDayOffset days.
    int getCurrentMonth() const;
    // The month before the current one (11 before 0).
    int getPreviousMonth() const;
    // UTC year of the server time, without the day offset.
    static int getCurrentYear();
    // 00:00 UTC on the first of the next month (seconds): the end of the current season.
    static double getNextMonthStartTime();
    // One day before the season's end (seconds): the gold pass sale closes then.
    static double getPassSaleEndTime();
    // "KaloSeasons+Season<month>": the base resource ID of the month's art package.
    static std::string getSeasonPackageID(int month);

    // ---- levels and rewards of the current month ----
    int getCurrentLevel();
    int getLevelPointSpan();
    int getPointsIntoLevel();
    // One month's track ("Gold" when gold, else "Standard") with the claimed and claimable
    // marks set; empty when either row is missing.
    static std::vector<std::shared_ptr<KaloRewardDefinition>> getRewards(bool gold, int month);
    // Claimable rewards of both tracks of the current month (the badges).
    int getClaimableRewardCount();
    bool hasClaimableLastSeasonRewards();
    // level: the gold reward's index, or twice the standard reward's index.
    void claimReward(bool gold, int level, SuccessCallback onSuccess, FailureCallback onFailure);
    void claimAllLastSeasonRewards(SuccessCallback onSuccess, FailureCallback onFailure);

    // ---- task status store ----
    void loadTaskStatus();
    void saveTaskStatus();

    // ---- tasks of the current month ----
    // Null (with an alert) when the catalogue has no row for the key.
    std::shared_ptr<SeasonTask> makeTask(const std::string& key, bool done, double startDate);
    void loadTaskProgress(SeasonTask& task);
    // Stores the task's progress and unloads the challenges screen so it rebuilds its tiles.
    void saveTaskProgress(const SeasonTask& task);
    // Today's tasks not yet done.
    SeasonTaskList getDailyTasks();
    // Tasks of every released week whose done mark equals done.
    SeasonTaskList getWeeklyTasks(bool done);
    // Tasks of the weeks not released yet, at most 6.
    SeasonTaskList getUpcomingWeeklyTasks();
    // Seconds: the next day period's start (server time + 86760 on the month's last day).
    double getDailyResetTime();
    // Seconds: the next week's release; 0 when all four are released.
    double getWeeklyResetTime();
    // Open tasks that reached their goal (the home screen's badge).
    int getCompletedTaskCount();
    // Sends the open tasks that reached their goal in one "FinishTasks"; onDone gets the
    // season points gained (0 and nothing sent when none has).
    void claimTasksIfNeeded(std::function<void(int pointsGained)> onDone, FailureCallback onFailure);

    // ---- progress operations, called right after the action they report ----
    void progressRangeTasks(int points, int shots, int place, const std::string& rangeKey,
                            const std::string& gunKey, float accuracy);
    void progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received);
    void progressMergeTasks(const std::vector<std::string>& merged);
    void progressCollectTasks(const std::vector<std::string>& newCards);
    // "Vote", "Wiki", "Request" or "Follow".
    void progressActionTask(const std::string& action);

    bool gunKeyMeetsTask(const std::string& gunKey, const SeasonTask& task);
    // Keys of the cards the query (an SQL condition over the cards joined with their guns)
    // selects; empty when the query fails.
    std::set<std::string> getCardKeysForQuery(const std::string& query);

    // ---- judged contest designs ----
    // Credits the judged designs of the "Ready" earned crate slots, then onDone. An entry not
    // judged yet on the device refreshes the rows once (when allowed) and scans again; a
    // failed refresh tells the player and onDone is not called, onRefreshFailed is (so a caller
    // can take down what it showed while waiting).
    void scanContestSlotsAndCreditDesigns(bool allowRefresh, std::function<void()> onDone,
                                          std::function<void()> onRefreshFailed = nullptr);
    // judgedAt in milliseconds.
    void addContestCredit(const std::shared_ptr<ZPItem>& design, int medal, const std::string& entryKey,
                          float percentile, double judgedAt);
    int getContestCredit(const std::shared_ptr<ZPItem>& design, int medal, const SeasonTask& task, float percentile);
    bool designGunMeetsTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task);
    bool designAttachmentsMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task);
    bool designPatternsMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task);
    bool designStickersMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task);

    const std::set<std::string> TaskKeysMerge{"Merge"};
    const std::set<std::string> TaskKeysTrade{"TradeGet", "TradeGive"};
    const std::set<std::string> TaskKeysCollect{"Collect"};
    const std::set<std::string> TaskKeysRange{"Range"};
    // Levels of a season and the length of its "Points" array.
    const int levelCount = 30;
    // Whole days added to the server time for the season month (a debug setting).
    int debugDayOffset = 0;
    // The task status dictionary in memory; null until loaded or first written.
    nlohmann::json taskStatus;
    const std::string taskStatusKey = "TaskStatusDictionary";

    // Rows modified before this moment (ms) count as stale.
    static constexpr double kOldestCurrentRowTime = 1635444273127.0;
    static constexpr const char* kPassUserIDKey = "MyPassUserID";

private:
    KaloSeasonPassManager() = default;
    SeasonTaskList openTasks();
    // Adds each open task's credit, capped at its goal, and stores what changed.
    void progressOpenTasks(const std::function<int(const SeasonTask&)>& credit);
    int cardCredit(const std::vector<std::string>& cards, const SeasonTask& task);
    bool designKeysMeetQuery(const std::vector<std::string>& keys, int minimum, const std::string& query,
                             const std::string& table);
};
