#pragma once

#include <functional>
#include <string>

// The links between the game and the outside chat service: the account link through the
// service's authorisation page, and its app at the community (or at a channel). No screen of
// its own; called from other screens' buttons on the main thread.
class SocialScreen {
public:
    // RFC 3986: letters, digits and "-._~" kept, every other byte "%XX" in uppercase hex.
    static std::string percentEncode(const std::string& text);
    // Asks the server for a one-time state and opens the authorisation address with it; a
    // failed request shows "Error" and opens nothing.
    static void openDiscordAuthorization();
    // The chat button: team, then username, a lifecycle reset and the authorisation page; a
    // linked player goes straight to the app at the link ("" for its start page).
    static void genericDiscordButtonTapped(const std::string& link);
    // A chat account counts as linked from five characters of "discordID".
    static bool isLinked();
    // The address as it may be logged: the state replaced by "<redacted>".
    static std::string redactedAddress(const std::string& authorizeAddress);
    // The deep link into the community's trading and contests channel.
    static constexpr const char* kChannelLink = "https://discord.gg/kalovex-trading";

private:
    static void requestAuthorization(bool withReset);
};
