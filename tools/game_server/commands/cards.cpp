// The collectable cards: the players' global counts and market prices of the catalogue, the
// new player's starting collection, locking a card against trades and merges, and claiming a
// set reward once every card of a set's group in one variant is owned. The owned
// cards are the rows of home_collectable_cards (home.cpp mirrors them to the client); the
// counts, prices and the starting collection come from the content's "collectableCards".
#include <string>
#include <vector>

#include "CommandTable.h"
#include "HomeCards.h"

namespace zpgameserver {

using nlohmann::json;

namespace cards_commands_detail {

constexpr const char* kNotOwned = "Error: Card not owned";
constexpr const char* kMalformed = "Error: Malformed request";
constexpr const char* kBadContent = "Error: Bad content";
// The claim is stored under this text. Changing it would make every account look as if it had not
// yet received its starting collection.
constexpr const char* kStartingClaim = "cards-starting-collection";
constexpr const char* kSetNotComplete = "Error: Set not complete";
constexpr const char* kAlreadyClaimed = "Error: Reward already claimed";
constexpr const char* kClaimExpired = "Error: Claiming period expired";
constexpr const char* kNoSuchReward = "Error: No such reward";

// Holds both the starting rewards and the sets claimed later, one row per player and reward.
// row_json is the row as the client receives it, and date_modified decides whether a sync sends
// it.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS cards_rewards_complete (
    player_id TEXT NOT NULL,
    reward TEXT NOT NULL,
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, reward));
)";

// One member of the content's "collectableCards" object.
const json& cardsContent(const GameContent& content, const char* member)
{
    // The result refers into the content document and lives only as long as it does. A missing
    // member is reported as bad content, so callers need check only its type.
    const json& document = content.document();
    const auto cards = document.find("collectableCards");
    if (cards == document.end() || !cards->is_object() || !cards->contains(member))
        throw CommandError(kBadContent);
    return (*cards)[member];
}

// The client's owned-card row of a catalogue card.
json startingCardRow(const json& card, const json& owned, std::int64_t nowSeconds)
{
    // A missing flag counts as unlocked, and any text other than "1" is written as "0" below.
    const std::string locked = owned.value("locked", std::string("0"));
    // The client's row carries its numbers as text, so a count of 3 becomes "3", while the table's
    // own count column gets the number. The caller must have checked that "count" is a whole
    // number.
    return json{{"key", card["key"]},
                {"card", card["key"]},
                {"count", std::to_string(owned["count"].get<std::int64_t>())},
                {"dateModified", std::to_string(nowSeconds)},
                {"isActive", "1"},
                {"itemType", card.value("itemType", "")},
                {"itemKey", card.value("itemKey", "")},
                {"setKey", card.value("setKey", "")},
                {"groupKey", card.value("groupKey", "")},
                {"locked", locked == "1" ? "1" : "0"}};
}

// Once per account: the content's starting cards and completed rewards, sent to the client
// before the command that found them missing is answered.
void grantStartingCollection(CommandContext& context, CommandResult& result)
{
    // Both lists are fetched and checked before the claim is made, so content of the wrong shape
    // is reported without using up the account's one grant.
    const json& startingCards = cardsContent(context.content, "startingCards");
    const json& startingRewards = cardsContent(context.content, "startingRewardsComplete");
    if (!startingCards.is_array() || !startingRewards.is_array())
        throw CommandError(kBadContent);
    // From the second call on this returns at once, which lets the handlers call it every time
    // without asking whether the player is new.
    if (!context.player.claimOnce(kStartingClaim, context.nowSeconds))
        return;
    PlayerStore& store = context.player.store();
    const std::string& player = context.player.playerID();
    json cards = json::array();
    for (const json& owned : startingCards) {
        const json* card = owned.is_object() && owned.contains("card") && owned["card"].is_string()
                               ? context.content.row("KaloCollectableCards", owned["card"].get<std::string>())
                               : nullptr;
        // Checked before the row is built, since startingCardRow reads the count as an integer. A
        // count of 0 is accepted; a negative one, or a card the catalogue does not have, is bad
        // content.
        if (!card || !owned.contains("count") || !owned["count"].is_number_integer() || owned["count"] < 0)
            throw CommandError(kBadContent);
        const json row = startingCardRow(*card, owned, context.nowSeconds);
        // A card the player got before keeps its own row.
        store.execute("INSERT OR IGNORE INTO home_collectable_cards (player_id, card_key, count, row_json, "
                      "date_modified) VALUES (?, ?, ?, ?, ?)",
                      {player, row["key"], owned["count"], row.dump(), context.nowSeconds});
        // An ignored insert changes no row, so only cards really added are sent. Sending the
        // others would overwrite the client's copy with starting values the server did not store.
        if (store.changes() == 1)
            cards.push_back(row);
    }
    json rewards = json::array();
    for (const json& done : startingRewards) {
        if (!done.is_object() || !done.contains("reward") || !done["reward"].is_string() ||
            !done.contains("dateModified") || !done["dateModified"].is_number_integer())
            throw CommandError(kBadContent);
        const json row = {{"key", done["reward"]},
                          {"reward", done["reward"]},
                          {"dateModified", std::to_string(done["dateModified"].get<std::int64_t>())},
                          {"isActive", "1"}};
        // The row keeps the content's date, not the time of the grant.
        store.execute("INSERT OR IGNORE INTO cards_rewards_complete (player_id, reward, row_json, date_modified) "
                      "VALUES (?, ?, ?, ?)",
                      {player, done["reward"], row.dump(), done["dateModified"]});
        // Added whether or not the insert was ignored, unlike the cards above.
        rewards.push_back(row);
    }
    // Tables with no rows are left out, and when both are empty the client gets no command at all.
    json data = json::object();
    if (!cards.empty())
        data["KaloOwnedCollectableCards"] = std::move(cards);
    if (!rewards.empty())
        data["KaloUserRewardComplete"] = std::move(rewards);
    if (!data.empty())
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});
}

// {card key: [global count, buy price, sell price]} of the catalogue's listed cards.
CommandResult getGlobalCardCountAndPrice(CommandContext& context)
{
    const json& counts = cardsContent(context.content, "globalCountAndPrice");
    if (!counts.is_object())
        throw CommandError(kBadContent);
    // The reply is built first because the grant adds its client commands to the same result.
    CommandResult result = CommandResult::reply(counts);
    grantStartingCollection(context, result);
    return result;
}

// Locks or unlocks one of the player's own cards; the changed row goes to the client.
CommandResult setCollectableCardFlags(CommandContext& context)
{
    const auto locked = context.command.find("locked");
    const auto card = context.command.find("card");
    // "locked" must be a JSON boolean; 1 or "1" is refused as malformed.
    if (locked == context.command.end() || !locked->is_boolean() || card == context.command.end() || !card->is_string())
        return CommandResult::failure(kMalformed);
    CommandResult result;
    // Comes before the lookup so that a new player can lock a starting card with their very first
    // request.
    grantStartingCollection(context, result);
    PlayerStore& store = context.player.store();
    // A row whose count is 0 is treated as not owned.
    const json found =
        store.query("SELECT row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ? AND count > 0",
                    {context.player.playerID(), *card});
    if (found.empty())
        return CommandResult::failure(kNotOwned);
    // The stored row is edited, not built afresh, so that members it already has, such as a
    // "lockTime" set by a claimed reward, survive the change.
    json row = json::parse(found[0]["row_json"].get<std::string>());
    row["locked"] = locked->get<bool>() ? "1" : "0";
    row["dateModified"] = std::to_string(context.nowSeconds);
    store.execute("UPDATE home_collectable_cards SET row_json = ?, date_modified = ? WHERE player_id = ? AND "
                  "card_key = ?",
                  {row.dump(), context.nowSeconds, context.player.playerID(), *card});
    result.clientCommands.push_back(
        json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", json::array({row})}}}});
    return result;
}

// The reward of one group of a content variant of the set; null when there is none.
json setRewardOf(const GameContent& content, const std::string& set, const std::string& group,
                 const std::string& variant)
{
    // The variant is the row's key, and its "setKey" must agree with the request; a variant of
    // another set gives no reward here.
    const json* row = content.row("KaloCollectableSetVariant", variant);
    if (!row || row->value("setKey", "") != set || !(*row)["rewards"].is_string())
        return nullptr;
    // "rewards" is JSON text holding one object per group. Text that does not parse becomes a
    // discarded value, fails the object test and ends as null, without an exception.
    const json rewards = json::parse((*row)["rewards"].get<std::string>(), nullptr, false);
    if (!rewards.is_object() || !rewards.contains(group) || !rewards[group].is_object())
        return nullptr;
    return rewards[group];
}

// The active content cards of exactly that set, group and variant.
std::vector<std::string> setRewardCards(const GameContent& content, const std::string& set, const std::string& group,
                                        const std::string& variant)
{
    std::vector<std::string> keys;
    const auto cards = content.tables().find("KaloCollectableCards");
    if (cards == content.tables().end())
        return keys;
    // All three keys must match exactly. An inactive card is left out, so it is not needed to
    // complete the set either.
    for (const json& card : *cards)
        if (card.value("setKey", "") == set && card.value("groupKey", "") == group &&
            card.value("variantKey", "") == variant && card.value("isActive", "") == "1" && card["key"].is_string())
            keys.push_back(card["key"].get<std::string>());
    return keys;
}

// Every active card of the set's group in the variant owned, no claim yet and the deadline
// (milliseconds; none when absent or 0) not passed: the claim is recorded, the cards used get
// the reward's time lock until the deadline, and the reward card and avatar are granted.
CommandResult claimSetReward(CommandContext& context)
{
    // Gives a pointer into the command, or null when the member is absent or not a string, so one
    // test below covers all three names.
    const auto member = [&context](const char* name) -> const json* {
        const auto found = context.command.find(name);
        return found != context.command.end() && found->is_string() ? &*found : nullptr;
    };
    const json* setMember = member("set");
    const json* groupMember = member("group");
    const json* variantMember = member("variant");
    if (!setMember || !groupMember || !variantMember)
        return CommandResult::failure(kMalformed);
    const std::string set = setMember->get<std::string>();
    const std::string group = groupMember->get<std::string>();
    const std::string variant = variantMember->get<std::string>();
    CommandResult result;
    // Starting cards count towards the set, so they must be in the table before ownership is
    // checked, even if this is the player's first command.
    grantStartingCollection(context, result);

    const json reward = setRewardOf(context.content, set, group, variant);
    const std::vector<std::string> cards = setRewardCards(context.content, set, group, variant);
    // An empty card list has to be refused here: the ownership loop would have nothing to check
    // and the set would pass as complete.
    if (reward.is_null() || cards.empty())
        return CommandResult::failure(kNoSuchReward);
    PlayerStore& store = context.player.store();
    const std::string& player = context.player.playerID();
    std::vector<json> ownedRows;
    // One missing card ends the claim. The rows are only collected here, and the claim, locks and
    // reward are written after all the checks have passed. They are kept because the lock step
    // edits them.
    for (const std::string& card : cards) {
        const json found = store.query(
            "SELECT row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ? AND count >= 1",
            {player, card});
        if (found.empty())
            return CommandResult::failure(kSetNotComplete);
        ownedRows.push_back(json::parse(found[0]["row_json"].get<std::string>()));
    }
    // For set "A", group "B" and variant "C" the key is "SetReward-A-B-C". It identifies the claim
    // in the table, so its form must stay stable or claimed sets could be claimed again.
    const std::string rewardKey = "SetReward-" + set + "-" + group + "-" + variant;
    // Starting rewards are in the same table, so one stored under this key also counts as claimed.
    if (!store.query("SELECT reward FROM cards_rewards_complete WHERE player_id = ? AND reward = ?", {player, rewardKey})
             .empty())
        return CommandResult::failure(kAlreadyClaimed);
    const std::int64_t nowMs = context.nowSeconds * 1000;
    const auto deadlineMember = reward.find("Deadline");
    // A deadline that is absent or not a number becomes 0, which stands for no deadline in both
    // the expiry test and the lock step.
    const std::int64_t deadline =
        deadlineMember != reward.end() && deadlineMember->is_number() ? deadlineMember->get<std::int64_t>() : 0;
    // The deadline itself is still in time: with a deadline of 5000, a claim at 5000 passes and
    // one at 6000 is refused.
    if (deadline != 0 && nowMs > deadline)
        return CommandResult::failure(kClaimExpired);

    // The claim is dated in milliseconds, while the card rows changed below are dated in seconds.
    const json claim = {{"key", rewardKey},
                        {"reward", rewardKey},
                        {"dateModified", std::to_string(nowMs)},
                        {"isActive", "1"}};
    store.execute("INSERT INTO cards_rewards_complete (player_id, reward, row_json, date_modified) VALUES (?, ?, ?, ?)",
                  {player, rewardKey, claim.dump(), nowMs});
    // The reward's lock is its own: "lockTime" holds a card's last copy out of trades until the
    // deadline, and a reward without one locks nothing. The player's own "locked" is his.
    json changed = json::array();
    for (json& row : ownedRows) {
        // A lock is only ever lengthened. With a deadline of 9000, a card locked until 5000 moves
        // to 9000, while one locked until 12000 keeps its time and is not sent again.
        if (deadline == 0 || home_cards::lockTimeOf(row) >= deadline)
            continue;
        row["lockTime"] = std::to_string(deadline);
        row["dateModified"] = std::to_string(context.nowSeconds);
        store.execute("UPDATE home_collectable_cards SET row_json = ?, date_modified = ? WHERE player_id = ? AND "
                      "card_key = ?",
                      {row.dump(), context.nowSeconds, player, row["key"]});
        changed.push_back(row);
    }

    json gotReward = {{"command", "GotReward"}};
    const auto cardList = reward.find("Cards");
    // Only a list of exactly one card key grants a card; with any other shape the claim goes on
    // without one.
    if (cardList != reward.end() && cardList->is_object() && cardList->contains("CardList") &&
        (*cardList)["CardList"].is_array() && (*cardList)["CardList"].size() == 1 &&
        (*cardList)["CardList"][0].is_string()) {
        const std::string rewardCard = (*cardList)["CardList"][0].get<std::string>();
        // The content must know the card before a copy is added; an unknown key is an error in the
        // content, not in the request.
        if (!context.content.row("KaloCollectableCards", rewardCard))
            throw CommandError(kBadContent);
        // The rows that come back join the locked ones, so the client gets all its card changes in
        // one table update.
        for (json& added : home_cards::addCopies(context, {rewardCard}))
            changed.push_back(std::move(added));
        gotReward["KaloCollectableCards"] = json::array({rewardCard});
    }
    const auto items = reward.find("ItemList");
    if (items != reward.end() && items->is_array())
        for (const json& item : *items) {
            const std::string text = item.is_string() ? item.get<std::string>() : "";
            const std::string prefix = "KaloCollectableAvatars+";
            // The text must start with the prefix and have something after it:
            // "KaloCollectableAvatars+Fox" gives {"Fox": 1}, and the bare prefix is skipped. The
            // search stops at the first match, so one avatar at most is named.
            if (text.rfind(prefix, 0) == 0 && text.size() > prefix.size()) {
                gotReward["KaloCollectableAvatars"] = {{text.substr(prefix.size()), 1}};
                break;
            }
        }
    // The claim is always sent, while the card table is added only if a lock or a new copy changed
    // something.
    json data = {{"KaloUserRewardComplete", json::array({claim})}};
    if (!changed.empty())
        data["KaloOwnedCollectableCards"] = std::move(changed);
    // The table update is queued ahead of "GotReward", so the rows come before the command that
    // announces them.
    result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});
    result.clientCommands.push_back(std::move(gotReward));
    // Marks the result as carrying a response, which here is the key of the claimed reward.
    result.answer = CommandResult::Answer::Response;
    result.response = {{"reward", rewardKey}};
    return result;
}

}  // namespace cards_commands_detail

void registerCardsCommands(CommandTable& table)
{
    using namespace cards_commands_detail;
    table.addTables(kTables, {{"cards_rewards_complete", "player_id = ?"}});
    table.add("GetGlobalCardCountAndPrice", getGlobalCardCountAndPrice);
    table.add("SetCollectableCardFlags", setCollectableCardFlags);
    table.add("ClaimSetReward", claimSetReward);
    // Only rows dated strictly after the given time are returned, so one dated exactly then is not
    // repeated. Ordering by reward as well keeps rows of the same date in a fixed order.
    table.addUserTable("KaloUserRewardComplete", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM cards_rewards_complete WHERE player_id = ? AND date_modified > ? "
            "ORDER BY date_modified, reward",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
