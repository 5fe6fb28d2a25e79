// Clan emblems: what each clan owns of the emblem components, buying a component and buying
// its next rarity. Prices come from the configuration the client reads ("KaloConfig" row
// "default", "/ClanConfig/Emblems"); only the leader spends the clan's coins on purchases.
#include <algorithm>
#include <cmath>
#include <set>

#include "ClanDirectory.h"
#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace emblem_commands_detail {

constexpr const char* kLayerTable = "KaloEmblemLayer";
constexpr const char* kStoreTable = "KaloClanEmblemLayerStore";
constexpr int kLeader = 3;
constexpr int kHighestRarity = 5;

const char* const kTables =
    "CREATE TABLE IF NOT EXISTS emblems_owned (clan_key TEXT NOT NULL, base_key TEXT NOT NULL, "
    "max_rarity INTEGER NOT NULL, xp INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (clan_key, base_key));"
    "CREATE TABLE IF NOT EXISTS emblems_seeded (clan_key TEXT PRIMARY KEY NOT NULL);";

clan_directory::Membership callerMembership(CommandContext& context)
{
    clan_directory::ensureMembers(context.player.store(), context.content, context.playerID, context.nowSeconds);
    const auto membership = clan_directory::membershipOf(context.player.store(), context.playerID);
    if (!membership)
        throw CommandError("Error: Not in a clan");
    return *membership;
}

// A content value that may be held as its JSON text, as the client's store holds it.
json nested(const json& value)
{
    if (value.is_string())
        return json::parse(value.get<std::string>(), nullptr, false);
    return value;
}

// "/ClanConfig/Emblems" of the content's configuration; "Error: Bad content" without one.
json emblemConfiguration(const GameContent& content)
{
    const json* row = content.row("KaloConfig", "default");
    if (row) {
        const auto data = row->find("configData");
        if (data != row->end()) {
            const json config = nested(*data);
            const json::json_pointer pointer("/ClanConfig/Emblems");
            if (config.is_object() && config.contains(pointer) && config.at(pointer).is_object())
                return config.at(pointer);
        }
    }
    throw CommandError("Error: Bad content");
}

// A whole number >= 0 of the configuration; "Error: Bad content" otherwise.
std::int64_t configAmount(const json& value)
{
    if (!value.is_number() || value.get<double>() < 0 || std::floor(value.get<double>()) != value.get<double>())
        throw CommandError("Error: Bad content");
    return value.get<std::int64_t>();
}

// The content's ownership of a clan goes into the table once; from then on the table holds it.
void seedOwnership(CommandContext& context, const std::string& clan)
{
    PlayerStore& store = context.player.store();
    store.execute("INSERT OR IGNORE INTO emblems_seeded (clan_key) VALUES (?)", {clan});
    if (store.changes() == 0)
        return;
    const json& section = clan_directory::section(context.content);
    const auto all = section.find("emblemOwnership");
    if (all == section.end() || !all->is_object() || !all->contains(clan) || !(*all)[clan].is_array())
        return;
    for (const json& entry : (*all)[clan])
        if (entry.is_object() && entry.value("item", json()).is_string())
            store.execute("INSERT OR IGNORE INTO emblems_owned (clan_key, base_key, max_rarity, xp) VALUES (?, ?, ?, ?)",
                          {clan, entry["item"], entry.value("maxRarity", 0), entry.value("xp", 0)});
}

struct Owned {
    int maxRarity = -1;
    std::int64_t xp = 0;
    bool listed = false;  // the clan has a record of the component
};

Owned ownedOf(CommandContext& context, const std::string& clan, const std::string& baseKey)
{
    const json rows = context.player.store().query(
        "SELECT max_rarity, xp FROM emblems_owned WHERE clan_key = ? AND base_key = ?", {clan, baseKey});
    if (rows.empty())
        return {};
    return {static_cast<int>(rows[0]["max_rarity"].get<std::int64_t>()), rows[0]["xp"].get<std::int64_t>(), true};
}

// The rarity a clan owns of a component it holds no record of, as the buy and upgrade screen
// that sends BuyEmblem and UpgradeEmblem reads it: the first usable variant of rarity 0 to 4
// decides, owned when its "isFree" is exactly "1"; -1 when not owned.
int freeRarityOf(const GameContent& content, const std::string& baseKey)
{
    constexpr int kLastSearched = 4;
    for (int rarity = 0; rarity <= kLastSearched; ++rarity) {
        const json* row = content.row(kLayerTable, baseKey + "_" + std::to_string(rarity));
        if (!row || !row->is_object() || row->value("isActive", json()) != "1")
            continue;
        return row->value("isFree", json()) == "1" ? rarity : -1;
    }
    return -1;
}

// The usable content row of the variant; "Error: No such emblem" otherwise.
const json& variantRow(const GameContent& content, const std::string& baseKey, int rarity)
{
    const json& row = command_input::contentRow(content, kLayerTable, baseKey + "_" + std::to_string(rarity), "emblem");
    if (row.value("isActive", std::string()) != "1")
        throw CommandError("Error: No such emblem");
    return row;
}

bool onSaleThisWeek(const GameContent& content, const std::string& key, std::int64_t nowSeconds)
{
    const std::string week = std::to_string(nowSeconds / 604800);
    const auto table = content.tables().find(kStoreTable);
    if (table == content.tables().end())
        return false;
    for (const json& row : *table) {
        if (row.value("period", std::string()) != week)
            continue;
        // The first row of the week is the week's store.
        const json keys = nested(row.value("store", json()));
        return keys.is_array() && std::find(keys.begin(), keys.end(), json(key)) != keys.end();
    }
    return false;
}

struct Cost {
    std::string currency;  // "Rubies" or "ClanCoins"
    std::int64_t amount = 0;
};

Cost costOf(const json& command)
{
    const auto cost = command.find("cost");
    if (cost == command.end() || !cost->is_object() || cost->size() != 1)
        throw CommandError("Error: Invalid cost");
    const std::string currency = cost->begin().key();
    if (currency != "Rubies" && currency != "ClanCoins")
        throw CommandError("Error: Invalid cost");
    return {currency, command_input::integer(*cost, currency.c_str(), 0, INT64_MAX)};
}

// Takes the price from the player's rubies or the clan's coins; the client hears the new
// balance through its user record or the clan's update.
void pay(CommandContext& context, const std::string& clan, const Cost& cost, CommandResult& result)
{
    if (cost.currency == "Rubies") {
        if (!context.player.charge({{"Rubies", cost.amount}}))
            throw CommandError("Error: Not enough rubies");
        result.clientCommands.push_back({{"command", "SetUserData"}, {"rubies", context.player.balance("Rubies")}});
        return;
    }
    PlayerStore& store = context.player.store();
    const std::int64_t coins = clan_directory::clanCoins(store, context.content, clan);
    if (coins < cost.amount)
        throw CommandError("Error: Not enough clan coins");
    clan_directory::setClanCoins(store, clan, coins - cost.amount);
    result.pushes.push_back(
        {{"clan", clan}, {"message", {{"Type", "UpdateClan"}, {"Clan", {{"coins", coins - cost.amount}}}}}});
}

CommandResult getClanOwnershipTable(CommandContext& context)
{
    const clan_directory::Membership caller = callerMembership(context);
    seedOwnership(context, caller.clan);
    json list = json::array();
    for (const json& row : context.player.store().query(
             "SELECT base_key, max_rarity, xp FROM emblems_owned WHERE clan_key = ? ORDER BY base_key", {caller.clan})) {
        const std::string item = row["base_key"].get<std::string>();
        list.push_back({{"type", kLayerTable}, {"item", item}, {"typeAndItem", std::string(kLayerTable) + "+" + item},
                        {"maxRarity", row["max_rarity"]}, {"xp", row["xp"]}});
    }
    return CommandResult::reply(list);
}

CommandResult buyEmblem(CommandContext& context)
{
    const clan_directory::Membership caller = callerMembership(context);
    seedOwnership(context, caller.clan);
    const std::string baseKey = command_input::text(context.command, "emblem");
    const int rarity = static_cast<int>(command_input::integer(context.command, "rarity", 0, kHighestRarity));
    variantRow(context.content, baseKey, rarity);
    const Cost cost = costOf(context.command);
    if (cost.currency == "ClanCoins" && caller.role != kLeader)
        return CommandResult::failure("Error: Only the leader can spend clan coins");
    const Owned owned = ownedOf(context, caller.clan, baseKey);
    if (owned.maxRarity >= 0 || (!owned.listed && freeRarityOf(context.content, baseKey) >= 0))
        return CommandResult::failure("Error: Already owned");
    if (!onSaleThisWeek(context.content, baseKey + "_" + std::to_string(rarity), context.nowSeconds))
        return CommandResult::failure("Error: Not for sale this week");

    const json prices = emblemConfiguration(context.content).value("PurchaseCost", json());
    if (!prices.is_array() || static_cast<std::size_t>(rarity) >= prices.size() || !prices[rarity].is_object())
        throw CommandError("Error: Bad content");
    const json& price = prices[rarity];
    const std::int64_t rubies = price.contains("Rubies") ? configAmount(price["Rubies"]) : 0;
    const std::int64_t coins = price.contains("ClanCoins") ? configAmount(price["ClanCoins"]) : 0;
    // A line with a ruby price sells for rubies only; one without, for clan coins only.
    const bool matches = rubies >= 1 ? cost.currency == "Rubies" && cost.amount == rubies
                                     : cost.currency == "ClanCoins" && coins >= 1 && cost.amount == coins;
    if (!matches)
        return CommandResult::failure("Error: The price differs from the store's");

    CommandResult result = CommandResult::reply(json::object());
    pay(context, caller.clan, cost, result);
    // A record of no rarity (-1) may be there already.
    context.player.store().execute(
        "INSERT INTO emblems_owned (clan_key, base_key, max_rarity, xp) VALUES (?, ?, ?, 0) "
        "ON CONFLICT (clan_key, base_key) DO UPDATE SET max_rarity = excluded.max_rarity",
        {caller.clan, baseKey, rarity});
    return result;
}

CommandResult upgradeEmblem(CommandContext& context)
{
    const clan_directory::Membership caller = callerMembership(context);
    seedOwnership(context, caller.clan);
    const std::string baseKey = command_input::text(context.command, "emblem");
    const int rarity = static_cast<int>(command_input::integer(context.command, "rarity", 0, kHighestRarity));
    variantRow(context.content, baseKey, rarity);
    const Cost cost = costOf(context.command);

    Owned owned = ownedOf(context, caller.clan, baseKey);
    if (!owned.listed)
        owned.maxRarity = freeRarityOf(context.content, baseKey);
    if (owned.maxRarity < 0)
        return CommandResult::failure("Error: The clan does not own this emblem");
    if (rarity != owned.maxRarity + 1)
        return CommandResult::failure("Error: Not the next rarity");

    const json upgrade = emblemConfiguration(context.content).value("UpgradeCost", json());
    const std::size_t index = static_cast<std::size_t>(rarity - 1);
    auto element = [&](const char* array) {
        const json values = upgrade.is_object() ? upgrade.value(array, json()) : json();
        if (!values.is_array() || index >= values.size())
            throw CommandError("Error: Bad content");
        return configAmount(values[index]);
    };
    const std::int64_t needXP = element("XP");
    const std::int64_t missing = std::max<std::int64_t>(0, needXP - owned.xp);
    std::int64_t expected = 0;
    if (cost.currency == "ClanCoins") {
        if (missing > 0)
            return CommandResult::failure("Error: The emblem needs more XP to upgrade with clan coins");
        expected = element("ClanCoins");
    } else {
        const json perXP = emblemConfiguration(context.content).value("RubiesPerXP", json());
        if (!perXP.is_number() || perXP.get<double>() < 0)
            throw CommandError("Error: Bad content");
        // The client multiplies in single precision and cuts toward zero: so does the price here.
        const float xpRubies = perXP.get<float>() * static_cast<float>(missing);
        expected = element("Rubies") + static_cast<std::int64_t>(std::trunc(xpRubies));
    }
    if (cost.amount != expected)
        return CommandResult::failure("Error: The price differs from the store's");

    CommandResult result = CommandResult::reply(json::object());
    pay(context, caller.clan, cost, result);
    context.player.store().execute(
        "INSERT INTO emblems_owned (clan_key, base_key, max_rarity, xp) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (clan_key, base_key) DO UPDATE SET max_rarity = excluded.max_rarity",
        {caller.clan, baseKey, rarity, owned.xp});
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A variant key without its "_" and rarity digits; a key without such a suffix is its own base.
std::string baseKeyOf(const std::string& key)
{
    const auto cut = key.rfind('_');
    if (cut == std::string::npos || !std::all_of(key.begin() + static_cast<std::ptrdiff_t>(cut) + 1, key.end(), isDigit))
        return key;
    return key.substr(0, cut);
}

// The variant keys a clan may put into its emblem, as its emblem editor counts them: its owned
// components up to their rarity, then every free component up to the free row's rarity; a
// component's first record wins. A clan not yet founded ("") has only the free ones.
std::set<std::string> usableEmblemKeys(CommandContext& context, const std::string& clan)
{
    std::set<std::string> keys;
    std::set<std::string> items;
    auto addOwned = [&](const std::string& item, std::int64_t maxRarity) {
        if (!items.insert(item).second)
            return;
        for (std::int64_t rarity = 0; rarity <= std::min<std::int64_t>(maxRarity, kHighestRarity); ++rarity) {
            const std::string key = item + "_" + std::to_string(rarity);
            if (context.content.row(kLayerTable, key))
                keys.insert(key);
        }
    };
    if (!clan.empty()) {
        seedOwnership(context, clan);
        for (const json& row : context.player.store().query(
                 "SELECT base_key, max_rarity FROM emblems_owned WHERE clan_key = ?", {clan}))
            addOwned(row["base_key"].get<std::string>(), row["max_rarity"].get<std::int64_t>());
    }
    const auto table = context.content.tables().find(kLayerTable);
    if (table == context.content.tables().end())
        return keys;
    for (const json& row : *table) {
        // Only a usable row counts, and only "0" makes it a bought one.
        if (row.value("isActive", std::string()) != "1" || row.value("isFree", std::string()) == "0")
            continue;
        const std::string rarity = row.value("rarity", std::string());
        if (rarity.empty() || rarity.size() > 2 || !std::all_of(rarity.begin(), rarity.end(), isDigit))
            continue;
        addOwned(baseKeyOf(row.value("key", std::string())), std::stoll(rarity));
    }
    return keys;
}

}  // namespace emblem_commands_detail

std::set<std::string> clanUsableEmblemKeys(CommandContext& context, const std::string& clan)
{
    return emblem_commands_detail::usableEmblemKeys(context, clan);
}

void registerEmblemCommands(CommandTable& table)
{
    using namespace emblem_commands_detail;
    table.addTables(kTables, {{"emblems_owned", ""}, {"emblems_seeded", ""}});
    table.add("GetClanOwnershipTable", getClanOwnershipTable);
    table.add("BuyEmblem", buyEmblem);
    table.add("UpgradeEmblem", upgradeEmblem);
    // The record's rubies are the server's balance.
    table.addUserData([](CommandContext& context, json& userData) {
        userData["rubies"] = context.player.balance("Rubies");
    });
}

}  // namespace zpgameserver
