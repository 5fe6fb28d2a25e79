/*
 * Collects winning designs from the stored contests, latest judging end first, and joins each
 * contest with its topic row. Contests are walked in query order and their winners in list order,
 * each usable winner becoming one entry of the result. An exception ends the walk but keeps the
 * entries gathered before it.
 */
#include "Contests/ContestWinners.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace contest_winners_detail {

void reportWinners(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The winner's text member; "" when absent. A value of another type is an error of the contest.
std::string winnerText(const json& winner, const char* key)
{
    if (!winner.is_object())
        return std::string();
    const auto found = winner.find(key);
    return found == winner.end() ? std::string() : found->get<std::string>();
}

}  // namespace contest_winners_detail

std::vector<ContestWinner> getContestWinners(int limit, bool includeLooksBad)
{
    using namespace contest_winners_detail;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::vector<ZPRow> contests = store->getPackagesForTypeWhere(
        KaloTables::KaloActiveContests, "state = 'viewing' AND winners != '[]' ORDER BY judgeEndDate DESC");
    std::vector<ContestWinner> winners;
    int taken = 0;
    try {
        for (const ZPRow& contest : contests) {
            const std::string& startDate = contest["startDate"];
            // Cuts off fractions of a second: "10:20:30.5" becomes "10:20:30". Without a dot find
            // returns npos and the whole text is kept.
            const std::string contestStartDate = startDate.substr(0, startDate.find('.'));
            const ZPRow topic = store->getPackageForType(KaloTables::KaloContestTopics, contest["topicKey"]);
            // A contest whose topic row is missing is not skipped; its winners get an empty title.
            if (!includeLooksBad && topic.exists && topic["looksBad"] == "1")
                continue;
            const json list = ZPJSON::parseOutside(contest["winners"]);
            // A null list passes and yields no winners, as iterating a null value runs zero times.
            // Other types end the whole walk, not just this contest.
            if (!list.is_array() && !list.is_null())
                throw std::runtime_error("the winners are not a list");
            int place = 1;
            for (const json& winner : list) {
                if (!winner.is_object() && !winner.is_null())
                    throw std::runtime_error("a winner is not an object");
                // A null winner, or one without a design, becomes an item built from null; when
                // that leaves the key empty, the check below reports and skips it.
                const auto found = winner.is_object() ? winner.find("design") : winner.end();
                auto design = std::make_shared<ZPItem>(found != winner.end() ? *found : json(), nullptr);
                if (design->itemKey.empty()) {
                    reportWinners("Tried to get winner with bad ZPItem");
                    continue;
                }
                ContestWinner entry;
                entry.userHandle = winnerText(winner, "userHandle");
                entry.userID = winnerText(winner, "user");
                entry.contestStartDate = contestStartDate;
                entry.design = std::move(design);
                entry.title = topic.exists ? topic["title"] : std::string();
                entry.topicKey = contest["topicKey"];
                // Counts from 1 within each contest. A skipped winner uses up no place, so if the
                // first is unusable the second gets place 1.
                entry.place = place++;
                winners.push_back(std::move(entry));
            }
            if (taken > limit)
                break;
            ++taken;
        }
    } catch (const std::exception& error) {
        ZPLogMessage(std::string("getContestWinners: ") + error.what());
        reportWinners("Had an exception when looking for a winner in a contest");
    }
    return winners;
}
