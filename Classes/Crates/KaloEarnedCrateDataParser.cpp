/*
 * Turns one earned crate slot of the user record into a status, and ties it to the player's entry
 * row for that contest. The constructor reads the slot's JSON once; the row is looked up later,
 * when a getter first needs it, using the start date at the end of the contest key. getStatus
 * joins the two: a slot keeps its status only while its entry can be found. Malformed input falls
 * back to empty text, 0 or an empty slot.
 */
#include "Crates/KaloEarnedCrateDataParser.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

using nlohmann::json;

namespace earned_crate_parser_detail {

void showSlotError(const std::string& message)
{
    ZPLogMessage("KaloEarnedCrateDataParser: " + message);
    ZPShowMessage(message + " Please report this to " + ZPProductCommandQueueConstants::kSupportAddress + ".",
                  "Error");
}

// A missing member and one that is not a string both give "".
std::string textMember(const json& slot, const char* member)
{
    const auto found = slot.find(member);
    return found != slot.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The contest's start date as the entries table matches it: only a whole decimal number, in
// its plain form; "" for anything else (server text never reaches the query as SQL).
std::string startDateOf(const std::string& contestKey)
{
    // Takes what follows the last dash, or the whole key without one: "abc-0123" gives "123",
    // while "abc-12x" and a number too large for long long give "".
    const std::size_t dash = contestKey.rfind('-');
    const std::string part = dash == std::string::npos ? contestKey : contestKey.substr(dash + 1);
    long long value = 0;
    const char* end = part.data() + part.size();
    const auto [stop, error] = std::from_chars(part.data(), end, value);
    if (part.empty() || error != std::errc() || stop != end)
        return std::string();
    return std::to_string(value);
}

// Skips leading spaces, which from_chars does not accept, and ignores what follows the number:
// "12.5%" gives 12.5 as a float and 12 as an int. Overflow gives 0.
template <class T>
T numberOf(const std::string& text)
{
    T value = 0;
    const char* begin = text.data();
    while (begin != text.data() + text.size() && *begin == ' ')
        ++begin;
    if (std::from_chars(begin, text.data() + text.size(), value).ec != std::errc())
        return 0;
    // "inf" and "nan" parse, but are no more a percentile than other text is.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return 0;
    return value;
}

}  // namespace earned_crate_parser_detail

KaloEarnedCrateDataParser::KaloEarnedCrateDataParser(const json& earned, int index) : slotIndex(index)
{
    using namespace earned_crate_parser_detail;
    // The cast turns a negative index into a huge one, which fails too. A single value has size 1,
    // so only index 0 reaches it.
    const bool inRange = !earned.is_null() && static_cast<unsigned>(index) < earned.size();
    if (!inRange) {
        showSlotError("Earned crate index " + std::to_string(index) +
                      " error. Earned crate index seems to be out of bounds.");
        return;
    }
    // A single value counts as a list of one.
    const json& slot = earned.is_array()    ? earned[static_cast<std::size_t>(index)]
                       : earned.is_object() ? std::next(earned.begin(), index).value()
                                            : earned;
    // A bare string reads as an empty slot without the error message that an unknown status shows
    // below.
    if (slot.is_string())
        return;
    if (slot.is_object() && slot.contains("status") && slot["status"].is_string())
        statusText = slot["status"].get<std::string>();
    if (statusText == "Judging") {
        statusCode = kStatusJudging;
        contestKey = textMember(slot, "contest");
    } else if (statusText == "Empty") {
        statusCode = kStatusEmpty;
    } else if (statusText == "Ready") {
        statusCode = kStatusReady;
        contestKey = textMember(slot, "contest");
        crateType = textMember(slot, "type");
    } else {
        showSlotError("Earned crate data status error.");
        statusCode = kStatusEmpty;
    }
}

int KaloEarnedCrateDataParser::getStatus()
{
    // Overwrites the code for good: finding the row later does not restore it. statusText keeps
    // what was read, so it can still say "Ready" while the code is empty.
    if (!getContestRow().exists)
        statusCode = kStatusEmpty;
    return statusCode;
}

ZPRow KaloEarnedCrateDataParser::getContestRow()
{
    if (contestRow.exists)
        return contestRow;
    ZPRow found;
    const std::string startDate = earned_crate_parser_detail::startDateOf(contestKey);
    if (!startDate.empty()) {
        // The date is bound as a parameter, and the first row is used if several match.
        const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
            KaloTables::KaloEntries, "contestStartDate = ?", {startDate});
        if (!rows.empty())
            found = rows.front();
    }
    // A miss stores a row that does not exist, so the next call queries again.
    contestRow = found;
    return contestRow;
}

ZPRow KaloEarnedCrateDataParser::refreshContestRow()
{
    contestRow = ZPRow();
    return getContestRow();
}

float KaloEarnedCrateDataParser::getPercentile()
{
    return earned_crate_parser_detail::numberOf<float>(getContestRow()["percentile"]);
}

int KaloEarnedCrateDataParser::getPosition()
{
    return earned_crate_parser_detail::numberOf<int>(getContestRow()["position"]);
}

bool hasEmptyEarnedCrateSlot()
{
    // Builds a fresh parser per slot, stopping at the first free one. A judging or ready slot
    // without an entry row counts as free, and so does an index past the end of a short list,
    // after its error message.
    const json earned = ZPProductUserManager::sharedManager()->crateSlotsEarned;
    for (int index = 0; index < 3; ++index)
        if (KaloEarnedCrateDataParser(earned, index).getStatus() == KaloEarnedCrateDataParser::kStatusEmpty)
            return true;
    return false;
}
