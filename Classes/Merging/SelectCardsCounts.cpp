/*
 * Turns a trade partner's JSON card list or the player's owned-card rows into count maps and lock
 * sets keyed by card. Both JSON readers share one loop, which checks an element's types first and
 * applies the lock rules only on request. Bad elements are dropped one by one, so the rest of the
 * list still counts.
 */
#include "Merging/SelectCardsCounts.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Cards/CardCollectionState.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"

using nlohmann::json;

namespace select_cards_counts_detail {

// A whole number, as an integer or as a float without a fraction.
bool wholeNumber(const json& value, int& out)
{
    if (value.is_number_integer()) {
        out = value.get<int>();
        return true;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // A count of 4.0 passes and becomes 4, while 4.5 is refused.
        if (std::trunc(number) != number)
            return false;
        out = static_cast<int>(number);
        return true;
    }
    return false;
}

// The card and count of one list element; false for an element to skip.
bool readElement(const json& element, std::string& card, int& count)
{
    if (!element.is_object() || !element.contains("card") || !element.contains("count"))
        return false;
    const json& cardValue = element["card"];
    if (!cardValue.is_string() || !wholeNumber(element["count"], count)) {
        ZPLogMessage("cardCountsFromJson: an element with a card or count of the wrong type is skipped: " +
                     element.dump());
        return false;
    }
    card = cardValue.get<std::string>();
    // Zero and negative counts are skipped without a log line, since their types are right.
    return count > 0;
}

std::unordered_map<std::string, int> countsFromList(const json& list, bool withLocks)
{
    std::unordered_map<std::string, int> counts;
    if (!list.is_array())
        return counts;
    // Read once, so the whole list is judged against the same moment.
    const double nowSeconds = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    for (const json& element : list) {
        std::string card;
        int count = 0;
        if (!readElement(element, card, count))
            continue;
        if (withLocks) {
            const auto locked = element.find("locked");
            if (locked != element.end() && locked->is_boolean() && locked->get<bool>())
                continue;
            const auto lockTime = element.find("lockTime");
            // A null lock time means no lock, like a missing one.
            if (lockTime != element.end() && !lockTime->is_null()) {
                if (!lockTime->is_number()) {
                    ZPLogMessage("cardCountsFromJsonWithLocks: a lock time that is no number; " + card + " is skipped");
                    continue;
                }
                // A lock time of 5000000 is 5000 seconds: at 4999 a single copy is left out, at
                // 5000 it is listed. Two or more copies are listed with their full count either
                // way.
                if (count == 1 && nowSeconds < lockTime->get<double>() / 1000.0)
                    continue;
            }
        }
        // Assignment lets a later element replace an earlier one; a skipped element leaves the
        // earlier count standing.
        counts[card] = count;
    }
    return counts;
}

}  // namespace select_cards_counts_detail

std::unordered_map<std::string, int> cardCountsFromJson(const json& list)
{
    return select_cards_counts_detail::countsFromList(list, false);
}

std::unordered_map<std::string, int> cardCountsFromJsonWithLocks(const json& list)
{
    return select_cards_counts_detail::countsFromList(list, true);
}

std::unordered_map<std::string, int> cardCountsFromRows(const std::vector<ZPRow>& rows)
{
    // The card collection reads its owned rows the same way.
    return ownedCardCountsFromRows(rows);
}

std::unordered_set<std::string> lockedCardsFromRows(const std::vector<ZPRow>& rows)
{
    std::unordered_set<std::string> locked;
    for (const ZPRow& row : rows)
        if (row["locked"] == "1")
            locked.insert(row["card"]);
    return locked;
}
