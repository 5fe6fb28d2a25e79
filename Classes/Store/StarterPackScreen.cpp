/*
 * Decides whether the starter pack may be offered, shows it with its price and rubies, and starts
 * its purchase. The special is looked up by key at each step instead of being held by the screen,
 * so each step has to handle its absence. The purchase follows the server's reply, by which time
 * the popup is already leaving; the callbacks therefore capture nothing of the screen and work
 * only with the spinner, the messages and the managers.
 */
#include "Store/StarterPackScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Widgets/NodeButton.h"

using nlohmann::json;

namespace starter_pack_detail {

// Looked up afresh each time: the store configuration may have been reloaded meanwhile.
std::shared_ptr<KaloCollectableStorePack> starterPack()
{
    const auto specials = KaloCollectableStoreManager::sharedManager()->getSpecials();
    const auto found = specials.find(StarterPackScreen::kSpecialKey);
    // Null when the configuration has no such special. The shared pointer keeps the pack alive for
    // the caller after the local map is gone.
    return found == specials.end() ? nullptr : found->second;
}

// The shared ending for a refused command and a failed purchase; it removes the spinner that buy
// put up before showing the message.
void failed(const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "Error");
}

}  // namespace starter_pack_detail

StarterPackScreen::StarterPackScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 55.0f;
    unloadOnStop = true;
    passesTouchesThrough = false;
}

StarterPackScreen::~StarterPackScreen() = default;

StarterPackScreen* StarterPackScreen::screen()
{
    return sharedScreen<StarterPackScreen>("StarterPackScreen");
}

bool StarterPackScreen::isStarterOfferAvailable()
{
    const json economy = ZPProductConfigManager::sharedManager()->getConfiguration(EconomyConfig);
    // The key must be known to exist before it is read below, because operator[] on a const json
    // object does not insert a missing key.
    if (!economy.is_object() || !economy.contains(kConfigurationKey))
        return false;
    // Only the boolean false switches it off; 0 or any other value keeps it.
    if (economy[kConfigurationKey] == json(false))
        return false;
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // A userValue of exactly 0.5 still qualifies and 0.51 does not; the seventh session qualifies
    // and the sixth does not.
    if (user->userValue > 0.5 || user->sessionCount < 7)
        return false;
    const std::shared_ptr<KaloCollectableStorePack> pack = starter_pack_detail::starterPack();
    if (!pack)
        return false;
    // The row's existence alone marks the pack as bought; its columns are not read.
    if (ZPZephrinObjectManager::sharedManager()
            ->getPackageForType(KaloTables::KaloUserRewardComplete, kCompletedRewardKey)
            .exists)
        return false;
    // Comes after the null check on the pack, whose product id it needs.
    return ZPPlatform::isProductValid(pack->iAPProduct);
}

void StarterPackScreen::showScreenIfAvailable()
{
    if (isStarterOfferAvailable())
        screen()->showWithTransition(ZPTransitionType::LayDown);
}

void StarterPackScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::shared_ptr<KaloCollectableStorePack> pack = starter_pack_detail::starterPack();
    if (!pack) {
        ZPLogMessage("StarterPackScreen didLoadAll: the store has no special " + std::string(kSpecialKey));
        return;
    }
    if (const auto button = typedNodeNamed<NodeButton>("BuyButton", "StarterPackScreen", true))
        button->setText(ZPPlatform::getCostStringForProduct(pack->iAPProduct));
    // A pack can come without a reward; the box then keeps the text of the layout.
    if (pack->reward)
        setTextNode("Box1ValueText", pack->reward->rubies, true);
}

bool StarterPackScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "buyButtonTapped") {
        buy();
        return false;
    }
    if (activity == "infoButtonTapped") {
        showOdds();
        return false;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void StarterPackScreen::buy()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::setiAPToSpecial(
        kSpecialKey,
        [](const json&) {
            // Looked up when the reply arrives, not when the button was tapped, so the product
            // bought is the one the store holds at that moment. If the special has gone meanwhile,
            // the spinner must be removed here, since no purchase callback will do it.
            const std::shared_ptr<KaloCollectableStorePack> pack = starter_pack_detail::starterPack();
            if (!pack) {
                ZPLogMessage("StarterPackScreen buy: the special " + std::string(kSpecialKey) +
                             " is gone from the store; nothing is bought");
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                return;
            }
            ZPPlatform::purchaseProduct(
                pack->iAPProduct, [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); }, &starter_pack_detail::failed);
        },
        [](const json&, const std::string& message) { starter_pack_detail::failed(message); });
    // Leaves at once; the reply finds no screen to touch.
    hideWithTransition(ZPTransitionType::PickUp);
}

void StarterPackScreen::showOdds()
{
    const std::shared_ptr<KaloCollectableStorePack> pack = starter_pack_detail::starterPack();
    // Both pointers are tested because the pack and its reward can be absent independently, and
    // the odds popup is built from the reward.
    if (!pack || !pack->reward) {
        ZPLogMessage("StarterPackScreen infoButtonTapped: the starter pack has no reward to show");
        return;
    }
    CollectableProbabilitiesPopupScreen::showPopupForDefinition(pack->reward, false, false, 0, "");
}
