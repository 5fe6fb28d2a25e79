/*
 * Decides from stored settings and player state whether to offer the referral window, and runs the
 * install, code entry and sharing behind it. The automatic offer ends in the same
 * showReferralWindow that a direct call uses. Installing the layout and sending a code put the
 * quick spinner up first and take it down in both the success and the failure callback. Links are
 * joined from settings, configuration and the profile ID.
 */
#include "Profile/KaloReferralHelper.h"

#include <charconv>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPIdentityManager.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Profile/ReferralScreen.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Screens/ZPQuickSpinnerScreen.h"

using nlohmann::json;

namespace kalo_referral_detail {

// One static shared by the setter and the offer. No value means the real platform string is used;
// a set value replaces it, even an empty one.
std::optional<std::string>& platformOverride()
{
    static std::optional<std::string> platform;
    return platform;
}

std::string configText(int section)
{
    // A value of another type reads as empty text, which shareReferralLink treats as a missing
    // path.
    const json value = ZPProductConfigManager::sharedManager()->getConfiguration(section);
    return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace kalo_referral_detail

void KaloReferralHelper::setPlatformStringForTesting(std::optional<std::string> platform)
{
    kalo_referral_detail::platformOverride() = std::move(platform);
}

std::string KaloReferralHelper::websiteBase()
{
    const std::string base = ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(
        KaloWebsite::kGameWebsiteBaseKey, std::string());
    return base.empty() ? KaloWebsite::kGameWebsiteBase : base;
}

void KaloReferralHelper::showReferralWindowIfNeeded()
{
    const std::optional<std::string>& platform = kalo_referral_detail::platformOverride();
    if ((platform ? *platform : ZPPlatform::getPlatformString()) == "apple")
        return;
    const ZPProductUserManager* me = ZPProductUserManager::sharedManager();
    // These exits come before the counter, so passes by subscribers or players with five or more
    // referrals don't use up the early offers.
    if (me->isSubscribed || me->referralCount > 4)
        return;
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    // A stored value that is no number counts as never offered.
    const int count = settings->getValueForKey<int>(kViewedCountKey, 0);
    settings->incrementCountForKey(kViewedCountKey, 2);
    settings->saveEnvironment();
    // The count is the one from before this pass. 0 to 5 offer each time, then multiples of 3: 6
    // and 9 show the window, 7 and 8 don't.
    if (count < 6 || count % 3 == 0)
        showReferralWindow();
}

void KaloReferralHelper::showReferralWindow()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        ReferralScreen::kLayoutName, ZPOpenGLManager::sharedManager()->GetHardwareHeight() / 1500.0f, false, true,
        [](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ReferralScreen::screen()->show();
        },
        [](const json&, const std::string&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); });
}

bool KaloReferralHelper::canEnterReferralCode()
{
    if (ZPProductUserManager::sharedManager()->wasReferred)
        return false;
    const std::string stored = ZPPlatform::deepStoreGetValue(kInstallDateKey);
    if (stored.empty())
        return false;
    long long installed = 0;
    // from_chars stops at the first character that is no digit, so comparing end with the text's
    // end rejects "123abc"; a number too large for long long sets error.
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), installed);
    if (error != std::errc() || end != stored.data() + stored.size()) {
        // The platform layer always writes whole seconds; anything else closes the window.
        ZPLogMessage("KaloReferralHelper: the stored install time is not a number; no referral code can be entered");
        return false;
    }
    // The last second still counts: installed at 1000000, a code can be entered through 1259200.
    return ZPSimpleTimer::GetCurrentTime() <= installed + kCodeWindowSeconds;
}

void KaloReferralHelper::setReferrer(std::string code)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::enterReferralCode(
        code, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const json&, const std::string& failure) {
            ZPShowMessage(failure, "Error");
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        });
}

void KaloReferralHelper::shareReferralLink()
{
    std::string id = ZPIdentityManager::sharedManager()->profileID();
    ZPString::toLowercase(id);
    const std::string path = kalo_referral_detail::configText(ReferralSharePath);
    const std::string text = kalo_referral_detail::configText(ReferralShareText);
    if (path.empty()) {
        // Without a page the link would lead nowhere: share nothing rather than a broken link.
        ZPLogMessage("KaloReferralHelper share: the configuration has no /ReferralConfig/SharePath; nothing is shared");
        return;
    }
    // Nothing is put between base and path, so one of them has to bring the slash. A path of /join
    // gives the base followed by /join.htm?u= and the lowercased ID.
    ZPPlatform::socialShareMessage(text, "", websiteBase() + path + ".htm?u=" + id);
}
