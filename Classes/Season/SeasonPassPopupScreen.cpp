/*
 * Sells the gold pass for one month in a popup whose layout comes from that month's season
 * package. The usual path stores the caller's callbacks, picks the package, installs it behind a
 * spinner and shows the popup on the next frame. Loading then chooses between the sale and the
 * season-ending look, and a countdown is rewritten about once a second. Buying, cancelling and
 * failing all report through the stored callbacks and hide the popup. The month's layout has to be
 * set before the popup is shown.
 */
#include "Season/SeasonPassPopupScreen.h"

#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Season/PassMenuBarScreen.h"

namespace season_pass_popup_detail {

// Kept outside the object, so it is not reset when the popup is loaded again.
float secondsSinceUpdate = 0.0f;

constexpr const char* kPackageFailure = "Unable to load package for this month's season.";

// The comparison is strict, so the sale is already over at the very second it ends. It uses server
// time, the same clock as the countdown strings.
bool saleRunning(double saleEnd)
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() < saleEnd;
}

} // namespace season_pass_popup_detail

// No resource info is created here, unlike in the rewards screen: the layout depends on the month,
// so setMonthLayout supplies it before each showing.
SeasonPassPopupScreen::SeasonPassPopupScreen()
{
    screenLayer = 51.0f;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

SeasonPassPopupScreen::~SeasonPassPopupScreen() = default;

SeasonPassPopupScreen* SeasonPassPopupScreen::screen()
{
    return sharedScreen<SeasonPassPopupScreen>("SeasonPassPopupScreen");
}

// The popup owns baseResourceInfo as a raw pointer and frees the old one before replacing it. A
// copy of the pointer kept from before this call is dangling afterwards.
void SeasonPassPopupScreen::setMonthLayout(int month)
{
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(KaloSeasonPassManager::getSeasonPackageID(month));
}

void SeasonPassPopupScreen::startScreenForMonth(int month, std::function<void()> purchasedCallback,
                                                std::function<void(std::string)> failedCallback)
{
    using namespace season_pass_popup_detail;
    // Checked before anything is stored, so a refused start leaves the popup's callbacks and
    // layout untouched. failedCallback is called directly here, and an empty std::function would
    // throw.
    if (ZPProductUserManager::sharedManager()->hasGoldPass()) {
        failedCallback("Already have a gold pass");
        ZPShowMessage("You Already have a Gold Pass for this season", "Already Owned");
        return;
    }
    SeasonPassPopupScreen* popup = screen();
    popup->purchasedCallback = std::move(purchasedCallback);
    popup->failedCallback = std::move(failedCallback);
    popup->setMonthLayout(month);
    // The layout is 1500 units high, as in the camera set by the constructor, so a screen 750 high
    // gives a scale of 0.5.
    const float scale = ZPOpenGLManager::sharedManager()->getScreenSize().height / 1500.0f;
    std::vector<ZPPackageDependency> dependencies = ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>(popup->baseResourceInfo->getBaseResourceID()), scale, 1.0f, false);
    // Shared by the empty dependency list and a failed install. It removes a spinner, so it may
    // run only after the one below has been added.
    const auto fail = [] {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        SeasonPassPopupScreen* shown = screen();
        if (shown->failedCallback)
            shown->failedCallback(kPackageFailure);
        ZPShowMessage(kPackageFailure, "Error");
    };
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // A month without its package lists nothing, which the installer would call complete.
    if (dependencies.empty()) {
        fail();
        return;
    }
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, false, true,
        [](const nlohmann::json&) {
            // The spinner stays up until the next frame, when it is removed and the popup shown in
            // one step.
            screen()->runBlockNextFrame([] {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                screen()->showWithTransition(ZPTransitionType::LayDown);
            });
        },
        [fail](const nlohmann::json&, const std::string&) { fail(); });
}

// Skips the ownership check, the install and the callbacks of startScreenForMonth, and goes
// straight to showing the month's layout.
void SeasonPassPopupScreen::showForMonth(int month)
{
    SeasonPassPopupScreen* popup = screen();
    popup->setMonthLayout(month);
    popup->showWithTransition(ZPTransitionType::LayDown);
}

void SeasonPassPopupScreen::didLoadAll()
{
    using namespace season_pass_popup_detail;
    ZPScreen::didLoadAll();
    // Both end times are read before the look is chosen and the countdown written, as those steps
    // work from the members.
    saleEndTime = KaloSeasonPassManager::getPassSaleEndTime();
    seasonEndTime = KaloSeasonPassManager::getNextMonthStartTime();
    const std::shared_ptr<NodeRoot> root = nodeController ? nodeController->getRootNode() : nullptr;
    const std::shared_ptr<ZPActionController> actions = nodeController ? nodeController->getActionController() : nullptr;
    if (root && actions && baseResourceInfo) {
        const bool running = saleRunning(saleEndTime);
        actions->runAction(nlohmann::json(running ? "AddCurrentSeason" : "AddSeasonEnding"), root,
                           baseResourceInfo->getBaseResourceID(), 0.0f, false);
        if (!running)
            if (std::shared_ptr<NodeBase> buy = nodeNamed("BuyButton", false, nullptr))
                buy->setParent(std::weak_ptr<NodeBase>());
    }
    if (!nodeNamed("Price", true, nullptr))
        ZPAlertMessage("Unable to find price node");
    else
        setTextNode("Price",
                    ZPPlatform::isProductValid(productName) ? ZPPlatform::getCostStringForProduct(productName)
                                                             : std::string("NOT AVAILABLE"),
                    true);
    // Written at once, so the label does not wait for the first full second in advanceByTime.
    writeCountdown();
}

// Checks the sale again on each call, so the text follows the clock and not the look chosen at
// load.
void SeasonPassPopupScreen::writeCountdown()
{
    using namespace season_pass_popup_detail;
    if (saleRunning(saleEndTime))
        setTextNode("EndsInLabel",
                    "Pass Sale Ends In: " + ZPSynchedTimeManager::getDeltaStringForServerTime(saleEndTime), true);
    else
        setTextNode("SeasonEndingLabel",
                    "Season Ending! Come Back In: " + ZPSynchedTimeManager::getDeltaStringForServerTime(seasonEndTime),
                    true);
}

void SeasonPassPopupScreen::advanceByTime(float seconds)
{
    using namespace season_pass_popup_detail;
    ZPScreen::advanceByTime(seconds);
    secondsSinceUpdate += seconds;
    // At 0.4 seconds a frame the text is rewritten on the third frame, at 1.2; the extra 0.2 is
    // dropped.
    if (secondsSinceUpdate < 1.0f)
        return;
    secondsSinceUpdate = 0.0f;
    writeCountdown();
}

// Used for both a cancel and a failed purchase. The caller hears the reason before the popup
// starts to hide.
void SeasonPassPopupScreen::endWithoutPurchase(const std::string& reason)
{
    if (failedCallback)
        failedCallback(reason);
    hideWithTransition(ZPTransitionType::PickUp);
}

bool SeasonPassPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        endWithoutPurchase("User Cancelled");
        return true;
    }
    if (activity == "BuyButtonTapped") {
        // The result arrives through callbacks that capture nothing and fetch the popup again
        // through screen(). On success the opener's callback runs before the popup is hidden.
        ZPPlatform::purchaseProduct(
            productName,
            [] {
                SeasonPassPopupScreen* popup = screen();
                if (popup->purchasedCallback)
                    popup->purchasedCallback();
                popup->hideWithTransition(ZPTransitionType::PickUp);
                PassMenuBarScreen::screen()->updateRewardsBadge();
            },
            [](std::string message) {
                ZPShowMessage(message, "Purchase Error");
                screen()->endWithoutPurchase(message);
            });
        return true;
    }
    return false;
}
