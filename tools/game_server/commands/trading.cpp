// Trades between players: who owns a card to trade, a partner's cards, new offers and the
// answers to them (accept, decline, counter, chat, flag, block). A trade
// is a row of the shared table `trades` (player_id is side 1, the maker; partner_id side 2;
// state the status; offer_json the offer [[side 1 gives], [side 2 gives]] as JSON text); its
// messages are kept in trading_streams. The content's "trading" section holds the demo traders
// (their records and cards, seeded on first use) and the demo trades each player finds. The
// game's gates (trading CP, reputation stars, a mute) read the player's standing
// (PlayerStanding.h) and the server's own counts, never the request.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "HomeCards.h"
#include "PlayerRecord.h"
#include "PlayerStanding.h"

namespace zpgameserver {

bool profileDemoPlayerExists(const GameContent& content, const std::string& playerID);

using nlohmann::json;

namespace trading_commands_detail {

constexpr const char* kNoSuchUser = "Error: User does not exist";
constexpr const char* kBlockedByUser = "Error: This user has blocked you";
constexpr const char* kBlockedUser = "Error: You have blocked this user";
constexpr const char* kInvalidOffer = "Error: Invalid offer";
constexpr const char* kTooManyCards = "Error: Too many cards in the offer";
constexpr const char* kNotOwned = "Error: Card not owned";
constexpr const char* kLocked = "Error: Card is locked";
constexpr const char* kMessageTooLong = "Error: Message too long";
constexpr const char* kBadContent = "Error: Bad content";
constexpr const char* kDemoTradesClaim = "trading-demo-trades";
constexpr const char* kDemoCardsClaim = "trading-demo-cards";
constexpr std::size_t kMaxMessageCharacters = 100;
constexpr std::int64_t kDefaultMaxTradeCount = 6;

// trading_blocks: who blocked whom (the "KaloUserBlocking" rows of the blocking player).
// trading_flags: the negotiations a player flagged for the staff.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS trading_streams (
    trade_id INTEGER PRIMARY KEY NOT NULL,
    text_stream TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS trading_blocks (
    player_id TEXT NOT NULL,
    target_id TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, target_id));
CREATE TABLE IF NOT EXISTS trading_flags (
    player_id TEXT NOT NULL,
    target_id TEXT NOT NULL,
    trade_id INTEGER NOT NULL,
    flagged_at INTEGER NOT NULL);
)";

// A member of the content's "trading" section; an empty array when absent.
const json& tradingList(const GameContent& content, const char* member)
{
    static const json kNone = json::array();
    const json& document = content.document();
    const auto trading = document.find("trading");
    if (trading == document.end() || !trading->is_object())
        return kNone;
    const auto found = trading->find(member);
    if (found == trading->end())
        return kNone;
    if (!found->is_array())
        throw CommandError(kBadContent);
    return *found;
}

// The content record of a demo trader; null for any other player.
const json* demoTrader(const GameContent& content, const std::string& playerID)
{
    for (const json& trader : tradingList(content, "players"))
        if (trader.is_object() && trader.value("userID", std::string()) == playerID)
            return &trader;
    return nullptr;
}

bool accountExists(PlayerStore& store, const std::string& playerID)
{
    return !store.query("SELECT player_id FROM accounts WHERE player_id = ?", {playerID}).empty();
}

bool playerExists(CommandContext& context, const std::string& playerID)
{
    return demoTrader(context.content, playerID) || profileDemoPlayerExists(context.content, playerID) ||
           accountExists(context.player.store(), playerID);
}

// The demo traders' cards, once: one unlocked copy per listed copy.
void seedDemoCards(CommandContext& context)
{
    for (const json& trader : tradingList(context.content, "players")) {
        if (!trader.is_object() || !trader.contains("userID") || !trader["userID"].is_string())
            throw CommandError(kBadContent);
        OtherPlayer demo(context, trader["userID"].get<std::string>());
        if (!demo.state.claimOnce(kDemoCardsClaim, context.nowSeconds))
            continue;
        std::vector<std::string> copies;
        for (const json& owned : trader.value("cards", json::array())) {
            const bool wellFormed = owned.is_object() && owned.contains("card") && owned["card"].is_string() &&
                                    owned.contains("count") && owned["count"].is_number_integer() &&
                                    owned["count"] > 0;
            if (!wellFormed || !context.content.row("KaloCollectableCards", owned["card"].get<std::string>()))
                throw CommandError(kBadContent);
            copies.insert(copies.end(), owned["count"].get<std::size_t>(), owned["card"].get<std::string>());
        }
        home_cards::addCopies(demo.context, copies);
    }
}

std::int64_t nowMilliseconds(const CommandContext& context) { return context.nowSeconds * 1000; }

std::int64_t storeTrade(CommandContext& context, const std::string& side1, const std::string& side2,
                        const std::string& status, const json& offer, const json& textStream, std::int64_t seconds)
{
    PlayerStore& store = context.player.store();
    store.execute("INSERT INTO trades (player_id, partner_id, state, offer_json, created_at, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {side1, side2, status, offer.dump(), seconds, seconds});
    const json id = store.query("SELECT last_insert_rowid() AS id");
    const std::int64_t tradeID = id[0]["id"].get<std::int64_t>();
    store.execute("INSERT INTO trading_streams (trade_id, text_stream) VALUES (?, ?)", {tradeID, textStream.dump()});
    return tradeID;
}

// The content's demo trades for this player, once; "$player" names the player.
void seedDemoTrades(CommandContext& context)
{
    const json& trades = tradingList(context.content, "trades");
    if (trades.empty() || !context.player.claimOnce(kDemoTradesClaim, context.nowSeconds))
        return;
    const auto side = [&context](const json& trade, const char* key) {
        const std::string id = trade.value(key, std::string());
        if (id.empty())
            throw CommandError(kBadContent);
        return id == "$player" ? context.player.playerID() : id;
    };
    for (const json& trade : trades) {
        if (!trade.is_object() || !trade.contains("offer") || !trade["offer"].is_array() ||
            !trade.contains("status") || !trade["status"].is_string())
            throw CommandError(kBadContent);
        const std::int64_t minutesAgo = trade.value("minutesAgo", 0);
        storeTrade(context, side(trade, "userID_1"), side(trade, "userID_2"), trade["status"].get<std::string>(),
                   trade["offer"], trade.value("textStream", json::array()), context.nowSeconds - minutesAgo * 60);
    }
}

void seedDemoPosts(CommandContext& context);

void ensureDemoContent(CommandContext& context)
{
    seedDemoCards(context);
    seedDemoTrades(context);
    seedDemoPosts(context);
}

// The trades the player made: accepted ones, on either side.
std::int64_t acceptedTradeCount(PlayerStore& store, const std::string& playerID)
{
    const json accepted = store.query(
        "SELECT COUNT(*) AS n FROM trades WHERE state = 'ACCEPTED' AND (player_id = ? OR partner_id = ?)",
        {playerID, playerID});
    return accepted[0]["n"].get<std::int64_t>();
}

// A player's public record, the keys a trade partner is shown with: a demo trader's from the
// content, an account's own (the new player's stars, which the server does not keep).
json playerSummary(CommandContext& context, const std::string& playerID)
{
    if (const json* trader = demoTrader(context.content, playerID)) {
        json summary = *trader;
        summary.erase("cards");
        summary.erase("activeMinutesAgo");
        summary["dateModified"] = nowMilliseconds(context) - trader->value("activeMinutesAgo", 0) * 60000;
        return summary;
    }
    OtherPlayer other(context, playerID);
    json record;
    playerRecordMembers(other.context, record);
    const json created = context.player.store().query("SELECT created_at FROM accounts WHERE player_id = ?", {playerID});
    const std::int64_t since = created.empty() ? context.nowSeconds : created[0]["created_at"].get<std::int64_t>();
    json summary{{"userID", playerID}, {"stars", context.content.newUserData().value("stars", 0)},
                 {"dateModified", playerID == context.player.playerID() ? nowMilliseconds(context) : since * 1000}};
    for (const char* key : {"name", "avatar", "points", "skill", "title", "banner", "tradeCount", "tradeFairScore",
                            "tradePoliteScore"})
        summary[key] = record[key];
    return summary;
}

// A stored owned-card row read for trading: its copies and whether they may be traded.
struct TradeableCopies {
    std::int64_t count = 0;
    bool locked = false;
    std::int64_t lockTimeMs = 0;
};

TradeableCopies copiesOf(const json& storedRow)
{
    const json row = json::parse(storedRow["row_json"].get<std::string>(), nullptr, false);
    TradeableCopies copies;
    copies.count = storedRow["count"].get<std::int64_t>();
    copies.locked = row.is_object() && row.value("locked", std::string()) == "1";
    copies.lockTimeMs = home_cards::lockTimeOf(row);
    return copies;
}

// The copies of a card a player may trade now: none while it is locked, or while its only copy
// is held by a reward's time lock (the client's rule for a partner's list).
std::int64_t tradeableCount(const TradeableCopies& copies, std::int64_t nowMs)
{
    if (copies.locked || (copies.count == 1 && copies.lockTimeMs > nowMs))
        return 0;
    return copies.count;
}

// Owners of an unlocked copy, the caller included: the client leaves itself out.
CommandResult findUsersWithCard(CommandContext& context)
{
    const std::string card = command_input::text(context.command, "card");
    ensureDemoContent(context);
    json owners = json::array();
    const json rows = context.player.store().query(
        "SELECT player_id, count, row_json FROM home_collectable_cards WHERE card_key = ? AND count > 0 "
        "ORDER BY player_id",
        {card});
    for (const json& row : rows) {
        const std::int64_t count = tradeableCount(copiesOf(row), nowMilliseconds(context));
        if (count == 0)
            continue;
        json owner = playerSummary(context, row["player_id"].get<std::string>());
        owner["count"] = count;
        owners.push_back(std::move(owner));
    }
    return CommandResult::reply(owners);
}

// A player's cards with their locks: [{"card", "count", "locked", "lockTime"}].
CommandResult getUsersCards2(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    ensureDemoContent(context);
    if (!playerExists(context, user))
        return CommandResult::failure(kNoSuchUser);
    json cards = json::array();
    const json rows = context.player.store().query(
        "SELECT card_key, count, row_json FROM home_collectable_cards WHERE player_id = ? AND count > 0 "
        "ORDER BY card_key",
        {user});
    for (const json& row : rows) {
        const TradeableCopies copies = copiesOf(row);
        cards.push_back(json{{"card", row["card_key"]},
                             {"count", copies.count},
                             {"locked", copies.locked},
                             {"lockTime", copies.lockTimeMs}});
    }
    return CommandResult::reply(cards);
}

std::int64_t maxTradeCount(const GameContent& content)
{
    const auto configs = content.tables().find("KaloConfig");
    if (configs == content.tables().end())
        return kDefaultMaxTradeCount;
    for (const json& config : *configs) {
        const json data = config.contains("configData") ? config["configData"] : json();
        if (data.is_object() && data.contains("EconomyConfig") && data["EconomyConfig"].is_object() &&
            data["EconomyConfig"].contains("MaxTradeCount") && data["EconomyConfig"]["MaxTradeCount"].is_number_integer())
            return data["EconomyConfig"]["MaxTradeCount"].get<std::int64_t>();
    }
    return kDefaultMaxTradeCount;
}

// One side of an offer: 1 to MaxTradeCount card keys, copies repeated.
std::map<std::string, std::int64_t> offerSide(const json& side, std::int64_t maxCards)
{
    if (!side.is_array() || side.empty())
        throw CommandError(kInvalidOffer);
    if (static_cast<std::int64_t>(side.size()) > maxCards)
        throw CommandError(kTooManyCards);
    std::map<std::string, std::int64_t> copies;
    for (const json& card : side) {
        if (!card.is_string() || card.get_ref<const std::string&>().empty())
            throw CommandError(kInvalidOffer);
        ++copies[card.get<std::string>()];
    }
    return copies;
}

// Every card of the side owned in that many tradeable copies by the player.
void checkSideOwned(CommandContext& context, const std::string& playerID,
                    const std::map<std::string, std::int64_t>& copies)
{
    for (const auto& [card, wanted] : copies) {
        const json rows = context.player.store().query(
            "SELECT count, row_json FROM home_collectable_cards WHERE player_id = ? AND card_key = ?", {playerID, card});
        if (rows.empty() || rows[0]["count"].get<std::int64_t>() < wanted)
            throw CommandError(kNotOwned);
        if (tradeableCount(copiesOf(rows[0]), nowMilliseconds(context)) < wanted)
            throw CommandError(kLocked);
    }
}

bool blocks(CommandContext& context, const std::string& blocker, const std::string& target)
{
    return !context.player.store()
                .query("SELECT player_id FROM trading_blocks WHERE player_id = ? AND target_id = ?", {blocker, target})
                .empty();
}

// The characters of UTF-8 text (continuation bytes do not count).
std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const unsigned char byte : text)
        count += (byte & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// A trade message: a text of at most 100 characters, "" when absent.
std::string tradeMessage(const json& command)
{
    const auto found = command.find("message");
    if (found == command.end() || found->is_null())
        return std::string();
    if (!found->is_string())
        throw CommandError("Error: Invalid message");
    if (characterCount(found->get_ref<const std::string&>()) > kMaxMessageCharacters)
        throw CommandError(kMessageTooLong);
    return found->get<std::string>();
}

// ---- the game's gates on trading, held with the server's own record of the player ----

player_standing::Standing callerStanding(CommandContext& context)
{
    return player_standing::of(context.player.store(), context.content, context.player.playerID());
}

// A muted player sends no text of its own to others: "" when the caller may.
std::string muteRefusal(CommandContext& context)
{
    return player_standing::muteRefusal(callerStanding(context), nowMilliseconds(context));
}

bool reachesStars(CommandContext& context, const char* key, double score)
{
    return player_standing::reachesStars(context.content, key, score);
}

// Trading is open from "TradingMinCP" collection points, or to a player who has traded; where
// the configuration keeps trades to the gold pass ("OnlyGoldPassTrades"), only with its perks.
std::string tradingRefusal(CommandContext& context)
{
    if (player_standing::configValue(context.content, "/EconomyConfig/OnlyGoldPassTrades") == true &&
        !player_standing::hasGoldPassPerks(context.content, nowMilliseconds(context)))
        return "Error: You must have an active Gold Pass to trade with other users.";
    const std::int64_t minimum = player_standing::configThreshold(context.content, "/TrainingConfig/TradingMinCP", -1);
    const std::int64_t points = playerCollectionPoints(context);
    if (points >= minimum || acceptedTradeCount(context.player.store(), context.player.playerID()) > 0)
        return "";
    return "Error: You only have " + std::to_string(points) + " of " + std::to_string(minimum) +
           " Collection Points (CP) needed to Trade.";
}

// Whether the set's print period of the card's group has ended; a card without its set counts
// as out of print, as the game counts it.
bool outOfPrint(const CommandContext& context, const json& card)
{
    const json* set = context.content.row("KaloCollectableSets", card.value("setKey", std::string()));
    if (!set)
        return true;
    const json ends = json::parse(set->value("groupEndPrint", std::string()), nullptr, false);
    const std::string group = card.value("groupKey", std::string());
    if (!ends.is_object() || !ends.contains(group) || !ends[group].is_number())
        return false;
    return static_cast<double>(nowMilliseconds(context)) > ends[group].get<double>();
}

// The trade value of a side's cards, one term a copy, without the global counts (the weight of
// the game's fairness rule): by tier or rarity, times 8 for an award, doubled out of print.
std::int64_t sideScore(const CommandContext& context, const json& side)
{
    static const std::map<std::string, std::int64_t> kTierPoints = {
        {"Tier1", 1}, {"Tier2", 5}, {"Tier3", 25}, {"Tier4", 125}, {"Tier5", 625}};
    static const std::int64_t kRarityPoints[] = {1, 50, 500, 2000, 10000, 50000};
    std::int64_t total = 0;
    for (const json& key : side) {
        const json* card = key.is_string() ? context.content.row("KaloCollectableCards", key.get<std::string>()) : nullptr;
        // A card the catalogue lacks, or of a rarity outside 0 to 5, adds 1 as in the game.
        const json given = card ? card->value("rarity", json()) : json();
        const std::int64_t rarity = card ? home_cards::wholeNumberOf(*card, "rarity") : -1;
        const bool known = given.is_number_integer() || (given.is_string() && given == std::to_string(rarity));
        if (!known || rarity < 0 || rarity > 5) {
            total += 1;
            continue;
        }
        const auto tier = kTierPoints.find(card->value("variantKey", std::string()));
        std::int64_t points = tier != kTierPoints.end() ? tier->second : kRarityPoints[rarity];
        if (card->value("isAward", std::string()) == "1")
            points *= 8;
        if (outOfPrint(context, *card))
            points *= 2;
        total += points;
    }
    return total;
}

// The game's two fairness blocks: a player whose fair score is below "StarsNeededToSendUnfair"
// gives at least what it asks for; below 15,000 collection points no player asks more than 2.5
// times what it gives.
std::string unfairRefusal(CommandContext& context, const json& offer, int mySide)
{
    constexpr double kAskRatioLimit = 2.5;
    constexpr std::int64_t kFairnessPointLimit = 15000;
    const std::int64_t give = sideScore(context, offer[mySide - 1]);
    const std::int64_t receive = sideScore(context, offer[2 - mySide]);
    if (give < receive && !reachesStars(context, "StarsNeededToSendUnfair", callerStanding(context).fairScore))
        return "Error: Due to your low reputation, you are only allow to give equal or greater value to the other user.";
    if (kAskRatioLimit * static_cast<double>(give) < static_cast<double>(receive) &&
        playerCollectionPoints(context) < kFairnessPointLimit)
        return "Error: You are offering an unfair trade. Remember that higher tier cards are worth around 5x more "
               "than the tier below them. Revise your offer and try again.";
    return "";
}

// The gates of an offer or a counter-offer the caller sends as the side: "" when it may.
std::string offerRefusal(CommandContext& context, const json& offer, int mySide, const std::string& message)
{
    if (!message.empty())
        if (std::string muted = muteRefusal(context); !muted.empty())
            return muted;
    return unfairRefusal(context, offer, mySide);
}

// A new trade from the caller (side 1) to "user" (side 2), waiting for side 2.
CommandResult makeAnOffer(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    const std::string message = tradeMessage(context.command);
    ensureDemoContent(context);
    const std::string& me = context.player.playerID();
    if (const std::string refusal = tradingRefusal(context); !refusal.empty())
        return CommandResult::failure(refusal);
    if (user == me || !playerExists(context, user))
        return CommandResult::failure(kNoSuchUser);
    if (blocks(context, user, me))
        return CommandResult::failure(kBlockedByUser);
    if (blocks(context, me, user))
        return CommandResult::failure(kBlockedUser);
    const auto offer = context.command.find("offer");
    if (offer == context.command.end() || !offer->is_array() || offer->size() != 2)
        return CommandResult::failure(kInvalidOffer);
    const std::int64_t maxCards = maxTradeCount(context.content);
    checkSideOwned(context, me, offerSide((*offer)[0], maxCards));
    checkSideOwned(context, user, offerSide((*offer)[1], maxCards));
    if (const std::string refusal = offerRefusal(context, *offer, 1, message); !refusal.empty())
        return CommandResult::failure(refusal);
    json textStream = json::array();
    if (!message.empty())
        textStream.push_back(json{{"1", message}});
    storeTrade(context, me, user, "WAITING2", *offer, textStream, context.nowSeconds);
    return CommandResult::none();
}

// ---- answers to a trade ----

constexpr const char* kNoSuchTrade = "Error: No such trade";
constexpr const char* kTradeClosed = "Error: This trade is closed";
constexpr const char* kNotYourTurn = "Error: Not your turn";
constexpr const char* kOfferChanged = "Error: The offer has changed";
constexpr const char* kEmptyMessage = "Error: Empty message";
// The chat line of each decline reason 1 to 4, as the declining player's client adds it.
const char* const kDeclineTexts[] = {"I do not want the cards you are offering.",
                                     "I want to keep the cards you are asking me to trade.",
                                     "I do not think the offer that you sent was fair.",
                                     "I am marking this offer as offensive or harassing."};

// The newest trade between the caller and the partner (the caller is one of its sides by the
// query), open ones only when asked.
struct PairTrade {
    std::int64_t id = 0;
    int side = 0;  // the caller's side
    std::string state;
    json offer;
};

std::optional<PairTrade> pairTrade(CommandContext& context, const std::string& partner, bool openOnly)
{
    const std::string& me = context.player.playerID();
    const json rows = context.player.store().query(
        std::string("SELECT trade_id, player_id, state, offer_json FROM trades WHERE "
                    "((player_id = ? AND partner_id = ?) OR (player_id = ? AND partner_id = ?))") +
            (openOnly ? " AND state IN ('WAITING1', 'WAITING2')" : "") + " ORDER BY trade_id DESC LIMIT 1",
        {me, partner, partner, me});
    if (rows.empty())
        return std::nullopt;
    PairTrade trade;
    trade.id = rows[0]["trade_id"].get<std::int64_t>();
    trade.side = rows[0]["player_id"].get<std::string>() == me ? 1 : 2;
    trade.state = rows[0]["state"].get<std::string>();
    trade.offer = json::parse(rows[0]["offer_json"].get<std::string>(), nullptr, false);
    return trade;
}

bool isOpen(const std::string& state) { return state == "WAITING1" || state == "WAITING2"; }

// The trade a chat line or a flag is about: the open one, else the newest.
std::optional<PairTrade> currentTrade(CommandContext& context, const std::string& partner)
{
    std::optional<PairTrade> open = pairTrade(context, partner, true);
    return open ? open : pairTrade(context, partner, false);
}

void setTradeState(CommandContext& context, std::int64_t tradeID, const std::string& state)
{
    context.player.store().execute("UPDATE trades SET state = ?, updated_at = ? WHERE trade_id = ?",
                                   {state, context.nowSeconds, tradeID});
}

void appendToStream(CommandContext& context, std::int64_t tradeID, json entry)
{
    PlayerStore& store = context.player.store();
    const json rows = store.query("SELECT text_stream FROM trading_streams WHERE trade_id = ?", {tradeID});
    json stream = rows.empty() ? json::array() : json::parse(rows[0]["text_stream"].get<std::string>(), nullptr, false);
    if (!stream.is_array())
        stream = json::array();
    stream.push_back(std::move(entry));
    store.execute("INSERT OR REPLACE INTO trading_streams (trade_id, text_stream) VALUES (?, ?)", {tradeID, stream.dump()});
}

bool flag(const json& command, const char* member)
{
    const auto found = command.find(member);
    if (found == command.end() || found->is_null())
        return false;
    if (!found->is_boolean())
        throw CommandError(std::string("Error: Invalid ") + member);
    return found->get<bool>();
}

// The copies of a side, checked against what its player may trade now.
std::map<std::string, std::int64_t> checkedSide(CommandContext& context, const json& offer, int side,
                                                const std::string& playerID)
{
    const std::map<std::string, std::int64_t> copies = offerSide(offer[side - 1], maxTradeCount(context.content));
    checkSideOwned(context, playerID, copies);
    return copies;
}

// Moves the cards of an accepted trade; the caller's changed owned-card rows, one per card.
json moveCards(CommandContext& context, const PairTrade& trade, const std::string& partner)
{
    const std::string& me = context.player.playerID();
    const std::map<std::string, std::int64_t> mine = checkedSide(context, trade.offer, trade.side, me);
    const std::map<std::string, std::int64_t> theirs = checkedSide(context, trade.offer, 3 - trade.side, partner);
    OtherPlayer other(context, partner);
    std::vector<std::string> toMe;
    std::vector<std::string> toThem;
    for (const auto& [card, copies] : theirs)
        toMe.insert(toMe.end(), static_cast<std::size_t>(copies), card);
    for (const auto& [card, copies] : mine)
        toThem.insert(toThem.end(), static_cast<std::size_t>(copies), card);
    std::map<std::string, json> changed;
    // The latest row of a card wins: a card given and received shows its final count.
    const auto keep = [&changed](const json& row) { changed[row.value("card", std::string())] = row; };
    for (const json& row : home_cards::removeCopies(context, mine))
        keep(row);
    home_cards::removeCopies(other.context, theirs);
    for (const json& row : home_cards::addCopies(context, toMe))
        keep(row);
    home_cards::addCopies(other.context, toThem);
    json rows = json::array();
    for (auto& [card, row] : changed)
        rows.push_back(std::move(row));
    return rows;
}

// {"user", "message", "offer", "accept", "reject", "myIndex", "rejectReason"}: accepts the
// open trade with the user (on the caller's turn, the stored offer), declines it, or counters
// with a new offer that waits for the user. The caller's side comes from the trade, not from
// "myIndex".
CommandResult replyToOffer(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    const std::string message = tradeMessage(context.command);
    const bool accept = flag(context.command, "accept");
    const bool reject = flag(context.command, "reject");
    ensureDemoContent(context);
    const std::optional<PairTrade> trade = pairTrade(context, user, true);
    if (!trade)
        return CommandResult::failure(kNoSuchTrade);
    const std::string myTurn = trade->side == 1 ? "WAITING1" : "WAITING2";
    const std::string theirTurn = trade->side == 1 ? "WAITING2" : "WAITING1";
    if (accept) {
        if (trade->state != myTurn)
            return CommandResult::failure(kNotYourTurn);
        const auto offer = context.command.find("offer");
        if (offer == context.command.end() || *offer != trade->offer)
            return CommandResult::failure(kOfferChanged);
        const json rows = moveCards(context, *trade, user);
        setTradeState(context, trade->id, "ACCEPTED");
        CommandResult result;
        result.clientCommands.push_back(
            json{{"command", "AddToTables"}, {"data", {{"KaloOwnedCollectableCards", rows}}}});
        return result;
    }
    if (reject) {
        const std::int64_t reason = context.command.contains("rejectReason")
                                        ? command_input::integer(context.command, "rejectReason", 0, 4)
                                        : 0;
        // A withdrawal or a decline without a reason adds no chat line.
        if (reason > 0)
            appendToStream(context, trade->id,
                           json{{std::to_string(trade->side), kDeclineTexts[reason - 1]}, {"reject", reason}});
        setTradeState(context, trade->id, "REJECTED");
        return CommandResult::none();
    }
    const auto offer = context.command.find("offer");
    if (offer == context.command.end() || !offer->is_array() || offer->size() != 2)
        return CommandResult::failure(kInvalidOffer);
    checkedSide(context, *offer, trade->side, context.player.playerID());
    checkedSide(context, *offer, 3 - trade->side, user);
    if (const std::string refusal = offerRefusal(context, *offer, trade->side, message); !refusal.empty())
        return CommandResult::failure(refusal);
    context.player.store().execute("UPDATE trades SET offer_json = ?, state = ?, updated_at = ? WHERE trade_id = ?",
                                   {offer->dump(), theirTurn, context.nowSeconds, trade->id});
    if (!message.empty())
        appendToStream(context, trade->id, json{{std::to_string(trade->side), message}});
    return CommandResult::none();
}

// {"user", "message", "myIndex"}: a chat line in the open trade with the user.
CommandResult messageToOffer(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    ensureDemoContent(context);
    const std::string message = tradeMessage(context.command);
    if (message.empty())
        return CommandResult::failure(kEmptyMessage);
    if (!reachesStars(context, "StarsNeededToMessage", callerStanding(context).politeScore))
        return CommandResult::failure("Error: You cannot message users until your reputation improves.");
    if (const std::string muted = muteRefusal(context); !muted.empty())
        return CommandResult::failure(muted);
    const std::optional<PairTrade> trade = currentTrade(context, user);
    if (!trade)
        return CommandResult::failure(kNoSuchTrade);
    if (!isOpen(trade->state))
        return CommandResult::failure(kTradeClosed);
    appendToStream(context, trade->id, json{{std::to_string(trade->side), message}});
    return CommandResult::none();
}

// {"user", "myIndex"}: the current trade with the user goes to the staff's list.
CommandResult flagTradeNegotiation(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    ensureDemoContent(context);
    if (const std::string muted = muteRefusal(context); !muted.empty())
        return CommandResult::failure(muted);
    const std::optional<PairTrade> trade = currentTrade(context, user);
    if (!trade)
        return CommandResult::failure(kNoSuchTrade);
    context.player.store().execute(
        "INSERT INTO trading_flags (player_id, target_id, trade_id, flagged_at) VALUES (?, ?, ?, ?)",
        {context.player.playerID(), user, trade->id, context.nowSeconds});
    return CommandResult::none();
}

json blockingRow(const std::string& target, bool active, std::int64_t seconds)
{
    return json{{"key", target},         {"blockedUserID", target}, {"dateModified", std::to_string(seconds)},
                {"isActive", active ? "1" : "0"}, {"productTarget", "128"}, {"needsSynced", "0"},
                {"syncRetriesRemaining", "2"}};
}

// {"targetUser", "doBlock"}: blocks (or unblocks) the player; a block invalidates the open
// trades of the two.
CommandResult setUserBlock(CommandContext& context)
{
    const std::string target = command_input::text(context.command, "targetUser");
    ensureDemoContent(context);
    const bool doBlock = flag(context.command, "doBlock");
    const std::string& me = context.player.playerID();
    if (target == me || !playerExists(context, target))
        return CommandResult::failure(kNoSuchUser);
    PlayerStore& store = context.player.store();
    if (doBlock) {
        store.execute("INSERT OR REPLACE INTO trading_blocks (player_id, target_id, date_modified) VALUES (?, ?, ?)",
                      {me, target, context.nowSeconds});
        store.execute("UPDATE trades SET state = 'INVALID', updated_at = ? WHERE state IN ('WAITING1', 'WAITING2') "
                      "AND ((player_id = ? AND partner_id = ?) OR (player_id = ? AND partner_id = ?))",
                      {context.nowSeconds, me, target, target, me});
    } else {
        store.execute("DELETE FROM trading_blocks WHERE player_id = ? AND target_id = ?", {me, target});
    }
    CommandResult result;
    result.clientCommands.push_back(json{
        {"command", "AddToTables"},
        {"data", {{"KaloUserBlocking", json::array({blockingRow(target, doBlock, context.nowSeconds)})}}}});
    return result;
}


// ---- the trade list and the trade feed ----

constexpr const char* kDemoPostsClaim = "trading-demo-posts";
constexpr const char* kNoSuchPost = "Error: No such post";
constexpr const char* kNotEnoughCP = "Error: Not enough CP";
constexpr const char* kNoSuchArea = "Error: No such area";
constexpr std::size_t kMaxPostsPerArea = 50;

// The feed's lobbies and the collection points each asks of a poster.
std::optional<std::int64_t> areaMinimumPoints(const std::string& area)
{
    static const std::map<std::string, std::int64_t> kAreas = {
        {"Global", 0}, {"Global25", 25000}, {"Global100", 100000}, {"Global250", 250000}};
    const auto found = kAreas.find(area);
    if (found == kAreas.end())
        return std::nullopt;
    return found->second;
}

const char* const kPostTables = R"(
CREATE TABLE IF NOT EXISTS trading_posts (
    post_id INTEGER PRIMARY KEY AUTOINCREMENT,
    area TEXT NOT NULL,
    player_id TEXT NOT NULL,
    record_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS trading_post_flags (
    player_id TEXT NOT NULL,
    post_id INTEGER NOT NULL,
    flagged_at INTEGER NOT NULL);
)";

// The content's demo posts, once for the whole server (claimed under the first demo trader).
void seedDemoPosts(CommandContext& context)
{
    const json& posts = tradingList(context.content, "posts");
    const json& players = tradingList(context.content, "players");
    if (posts.empty() || players.empty() || !players[0].is_object())
        return;
    OtherPlayer owner(context, players[0].value("userID", std::string()));
    if (!owner.state.claimOnce(kDemoPostsClaim, context.nowSeconds))
        return;
    for (const json& post : posts) {
        if (!post.is_object() || !post.contains("area") || !post["area"].is_string() || !post.contains("userID") ||
            !post["userID"].is_string() || !post.contains("message") || !post["message"].is_string() ||
            !areaMinimumPoints(post["area"].get<std::string>()))
            throw CommandError(kBadContent);
        const std::string author = post["userID"].get<std::string>();
        json record = playerSummary(context, author);
        for (const auto& [key, value] : post.items())
            record[key] = value;
        record.erase("area");
        record.erase("minutesAgo");
        const std::int64_t date = nowMilliseconds(context) - post.value("minutesAgo", 0) * 60000;
        record["dateModified"] = date;
        context.player.store().execute(
            "INSERT INTO trading_posts (area, player_id, record_json, date_modified) VALUES (?, ?, ?, ?)",
            {post["area"].get<std::string>(), author, record.dump(), date});
    }
}

// {}: every trade the caller is a side of, with both players' records, newest first.
CommandResult getTrades(CommandContext& context)
{
    ensureDemoContent(context);
    const std::string& me = context.player.playerID();
    const json rows = context.player.store().query(
        "SELECT t.trade_id, t.player_id, t.partner_id, t.state, t.offer_json, t.updated_at, s.text_stream "
        "FROM trades t LEFT JOIN trading_streams s ON s.trade_id = t.trade_id "
        "WHERE t.player_id = ? OR t.partner_id = ? ORDER BY t.updated_at DESC, t.trade_id DESC",
        {me, me});
    std::map<std::string, json> summaries;
    const auto summary = [&](const std::string& playerID) -> const json& {
        auto found = summaries.find(playerID);
        if (found == summaries.end())
            found = summaries.emplace(playerID, playerSummary(context, playerID)).first;
        return found->second;
    };
    json trades = json::array();
    for (const json& row : rows) {
        json trade;
        const std::pair<const char*, const char*> sides[] = {{"player_id", "_1"}, {"partner_id", "_2"}};
        for (const auto& [column, suffix] : sides) {
            const json& player = summary(row[column].get<std::string>());
            for (const char* key : {"userID", "name", "avatar", "points", "skill", "stars", "title", "banner",
                                    "tradeCount", "tradeFairScore", "tradePoliteScore"})
                trade[std::string(key) + suffix] = player.contains(key) ? player[key] : json();
        }
        trade["status"] = row["state"];
        trade["offer"] = row["offer_json"];
        trade["textStream"] = row["text_stream"].is_string() ? row["text_stream"] : json("[]");
        trade["dateModified"] = row["updated_at"].get<std::int64_t>() * 1000;
        trades.push_back(std::move(trade));
    }
    return CommandResult::reply(trades);
}

// {"area"}: the area's posts, newest first, at most 50; an unknown area has none.
CommandResult getRecentTradingPostMessages(CommandContext& context)
{
    const std::string area = command_input::text(context.command, "area");
    ensureDemoContent(context);
    json posts = json::array();
    if (!areaMinimumPoints(area))
        return CommandResult::reply(posts);
    const json rows = context.player.store().query(
        "SELECT record_json FROM trading_posts WHERE area = ? ORDER BY date_modified DESC, post_id DESC LIMIT ?",
        {area, static_cast<std::int64_t>(kMaxPostsPerArea)});
    for (const json& row : rows)
        posts.push_back(json::parse(row["record_json"].get<std::string>()));
    return CommandResult::reply(posts);
}

// {"message", "area"}: a post of the caller, with the caller's own record fields.
CommandResult makeTradingPostMessage(CommandContext& context)
{
    const std::string area = command_input::text(context.command, "area");
    const std::string message = tradeMessage(context.command);
    ensureDemoContent(context);
    if (message.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
        return CommandResult::failure(kEmptyMessage);
    if (!reachesStars(context, "StarsNeededToPost", callerStanding(context).politeScore))
        return CommandResult::failure("Error: You cannot post to the feed until your reputation improves.");
    if (const std::string muted = muteRefusal(context); !muted.empty())
        return CommandResult::failure(muted);
    const std::optional<std::int64_t> minimum = areaMinimumPoints(area);
    if (!minimum)
        return CommandResult::failure(kNoSuchArea);
    if (playerCollectionPoints(context) < *minimum)
        return CommandResult::failure(kNotEnoughCP);
    json record = playerSummary(context, context.player.playerID());
    record["message"] = message;
    record["tradeActions"] = 0;
    record["tradeFlags"] = 0;
    record["dateModified"] = nowMilliseconds(context);
    context.player.store().execute(
        "INSERT INTO trading_posts (area, player_id, record_json, date_modified) VALUES (?, ?, ?, ?)",
        {area, context.player.playerID(), record.dump(), nowMilliseconds(context)});
    return CommandResult::none();
}

// {"user", "dateModified"}: the post goes to the staff's list.
CommandResult flagTradingPostMessage(CommandContext& context)
{
    const std::string user = command_input::text(context.command, "user");
    // The client keeps dates as doubles: a whole number of milliseconds either way.
    const auto given = context.command.find("dateModified");
    if (given == context.command.end() || !given->is_number() || given->get<double>() < 0 ||
        given->get<double>() != static_cast<double>(static_cast<std::int64_t>(given->get<double>())))
        return CommandResult::failure("Error: Invalid dateModified");
    const std::int64_t date = static_cast<std::int64_t>(given->get<double>());
    ensureDemoContent(context);
    if (const std::string muted = muteRefusal(context); !muted.empty())
        return CommandResult::failure(muted);
    const json rows = context.player.store().query(
        "SELECT post_id FROM trading_posts WHERE player_id = ? AND date_modified = ? LIMIT 1", {user, date});
    if (rows.empty())
        return CommandResult::failure(kNoSuchPost);
    context.player.store().execute("INSERT INTO trading_post_flags (player_id, post_id, flagged_at) VALUES (?, ?, ?)",
                                   {context.player.playerID(), rows[0]["post_id"], context.nowSeconds});
    return CommandResult::none();
}

}  // namespace trading_commands_detail

std::int64_t playerTradeCount(CommandContext& context)
{
    return trading_commands_detail::acceptedTradeCount(context.player.store(), context.player.playerID());
}

void registerTradingCommands(CommandTable& table)
{
    using namespace trading_commands_detail;
    table.addTables(kTables, {{"trading_streams", "trade_id IN (SELECT trade_id FROM trades WHERE player_id = ? OR partner_id = ?)"},
                              {"trading_blocks", "player_id = ? OR target_id = ?"},
                              {"trading_flags", "player_id = ? OR target_id = ?"}});
    // Flags of its posts go before the posts.
    table.addTables(kPostTables,
                    {{"trading_post_flags", "player_id = ? OR post_id IN (SELECT post_id FROM trading_posts WHERE player_id = ?)"},
                     {"trading_posts", "player_id = ?"}});
    table.addTables(player_standing::kTable, {{"trading_standing", "player_id = ?"}});
    table.addStartupGrant([](CommandContext& context) {
        ensureDemoContent(context);
        return CommandResult::none();
    });
    // The record's reputation, mute and trade count are the server's, which its gates read.
    table.addUserData([](CommandContext& context, json& userData) {
        const player_standing::Standing standing = callerStanding(context);
        userData["tradeFairScore"] = standing.fairScore;
        userData["tradePoliteScore"] = standing.politeScore;
        userData["muteUntilDate"] = standing.muteUntilMs;
        userData["muteReason"] = standing.muteReason;
        userData["tradeCount"] = acceptedTradeCount(context.player.store(), context.player.playerID());
    });
    table.add("FindUsersWithCard", findUsersWithCard);
    table.add("GetUsersCards2", getUsersCards2);
    table.add("MakeAnOffer", makeAnOffer);
    table.add("ReplyToOffer", replyToOffer);
    table.add("MessageToOffer", messageToOffer);
    table.add("FlagTradeNegotiation", flagTradeNegotiation);
    table.add("SetUserBlock", setUserBlock);
    table.add("GetTrades", getTrades);
    table.add("GetRecentTradingPostMessages", getRecentTradingPostMessages);
    table.add("MakeTradingPostMessage", makeTradingPostMessage);
    table.add("FlagTradingPostMessage", flagTradingPostMessage);
}

}  // namespace zpgameserver
