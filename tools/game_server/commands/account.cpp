// The account's e-mail log-in: attaching an address and password to the current account,
// logging in to another account on this device, password recovery and the referral code.
// Passwords are kept only as salted PBKDF2 digests (account_logins); the run's demo account
// ("accountSettings"/"demoEmail") takes the run's own password (RunSecrets), never one in the
// content.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <optional>
#include <string>

#include "CommandTable.h"
#include "GameServerLogic.h"
#include "LoginThrottle.h"
#include "NameRule.h"
#include "Passwords.h"

namespace zpgameserver {

using nlohmann::json;

namespace account_commands_detail {

using passwords::passwordDigest;
using passwords::randomHex;

constexpr const char* kEmailTaken = "Error: Email already registered";
// Login answers with this for an unknown address and for a wrong password alike, so its reply does
// not tell which of the two was wrong.
constexpr const char* kBadLogin = "Error: Invalid email or password";
constexpr const char* kNoAccount = "Error: No account for that email";
constexpr const char* kBadReferral = "Error: Invalid referral code";
constexpr const char* kReferredAlready = "Error: Referral already entered";
constexpr const char* kTooManyLogins = "Error: Too many failed logins, try again later";
constexpr const char* kInvalidName = "Error: Invalid name";
constexpr const char* kNameIsSet = "Error: Username already set";

// The address is the key of account_logins, so it can belong to one account only. The key of
// account_names likewise holds each player to a single name.
const char* const kTables = R"(
CREATE TABLE IF NOT EXISTS account_logins (
    email TEXT PRIMARY KEY NOT NULL,
    player_id TEXT NOT NULL,
    salt TEXT NOT NULL,
    password_digest TEXT NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS account_names (
    player_id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL);
)";

// Addresses match whatever their letters' case.
std::string normalisedEmail(const json& command)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::string email = command_input::text(command, "email");
    for (char& c : email)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return email;
}

// Returns a reference into the content document, so it must not outlive the content. Missing
// settings are an error in the content, not an empty object.
const json& accountSettings(const GameContent& content)
{
    const json& document = content.document();
    auto settings = document.find("accountSettings");
    if (settings == document.end() || !settings->is_object())
        throw CommandError("Error: Bad content");
    return *settings;
}

// The address is returned as the content spells it. Callers compare it with one already in lower
// case, so only a lower-case spelling can match.
std::string demoEmail(const GameContent& content)
{
    const json& settings = accountSettings(content);
    auto email = settings.find("demoEmail");
    if (email == settings.end() || !email->is_string() || email->get_ref<const std::string&>().empty())
        throw CommandError("Error: Bad content");
    return *email;
}

struct Login {
    std::string playerID;
    std::string salt;
    std::string digest;
};

// Expects an address that normalisedEmail has already lowered, as the rows are stored that way.
// The demo account's first row comes back with an empty salt and digest, so a found login does not
// by itself mean there is a digest to compare.
std::optional<Login> loginFor(PlayerStore& store, const std::string& email)
{
    const json rows = store.query("SELECT player_id, salt, password_digest FROM account_logins WHERE email = ?", {email});
    if (rows.empty())
        return std::nullopt;
    return Login{rows[0]["player_id"], rows[0]["salt"], rows[0]["password_digest"]};
}

// The demo account, made the first time it is asked for.
std::string demoPlayer(CommandContext& context, const std::string& email)
{
    // Looked up first so that later log-ins reach the same demo account. Login calls this only
    // once the password has matched, so a failed attempt creates nothing.
    PlayerStore& store = context.player.store();
    if (std::optional<Login> existing = loginFor(store, email))
        return existing->playerID;
    // 16 random bytes make an ID of 32 hex digits; the account's secret below takes 32 bytes, or
    // 64 digits.
    const std::string playerID = randomHex(16);
    store.addAccount(playerID, randomHex(32), context.nowSeconds);
    // The run's password is checked directly; the row only ties the address to the account.
    store.execute("INSERT INTO account_logins (email, player_id, salt, password_digest, created_at) "
                  "VALUES (?, ?, '', '', ?)",
                  {email, playerID, context.nowSeconds});
    return playerID;
}

CommandResult authenticateUser(CommandContext& context)
{
    const std::string email = normalisedEmail(context.command);
    const std::string password = command_input::text(context.command, "password");
    PlayerStore& store = context.player.store();
    // The demo address counts as taken even before its row exists, so no player can attach it to
    // an account of their own. The lookup comes before the insert because a second row for the
    // same address would break the primary key.
    if (email == demoEmail(context.content) || loginFor(store, email))
        return CommandResult::failure(kEmailTaken);
    // Each log-in gets its own salt, so two players with the same password still have different
    // digests.
    const std::string salt = randomHex(16);
    store.execute("INSERT INTO account_logins (email, player_id, salt, password_digest, created_at) "
                  "VALUES (?, ?, ?, ?, ?)",
                  {email, context.playerID, salt, passwordDigest(password, salt), context.nowSeconds});
    // So the first "ChangePassword" has an old password to be checked against.
    passwords::rememberChangeDigest(store, context.playerID, password, context.secrets);
    return CommandResult::none();
}

CommandResult login(CommandContext& context)
{
    const std::string email = normalisedEmail(context.command);
    const std::string password = command_input::text(context.command, "password");
    command_input::text(context.command, "device");
    PlayerStore& store = context.player.store();
    // Guessing stops being worth it: a locked address or asker is refused before any digest.
    if (context.loginThrottle && context.loginThrottle->lockedFor(email, context.playerID, context.nowSeconds) > 0)
        return CommandResult::failure(kTooManyLogins);
    // Every wrong address or password leaves through here, so each is counted against both the
    // address and the asking player before the reply.
    auto refused = [&context, &email] {
        if (context.loginThrottle)
            context.loginThrottle->failed(email, context.playerID, context.nowSeconds);
        return CommandResult::failure(kBadLogin);
    };

    std::string playerID;
    if (email == demoEmail(context.content)) {
        // Once its password has been changed, the demo account logs in as any other does.
        const std::optional<Login> changed = loginFor(store, email);
        // An empty digest marks a demo row whose password was never changed, and no row at all
        // means nobody has logged in to it yet. In both cases the typed password is compared with
        // the run's own; otherwise it is digested under the stored salt and the digests are
        // compared.
        const bool matches = changed && !changed->digest.empty()
                                 ? GameServerLogic::constantTimeEqual(passwordDigest(password, changed->salt), changed->digest)
                                 : GameServerLogic::constantTimeEqual(password, context.secrets.demoAccountPassword);
        if (!matches)
            return refused();
        playerID = demoPlayer(context, email);
    } else {
        const std::optional<Login> known = loginFor(store, email);
        // The row is tested first because the digest needs its salt.
        if (!known || !GameServerLogic::constantTimeEqual(passwordDigest(password, known->salt), known->digest))
            return refused();
        playerID = known->playerID;
    }
    // Reached only after a match, so the throttle is told of a success once the password has been
    // proved.
    if (context.loginThrottle)
        context.loginThrottle->succeeded(email, context.playerID);
    const std::optional<std::string> secret = store.sharedSecret(playerID);
    if (!secret)
        return CommandResult::failure(kBadLogin);
    CommandResult result;
    // The client is told which account to become and given its shared secret. No row of the asking
    // account is changed here.
    result.clientCommands.push_back({{"command", "SwitchUser"}, {"user", playerID}, {"secret", *secret}});
    return result;
}

CommandResult forgotPassword(CommandContext& context)
{
    const std::string email = normalisedEmail(context.command);
    // The demo address is accepted without a row, since its account is made only at the first
    // log-in.
    if (email != demoEmail(context.content) && !loginFor(context.player.store(), email))
        return CommandResult::failure(kNoAccount);
    return CommandResult::none();
}

CommandResult enterReferralCode(CommandContext& context)
{
    const std::string code = command_input::text(context.command, "code");
    const json& settings = accountSettings(context.content);
    auto codes = settings.find("referralCodes");
    bool known = false;
    // Entries that are not strings are passed over, and content without a list of codes accepts
    // none. The comparison is exact, letter case included.
    if (codes != settings.end() && codes->is_array())
        for (const json& each : *codes)
            known = known || (each.is_string() && each.get_ref<const std::string&>() == code);
    if (!known)
        return CommandResult::failure(kBadReferral);
    // Claimed only after the code proved valid, so a mistyped code does not use up the player's
    // single referral.
    if (!context.player.claimOnce("referral", context.nowSeconds))
        return CommandResult::failure(kReferredAlready);
    CommandResult result;
    result.clientCommands.push_back({{"command", "SetUserData"}, {"wasReferred", true}});
    return result;
}

// Reads back the claim that enterReferralCode makes; the key 'referral' must stay the same in both
// places or referred players lose the mark.
bool wasReferred(PlayerState& player)
{
    return !player.store()
                .query("SELECT 1 FROM claims WHERE player_id = ? AND claim_key = 'referral'", {player.playerID()})
                .empty();
}

// Empty when the player has not set a name; the content's default name is left to the callers.
std::optional<std::string> chosenName(PlayerState& player)
{
    const json rows = player.store().query("SELECT name FROM account_names WHERE player_id = ?", {player.playerID()});
    if (rows.empty())
        return std::nullopt;
    return rows[0]["name"].get<std::string>();
}

// The username is permanent: set once, and only by a player whose record has none.
CommandResult setUserFields(CommandContext& context)
{
    const auto name = context.command.find("name");
    // The type is checked before the string is read, and the rule before any query, so a missing,
    // non-text or unfit name gets the same refusal.
    if (name == context.command.end() || !name->is_string() || !name_rule::isValidName(name->get<std::string>()))
        return CommandResult::failure(kInvalidName);
    // A name can come from the player's own row or from the new-user record; either one closes the
    // choice for good.
    if (chosenName(context.player) || !context.content.newUserData().value("name", std::string()).empty())
        return CommandResult::failure(kNameIsSet);
    context.player.store().execute("INSERT INTO account_names (player_id, name) VALUES (?, ?)",
                                   {context.playerID, name->get<std::string>()});
    CommandResult result;
    result.clientCommands.push_back({{"command", "SetUserData"}, {"name", name->get<std::string>()}});
    return result;
}

}  // namespace account_commands_detail

// The player's chosen name wins, then the content's new-user name. "Player" is used only when the
// content has no "name" at all; an empty one there is returned as it is.
std::string name_rule::playerName(CommandContext& context)
{
    if (const auto chosen = account_commands_detail::chosenName(context.player))
        return *chosen;
    return context.content.newUserData().value("name", std::string("Player"));
}

void registerAccountCommands(CommandTable& table)
{
    table.addTables(account_commands_detail::kTables,
                    {{"account_logins", "player_id = ?"}, {"account_names", "player_id = ?"}});
    // These two run the slow password digest, so they are registered with the password cost,
    // unlike the three commands after them.
    table.add("AuthenticateUser", account_commands_detail::authenticateUser, CommandTable::kPasswordCost);
    table.add("Login", account_commands_detail::login, CommandTable::kPasswordCost);
    table.add("ForgotPassword", account_commands_detail::forgotPassword);
    table.add("EnterReferralCode", account_commands_detail::enterReferralCode);
    table.add("SetUserFields", account_commands_detail::setUserFields);
    // Lays the player's own values over the user data. Without a claim or a chosen name, the
    // members already there are left alone.
    table.addUserData([](CommandContext& context, json& userData) {
        if (account_commands_detail::wasReferred(context.player))
            userData["wasReferred"] = true;
        if (const auto name = account_commands_detail::chosenName(context.player))
            userData["name"] = *name;
    });
}

namespace passwords {

// Rounds of the password digest; stored digests depend on it.
constexpr int kDigestRounds = 20000;

std::string hexOf(const unsigned char* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // The high half of the byte goes first, and a small byte keeps its leading zero: 175
        // becomes "af" and 10 becomes "0a".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string randomHex(std::size_t bytes)
{
    unsigned char buffer[32];
    // The size is checked before the buffer is filled, so a request for more than 32 bytes throws
    // instead of overrunning it. The text is twice as long as the byte count.
    if (bytes > sizeof buffer || RAND_bytes(buffer, static_cast<int>(bytes)) != 1)
        throw std::runtime_error("game server: no random source");
    return hexOf(buffer, bytes);
}

// The salt goes in as its text, not as the bytes its hex digits spell. Decoding it first would
// change the result and make every stored digest fail to match. The same password and salt give
// the same 64 hex digits each time, which is what the log-in comparison relies on.
std::string passwordDigest(const std::string& password, const std::string& salt)
{
    unsigned char digest[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          kDigestRounds, EVP_sha256(), sizeof digest, digest) != 1)
        throw std::runtime_error("game server: the password digest failed");
    return hexOf(digest, sizeof digest);
}

}  // namespace passwords

}  // namespace zpgameserver
