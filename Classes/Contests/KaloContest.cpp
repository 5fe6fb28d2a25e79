/*
 * Answers questions about a contest from its key: its rows, when judging starts, whether entry is
 * open, the player's entry and which parts its topic allows. A contest's data is looked up in the
 * object store on each call, so answers follow the store as it changes. Stored judging dates are
 * in milliseconds and the server clock is in seconds, so one has to be converted before they are
 * compared. The limit lists share one helper that applies the topic's query and then filters the
 * rows.
 */
#include "Contests/KaloContest.h"

#include <charconv>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace contest_helpers_detail {

// Deadlines are measured on the synchronised server time, not the device clock.
double serverSeconds()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
}

// A decimal number of milliseconds as the store keeps it ("1765152000000.000000").
bool readMilliseconds(const std::string& text, double& value)
{
    // from_chars does not skip leading spaces, so they are passed over by hand. Text after the
    // number is ignored: "12 x" reads as 12. Empty text, a word or a number out of range fails and
    // leaves value untouched.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && *first == ' ')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end != first;
}

}  // namespace contest_helpers_detail

ZPRow KaloContest::getContestRow() const
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloActiveContests, contestKey);
}

ZPRow getContestTopicRow(const KaloContest& contest)
{
    // A missing contest leads to a lookup with an empty topic key, so callers get that lookup's
    // result and no separate error.
    const ZPRow row = contest.getContestRow();
    const std::string topicKey = row.exists ? row["topicKey"] : std::string();
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloContestTopics, topicKey);
}

std::vector<KaloContest> getEnteringContestKeys()
{
    // Six decimals whatever the locale: the text goes into SQL.
    char now[64];
    // to_chars writes no terminator, so one byte is held back for it. A present-day time takes 17
    // characters: ten digits, the point and six decimals.
    const auto written = std::to_chars(now, now + sizeof now - 1, contest_helpers_detail::serverSeconds(),
                                       std::chars_format::fixed, 6);
    *written.ptr = '\0';
    std::vector<KaloContest> contests;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
             KaloTables::KaloActiveContests,
             std::string("state = 'entering' AND startDate > ") + now + " ORDER BY judgeEndDate ASC"))
        contests.emplace_back(row.primaryKey());
    return contests;
}

double getContestJudgeStartDate(const KaloContest& contest)
{
    const ZPRow row = contest.getContestRow();
    double milliseconds = 0.0;
    // A missing row gives 0 silently, while a date that cannot be read is logged first and then
    // gives 0.
    if (row.exists && !contest_helpers_detail::readMilliseconds(row["judgeStartDate"], milliseconds)) {
        ZPLogMessage("getContestJudgeStartDate: judgeStartDate of contest " + contest.contestKey + " is not a number (" +
                     row["judgeStartDate"] + "); read as 0");
        milliseconds = 0.0;
    }
    return milliseconds;
}

bool shouldShowTimeRemaining(const KaloContest&)
{
    return true;
}

double getSecondsUntilJudging(const KaloContest& contest)
{
    // With a judging start of 1765152000000 and a server time of 1765151400, this is 1765152000 -
    // 1765151400 = 600. It turns negative once judging has begun, and is far below zero when the
    // date reads as 0.
    return getContestJudgeStartDate(contest) / 1000.0 - contest_helpers_detail::serverSeconds();
}

bool isContestOpenForEntry(const KaloContest& contest)
{
    // Entry closes five minutes before judging: 600 or exactly 300 seconds left is open, 299 is
    // closed. A contest without a readable date counts as closed.
    return static_cast<float>(getSecondsUntilJudging(contest)) >= 300.0f;
}

std::string contestStartDateOfKey(const std::string& contestKey)
{
    const std::size_t dash = contestKey.rfind('-');
    // Cuts at the last dash, so dashes inside the topic part do no harm: "a-b-20251208" gives
    // "20251208". A key without a dash is returned whole, and "a-b-" gives empty text.
    return dash == std::string::npos ? contestKey : contestKey.substr(dash + 1);
}

ZPRow getEntryRowForContest(const KaloContest& contest)
{
    // Bound, never spliced: keys come from server rows and ballot replies. A key ending in
    // "-" names no contest date, so nothing can match it.
    const std::string startDate = contestStartDateOfKey(contest.contestKey);
    if (startDate.empty())
        return ZPRow();
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
        KaloTables::KaloEntries, "contestStartDate = ?", {startDate});
    // If several entries share the date, the first row the store returns is used.
    return rows.empty() ? ZPRow() : rows.front();
}

namespace kalo_contest_detail {

// The rows of `table` the topic's limit column allows; gun rows can be kept to the owned ones.
std::vector<ZPRow> limitRowsForContest(const KaloContest& contest, const char* column, const std::string& table,
                                       bool ownedOnly)
{
    // The topic's column holds a condition, where "*" means the whole table. Its "==" is turned
    // into "=" before the store sees it, so "x == 2" is asked as "x = 2".
    std::string query = getContestTopicRow(contest)[column];
    ZPString::findAndReplaceInString(query, "==", "=");
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::vector<ZPRow> rows =
        query == "*" ? store->getPackagesForType(table) : store->getPackagesForTypeWhere(table, query);
    std::vector<ZPRow> allowed;
    for (const ZPRow& row : rows) {
        const std::string key = row.primaryKey();
        // The "Default" row and unusable rows are never offered, even when the query matches them.
        if (key == "Default" || !row.isUsable())
            continue;
        // Ownership is asked by resource ID, the table name and row key joined by "+".
        if (ownedOnly && !KaloOwnedItemsManager::sharedManager()->isItemOwnedForBaseResourceID(table + "+" + key))
            continue;
        allowed.push_back(row);
    }
    return allowed;
}

}  // namespace kalo_contest_detail

std::vector<ZPRow> getGunLimitRowsForContest(const KaloContest& contest, bool ownedOnly)
{
    return kalo_contest_detail::limitRowsForContest(contest, "gunLimitQuery", KaloTables::KaloGun, ownedOnly);
}

std::vector<ZPRow> getAttachmentLimitRowsForContest(const KaloContest& contest)
{
    // Attachments and patterns pass false, so they are listed whether or not the player owns them;
    // only guns leave that choice to the caller.
    return kalo_contest_detail::limitRowsForContest(contest, "attachmentLimitQuery", KaloTables::KaloAttachment,
                                                    false);
}

std::vector<ZPRow> getPatternLimitRowsForContest(const KaloContest& contest)
{
    return kalo_contest_detail::limitRowsForContest(contest, "patternLimitQuery", KaloTables::KaloPattern, false);
}

void setDesignForContest(const KaloContest& contest, std::shared_ptr<ZPItem> design, int loadoutSlot,
                         const std::function<void(const nlohmann::json&)>& success,
                         const std::function<void(const nlohmann::json&, const std::string&)>& failure)
{
    // Only the contest's key goes with the design and slot, and both callbacks are passed on
    // unchanged.
    KaloServerCommand::setDesign(design, contest.contestKey, loadoutSlot, success, failure);
}
