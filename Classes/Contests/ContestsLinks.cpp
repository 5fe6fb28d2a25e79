/*
 * Keeps one shared set of links, built on the first call, and logs when a caller reports an empty
 * slot.
 */
#include "Contests/ContestsLinks.h"

#include "Foundation/ZPMessages.h"

ContestsLinks& contestsLinks()
{
    static ContestsLinks links;
    return links;
}

bool contestsLinkReady(bool filled, const std::string& who, const std::string& what)
{
    if (!filled)
        ZPLogMessage(who + ": no link is installed for " + what + "; nothing happens.");
    return filled;
}
