/*
 * Turns judged contest entries into progress on the open season tasks. The scan takes the player's
 * crate slots that are "Ready", finds each one's entry row and hands the design, medal and
 * percentile to addContestCredit, which asks getContestCredit what the entry is worth to each open
 * task. If an entry has no result yet, the scan may sync the tables with the server once and start
 * over. Repeated scans are expected, so each task remembers in contests which entries have already
 * counted.
 */
#include <algorithm>

#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/SeasonRows.h"

using nlohmann::json;

namespace season_credit_detail {

const char* const kRefreshFailedText = "Could not reach the server";

// True when at least one row that meets the query has one of the keys; the keys need not all
// match.
bool tableHasKeyAmong(const std::string& table, const std::string& query, const std::vector<std::string>& keys)
{
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(table, query))
        if (std::find(keys.begin(), keys.end(), row["key"]) != keys.end())
            return true;
    return false;
}

// Takes what follows the last dash: "a-b-c7" gives "c7". A text without a dash is the key itself.
std::string entryKeyOf(const std::string& contest)
{
    const std::size_t dash = contest.rfind('-');
    return dash == std::string::npos ? contest : contest.substr(dash + 1);
}

}  // namespace season_credit_detail

void KaloSeasonPassManager::scanContestSlotsAndCreditDesigns(bool allowRefresh, std::function<void()> onDone,
                                                             std::function<void()> onRefreshFailed)
{
    // A copy, so the loop is not disturbed if the user manager's slots change while it runs.
    const json slots = ZPProductUserManager::sharedManager()->crateSlotsEarned;
    if (slots.is_array()) {
        for (const json& slot : slots) {
            if (!slot.is_object() || season_rows::member(slot, "status") != "Ready" ||
                !season_rows::member(slot, "contest").is_string())
                continue;
            const std::string entryKey = season_credit_detail::entryKeyOf(slot["contest"].get<std::string>());
            const ZPRow entry = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloEntries, entryKey);
            if (!entry.exists) {
                ZPAlertMessage("Missing contest for crate slot. This should not happen");
                continue;
            }
            const float percentile = static_cast<float>(season_rows::number(entry["percentile"]));
            const int position = season_rows::integer(entry["position"]);
            // One value other than 0 is enough to count as a result; with both at 0 the entry is
            // taken as not yet judged.
            if (percentile != 0 || position != 0) {
                const json designValue = season_rows::parse(entry["design"]);
                if (!designValue.is_object()) {
                    // A design that does not read cannot meet any task.
                    ZPAlertMessage("The design of contest entry " + entryKey + " does not read; it earns no credit");
                    continue;
                }
                const json medal = season_rows::member(slot, "new_medal");
                addContestCredit(std::make_shared<ZPItem>(designValue, nullptr), medal.is_number() ? medal.get<int>() : 0,
                                 entryKey, percentile, season_rows::number(entry["dateModified"]));
                continue;
            }
            // Leaves the scan at the first entry without a result. Slots before it are already
            // credited, and the new scan passes them again without counting them twice, thanks to
            // the contests marks.
            if (allowRefresh) {
                ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                ZPServerCommand::syncAllTableTimesWithSuccess(
                    [this, onDone](const json&) {
                        // Passing false limits this to one refresh; an entry still without a
                        // result then only alerts and is skipped. The second scan calls onDone
                        // itself, so after a refresh either onDone or onRefreshFailed runs, not
                        // both.
                        scanContestSlotsAndCreditDesigns(false, onDone);
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    },
                    [onRefreshFailed](const json&, const std::string& message) {
                        ZPLogMessage("KaloSeasonPassManager: the refresh of the contest entries failed: " + message);
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        ZPFadingTextPopup::showText(season_credit_detail::kRefreshFailedText);
                        if (onRefreshFailed)
                            onRefreshFailed();
                    });
                return;
            }
            ZPAlertMessage("Got to a place where we needed to refresh the server entry rows and was flagged not to. "
                           "This should not happen.");
        }
    }
    if (onDone)
        onDone();
}

void KaloSeasonPassManager::addContestCredit(const std::shared_ptr<ZPItem>& design, int medal,
                                             const std::string& entryKey, float percentile, double judgedAt)
{
    for (const auto& task : openTasks()) {
        // This entry has already counted for this task. The mark is kept per task, so one entry
        // can still serve several tasks.
        if (task->contests.is_object() && task->contests.contains(entryKey))
            continue;
        if (task->progress == task->countNeeded || judgedAt < task->startDate)
            continue;
        const int credit = getContestCredit(design, medal, *task, percentile);
        // No mark is set for a credit of 0, so the entry is tried again at the next scan.
        if (credit == 0)
            continue;
        if (!task->contests.is_object())
            task->contests = json::object();
        task->contests[entryKey] = 1;
        // The cap matters because a finished task is recognised by progress being equal to
        // countNeeded: 4 of 5 plus a credit of 3 must give 5, not 7.
        task->progress = std::min(task->progress + credit, task->countNeeded);
        saveTaskProgress(*task);
    }
}

int KaloSeasonPassManager::getContestCredit(const std::shared_ptr<ZPItem>& design, int medal, const SeasonTask& task,
                                            float percentile)
{
    // All conditions must hold before the type is looked at. Both limits are inclusive: with
    // maxPercentile 10 an entry at 10 passes and one at 12.5 does not.
    if (medal < task.minStars || task.maxPercentile < percentile || !designGunMeetsTask(design, task) ||
        !designAttachmentsMeetTask(design, task) || !designPatternsMeetTask(design, task) ||
        !designStickersMeetTask(design, task))
        return 0;
    const std::string& type = task.requirementType;
    if (type == "Contest")
        return 1;
    // The one type that can give more than 1 at once: a medal of 3 adds 3, and a medal of 0 adds
    // nothing.
    if (type == "Star")
        return medal;
    if (type == "PatternInPattern")
        return design->hasNestedPatterns() ? 1 : 0;
    if (type == "Metal")
        return design->getMaterialKeys().empty() ? 0 : 1;
    // For these types the task's type is itself the material key to look for, so the names must
    // match exactly.
    if (type == "Iron" || type == "Gold" || type == "RoseGold" || type == "Silver")
        return design->getMaterialKeys().count(type) != 0 ? 1 : 0;
    return 0;
}

bool KaloSeasonPassManager::designGunMeetsTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task)
{
    // A query shorter than three characters counts as no requirement, here and in
    // designKeysMeetQuery.
    if (task.gunRequirementQuery.size() < 3)
        return true;
    return season_credit_detail::tableHasKeyAmong(KaloTables::KaloGun, task.gunRequirementQuery, {design->itemKey});
}

// The minimum counts all keys, and the query then needs just one of them to match: three keys with
// one match meet a minimum of 2. With a query set and no keys the answer is false even for a
// minimum of 0, as nothing can match.
bool KaloSeasonPassManager::designKeysMeetQuery(const std::vector<std::string>& keys, int minimum,
                                                const std::string& query, const std::string& table)
{
    if (minimum < 1 && query.size() < 3)
        return true;
    if (static_cast<int>(keys.size()) < minimum)
        return false;
    if (query.size() < 3)
        return true;
    return season_credit_detail::tableHasKeyAmong(table, query, keys);
}

bool KaloSeasonPassManager::designAttachmentsMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task)
{
    return designKeysMeetQuery(design->getAttachmentKeys(), task.minAttachments, task.attachmentRequirementQuery,
                               KaloTables::KaloAttachment);
}

bool KaloSeasonPassManager::designPatternsMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task)
{
    // A set, so a pattern used twice in the design counts once towards minPatterns.
    const std::set<std::string> patterns = design->getPatternKeys();
    return designKeysMeetQuery({patterns.begin(), patterns.end()}, task.minPatterns, task.patternRequirementQuery,
                               KaloTables::KaloPattern);
}

bool KaloSeasonPassManager::designStickersMeetTask(const std::shared_ptr<ZPItem>& design, const SeasonTask& task)
{
    return task.minStickers <= 0 || static_cast<int>(design->getStickerKeys().size()) >= task.minStickers;
}
