// The card-pack store: buying packs for coins or rubies, naming the pack or special that a
// real-money purchase is for, and granting a real-money purchase once the store's receipt of
// it checks out. The catalogue is the "default" KaloCollectableCardStore row the server serves;
// prices, stock, limits and the cards drawn are the server's, never the request's.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "CommandTable.h"
#include "SeededDraws.h"
#include "StoreDraws.h"
#include "HomeCards.h"
#include "OwnedItems.h"
#include "PlayerStanding.h"

namespace zpgameserver {

using nlohmann::json;

namespace store_commands_detail {

constexpr const char* kSoldOut = "Error occurred during BuyCollectableCardPack Error: All of these packs have been sold";
constexpr const char* kNotEnoughCoins = "Error: Not enough coins";
constexpr const char* kNotEnoughRubies = "Error: Not enough rubies";
constexpr const char* kLimitReached = "Error: Pack limit reached";
constexpr const char* kUnknownPack = "Error: Unknown pack";
constexpr const char* kGoldPassRequired = "Error: Gold Pass required for early access";
constexpr const char* kUnknownSpecial = "Error: Unknown special";
constexpr const char* kAlreadyBought = "Error: Already purchased";
constexpr const char* kInvalidReceipt = "Error: Invalid receipt";
constexpr const char* kUnknownProduct = "Error: Unknown product";
constexpr const char* kPriceMismatch = "Error: The price does not match";
constexpr const char* kReceiptUsed = "Error: This receipt was already used";
constexpr const char* kNothingToGrant = "Error: Nothing to grant for this purchase";
constexpr std::size_t kMaxReceiptBytes = 4096;
constexpr const char* kStoreTable = "KaloCollectableCardStore";
constexpr const char* kDefaultStore = "default";
// The client keeps the stock of the first six packs of an item in its set row.
constexpr std::size_t kStockedPacks = 6;
constexpr std::size_t kStockColumns = 7;

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS store_pack_stock (
    set_key TEXT NOT NULL,
    pack_position INTEGER NOT NULL,
    bought INTEGER NOT NULL CHECK (bought >= 0),
    PRIMARY KEY (set_key, pack_position));
CREATE TABLE IF NOT EXISTS store_personal_purchases (
    player_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    quantity INTEGER NOT NULL CHECK (quantity >= 0),
    row_json TEXT NOT NULL,
    date_modified INTEGER NOT NULL,
    PRIMARY KEY (player_id, row_key));
CREATE TABLE IF NOT EXISTS store_pending_purchases (
    player_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    what TEXT NOT NULL,
    product TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS store_used_receipts (
    transaction_id TEXT PRIMARY KEY,
    product TEXT NOT NULL,
    used_at INTEGER NOT NULL);
)";

// The store configuration as served: the row's "store" column, as an object or its text.
json storeConfiguration(const GameContent& content)
{
    const json* row = content.row(kStoreTable, kDefaultStore);
    if (!row || !row->contains("store"))
        throw CommandError("Error: Bad content");
    const json& store = (*row)["store"];
    json configuration = store.is_string() ? json::parse(store.get<std::string>(), nullptr, false) : store;
    if (!configuration.is_object())
        throw CommandError("Error: Bad content");
    return configuration;
}

// The element at a position of an array member; null when there is none.
const json* elementAt(const json& object, const char* member, std::int64_t index)
{
    const auto found = object.find(member);
    if (found == object.end() || !found->is_array() || index < 0 || index >= static_cast<std::int64_t>(found->size()))
        return nullptr;
    const json& element = (*found)[static_cast<std::size_t>(index)];
    return element.is_object() ? &element : nullptr;
}

std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double numberOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::int64_t wholeOf(const json& object, const char* key)
{
    const double value = numberOf(object, key);
    return value > 0 ? static_cast<std::int64_t>(value) : 0;
}

struct ResolvedPack {
    json section;
    json item;
    json pack;
    std::int64_t packIndex = 0;
    std::string setKey;
    std::string groupKey;
    std::string packName;
};

// The pack the body names: its indices in the configuration, its names matching, its item on
// sale now. "Error: Unknown pack" for anything else.
ResolvedPack resolvePack(CommandContext& context, const json& command)
{
    const std::int64_t sectionIndex = command_input::integer(command, "sectionIndex", 0, 1 << 20);
    const std::int64_t itemIndex = command_input::integer(command, "itemIndex", 0, 1 << 20);
    const std::int64_t packIndex = command_input::integer(command, "packIndex", 0, 1 << 20);
    const auto named = [&command](const char* member) {
        const auto found = command.find(member);
        return found != command.end() && found->is_string() ? found->get<std::string>() : std::string("\x01");
    };
    const json configuration = storeConfiguration(context.content);
    const json* section = elementAt(configuration, "Sections", sectionIndex);
    const json* item = section ? elementAt(*section, "Items", itemIndex) : nullptr;
    const json* pack = item ? elementAt(*item, "Packs", packIndex) : nullptr;
    if (!pack || textOf(*section, "SectionName") != named("sectionName") || textOf(*item, "Name") != named("itemName") ||
        textOf(*pack, "Name") != named("packName"))
        throw CommandError(kUnknownPack);
    const double nowMs = static_cast<double>(context.nowSeconds) * 1000.0;
    if (!(nowMs < numberOf(*item, "EndDate")))
        throw CommandError(kUnknownPack);
    // Before its start an item is early access: only from its gold pass date, and only for a
    // player with gold pass perks on the server's record.
    if (!(numberOf(*item, "StartDate") < nowMs)) {
        const auto early = item->find("StartDateGoldPass");
        if (early == item->end() || !early->is_number() || !(early->get<double>() < nowMs))
            throw CommandError(kUnknownPack);
        if (!player_standing::hasGoldPassPerks(context.content, context.nowSeconds * 1000))
            throw CommandError(kGoldPassRequired);
    }
    ResolvedPack resolved{*section, *item, *pack, packIndex, textOf(*item, "Set"), textOf(*item, "Group"),
                          textOf(*pack, "Name")};
    if (resolved.setKey.empty() || !context.content.row("KaloCollectableSets", resolved.setKey))
        throw CommandError(kUnknownPack);
    return resolved;
}

std::string personalRowKey(const ResolvedPack& resolved)
{
    return "cardpack_" + resolved.setKey + "_" + resolved.groupKey + "_" + resolved.packName;
}

std::int64_t soldCount(CommandContext& context, const std::string& setKey, std::int64_t position)
{
    const json found = context.player.store().query(
        "SELECT bought FROM store_pack_stock WHERE set_key = ? AND pack_position = ?", {setKey, position});
    return found.empty() ? 0 : found[0]["bought"].get<std::int64_t>();
}

std::int64_t personalCount(CommandContext& context, const std::string& rowKey)
{
    const json found = context.player.store().query(
        "SELECT quantity FROM store_personal_purchases WHERE player_id = ? AND row_key = ?",
        {context.player.playerID(), rowKey});
    return found.empty() ? 0 : found[0]["quantity"].get<std::int64_t>();
}

// Refuses a pack that is sold out for everyone or for this player.
void checkStock(CommandContext& context, const ResolvedPack& resolved)
{
    const std::int64_t quantity = wholeOf(resolved.pack, "Quantity");
    if (quantity > 0 && resolved.packIndex < static_cast<std::int64_t>(kStockedPacks) &&
        soldCount(context, resolved.setKey, resolved.packIndex + 1) + 1 > quantity)
        throw CommandError(kSoldOut);
    const std::int64_t personal = wholeOf(resolved.pack, "PersonalQuantity");
    if (personal > 0 && personalCount(context, personalRowKey(resolved)) + 1 > personal)
        throw CommandError(kLimitReached);
}

// The set row with the server's sold counts in its "bought" columns.
json setRowWithStock(CommandContext& context, const std::string& setKey)
{
    json row = *context.content.row("KaloCollectableSets", setKey);
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it->is_structured())
            *it = it->dump();
    for (std::size_t position = 1; position <= kStockColumns; ++position)
        row["bought" + std::to_string(position)] =
            std::to_string(soldCount(context, setKey, static_cast<std::int64_t>(position)));
    row["dateModified"] = std::to_string(context.nowSeconds);
    return row;
}

json recordPurchase(CommandContext& context, const ResolvedPack& resolved)
{
    PlayerStore& store = context.player.store();
    store.execute("INSERT INTO store_pack_stock (set_key, pack_position, bought) VALUES (?, ?, 1) "
                  "ON CONFLICT (set_key, pack_position) DO UPDATE SET bought = bought + 1",
                  {resolved.setKey, resolved.packIndex + 1});
    const std::string key = personalRowKey(resolved);
    const std::int64_t count = personalCount(context, key) + 1;
    const json row = {{"key", key},
                      {"name", resolved.packName},
                      {"dateModified", std::to_string(context.nowSeconds)},
                      {"isActive", "1"},
                      {"bought", std::to_string(count)},
                      {"quantity", std::to_string(count)}};
    store.execute("INSERT OR REPLACE INTO store_personal_purchases (player_id, row_key, quantity, row_json, "
                  "date_modified) VALUES (?, ?, ?, ?, ?)",
                  {context.player.playerID(), key, count, row.dump(), context.nowSeconds});
    return row;
}

// Cards of the content matching the set, group and variant (empty matches any), in key order.
std::vector<std::string> contentCards(const GameContent& content, const std::string& set, const std::string& group,
                                      const std::string& variant)
{
    std::vector<std::string> keys;
    const auto table = content.tables().find("KaloCollectableCards");
    if (table == content.tables().end())
        return keys;
    for (const json& card : *table) {
        if (card.value("isActive", "1") == "0")
            continue;
        if ((!set.empty() && card.value("setKey", "") != set) || (!group.empty() && card.value("groupKey", "") != group) ||
            (!variant.empty() && card.value("variantKey", "") != variant))
            continue;
        keys.push_back(card.value("key", ""));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string pickOne(const std::vector<std::string>& keys, std::mt19937& generator)
{
    if (keys.empty())
        throw CommandError("Error: Bad content");
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    return keys[pick(generator)];
}

// The card list in force now of a dated definition; empty when it has none.
std::vector<std::string> datedCards(const json& cards, double nowMs)
{
    std::vector<std::string> keys;
    const auto list = cards.find("DateCardList");
    const double separation = numberOf(cards, "DateSeparation");
    if (list == cards.end() || !list->is_array() || list->empty() || separation <= 0)
        return keys;
    const double period = std::floor((nowMs - numberOf(cards, "DateStart")) / separation);
    if (period < 0)
        return keys;
    std::size_t index = static_cast<std::size_t>(period);
    if (cards.value("DateLoop", false))
        index %= list->size();
    if (index >= list->size() || !(*list)[index].is_object())
        return keys;
    for (const auto& [name, key] : (*list)[index].items())
        if (key.is_string())
            keys.push_back(key.get<std::string>());
    return keys;
}

// The pack's cards: the fixed ones (the dated list in force, then "CardList"), the guaranteed
// variants and the lucky extra draws, and the rest of "Count" from the base variants by weight.
std::vector<std::string> drawCards(CommandContext& context, const json& reward, std::mt19937& generator)
{
    std::vector<std::string> drawn;
    const auto part = reward.find("Cards");
    if (part == reward.end() || !part->is_object())
        return drawn;
    const json& cards = *part;
    const std::string set = textOf(cards, "Set").empty() ? textOf(cards, "BaseSet") : textOf(cards, "Set");
    const std::string group = textOf(cards, "Group").empty() ? textOf(cards, "BaseGroup") : textOf(cards, "Group");
    for (const std::string& key : datedCards(cards, static_cast<double>(context.nowSeconds) * 1000.0))
        drawn.push_back(key);
    if (const auto list = cards.find("CardList"); list != cards.end() && list->is_array())
        for (const json& key : *list)
            if (key.is_string())
                drawn.push_back(key.get<std::string>());
    if (const auto chances = cards.find("VariantChance"); chances != cards.end() && chances->is_array())
        for (const json& chance : *chances) {
            if (!chance.is_object() || chance.size() != 1 || !chance.begin()->is_number())
                continue;
            const std::int64_t odds = chance.begin()->get<std::int64_t>();
            if (odds < 1)
                continue;
            std::uniform_int_distribution<std::int64_t> roll(1, odds);
            if (roll(generator) == 1)
                drawn.push_back(pickOne(contentCards(context.content, set, group, chance.begin().key()), generator));
        }
    const std::int64_t count = wholeOf(cards, "Count");
    std::vector<std::string> variants;
    std::vector<double> weights;
    if (const auto base = cards.find("BaseVariantPercent"); base != cards.end() && base->is_object())
        for (const auto& [variant, weight] : base->items())
            if (weight.is_number() && weight.get<double>() > 0) {
                variants.push_back(variant);
                weights.push_back(weight.get<double>());
            }
    while (static_cast<std::int64_t>(drawn.size()) < count) {
        std::string variant;
        if (!variants.empty()) {
            std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
            variant = variants[pick(generator)];
        }
        drawn.push_back(pickOne(contentCards(context.content, set, group, variant), generator));
    }
    for (const std::string& key : drawn)
        command_input::contentRow(context.content, "KaloCollectableCards", key, "card");
    return drawn;
}

// The crate the client shows for a pack without one: the same table and shift as the client's.
std::string crateOf(const ResolvedPack& resolved)
{
    const std::string named = textOf(resolved.pack, "Crate");
    if (!named.empty())
        return named;
    static const std::vector<std::string> crates = {"StoreCrateA", "StoreCrateB", "StoreCrate3"};
    const json& packs = resolved.item["Packs"];
    const bool shifted = packs.size() == 2 && !(packs[0].is_object() && packs[0].contains("Cost") &&
                                                packs[0]["Cost"].is_object() && packs[0]["Cost"].contains("GoldCoins"));
    const std::size_t position = static_cast<std::size_t>(resolved.packIndex) + (shifted ? 1 : 0);
    return crates[std::min(position, crates.size() - 1)];
}

// Grants a reward definition's cards, coins and rubies: "SetUserData" with the balances, the
// rows in one "AddToTables" (the owned cards added to `data`), and "GotReward" showing the crate.
// The draw is seeded by the server, the player's registration and drawKey, so it can be replayed.
std::vector<std::string> grantReward(CommandContext& context, const json& definition, const std::string& drawKey,
                                     const std::string& crate, json data, CommandResult& result)
{
    std::mt19937 generator = seeded_draws::generatorFor(context, drawKey);
    const json reward = definition.is_object() ? definition : json::object();
    const std::vector<std::string> cards = drawCards(context, reward, generator);
    const Amounts extra = {{"goldCoins", wholeOf(reward, "GoldCoins")}, {"Rubies", wholeOf(reward, "Rubies")}};
    context.player.credit(extra);
    result.clientCommands.push_back(json{{"command", "SetUserData"},
                                         {"goldCoins", context.player.balance("goldCoins")},
                                         {"rubies", context.player.balance("Rubies")}});
    if (!cards.empty())
        data["KaloOwnedCollectableCards"] = home_cards::addCopies(context, cards);
    if (!data.empty())
        result.clientCommands.push_back(json{{"command", "AddToTables"}, {"data", std::move(data)}});
    result.clientCommands.push_back(json{{"command", "GotReward"},
                                         {"crate", crate},
                                         {"goldCoins", extra.at("goldCoins")},
                                         {"totalGoldCoins", extra.at("goldCoins")},
                                         {"totalRubies", extra.at("Rubies")},
                                         {"KaloCollectableCards", cards}});
    return cards;
}

// One pack of the catalogue, its stock and the player's count taken, its reward granted.
CommandResult grantPack(CommandContext& context, const ResolvedPack& resolved)
{
    const json personalRow = recordPurchase(context, resolved);
    json data = {{"KaloCollectableSets", json::array({setRowWithStock(context, resolved.setKey)})},
                 {"KaloPersonalPurchases", json::array({personalRow})}};
    CommandResult result;
    const std::vector<std::string> cards = grantReward(
        context, resolved.pack.value("Reward", json::object()),
        "store/" + personalRow["key"].get<std::string>() + "/" + personalRow["quantity"].get<std::string>(),
        crateOf(resolved), std::move(data), result);
    result.answer = CommandResult::Answer::Response;
    result.response = json{{"cards", cards}};
    return result;
}

CommandResult buyCollectableCardPack(CommandContext& context)
{
    const ResolvedPack resolved = resolvePack(context, context.command);
    const json cost = resolved.pack.value("Cost", json());
    std::string currency;
    std::string shortText;
    if (cost.is_object() && cost.contains("GoldCoins") && cost["GoldCoins"].is_number()) {
        currency = "goldCoins";
        shortText = kNotEnoughCoins;
    } else if (cost.is_object() && cost.contains("Rubies") && cost["Rubies"].is_number()) {
        currency = "Rubies";
        shortText = kNotEnoughRubies;
    } else {
        // Real-money packs and packs without a price are not sold through this command.
        throw CommandError(kUnknownPack);
    }
    checkStock(context, resolved);
    const std::int64_t price = wholeOf(cost, currency == "goldCoins" ? "GoldCoins" : "Rubies");
    if (!context.player.charge({{currency, price}}))
        throw CommandError(shortText);

    return grantPack(context, resolved);
}

// The purchase the player's next store payment is for; it replaces any named before, as one
// payment runs at a time.
void recordPending(CommandContext& context, const std::string& kind, const std::string& what,
                   const std::string& product)
{
    PlayerStore& store = context.player.store();
    store.execute("DELETE FROM store_pending_purchases WHERE player_id = ?", {context.player.playerID()});
    store.execute(
        "INSERT INTO store_pending_purchases (player_id, kind, what, product, created_at) VALUES (?, ?, ?, ?, ?)",
        {context.player.playerID(), kind, what, product, context.nowSeconds});
}

// The six members that name a pack, as the command sent them.
json packNames(const json& command)
{
    json names = json::object();
    for (const char* member : {"sectionIndex", "itemIndex", "packIndex", "sectionName", "itemName", "packName"})
        if (command.contains(member))
            names[member] = command[member];
    return names;
}

// Names the real-money pack the next store purchase is for; it is granted when the store's
// receipt of that purchase is verified ("VerifyStorePurchase").
CommandResult setiAPCollectableCardPack(CommandContext& context)
{
    const ResolvedPack resolved = resolvePack(context, context.command);
    const json cost = resolved.pack.value("Cost", json());
    if (!cost.is_object() || !cost.contains("iAP") || !cost["iAP"].is_string())
        throw CommandError(kUnknownPack);
    checkStock(context, resolved);
    recordPending(context, "cardpack", packNames(context.command).dump(), cost["iAP"].get<std::string>());
    return CommandResult::none();
}

// The key of the player's completed-reward row of a store special.
std::string specialRewardKey(const std::string& special)
{
    return "Specials--" + special;
}

bool specialBought(CommandContext& context, const std::string& special)
{
    return !context.player.store()
                .query("SELECT reward FROM cards_rewards_complete WHERE player_id = ? AND reward = ?",
                       {context.player.playerID(), specialRewardKey(special)})
                .empty();
}

// The special of the catalogue with its real-money product; "Error: Unknown special" otherwise.
json specialNamed(CommandContext& context, const std::string& special)
{
    const json configuration = storeConfiguration(context.content);
    const auto specials = configuration.find("Specials");
    if (specials == configuration.end() || !specials->is_object() || !specials->contains(special) ||
        !(*specials)[special].is_object())
        throw CommandError(kUnknownSpecial);
    const json& found = (*specials)[special];
    const json cost = found.value("Cost", json());
    if (!cost.is_object() || !cost.contains("iAP") || !cost["iAP"].is_string())
        throw CommandError(kUnknownSpecial);
    return found;
}

CommandResult setiAPToSpecial(CommandContext& context)
{
    const std::string special = command_input::text(context.command, "special");
    const json found = specialNamed(context, special);
    // A special is bought once.
    if (specialBought(context, special))
        throw CommandError(kAlreadyBought);
    recordPending(context, "special", special, found["Cost"]["iAP"].get<std::string>());
    return CommandResult::none();
}

// The special's reward, and its completed-reward row so it is never offered again.
CommandResult grantSpecial(CommandContext& context, const std::string& special)
{
    const json found = specialNamed(context, special);
    if (specialBought(context, special))
        throw CommandError(kAlreadyBought);
    const std::string key = specialRewardKey(special);
    const json row = {{"key", key}, {"reward", key}, {"dateModified", std::to_string(context.nowSeconds)},
                      {"isActive", "1"}};
    context.player.store().execute(
        "INSERT INTO cards_rewards_complete (player_id, reward, row_json, date_modified) VALUES (?, ?, ?, ?)",
        {context.player.playerID(), key, row.dump(), context.nowSeconds});
    CommandResult result;
    const std::string crate = textOf(found, "Crate").empty() ? "StoreCrateA" : textOf(found, "Crate");
    const std::vector<std::string> cards =
        grantReward(context, found.value("Reward", json::object()), "store/" + key,
                    crate, json{{"KaloUserRewardComplete", json::array({row})}}, result);
    result.answer = CommandResult::Answer::Response;
    result.response = json{{"cards", cards}};
    return result;
}

// A special offer as the player chose it ("SetSpecialOffer" checked its cards and reticles):
// its cards, the reticles not owned yet and its rubies, revealed in its crate.
CommandResult grantOffer(CommandContext& context, const json& chosen)
{
    const json* offer = chosen.is_object() ? context.content.row("KaloSpecialOffer", textOf(chosen, "offer")) : nullptr;
    if (!offer)
        throw CommandError(kNothingToGrant);
    json reward = json{{"Cards", {{"CardList", chosen.value("cards", json::array())}}}};
    if (const std::string rubies = textOf(*offer, "rubies");
        !rubies.empty() && rubies.find_first_not_of("0123456789") == std::string::npos && rubies.size() < 10)
        reward["Rubies"] = std::stoll(rubies);
    json owned = json::array();
    for (const json& reticle : chosen.value("reticles", json::array()))
        if (reticle.is_string() && !owned_items::ownsReticle(context, reticle.get<std::string>()))
            owned.push_back(owned_items::grantItem(context, "KaloReticle+" + reticle.get<std::string>()));
    CommandResult result;
    std::vector<std::string> cards;
    const bool revealed = !reward["Cards"]["CardList"].empty() || reward.contains("Rubies") || !owned.empty();
    if (revealed) {
        json data = json::object();
        if (!owned.empty())
            data["KaloOwnedItems"] = std::move(owned);
        const std::string crate = textOf(*offer, "crate").empty() ? "StoreCrateA" : textOf(*offer, "crate");
        cards = grantReward(context, reward, "offer/" + textOf(chosen, "offer"), crate, std::move(data), result);
    }
    // An event's offer sells the event's currency.
    const std::string eventCurrency = textOf(*offer, "eventCurrency");
    if (!eventCurrency.empty() && eventCurrency.size() < 10 &&
        eventCurrency.find_first_not_of("0123456789") == std::string::npos) {
        context.player.credit({{"EventCurrency", std::stoll(eventCurrency)}});
        result.clientCommands.push_back(
            json{{"command", "SetUserData"}, {"eventCurrency", context.player.balance("EventCurrency")}});
    } else if (!revealed) {
        throw CommandError(kNothingToGrant);
    }
    result.answer = CommandResult::Answer::Response;
    result.response = json{{"cards", cards}};
    return result;
}

std::string hmacSha256Hex(const std::string& key, const std::string& text)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (key.empty() || HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length) == nullptr)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = digits[mac[i] >> 4];
        hex[2 * i + 1] = digits[mac[i] & 0x0f];
    }
    return hex;
}

bool isLowerHex(const std::string& text, std::size_t length)
{
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The receipt's purchase, when the development store signed it under the run's key; the
// signature is compared in constant time. "Error: Invalid receipt" otherwise.
json verifiedPayload(CommandContext& context)
{
    const auto member = context.command.find("receipt");
    if (member == context.command.end() || !member->is_string() || member->get<std::string>().size() > kMaxReceiptBytes)
        throw CommandError(kInvalidReceipt);
    const json receipt = json::parse(member->get<std::string>(), nullptr, false);
    if (!receipt.is_object() || !receipt.contains("payload") || !receipt["payload"].is_string() ||
        !receipt.contains("signature") || !receipt["signature"].is_string())
        throw CommandError(kInvalidReceipt);
    const std::string payloadText = receipt["payload"].get<std::string>();
    const std::string signature = receipt["signature"].get<std::string>();
    const std::string expected = hmacSha256Hex(context.secrets.storeReceiptKey, payloadText);
    if (expected.empty() || !isLowerHex(signature, expected.size()) ||
        CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
        throw CommandError(kInvalidReceipt);
    const json payload = json::parse(payloadText, nullptr, false);
    if (!payload.is_object() || !isLowerHex(textOf(payload, "transactionID"), 32) ||
        textOf(payload, "productID").empty())
        throw CommandError(kInvalidReceipt);
    return payload;
}

// Grants the real-money purchase a store receipt proves. The receipt must carry the store's
// signature, name one of the server's products at the server's own price, and be new; what it
// grants is the pack or special the player named for it last ("SetiAPCollectableCardPack",
// "SetiAPToSpecial"), else what the product itself gives (rubies). The receipt is used up only
// by a grant: a refused command keeps none of its writes.
CommandResult verifyStorePurchase(CommandContext& context)
{
    const json payload = verifiedPayload(context);
    const auto catalogue = context.content.document().find("storeProducts");
    if (catalogue == context.content.document().end() || !catalogue->is_object())
        throw CommandError("Error: Bad content");
    const std::string prefix = textOf(*catalogue, "bundlePrefix");
    const std::string productID = textOf(payload, "productID");
    if (prefix.empty() || productID.rfind(prefix, 0) != 0)
        throw CommandError(kUnknownProduct);
    const std::string product = productID.substr(prefix.size());
    const json products = catalogue->value("products", json::object());
    if (!products.is_object() || !products.contains(product) || !products[product].is_object())
        throw CommandError(kUnknownProduct);
    if (context.command.value("product", std::string()) != product)
        throw CommandError(kInvalidReceipt);
    const json& entry = products[product];
    if (textOf(payload, "price") != textOf(entry, "price") || textOf(payload, "currency") != textOf(entry, "currency"))
        throw CommandError(kPriceMismatch);
    PlayerStore& store = context.player.store();
    const std::string transaction = textOf(payload, "transactionID");
    if (!store.query("SELECT product FROM store_used_receipts WHERE transaction_id = ?", {transaction}).empty())
        throw CommandError(kReceiptUsed);
    store.execute("INSERT INTO store_used_receipts (transaction_id, product, used_at) VALUES (?, ?, ?)",
                  {transaction, product, context.nowSeconds});

    const json pending = store.query(
        "SELECT kind, what FROM store_pending_purchases WHERE player_id = ? AND product = ? "
        "ORDER BY created_at DESC, rowid DESC LIMIT 1",
        {context.player.playerID(), product});
    store.execute("DELETE FROM store_pending_purchases WHERE player_id = ? AND product = ?",
                  {context.player.playerID(), product});
    if (!pending.empty()) {
        const std::string kind = pending[0]["kind"].get<std::string>();
        const std::string what = pending[0]["what"].get<std::string>();
        if (kind == "special")
            return grantSpecial(context, what);
        if (kind == "offer")
            return grantOffer(context, json::parse(what, nullptr, false));
        const json names = json::parse(what, nullptr, false);
        const ResolvedPack resolved = resolvePack(context, names);
        checkStock(context, resolved);
        return grantPack(context, resolved);
    }
    const std::int64_t rubies = wholeOf(entry, "Rubies");
    if (rubies <= 0)
        throw CommandError(kNothingToGrant);
    context.player.credit({{"Rubies", rubies}});
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"rubies", context.player.balance("Rubies")}});
    result.answer = CommandResult::Answer::Response;
    result.response = json{{"rubies", rubies}};
    return result;
}

}  // namespace store_commands_detail

std::vector<std::string> store_draws::drawCards(CommandContext& context, const json& reward, std::mt19937& generator)
{
    return store_commands_detail::drawCards(context, reward, generator);
}

void store_draws::namePurchase(CommandContext& context, const std::string& kind, const std::string& what,
                               const std::string& product)
{
    store_commands_detail::recordPending(context, kind, what, product);
}

void registerStoreCommands(CommandTable& table)
{
    using namespace store_commands_detail;
    table.addTables(kTables, {{"store_pack_stock", ""},
                              {"store_personal_purchases", "player_id = ?"},
                              {"store_pending_purchases", "player_id = ?"},
                              // Kept after an account is deleted: a receipt is never used twice.
                              {"store_used_receipts", ""}});
    table.add("BuyCollectableCardPack", buyCollectableCardPack);
    table.add("SetiAPCollectableCardPack", setiAPCollectableCardPack);
    table.add("SetiAPToSpecial", setiAPToSpecial);
    table.add("VerifyStorePurchase", verifyStorePurchase);
    table.addUserTable("KaloPersonalPurchases", [](PlayerState& player, double since) {
        const json found = player.store().query(
            "SELECT row_json FROM store_personal_purchases WHERE player_id = ? AND date_modified > ? "
            "ORDER BY date_modified, row_key",
            {player.playerID(), since});
        return PlayerStore::objectsOfColumn(found, "row_json");
    });
}

}  // namespace zpgameserver
