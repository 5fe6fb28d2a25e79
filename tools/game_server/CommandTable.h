#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameContent.h"
#include "PlayerStore.h"
#include "RunSecrets.h"

namespace zpgameserver {

class LoginThrottle;
class MatchServer;

// What a handler is given. playerID is the authenticated player (the account whose secret
// signed the request), never an ID the request names; `player` acts on that account only.
struct CommandContext {
    const std::string& playerID;
    const nlohmann::json& command;  // the command's object as sent: "command", "index", its members
    PlayerState& player;
    const GameContent& content;     // prices, rewards and results come from here
    const RunSecrets& secrets;
    std::int64_t nowSeconds;
    // The range's match server (its port opens with the first match).
    MatchServer* matchServer = nullptr;
    // Where the range levels' layout files are ("": none), to hash the level of a match.
    std::string levelFolder = std::string();
    // The failed logins of the run ("Login" consults it before digesting a password).
    LoginThrottle* loginThrottle = nullptr;
    // The server's seed of its draws (commands/SeededDraws.h).
    std::uint64_t drawSeed = 0;
};

// What a handler returns. Client commands of every handler of a batch go first, in command
// order, then the answers, so the client's store holds the rows when a command is answered.
struct CommandResult {
    enum class Answer {
        None,      // the reply's final pass answers it: success with no data
        Response,  // "RespondToIndex" with "response"
        Failure,   // "RespondToIndex" with "failed" and "error"; the handler's writes are undone
    };
    Answer answer = Answer::None;
    nlohmann::json response;  // the reply members of a Response
    std::string error;        // the text of a Failure
    nlohmann::json clientCommands = nlohmann::json::array();
    // Messages for the server's live services (the clan chat), handed over once the request
    // committed, never for a failed command.
    nlohmann::json pushes = nlohmann::json::array();

    static CommandResult none() { return CommandResult{}; }
    static CommandResult reply(nlohmann::json members)
    {
        CommandResult result;
        result.answer = Answer::Response;
        result.response = std::move(members);
        return result;
    }
    static CommandResult failure(std::string text)
    {
        CommandResult result;
        result.answer = Answer::Failure;
        result.error = std::move(text);
        return result;
    }
};

// Thrown by a handler (or the input helpers below) for bad input: the command fails with the
// text as its "error", its writes are undone, and the rest of the batch goes on.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CommandHandler = std::function<CommandResult(CommandContext&)>;
// The rows of a user-specific table the client mirrors, changed after the given time.
using UserTableRows = std::function<nlohmann::json(PlayerState&, double since)>;
// Sets the members of the user record that an area keeps for the player (dates, balances).
using UserDataMembers = std::function<void(CommandContext&, nlohmann::json& userData)>;

// The server's commands: one handler per command name. Each game area registers its handlers
// from its own file (commands/<area>.cpp) through registerAllCommands, so areas never edit one
// another's files. Filled before the server serves; read-only afterwards.
class CommandTable {
public:
    // What a command may cost a batch: an ordinary one 1, one that digests a password (20,000
    // PBKDF2 rounds, some 5 ms) kPasswordCost. A batch may cost GameServerLogic::kMaxBatchCost.
    static constexpr int kOrdinaryCost = 1;
    static constexpr int kPasswordCost = 20;

    // Throws std::logic_error when the name has a handler already: one command, one area.
    void add(const std::string& name, CommandHandler handler, int cost = kOrdinaryCost);
    // CREATE TABLE IF NOT EXISTS statements of an area's own tables (named after the area),
    // run when the player store opens, with where each keeps a player's rows. The server
    // refuses to start with a table of the statements that playerRows does not name.
    void addTables(std::string statements, PlayerRows playerRows);
    // Rows sent with every request that carries "userTableTimes", for that table; a table that
    // several areas add gets the rows of each, in the order added.
    void addUserTable(const std::string& table, UserTableRows rows);
    // Members "GetUserData" sets on the content's new user data, in the order added.
    void addUserData(UserDataMembers members);
    // Grants "GetUserData" (the start-up batch's command) runs before it answers, in the order
    // added: their client commands open its reply. Each decides for itself whether it is due.
    void addStartupGrant(CommandHandler grant);

    // The user record as "GetUserData" sends it now: the content's new user data with the
    // members every area sets.
    nlohmann::json currentUserData(CommandContext& context) const;

    const CommandHandler* find(const std::string& name) const;
    // The cost declared with the handler; an unknown name costs an ordinary command's.
    int costOf(const std::string& name) const;
    const std::vector<std::string>& tableStatements() const { return tableStatements_; }
    // The areas' declarations, in the order added.
    const PlayerRows& playerRows() const { return playerRows_; }
    const std::map<std::string, UserTableRows>& userTables() const { return userTables_; }
    const std::vector<UserDataMembers>& userData() const { return userData_; }
    const std::vector<CommandHandler>& startupGrants() const { return startupGrants_; }

private:
    std::map<std::string, CommandHandler> handlers_;
    std::map<std::string, int> costs_;
    std::vector<std::string> tableStatements_;
    PlayerRows playerRows_;
    std::map<std::string, UserTableRows> userTables_;
    std::vector<UserDataMembers> userData_;
    std::vector<CommandHandler> startupGrants_;
};

// Every area's handlers (commands/CommandList.cpp).
void registerAllCommands(CommandTable& table);

// Checked reads of a command's members and of the server's content, for handlers. Each throws
// CommandError with the text the client gets.
namespace command_input {

// A non-empty string member: "Error: Invalid <member>" otherwise.
std::string text(const nlohmann::json& command, const char* member);
// An integer member within [min, max] (a JSON integer, not a text or a fraction).
std::int64_t integer(const nlohmann::json& command, const char* member, std::int64_t min, std::int64_t max);
// The content row of the table with that key: "Error: No such <what>" when there is none.
const nlohmann::json& contentRow(const GameContent& content, const std::string& table, const std::string& key,
                                 const std::string& what);
// Amounts a content row states in a column: {"Rubies": 30} (integers or integer texts, >= 0),
// or one integer (or integer text) in the given currency. "Error: Bad content" when the
// column is missing or malformed: a content fault, never made up from the request.
Amounts contentAmounts(const nlohmann::json& row, const std::string& column, const std::string& currency = "");
// Takes the amounts from the player, or fails with "Error: Not enough <currency>".
void charge(PlayerState& player, const Amounts& amounts);

}  // namespace command_input

}  // namespace zpgameserver
