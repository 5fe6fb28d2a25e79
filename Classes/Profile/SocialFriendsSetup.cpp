/*
 * Fills hooks owned by other screens with lambdas that forward to the friends, referral and bonus
 * code, which runs only when a hook is called.
 */
#include "Profile/SocialFriendsSetup.h"

#include <string>

#include "Product/KaloPopupManager.h"
#include "Home/AppSettingsScreen.h"
#include "Home/HomeScreenV2.h"
#include "Profile/FriendsScreen.h"
#include "Profile/KaloReferralHelper.h"
#include "Profile/SocialBonusScreen.h"
#include "Store/DailySpinnerScreen.h"

void SocialFriendsSetup::install()
{
    HomeScreenV2::links().showFriends = [] { FriendsScreen::loadAndShow(); };
    AppSettingsScreen::links().canEnterReferralCode = [] { return KaloReferralHelper::canEnterReferralCode(); };
    AppSettingsScreen::links().setReferrer = [](const std::string& code) { KaloReferralHelper::setReferrer(code); };
    DailySpinnerScreen::referralOffer() = [] { KaloReferralHelper::showReferralWindowIfNeeded(); };
    // The bool is passed on, so the popup manager's step learns whether a popup was really
    // started.
    KaloPopupManager::sharedManager()->steps.showSocialBonus = [] { return SocialBonusScreen::showIfNeeded(); };
}
