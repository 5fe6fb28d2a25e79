// The account's own commands: registration and the user record.
#include "CommandTable.h"

namespace zpgameserver {

using nlohmann::json;

namespace session_commands_detail {

// The envelope has made the account already; the new player gets the content's starting
// currencies ("startingCurrencies": {"Rubies": n, ...}) once, even when registering again.
CommandResult registerUser(CommandContext& context)
{
    const json& document = context.content.document();
    auto starting = document.find("startingCurrencies");
    if (starting != document.end() && starting->is_object() && context.player.claimOnce("start", context.nowSeconds))
        context.player.credit(command_input::contentAmounts(document, "startingCurrencies"));
    return CommandResult::none();
}

// The player's user record: the content's "newUserData" with the members the areas keep,
// after the client commands of the areas' start-up grants.
CommandResult getUserData(const CommandTable& table, CommandContext& context)
{
    CommandResult result;
    for (const CommandHandler& grant : table.startupGrants())
        for (json& clientCommand : grant(context).clientCommands)
            result.clientCommands.push_back(std::move(clientCommand));
    json userData = table.currentUserData(context);
    // The player asking is playing: its last activity is now, in milliseconds as the record keeps it.
    userData["dateModified"] = context.nowSeconds * 1000;
    userData["command"] = "SetUserData";
    result.clientCommands.push_back(std::move(userData));
    return result;
}

}  // namespace session_commands_detail

void registerSessionCommands(CommandTable& table)
{
    table.add("RegisterUser", session_commands_detail::registerUser);
    // The table outlives its handlers: both belong to the server.
    table.add("GetUserData",
              [&table](CommandContext& context) { return session_commands_detail::getUserData(table, context); });
    // The envelope's "tableTimes" bring the rows; the command itself has nothing to answer.
    table.add("SyncAllTableTimes", [](CommandContext&) { return CommandResult::none(); });
    // No push or attribution service runs beside this server: the token is read, not kept.
    table.add("SetPushToken", [](CommandContext& context) {
        command_input::text(context.command, "tokenID");
        return CommandResult::none();
    });
    table.add("SetiADToken", [](CommandContext& context) {
        command_input::text(context.command, "token");
        return CommandResult::none();
    });
    // Session statistics feed no rule here.
    table.add("SubmitSessionStats", [](CommandContext&) { return CommandResult::none(); });
}

}  // namespace zpgameserver
