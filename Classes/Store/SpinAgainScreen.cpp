/*
 * Shows how many spins the user record counts, then either passes the player on to the daily
 * spinner or explains why there is no spin. One test, for a subscription or gold pass perks,
 * decides both the subtext at load and the answer to a "spin" tap; it is made anew each time, so a
 * change between the two counts at the tap.
 */
#include "Store/SpinAgainScreen.h"

#include "Product/ZPProductUserManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Store/DailySpinnerScreen.h"

namespace spin_again_detail {

const char* const kScreenName = "SpinAgainScreen";

// Subscribers and gold pass holders may spin again at once.
bool isPrivileged()
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    return user->isSubscribed || user->hasGoldPassPerks();
}

}  // namespace spin_again_detail

SpinAgainScreen::SpinAgainScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SpinAgainScreen");
    screenLayer = 47.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

SpinAgainScreen::~SpinAgainScreen() = default;

SpinAgainScreen* SpinAgainScreen::screen()
{
    return sharedScreen<SpinAgainScreen>(spin_again_detail::kScreenName);
}

void SpinAgainScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // A count of 2 hides only Check3, 0 hides all three, and 3 or more hides none. Marks are only
    // switched off here, so the layout has to supply them visible.
    const int count = ZPProductUserManager::sharedManager()->spinCount;
    // Check mark n shows exactly when n spins are counted.
    for (int n = 1; n <= 3; ++n)
        if (count < n)
            if (const std::shared_ptr<NodeBase> check = nodeNamed("Check" + std::to_string(n), true, nullptr))
                check->setRenderEnabled(false);
    if (spin_again_detail::isPrivileged())
        if (const std::shared_ptr<NodeBase> subtext = nodeNamed("Subtext1", true, nullptr))
            subtext->setRenderEnabled(false);
}

bool SpinAgainScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity != "spin")
        return false;
    // Other players get kNoVideos while a spin is available and kNoSpins when none is.
    if (spin_again_detail::isPrivileged())
        DailySpinnerScreen::showSpinnerIfReady();
    else
        ZPEasyPopupScreen::screen()->showErrorWithMessage(DailySpinnerScreen::isSpinAvailable() ? kNoVideos : kNoSpins);
    return true;
}
