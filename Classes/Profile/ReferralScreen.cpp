/*
 * Shows how many referrals the player has made and the code to pass on, and answers the share,
 * back and help buttons. Loading the layout fills in the check marks and the code from the user
 * and identity managers; taps arrive later by activity name, and sharing itself is left to
 * KaloReferralHelper.
 */
#include "Profile/ReferralScreen.h"

#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPIdentityManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Profile/KaloReferralHelper.h"
#include "Screens/ZPTextViewerScreen.h"
#include "Widgets/NodeTextLabel.h"

const char* const ReferralScreen::kHelpText =
    "COMMON QUESTIONS:\nQ: Someone clicked my link. Why didn't a gun unlock?\nA: In order to get the gun, someone "
    "must install and open the app after clicking on your link\n\nQ: Someone clicked my link and installed and I "
    "still did not get a gun. Why?\nA: In order to track which link they clicked, they must open the app from the "
    "same internet connection from which they downloaded. Have them go to the settings screen (gear icon) and hit "
    "ENTER REFERRAL CODE, and then enter your referral code there\n\nQ: Why do I not have a ENTER REFERRAL CODE "
    "button?\nA: You must have installed the app for the frist time in the last 3 days to enter a referral "
    "code.\n\nQ: My friend already has the app, clicked my link, and nothing happened. Why?\nA: You must refer a "
    "new user which has never installed Kalovex.";

ReferralScreen::ReferralScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 50.0f;
    unloadOnStop = true;
}

ReferralScreen::~ReferralScreen() = default;

ReferralScreen* ReferralScreen::screen() { return sharedScreen<ReferralScreen>("ReferralScreen"); }

bool ReferralScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "shareRefCodeButtonTapped") {
        KaloReferralHelper::shareReferralLink();
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "helpButtonTapped")
        ZPTextViewerScreen::showPopup("Referral Help", kHelpText);
    return false;
}

void ReferralScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const int referred = ZPProductUserManager::sharedManager()->referralCount;
    // The count is capped by the five marks: 3 referrals turn on Ref1Check to Ref3Check, 7 turn on
    // all five, and 0 none. Marks are only turned on here, never off, and a mark that isn't found
    // is skipped.
    for (int i = 1; i <= 5 && i <= referred; ++i)
        if (auto mark = nodeNamed("Ref" + std::to_string(i) + "Check", true, nullptr))
            mark->setRenderEnabled(true);
    // The cast gives null both for a missing node and for one that is not a text label, and the
    // code is then left unset.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("MyRef", true, nullptr))) {
        // The ID is held in a local string because toUppercase changes its argument in place.
        std::string id = ZPIdentityManager::sharedManager()->profileID();
        ZPString::toUppercase(id);
        label->setText(id);
    }
}
