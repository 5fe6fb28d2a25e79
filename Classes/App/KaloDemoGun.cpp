/*
 * Carries a gun key from the command line to the firing screen. request stores the key and the
 * starting time, replacesHomeScreen checks the gun and leaves its decision in a pending flag, and
 * finishLaunch uses the flag up, opens the screen and adds a frame observer. They must run in that
 * order, since each relies on what the earlier ones left in the function-local statics.
 */
#include "App/KaloDemoGun.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "Foundation/HostClock.h"
#include "Foundation/ZPMessages.h"
#include "Guns/GunCardLookup.h"
#include "Guns/GunFiringScreen.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostServices.h"
#include "Screens/ZPScreenManager.h"

namespace demo_gun_detail {
std::string& requested()
{
    static std::string key;
    return key;
}

bool& showPending()
{
    static bool pending = false;
    return pending;
}

std::chrono::steady_clock::time_point& requestedAt()
{
    static std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    return at;
}

// The firing screen is up with its gun built and no longer behind the fade that brought it
// in (the frame just drawn shows the gun): the time it took, in the log and the journal.
bool gunDrawn()
{
    GunFiringScreen* firing = GunFiringScreen::screen();
    if (!firing->gunController)
        return false;
    const ZPScreenManager* screens = ZPScreenManager::sharedManager();
    // A transition or a waiting fade block could still cover the gun, so such a frame does not
    // count.
    if (screens->getTransitionType() != ZPTransitionType::None || screens->hasPendingFadeBlock())
        return false;
    // A built gun is not enough: the screen must also be among the active ones.
    for (ZPScreen* active : ZPScreenManager::sharedManager()->getActiveScreens())
        if (active == firing)
            return true;
    return false;
}

void reportFirstFrame(std::uint64_t refresh)
{
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - requestedAt()).count();
    const std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::current();
    // Without a current host clock the logged clock time is 0; the wall time does not depend on
    // it.
    const double virtualSeconds = clock ? clock->now() : 0.0;
    char text[160];
    std::snprintf(text, sizeof text, "%.3f s on the clock, %.3f s of wall time, refresh %llu", virtualSeconds, wall,
                  static_cast<unsigned long long>(refresh));
    ZPLogMessage("KaloDemoGun: first frame of the firing screen for \"" + requested() + "\" after " + text);
    if (const auto& journal = zhost::services().journal)
        journal->append(
            {{"event", "demo-gun.first-frame"}, {"gun", requested()}, {"refresh", refresh}, {"wallSeconds", wall}});
}
}  // namespace demo_gun_detail

void KaloDemoGun::request(const std::string& gunKey)
{
    demo_gun_detail::requested() = gunKey;
    demo_gun_detail::requestedAt() = std::chrono::steady_clock::now();
}

const std::string& KaloDemoGun::requestedKey()
{
    return demo_gun_detail::requested();
}

bool KaloDemoGun::replacesHomeScreen()
{
    // Cleared first, so a decision from an earlier start-up pass cannot survive a refusal in this
    // one.
    demo_gun_detail::showPending() = false;
    const std::string& key = requestedKey();
    if (key.empty())
        return false;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", key);
    std::string why;
    // The first failed check supplies the reason, and the card is looked up only for a row that
    // exists and is usable.
    if (!row.exists)
        why = "there is no such gun";
    else if (!row.isUsable())
        why = "the gun is not active for this platform";
    else if (!GunCardLookup::forOwnedCard(key))
        why = "the player has no card for it";
    // An assignment, not a comparison: it sets the flag for finishLaunch and returns true.
    if (why.empty())
        return demo_gun_detail::showPending() = true;
    ZPLogMessage("KaloDemoGun: --demo-gun \"" + key + "\" ignored: " + why);
    return false;
}

void KaloDemoGun::finishLaunch()
{
    if (!demo_gun_detail::showPending())
        return;
    demo_gun_detail::showPending() = false;
    ZPLogMessage("KaloDemoGun: showing the firing screen for \"" + requestedKey() + "\"");
    GunFiringScreen::showScreenForItem(requestedKey());
    // The first frame that shows the gun is reported once per start-up pass.
    static int observer = 0;
    // A repeated pass replaces the earlier observer, which stays registered even after it has
    // reported.
    if (observer != 0)
        zhost::HostApplication::removeFrameObserver(observer);
    // The host calls a copy of the observer each time: the flag lives outside it.
    auto reported = std::make_shared<bool>(false);
    observer = zhost::HostApplication::addFrameObserver([reported](std::uint64_t refresh) {
        // Checked every frame until the gun is drawn; from then on the flag ends the call at once.
        if (*reported || !demo_gun_detail::gunDrawn())
            return;
        *reported = true;
        demo_gun_detail::reportFirstFrame(refresh);
    });
}
