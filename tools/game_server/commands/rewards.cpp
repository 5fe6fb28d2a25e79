// The reward pipeline's grants: the welcome reward a newly registered player gets once, in the
// reply of the start-up batch (a start-up grant of its "GetUserData"). Its amounts, crate,
// cards and stickers come from the content's "welcomeReward".
#include <string>
#include <vector>

#include "CommandTable.h"
#include "HomeCards.h"

namespace zpgameserver {

using nlohmann::json;

namespace reward_commands_detail {

// A list of content card or sticker keys: "Error: Bad content" when it is anything else.
std::vector<std::string> keyList(const json& reward, const char* member)
{
    std::vector<std::string> keys;
    const auto found = reward.find(member);
    if (found == reward.end())
        return keys;
    if (!found->is_array())
        throw CommandError("Error: Bad content");
    for (const json& key : *found) {
        if (!key.is_string() || key.get<std::string>().empty())
            throw CommandError("Error: Bad content");
        keys.push_back(key.get<std::string>());
    }
    return keys;
}

// The cards first, as the client's owned rows (one per card, its count after the grant), then
// the reward: the reveal asks the store whether each card is new. The record "GetUserData"
// sends next holds the new balances.
CommandResult welcomeReward(CommandContext& context)
{
    const json& document = context.content.document();
    const auto reward = document.find("welcomeReward");
    if (reward == document.end() || !reward->is_object() ||
        !context.player.claimOnce("rewards-welcome", context.nowSeconds))
        return CommandResult::none();
    const Amounts coins = command_input::contentAmounts(*reward, "goldCoins", "goldCoins");
    const Amounts rubies = command_input::contentAmounts(*reward, "totalRubies", "Rubies");
    std::string crate = "DailyCrate";
    if (const auto named = reward->find("crate"); named != reward->end()) {
        if (!named->is_string())
            throw CommandError("Error: Bad content");
        crate = named->get<std::string>();
    }
    const std::vector<std::string> cards = keyList(*reward, "KaloCollectableCards");
    const std::vector<std::string> stickers = keyList(*reward, "KaloSticker");
    for (const std::string& card : cards)
        command_input::contentRow(context.content, "KaloCollectableCards", card, "card");
    command_input::contentRow(context.content, "KaloCrate", crate, "crate");
    context.player.credit(coins);
    context.player.credit(rubies);

    CommandResult result;
    const json copies = home_cards::addCopies(context, cards);
    // A repeated card's last row holds its count; the client needs only that one, in the
    // order the cards were first named.
    json rows = json::array();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        bool named = false;
        for (const json& row : rows)
            named = named || row["key"] == copies[i]["key"];
        if (named)
            continue;
        std::size_t last = i;
        for (std::size_t j = i + 1; j < copies.size(); ++j)
            if (copies[j]["key"] == copies[i]["key"])
                last = j;
        rows.push_back(copies[last]);
    }
    if (!rows.empty())
        result.clientCommands.push_back(
            json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", rows}}}});
    const std::int64_t coinAmount = coins.at("goldCoins");
    result.clientCommands.push_back(json{{"command", "GotReward"},
                                         {"goldCoins", coinAmount},
                                         {"totalGoldCoins", coinAmount},
                                         {"totalRubies", rubies.at("Rubies")},
                                         {"crate", crate},
                                         {"KaloCollectableCards", cards},
                                         {"KaloSticker", stickers}});
    return result;
}

}  // namespace reward_commands_detail

void registerRewardCommands(CommandTable& table)
{
    table.addStartupGrant(reward_commands_detail::welcomeReward);
}

}  // namespace zpgameserver
