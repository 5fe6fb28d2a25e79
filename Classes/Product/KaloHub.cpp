/*
 * Passes requests from other areas to the home screen through the slots held in links(). An empty
 * slot ends in linkMissing, so a call made before set-up logs a line and changes nothing.
 */
#include "Product/KaloHub.h"

#include <string>

#include "Foundation/ZPMessages.h"
#include "Screens/ZPScreen.h"

namespace kalo_hub_detail {

void linkMissing(const std::string& what)
{
    ZPLogMessage("KaloHub: no link is installed for " + what + "; nothing happens.");
}

}  // namespace kalo_hub_detail

KaloHubLinks& KaloHub::links()
{
    // Filled by the hub's set-up at start-up and kept for the life of the process.
    static KaloHubLinks slots;
    return slots;
}

ZPScreen* KaloHub::screen()
{
    if (!links().screen) {
        kalo_hub_detail::linkMissing("the hub screen");
        return nullptr;
    }
    return links().screen();
}

void KaloHub::returnFrom(ZPScreen* from)
{
    // A null hub has already been logged by screen(), so from simply stays where it is.
    if (ZPScreen* hub = screen())
        hub->addByReplacing(from, ZPTransitionType::SlideRightReplace);
}

void KaloHub::openSeasonPass(ZPScreen* caller)
{
    if (links().openSeasonPass)
        links().openSeasonPass(caller);
    else
        kalo_hub_detail::linkMissing("the season pass");
}
