#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

class ZPItem;

// A contest handle: the key of the contest's "KaloActiveContests" row. The part of the key
// after its last "-" is the contest's start date as the player's "KaloEntries" rows store it
// (their "contestStartDate"). Copied freely; held by value or by shared pointer.
//
// The helpers below read the object store afresh on every call (nothing is cached) and run
// on the main thread only.
class KaloContest {
public:
    explicit KaloContest(std::string key) : contestKey(std::move(key)) {}

    // The contest's "KaloActiveContests" row; exists false when there is none.
    ZPRow getContestRow() const;

    std::string contestKey;
};

// The "KaloContestTopics" row named by the contest row's "topicKey"; exists false when either
// row is missing.
ZPRow getContestTopicRow(const KaloContest& contest);

// Contests taking entries: state "entering" and a start date after the server time (seconds),
// by judging end, earliest first.
std::vector<KaloContest> getEnteringContestKeys();

// "judgeStartDate" (milliseconds) / 1000 minus the server time; a missing row or a date that
// is not a number counts as 0 (the latter logged), so the result is then far in the past.
double getSecondsUntilJudging(const KaloContest& contest);

// "judgeStartDate" in milliseconds; 0 for a missing row or a date that is not a number.
double getContestJudgeStartDate(const KaloContest& contest);

// The contests list always shows the countdown, whatever the contest.
bool shouldShowTimeRemaining(const KaloContest& contest);

// At least 300 s before judging starts (compared in single precision).
bool isContestOpenForEntry(const KaloContest& contest);

// The part of the key after its last "-", the whole key when it has none.
std::string contestStartDateOfKey(const std::string& contestKey);

// The player's "KaloEntries" row for the contest (matched on "contestStartDate"); exists false
// when the player has not entered. The date part is bound, never spliced into the clause.
ZPRow getEntryRowForContest(const KaloContest& contest);

// The usable "KaloGun" rows the topic's "gunLimitQuery" allows ("*" all, else the query as a
// condition with "==" read as "="), in the store's order, never the "Default" row; with
// ownedOnly only the guns the player owns. No rows for a missing topic or a failing query.
std::vector<ZPRow> getGunLimitRowsForContest(const KaloContest& contest, bool ownedOnly);

// The same for the topic's "attachmentLimitQuery" over "KaloAttachment" rows and its
// "patternLimitQuery" over "KaloPattern" rows.
std::vector<ZPRow> getAttachmentLimitRowsForContest(const KaloContest& contest);
std::vector<ZPRow> getPatternLimitRowsForContest(const KaloContest& contest);

// Sends the design as the player's entry ("SetDesign"); a negative slot sends no loadout slot.
// Stores nothing itself: the server's reply adds the entry row.
void setDesignForContest(const KaloContest& contest, std::shared_ptr<ZPItem> design, int loadoutSlot,
                         const std::function<void(const nlohmann::json&)>& success,
                         const std::function<void(const nlohmann::json&, const std::string&)>& failure);
