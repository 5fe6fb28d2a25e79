// The news surveys, the chat service's one-time link state, the password change and the
// account deletion. Passwords are kept only as digests; no password, code or state is ever
// logged.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <string>

#include "ClanDirectory.h"
#include "CommandTable.h"
#include "ContestTeams.h"
#include "GameServerLogic.h"
#include "Passwords.h"

namespace zpgameserver {

using nlohmann::json;

namespace social_commands_detail {

using passwords::hexOf;
using passwords::passwordDigest;
using passwords::randomHex;

constexpr const char* kBadSurvey = "Error: Invalid survey answer";
constexpr const char* kVoted = "Error: Already voted";
constexpr const char* kBadAuthorization = "Error: Invalid authorization";
constexpr const char* kWeakPassword = "Error: Password must be at least 6 alphanumeric characters";
constexpr const char* kConfirmationRequired = "Error: Confirmation required";
constexpr std::int64_t kDefaultStateSeconds = 600;

const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS social_survey_votes (
    player_id TEXT NOT NULL,
    survey_key TEXT NOT NULL,
    answer TEXT NOT NULL,
    voted_at INTEGER NOT NULL,
    PRIMARY KEY (player_id, survey_key));
CREATE TABLE IF NOT EXISTS social_chat_link_states (
    state TEXT PRIMARY KEY NOT NULL,
    player_id TEXT NOT NULL,
    team INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS social_password_change (
    player_id TEXT PRIMARY KEY NOT NULL,
    change_digest TEXT NOT NULL);
)";

std::string hmacSHA1Hex(const std::string& data, const std::string& key)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), mac, &length))
        throw std::runtime_error("game server: the authorisation code could not be computed");
    return hexOf(mac, length);
}

const json& socialSettings(const GameContent& content)
{
    static const json none = json::object();
    const json& document = content.document();
    auto settings = document.find("social");
    return settings != document.end() && settings->is_object() ? *settings : none;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// {"key", "answer"}: a survey the content names and one of its answers, once per player.
CommandResult submitSurvey(CommandContext& context)
{
    const std::string key = command_input::text(context.command, "key");
    const std::string answer = command_input::text(context.command, "answer");
    const json& surveys = socialSettings(context.content).value("surveys", json::object());
    auto answers = surveys.is_object() ? surveys.find(key) : surveys.end();
    bool known = false;
    if (surveys.is_object() && answers != surveys.end() && answers->is_array())
        for (const json& each : *answers)
            known = known || (each.is_string() && each.get_ref<const std::string&>() == answer);
    if (!known)
        return CommandResult::failure(kBadSurvey);
    PlayerStore& store = context.player.store();
    if (!store.query("SELECT 1 FROM social_survey_votes WHERE player_id = ? AND survey_key = ?",
                     {context.playerID, key})
             .empty())
        return CommandResult::failure(kVoted);
    store.execute("INSERT INTO social_survey_votes (player_id, survey_key, answer, voted_at) VALUES (?, ?, ?, ?)",
                  {context.playerID, key, answer, context.nowSeconds});
    return CommandResult::none();
}

// {}: a fresh single-use state for the chat service's account link. Earlier unused states of
// the player are dropped, so only the newest one can ever be redeemed.
CommandResult getChatLinkState(CommandContext& context)
{
    const json& settings = socialSettings(context.content);
    const auto lifetime = settings.find("chatLinkStateSeconds");
    const std::int64_t seconds =
        lifetime != settings.end() && lifetime->is_number_integer() && lifetime->get<std::int64_t>() > 0
            ? lifetime->get<std::int64_t>()
            : kDefaultStateSeconds;
    PlayerStore& store = context.player.store();
    store.execute("DELETE FROM social_chat_link_states WHERE player_id = ? OR expires_at <= ?",
                  {context.playerID, context.nowSeconds});
    const std::string state = randomHex(16);
    store.execute("INSERT INTO social_chat_link_states (state, player_id, team, expires_at) VALUES (?, ?, ?, ?)",
                  {state, context.playerID, contest_teams::teamOf(context), context.nowSeconds + seconds});
    return CommandResult::reply({{"state", state}, {"expiresIn", seconds}});
}

// As the game makes its own: 32 random bytes, 64 upper-case hex digits.
std::string newSharedSecret()
{
    std::string secret = randomHex(32);
    for (char& c : secret)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return secret;
}

bool strongEnough(const std::string& password)
{
    if (password.size() < 6)
        return false;
    for (char c : password)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// {"email", "password", "authCode"}: the code is the client's derivation from the old
// password (HMAC-SHA1 of the user ID and the salted password digest).
CommandResult changePassword(CommandContext& context)
{
    const std::string email = lowered(command_input::text(context.command, "email"));
    const std::string authCode = lowered(command_input::text(context.command, "authCode"));
    const auto sent = context.command.find("password");
    const std::string password = sent != context.command.end() && sent->is_string() ? sent->get<std::string>() : "";
    PlayerStore& store = context.player.store();
    const json login = store.query("SELECT player_id FROM account_logins WHERE email = ?", {email});
    if (login.empty() || login[0].value("player_id", std::string()) != context.playerID)
        return CommandResult::failure(kBadAuthorization);
    std::string expectedDigest;
    const json known = store.query("SELECT change_digest FROM social_password_change WHERE player_id = ?",
                                   {context.playerID});
    const auto demoEmail = context.content.document().value("accountSettings", json::object()).value("demoEmail", "");
    if (!known.empty())
        expectedDigest = known[0].value("change_digest", std::string());
    else if (email == lowered(demoEmail))
        expectedDigest = hmacSHA1Hex(context.secrets.demoAccountPassword, context.secrets.passwordSalt1);
    if (expectedDigest.empty() ||
        !GameServerLogic::constantTimeEqual(hmacSHA1Hex(context.playerID + expectedDigest, context.secrets.passwordSalt2),
                                            authCode))
        return CommandResult::failure(kBadAuthorization);
    if (!strongEnough(password))
        return CommandResult::failure(kWeakPassword);
    const std::string salt = randomHex(16);
    store.execute("UPDATE account_logins SET salt = ?, password_digest = ? WHERE email = ?",
                  {salt, passwordDigest(password, salt), email});
    passwords::rememberChangeDigest(store, context.playerID, password, context.secrets);
    // A device that logged in with the old password holds the old secret: a new one ends it.
    // The device that changed the password gets the new one, as a login hands it over.
    const std::string secret = newSharedSecret();
    store.setSharedSecret(context.playerID, secret);
    CommandResult result;
    result.clientCommands.push_back({{"command", "SwitchUser"}, {"user", context.playerID}, {"secret", secret}});
    result.pushes.push_back({{"disconnect", context.playerID}});
    return result;
}

// {"Confirm": true}: every row of the player in every table goes (as the areas declared them)
// and its chat connections close; later requests are refused as from an unknown user, and
// the ID is never registered again.
CommandResult deleteMe(const CommandTable& table, CommandContext& context)
{
    const auto confirm = context.command.find("Confirm");
    if (confirm == context.command.end() || !confirm->is_boolean() || !confirm->get<bool>())
        return CommandResult::failure(kConfirmationRequired);
    // A clan keeps a leader: the lead passes on before the leader's rows go.
    PlayerStore& store = context.player.store();
    const auto clan = clan_directory::membershipOf(store, context.playerID);
    const auto successor = clan_directory::passLeadOn(store, context.playerID, context.nowSeconds);
    store.deletePlayer(context.playerID, table.playerRows(), context.nowSeconds);
    CommandResult result;
    result.pushes.push_back({{"disconnect", context.playerID}});
    if (clan)
        result.pushes.push_back(
            {{"clan", clan->clan}, {"message", {{"Type", "UpdateClan"}, {"RemoveMember", context.playerID}}}});
    if (successor)
        result.pushes.push_back(
            {{"clan", clan->clan},
             {"message",
              {{"Type", "UpdateClan"},
               {"AddMembers", {clan_directory::memberRecord(context, successor->first, successor->second)}},
               {"Clan", {{"leader", successor->first}}}}}});
    return result;
}

}  // namespace social_commands_detail

void passwords::rememberChangeDigest(PlayerStore& store, const std::string& playerID, const std::string& password,
                                     const RunSecrets& secrets)
{
    store.execute("INSERT OR REPLACE INTO social_password_change (player_id, change_digest) VALUES (?, ?)",
                  {playerID, social_commands_detail::hmacSHA1Hex(password, secrets.passwordSalt1)});
}

void registerSocialCommands(CommandTable& table)
{
    table.addTables(social_commands_detail::kTables, {{"social_survey_votes", "player_id = ?"},
                                                      {"social_chat_link_states", "player_id = ?"},
                                                      {"social_password_change", "player_id = ?"}});
    table.add("SubmitSurvey", social_commands_detail::submitSurvey);
    table.add("GetChatLinkState", social_commands_detail::getChatLinkState);
    table.add("ChangePassword", social_commands_detail::changePassword, CommandTable::kPasswordCost);
    // The table outlives its handlers: both belong to the server.
    table.add("DeleteMe",
              [&table](CommandContext& context) { return social_commands_detail::deleteMe(table, context); });
    // The address the player logs in with, which the account screen is for.
    table.addUserData([](CommandContext& context, json& userData) {
        const json login =
            context.player.store().query("SELECT email FROM account_logins WHERE player_id = ?", {context.playerID});
        if (!login.empty() && login[0].contains("email") && login[0]["email"].is_string())
            userData["email"] = login[0]["email"];
    });
}

}  // namespace zpgameserver
