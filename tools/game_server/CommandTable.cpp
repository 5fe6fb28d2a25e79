/*
 * Stores what the game areas register, finds handlers by command name, and gives handlers checked
 * steps from request to payment. A typical purchase reads its members with text or integer, looks
 * up the row with contentRow, gets the price from contentAmounts and takes it with charge. Each
 * step throws CommandError on failure, so a handler can use the result without testing it.
 */
#include "CommandTable.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace zpgameserver {

using nlohmann::json;

namespace command_table_detail {

// A JSON integer, or a text of decimal digits (content rows keep numbers as text).
bool wholeNumber(const json& value, std::int64_t& out)
{
    // Has to come before the signed case, because the library counts unsigned values as integers
    // too, and one above the signed maximum would wrap to a negative number.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(value.get<std::uint64_t>());
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Eighteen digits at most, 999,999,999,999,999,999, fit in 64 signed bits, so strtoll
        // below cannot overflow. Signs and spaces are refused, so a text is never negative.
        if (text.empty() || text.size() > 18)
            return false;
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        out = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    }
    return false;
}

}  // namespace command_table_detail

using namespace command_table_detail;

void CommandTable::add(const std::string& name, CommandHandler handler, int cost)
{
    // emplace leaves an existing handler in place, and the throw comes before the cost is written,
    // so a refused name keeps its first registration whole.
    if (!handlers_.emplace(name, std::move(handler)).second)
        throw std::logic_error("game server: two handlers for the command " + name);
    costs_[name] = cost;
}

int CommandTable::costOf(const std::string& name) const
{
    auto it = costs_.find(name);
    return it == costs_.end() ? kOrdinaryCost : it->second;
}

void CommandTable::addTables(std::string statements, PlayerRows playerRows)
{
    tableStatements_.push_back(std::move(statements));
    for (auto& entry : playerRows)
        playerRows_.push_back(std::move(entry));
}

void CommandTable::addUserTable(const std::string& table, UserTableRows rows)
{
    // Passes a copy of rows, since the original is still needed for the join when the table is
    // already there.
    auto [existing, added] = userTables_.emplace(table, rows);
    if (added)
        return;
    // Several areas keep rows of one table (the contest entries): the rows are joined in the
    // order the areas registered.
    existing->second = [first = std::move(existing->second), second = std::move(rows)](PlayerState& player,
                                                                                        double since) {
        // A third registration wraps the joined function again, so areas A, B and C give ((A, B),
        // C), still in order.
        json joined = first(player, since);
        for (json& row : second(player, since))
            joined.push_back(std::move(row));
        return joined;
    };
}

void CommandTable::addUserData(UserDataMembers members) { userData_.push_back(std::move(members)); }

void CommandTable::addStartupGrant(CommandHandler grant) { startupGrants_.push_back(std::move(grant)); }

// Works on a copy of the content's data. Each area sees the members set before it, and the later
// one wins when two set the same member.
nlohmann::json CommandTable::currentUserData(CommandContext& context) const
{
    nlohmann::json userData = context.content.newUserData();
    for (const UserDataMembers& members : userData_)
        members(context, userData);
    return userData;
}

// The pointer leads into the map, whose entries stay where they are when others are added. Null
// means an unknown command.
const CommandHandler* CommandTable::find(const std::string& name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

namespace command_input {

std::string text(const json& command, const char* member)
{
    auto it = command.find(member);
    if (it == command.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw CommandError(std::string("Error: Invalid ") + member);
    return it->get<std::string>();
}

std::int64_t integer(const json& command, const char* member, std::int64_t min, std::int64_t max)
{
    auto it = command.find(member);
    std::int64_t value = 0;
    // Texts are turned away first because wholeNumber accepts them for content rows: 5 passes, "5"
    // and 5.0 do not. Both limits are included.
    if (it == command.end() || it->is_string() || !wholeNumber(*it, value) || value < min || value > max)
        throw CommandError(std::string("Error: Invalid ") + member);
    return value;
}

const json& contentRow(const GameContent& content, const std::string& table, const std::string& key,
                       const std::string& what)
{
    const json* row = content.row(table, key);
    if (!row)
        throw CommandError("Error: No such " + what);
    return *row;
}

Amounts contentAmounts(const json& row, const std::string& column, const std::string& currency)
{
    auto it = row.find(column);
    if (it == row.end())
        throw CommandError("Error: Bad content");
    json value = *it;
    // Content rows may hold a nested value as its JSON text, as the client's store does.
    if (value.is_string() && !value.get_ref<const std::string&>().empty() && value.get_ref<const std::string&>()[0] == '{')
        value = json::parse(value.get<std::string>(), nullptr, false);
    Amounts amounts;
    std::int64_t amount = 0;
    // {"Rubies": "30"} gives 30 Rubies, and an empty object gives no amounts, thus no price. A
    // text that failed to parse is no object and ends as bad content below.
    if (value.is_object()) {
        for (auto entry = value.begin(); entry != value.end(); ++entry) {
            if (!wholeNumber(*entry, amount) || amount < 0)
                throw CommandError("Error: Bad content");
            amounts[entry.key()] = amount;
        }
        return amounts;
    }
    // A bare number needs a currency from the caller; with the default empty one, just the object
    // form is accepted.
    if (currency.empty() || !wholeNumber(value, amount) || amount < 0)
        throw CommandError("Error: Bad content");
    amounts[currency] = amount;
    return amounts;
}

void charge(PlayerState& player, const Amounts& amounts)
{
    // Looks at each balance before anything is taken, so the error can name the currency: a price
    // of 30 Rubies against a balance of 20 gives "Error: Not enough Rubies".
    for (const auto& [name, amount] : amounts)
        if (player.balance(name) < amount)
            throw CommandError("Error: Not enough " + name);
    if (!player.charge(amounts))
        throw CommandError("Error: Not enough funds");
}

}  // namespace command_input

}  // namespace zpgameserver
