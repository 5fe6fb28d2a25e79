/*
 * Hands requests from the trade screens to callbacks kept in one shared set of slots, so this code
 * includes none of the screens it opens. Each slot is tested when the call comes, so a link
 * installed later takes effect from the next tap.
 */
#include "Trading/TradingSeams.h"

#include "Foundation/ZPMessages.h"
#include "Platform/ZPPlatform.h"

TradingLinks& TradingSeams::links()
{
    static TradingLinks slots;
    return slots;
}

void TradingSeams::pushUser(const std::string& userID, const std::string& who)
{
    if (links().pushUser)
        links().pushUser(userID);
    else
        ZPLogMessage(who + ": no link is installed for the profile screen; nothing happens (" + userID + ").");
}

void TradingSeams::showKnowledgeBase(const std::string& section, const std::string& who)
{
    if (links().showKnowledgeBase)
        links().showKnowledgeBase(section);
    else
        ZPLogMessage(who + ": no link is installed for the knowledge base; nothing happens (" + section + ").");
}

void TradingSeams::genericDiscordButtonTapped(const std::string& link, const std::string& who)
{
    if (links().genericDiscordButtonTapped) {
        links().genericDiscordButtonTapped(link);
        // Without this return the platform would open the link as well.
        return;
    }
    ZPLogMessage(who + ": no link is installed for the social screen; the link opens directly (" + link + ").");
    ZPPlatform::openURL(link);
}
