/*
 * Holds one range key from the command line until the last finish-launch block starts practice on
 * it. request stores the key and finishLaunch uses it up, so a later start-up pass finds it empty
 * and does nothing.
 */
#include "App/KaloDemoRange.h"

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/TargetRangeScreen.h"

namespace demo_range_detail {
std::string& requestedRange()
{
    static std::string key;
    return key;
}
}  // namespace demo_range_detail

void KaloDemoRange::request(const std::string& rangeKey)
{
    demo_range_detail::requestedRange() = rangeKey;
}

const std::string& KaloDemoRange::requestedKey()
{
    return demo_range_detail::requestedRange();
}

void KaloDemoRange::finishLaunch()
{
    // A copy, not a reference: requestedKey returns the stored string itself, which is cleared
    // below while the key is still needed.
    const std::string key = requestedKey();
    if (key.empty())
        return;
    // Once per start-up pass.
    demo_range_detail::requestedRange().clear();
    if (!ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloRange", key).exists) {
        ZPLogMessage("KaloDemoRange: --demo-range \"" + key + "\" ignored: there is no such range");
        return;
    }
    ZPLogMessage("KaloDemoRange: starting practice on the range \"" + key + "\"");
    TargetRangeScreen::startPracticeForRange(key, nullptr);
}
