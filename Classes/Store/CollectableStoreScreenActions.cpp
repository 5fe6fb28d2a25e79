// CollectableStoreScreen: what a tap does, and the calls other screens make on the store.

#include "Store/CollectableStoreScreen.h"

#include "Product/KaloPopupManager.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMessages.h"
#include "Product/KaloHub.h"
#include "Product/KaloPlayerTimers.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Store/CollectableStoreItemScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Widgets/NodeCollectionViewer.h"

using nlohmann::json;

namespace collectable_store_actions_detail {

// Callers test a slot before calling it and come here when it is empty, because invoking an empty
// std::function throws. The tap then ends with a log line and no message to the player.
void linkMissing(const std::string& what)
{
    ZPLogMessage("CollectableStoreScreen: no link is installed for " + what + "; nothing happens.");
}

// The named members of an activity's JSON object as whole numbers; false unless all are there.
bool readIntegers(const NodeActivityData& data, std::initializer_list<std::pair<const char*, int*>> members)
{
    // The out values are written one by one as members are found, so a failure on the second
    // member leaves the first already changed. Callers therefore use the numbers only when the
    // result is true.
    const json* value = data.getJSON();
    if (!value || !value->is_object())
        return false;
    for (const auto& [name, out] : members) {
        // The integer test is strict: 2 passes, while 2.0 or "2" makes the whole read fail.
        const auto found = value->find(name);
        if (found == value->end() || !found->is_number_integer())
            return false;
        *out = found->get<int>();
    }
    return true;
}

// Shared failure callback of the server commands. Each command is sent with the quick spinner
// already up, so it has to come down here before the error is shown, just as the success callbacks
// remove it.
void failed(const json&, const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "Error");
}

// Counterpart of failed() for platform purchases, whose failure callback receives a message but no
// JSON reply.
void purchaseFailed(const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "Error");
}

}  // namespace collectable_store_actions_detail

bool CollectableStoreScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                const NodeActivityData& data)
{
    using collectable_store_actions_detail::readIntegers;
    int section = 0;
    int item = 0;
    if (activity == viewItemActivity) {
        // Section and Item from a button count within the store's own sections, so they are passed
        // on without the offset that itemWasTapped subtracts. Unreadable data opens nothing, yet
        // the activity still counts as handled.
        if (readIntegers(data, {{"Section", &section}, {"Item", &item}}))
            storeItemTappped(section, item);
        return true;
    }
    if (activity == freeItemActivity) {
        // Both members must be present for the tap to count, although only the item selects the
        // reward.
        if (readIntegers(data, {{"Section", &section}, {"Item", &item}}))
            freeStuffTapped(item);
        return true;
    }
    if (activity == viewRubiesActivity) {
        if (readIntegers(data, {{"Item", &item}}))
            rubiesItemTapped(item);
        return true;
    }
    if (activity == "buyButtonTapped") {
        buyStarterPack();
        return true;
    }
    if (activity == "backButtonTapped") {
        backToHome();
        return true;
    }
    if (activity == "infoButtonTapped")
        showStarterPackOdds();
    return false;
}

// Turns a section of the whole list into the area it belongs to. Free stuff comes first when
// present, then the offers, then the store sections. With one free section and one offers section,
// list section 3 becomes store section 3 - 1 - 1 = 1.
void CollectableStoreScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    // Without a free section, section 0 is not claimed here and falls through to the tests below.
    // With a free section but no active offers, section 1 fails the size test and becomes store
    // section 0.
    if (section == 0 && freeStuffSectionCount == 1) {
        freeStuffTapped(indexInSection);
    } else if (section == freeStuffSectionCount && indexInSection >= 0 &&
               static_cast<std::size_t>(indexInSection) < activeOffers.size()) {
        const ActiveSpecialOffer& offer = activeOffers[static_cast<std::size_t>(indexInSection)];
        if (links().showSpecialOffer)
            links().showSpecialOffer(offer);
        else
            collectable_store_actions_detail::linkMissing("the special offer popup (offer " + offer.key + ")");
    } else if (section >= offersSectionCount) {
        storeItemTappped(section - freeStuffSectionCount - offersSectionCount, indexInSection);
    }
}

void CollectableStoreScreen::storeItemTappped(int storeSection, int item)
{
    // Expects an index counted from the first store section, not from the top of the list. An
    // index that yields no section ends the tap silently, whereas a bad item is logged and
    // alerted.
    const std::shared_ptr<KaloCollectableStoreSection> section =
        KaloCollectableStoreManager::sharedManager()->getSection(storeSection);
    if (!section)
        return;
    // The negative test must come before the cast, which would otherwise turn -1 into a huge
    // unsigned value.
    if (item < 0 || static_cast<std::size_t>(item) >= section->items.size()) {
        const std::string text = "CollectableStoreScreen storeItemTapped: Unrecognized section #" +
                                 std::to_string(storeSection) + " and item #" + std::to_string(item) + ".";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return;
    }
    const std::shared_ptr<KaloCollectableStoreItem> storeItem = section->items[static_cast<std::size_t>(item)];
    if (!storeItem)
        return;
    // The server clock gives seconds while startDate is in milliseconds, hence the factor of 1000.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    // A start date still ahead marks early access: players with gold pass perks go straight on to
    // the item screen, others get the popup and stop here.
    if (storeItem->startDate > now && !ZPProductUserManager::sharedManager()->hasGoldPassPerks()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "GOLD PASS REQUIRED",
            "Early Access releases are available only to those with Gold Pass perks. After the Early Access "
            "period, this pack will be available to all users",
            {"OK", "BUY PASS"}, [](int index) {
                // The index follows the button list above: 0 is OK, which just closes the matter,
                // and 1 is BUY PASS.
                if (index != 1)
                    return;
                const KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
                // Both steps are needed, since the month returned by the first is the argument of
                // the second.
                if (!steps.currentSeasonMonth || !steps.startGoldPassOffer) {
                    collectable_store_actions_detail::linkMissing("the gold pass offer");
                    return;
                }
                steps.startGoldPassOffer(steps.currentSeasonMonth(), [] {}, [](std::string) {});
            });
        return;
    }
    CollectableStoreItemScreen::showScreenForItem(storeSection, item, storeItem);
}

// The item's position picks the reward: 0 is coins, 1 is cards and 2 is the daily spin. Coins and
// cards are claimed from the server or answer with a countdown; the spin is left to the popup
// manager's step.
void CollectableStoreScreen::freeStuffTapped(int item)
{
    using namespace collectable_store_actions_detail;
    if (item == 2) {
        const KaloPopupSteps& steps = KaloPopupManager::sharedManager()->steps;
        if (steps.showSpinnerIfDue)
            steps.showSpinnerIfDue();
        else
            linkMissing("the daily spinner");
    } else if (item == 1) {
        const double seconds = KaloPlayerTimers::secondsUntilFreeCardPack();
        if (seconds < 0) {
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::claimCollectableCardReward(
                [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); }, &failed);
        } else {
            ZPFadingTextPopup::showText("Free cards availble in " +
                                        ZPSynchedTimeManager::getCountdownStringForTime(seconds));
        }
    } else if (item == 0) {
        const double seconds = KaloPlayerTimers::secondsUntilFreeCoins();
        // Zero or less means the claim is due; with 90 seconds left, the player sees the countdown
        // and no command is sent.
        if (seconds <= 0) {
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::claimCollectableGoldReward(
                [](const json&) {
                    // The tutorial hears of the coins only after the server has accepted the
                    // claim, so a failed claim does not advance it.
                    ZPTutorialManager::sharedManager()->reachedTrigger("CoinsOpened");
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                },
                &failed);
        } else {
            ZPFadingTextPopup::showText("Free coins availble in " +
                                        ZPSynchedTimeManager::getCountdownStringForTime(seconds));
        }
    }
}

void CollectableStoreScreen::rubiesItemTapped(int item)
{
    const std::vector<std::string>& products = KaloCollectableStoreManager::sharedManager()->rubiesProducts;
    // One comparison covers both ends: the cast turns -1 into 4294967295, which is beyond any real
    // product list.
    if (static_cast<unsigned>(item) >= products.size()) {
        const std::string text =
            "CollectableStoreScreen rubiesItemTapped: No valid product for item #" + std::to_string(item) + ".";
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return;
    }
    // The spinner goes up before the purchase starts, and whichever callback ends the purchase
    // takes it down.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPlatform::purchaseProduct(
        products[static_cast<std::size_t>(item)], [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        &collectable_store_actions_detail::purchaseFailed);
}

// Runs in two steps: the server is first told which special the coming purchase is for, and the
// platform purchase starts only once that succeeds. A single spinner spans both steps, so every
// way out has to remove it.
void CollectableStoreScreen::buyStarterPack()
{
    using namespace collectable_store_actions_detail;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::setiAPToSpecial(
        "Starter",
        [](const json&) {
            // The specials are looked up when the reply arrives, so the product comes from the
            // catalogue as it stands then.
            const auto specials = KaloCollectableStoreManager::sharedManager()->getSpecials();
            const auto starter = specials.find("Starter");
            // No purchase follows in this case, so none of its callbacks would remove the spinner.
            if (starter == specials.end() || !starter->second) {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                return;
            }
            ZPPlatform::purchaseProduct(
                starter->second->iAPProduct, [] { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
                &purchaseFailed);
        },
        &failed);
}

void CollectableStoreScreen::backToHome()
{
    KaloHub::returnFrom(this);
}

void CollectableStoreScreen::showStarterPackOdds()
{
    const auto specials = KaloCollectableStoreManager::sharedManager()->getSpecials();
    const auto starter = specials.find("Starter");
    // An entry can exist and still hold a null pointer, so both are checked before the reward is
    // read.
    if (starter == specials.end() || !starter->second)
        return;
    if (links().showProbabilitiesPopup)
        links().showProbabilitiesPopup(starter->second->reward, false, false, 0, "");
    else
        collectable_store_actions_detail::linkMissing("the pack odds popup");
}

void CollectableStoreScreen::scrollToLastSection()
{
    // The size is cast before subtracting: five sections give index 4, and an empty list gives -1
    // instead of a wrapped unsigned value.
    if (collectionViewer)
        collectionViewer->setPositionToSection(static_cast<int>(sections.size()) - 1);
}

// Static, so it can be asked without a loaded screen. The spin interval is read only when neither
// coins nor cards are due.
bool CollectableStoreScreen::isFreeRewardReady()
{
    if (KaloPlayerTimers::secondsUntilFreeCoins() <= 0 || KaloPlayerTimers::secondsUntilFreeCardPack() <= 0)
        return true;
    const std::optional<double> minutes = minutesBetweenSpins();
    // Without a numeric interval the spin cannot be judged due, so it does not count as ready.
    if (!minutes)
        return false;
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    // lastSpinDate is in milliseconds and is brought to seconds to match the server clock.
    const double last = ZPProductUserManager::sharedManager()->lastSpinDate / 1000.0;
    // The comparison is strict: a last spin at 1000 s and a clock at 4600 s make 60 minutes, which
    // is not yet due for an interval of 60 but is for 59.
    return (now - last) / 60.0 > *minutes;
}
