/*
 * Links the player's account to the chat service and opens its app. A tap on the chat button
 * passes through the team choice, then splits: a linked player goes to the app, any other gets a
 * username first and then the authorisation page. requestAuthorization is the shared last part; it
 * waits for the server's state before it opens anything.
 */
#include "Profile/SocialScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductPlatform.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ChooseTeamScreen.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"

using nlohmann::json;

std::string SocialScreen::percentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // The unsigned type matters: a negative char would give a negative index into kHex. A space
    // (0x20) becomes "%20", and a two-byte UTF-8 letter such as C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

bool SocialScreen::isLinked() { return ZPProductUserManager::sharedManager()->discordID.size() >= 5; }

std::string SocialScreen::redactedAddress(const std::string& authorizeAddress)
{
    return authorizeAddress + "<redacted>";
}

void SocialScreen::requestAuthorization(bool withReset)
{
    const std::string address = ZPProductPlatform::sharedManager()->getChatAuthorizeURL();
    // Without a configured address nothing is requested and no message is shown.
    if (address.empty())
        return;
    // The state is the server's one-time value for this player and team, never the secret.
    KaloServerCommand::getChatLinkState(
        [address, withReset](const json& reply) {
            const auto state = reply.is_object() ? reply.find("state") : reply.end();
            // The order of the tests counts: the iterator may be read only after the end test, and
            // get_ref throws if the value is not a string.
            if (!reply.is_object() || state == reply.end() || !state->is_string() ||
                state->get_ref<const std::string&>().empty()) {
                ZPShowMessage("The chat link could not be prepared", "Error");
                return;
            }
            const std::string url = address + percentEncode(state->get<std::string>());
            ZPLogMessage("SocialScreen: opening the chat authorisation " + redactedAddress(address));
            // The reset is requested before the page opens, and only on the chat button's path;
            // openDiscordAuthorization passes false.
            if (withReset)
                ZPLifecycleManager::sharedManager()->requestReset();
            ZPPlatform::openURL(url);
        },
        [](const json&, const std::string& failure) { ZPShowMessage(failure, "Error"); });
}

void SocialScreen::openDiscordAuthorization() { requestAuthorization(false); }

void SocialScreen::genericDiscordButtonTapped(const std::string& link)
{
    auto afterTeam = [link](bool picked) {
        if (!picked)
            return;
        // Tested inside the callback, so the link status is the one after the team choice.
        if (isLinked()) {
            ZPProductPlatform::sharedManager()->openChatApp(link);
            return;
        }
        ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
            [](const json&) { requestAuthorization(true); },
            [](const json&, const std::string& failure) {
                ZPShowMessage("Failed to set user name: " + failure, "Error");
            });
    };
    ChooseTeamScreen::showIfNeeded(afterTeam);
}
