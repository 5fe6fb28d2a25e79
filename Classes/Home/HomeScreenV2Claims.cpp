#include "Home/HomeScreenV2.h"

#include <memory>
#include <unordered_set>

#include "Actions/ZPActionController.h"
#include "Product/KaloPlayerTimers.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"

// The free coin and card pack claims, the store badge that replaces them when the store holds
// the free claims, and the timing operations other screens ask.

namespace home_claims_detail {
// The two claim buttons share their steps; these are the names that differ.
struct ClaimButton {
    const char* startAction;
    const char* stopAction;
    const char* boxName;
};
constexpr ClaimButton kCoinButton{"StartCoinParticles", "StopCoinParticles", "CoinBag"};
constexpr ClaimButton kPackButton{"StartCardParticles", "StopCardParticles", "CardBox"};
constexpr float kHiddenBadgeX = 10000.0f;
constexpr float kStoreBadgeSeconds = 10.0f;

// The store badge check is paced across screen instances, for the life of the process.
ZPSimpleTimer& storeBadgeTimer()
{
    // Never destroyed: a screen may still ask while statics die at exit.
    static ZPSimpleTimer* const timer = new ZPSimpleTimer();
    return *timer;
}
bool storeBadgeChecked = false;

void claimLinkMissingOnce(const std::string& what)
{
    static std::unordered_set<std::string> said;
    if (said.insert(what).second)
        HomeScreenV2::linkMissing(what);
}

// The two callbacks of a claim: each takes the quick spinner away, once between them, and a
// refusal shows the server's text.
void sendClaim(void (*command)(const KaloServerCommand::SuccessCallback&, const KaloServerCommand::FailureCallback&))
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    auto answered = std::make_shared<bool>(false);
    command(
        [answered](const nlohmann::json&) {
            if (std::exchange(*answered, true))
                return;
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [answered](const nlohmann::json&, const std::string& message) {
            if (std::exchange(*answered, true))
                return;
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

// Claimable: particles on, the normal look, "CLAIM" and a white box. Waiting: particles off,
// the inactive look, the countdown and a grey box. The layout's own look stands until the
// button has been waiting once, since the flag starts claimable.
void updateClaimButton(HomeScreenV2& home, const std::shared_ptr<NodeBase>& node, bool& ready, double seconds,
                       const ClaimButton& names)
{
    const std::shared_ptr<NodeButton> button = std::dynamic_pointer_cast<NodeButton>(node);
    std::shared_ptr<NodeBase> box;
    if (seconds <= 0.0 && !ready) {
        ready = true;
        if (node) {
            if (button) {
                button->setText("CLAIM");
                setButtonStyle(button, 0);
            }
            home.runLayoutAction(names.startAction, node);
            if ((box = home.nodeNamed(names.boxName, false, nullptr)))
                box->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
    } else if (seconds > 0.0 && ready) {
        ready = false;
        if (node) {
            if (button)
                setButtonStyle(button, 4);
            home.runLayoutAction(names.stopAction, node);
        }
        if ((box = home.nodeNamed(names.boxName, false, nullptr)))
            box->setColor(zcore::Vec4(0.4f, 0.4f, 0.4f, 1.0f));
    }
    if (seconds > 0.0 && button)
        button->setText(ZPSynchedTimeManager::getCountdownStringForTime(seconds));
}
} // namespace home_claims_detail

double HomeScreenV2::getSecondsUntilFreeCoins()
{
    return KaloPlayerTimers::secondsUntilFreeCoins();
}

double HomeScreenV2::getSecondsUntilFreeCardPack()
{
    return KaloPlayerTimers::secondsUntilFreeCardPack();
}

int HomeScreenV2::getRemainingRangeUses()
{
    return KaloPlayerTimers::remainingRangeUses();
}

void HomeScreenV2::runLayoutAction(const std::string& action, const std::shared_ptr<NodeBase>& node)
{
    if (!nodeController || !node)
        return;
    if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(nlohmann::json(action), node, std::string(), 0.0f, false);
}

void HomeScreenV2::updateFreeCoinsButton()
{
    home_claims_detail::updateClaimButton(*this, freeCoinsButton, freeCoinsReady, getSecondsUntilFreeCoins(),
                                          home_claims_detail::kCoinButton);
}

void HomeScreenV2::updateFreePackButton()
{
    home_claims_detail::updateClaimButton(*this, freePackButton, freePackReady, getSecondsUntilFreeCardPack(),
                                          home_claims_detail::kPackButton);
}

void HomeScreenV2::updateStoreBadge()
{
    ZPSimpleTimer& timer = home_claims_detail::storeBadgeTimer();
    if (timer.PeekElapsedTime() < home_claims_detail::kStoreBadgeSeconds && home_claims_detail::storeBadgeChecked)
        return;
    home_claims_detail::storeBadgeChecked = true;
    std::shared_ptr<NodeBase> badge = nodeNamed("StoreBadge", false, nullptr);
    if (!badge)
        return;
    bool ready = false;
    if (links().isFreeRewardReady)
        ready = links().isFreeRewardReady();
    else
        home_claims_detail::claimLinkMissingOnce("the store's free reward check");
    timer.Reset();
    if (ready) {
        badge->getTransformation().offset.x = 0.0f;
        return;
    }
    runLayoutAction("StopFreeAnimation", badge);
    badge->getTransformation().offset.x = home_claims_detail::kHiddenBadgeX;
}

void HomeScreenV2::freeCoinsTapped()
{
    const double seconds = getSecondsUntilFreeCoins();
    if (seconds <= 0.0) {
        home_claims_detail::sendClaim(&KaloServerCommand::claimCollectableGoldReward);
        return;
    }
    ZPFadingTextPopup::showText("Free coins availble in " + ZPSynchedTimeManager::getCountdownStringForTime(seconds));
}

void HomeScreenV2::freePackTapped()
{
    const nlohmann::json training = ZPProductConfigManager::sharedManager()->getConfiguration(TrainingConfig);
    if (ZPProductUserManager::sharedManager()->points == 0 && training.is_object() && training.contains("FirstReward")) {
        home_claims_detail::sendClaim(&KaloServerCommand::claimFirstReward);
        return;
    }
    const double seconds = getSecondsUntilFreeCardPack();
    if (seconds < 0.0) {
        home_claims_detail::sendClaim(&KaloServerCommand::claimCollectableCardReward);
        return;
    }
    ZPFadingTextPopup::showText("Free cards availble in " + ZPSynchedTimeManager::getCountdownStringForTime(seconds));
}
