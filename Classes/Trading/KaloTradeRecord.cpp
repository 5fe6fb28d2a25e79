/*
 * Checks the shape of a trade record before using it: one function finds the viewer's side, the
 * other reads the card lists, and bad data ends as 0 or no offer.
 */
#include "Trading/KaloTradeRecord.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"

int tradeSideOfUser(const nlohmann::json& trade, const std::string& userID)
{
    if (!trade.is_object())
        return 0;
    const auto sideIs = [&](const char* key) {
        const auto found = trade.find(key);
        return found != trade.end() && found->is_string() && found->get_ref<const std::string&>() == userID;
    };
    // Side 1 is tested first, so it wins if both IDs match.
    if (sideIs("userID_1"))
        return 1;
    return sideIs("userID_2") ? 2 : 0;
}

namespace trade_record_detail {
bool readKeys(const nlohmann::json& list, std::vector<std::string>& keys)
{
    if (!list.is_array())
        return false;
    keys.reserve(list.size());
    for (const nlohmann::json& key : list) {
        // One bad entry rejects the whole list; the keys read so far are dropped when the caller
        // returns no offer.
        if (!key.is_string())
            return false;
        keys.push_back(key.get<std::string>());
    }
    return true;
}
} // namespace trade_record_detail

std::optional<KaloTradeOffer> readTradeOffer(const nlohmann::json& offer)
{
    const nlohmann::json parsed = offer.is_string() ? ZPJSON::parseOutside(offer.get_ref<const std::string&>()) : offer;
    // For example, [["a","a"],["b"]] gives side 1 two copies and side 2 one, while [["a"]] has
    // size 1 and gives no offer.
    if (!parsed.is_array() || parsed.size() != 2)
        return std::nullopt;
    KaloTradeOffer read;
    if (!trade_record_detail::readKeys(parsed[0], read.side1Gives) ||
        !trade_record_detail::readKeys(parsed[1], read.side2Gives))
        return std::nullopt;
    return read;
}
