/*
 * Asks for a store review and turns the two button activities of its layout into actions. Confirm
 * asks the platform hook to open the review page and then closes the screen, while dismiss just
 * closes it.
 */
#include "Screens/ZPAskForAppReviewScreen.h"

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPProductPlatformBase.h"

ZPAskForAppReviewScreen::ZPAskForAppReviewScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPAskForAppReviewScreen");
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ZPAskForAppReviewScreen* ZPAskForAppReviewScreen::screen()
{
    return sharedScreen<ZPAskForAppReviewScreen>("ZPAskForAppReviewScreen");
}

// Activities other than the two tapped names fall through untouched, and no base handler is called
// here.
bool ZPAskForAppReviewScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "confirmButtonTapped") {
        // Without an installed hook the miss is reported and the invitation still closes.
        if (ZPProductPlatformBase* platform = ZPProductPlatformBase::sharedManagerOrReport())
            platform->openWriteReviewPage();
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "dismissButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    }
    return false;
}
