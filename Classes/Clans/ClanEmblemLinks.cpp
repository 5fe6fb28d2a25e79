/*
 * Routes the clan screens' emblem calls through one shared set of function slots, testing each
 * slot before calling it.
 */
#include "Clans/ClanEmblemLinks.h"

#include "Foundation/ZPMessages.h"

ClanEmblemLinks& clanEmblemLinks()
{
    // Built on the first call, so start-up code can fill the slots whatever the static
    // initialisation order.
    static ClanEmblemLinks links;
    return links;
}

bool ClanEmblemCalls::setEmblemLayers(const std::shared_ptr<NodeBase>& node, const std::vector<std::string>& keys)
{
    if (const auto& set = clanEmblemLinks().setEmblemLayers)
        return set(node, keys);
    ZPLogMessage("ClanEmblemLinks: no link is installed for the emblems; the emblem is not shown.");
    return true;
}

void ClanEmblemCalls::showClanStore()
{
    if (const auto& show = clanEmblemLinks().showClanStore)
        show();
    else
        ZPLogMessage("ClanEmblemLinks: no link is installed for the clan store; nothing happens.");
}
