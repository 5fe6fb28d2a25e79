// Buying card packs: coins and rubies through one batch of "BuyCollectableCardPack", real money
// through "SetiAPCollectableCardPack" and the platform's store.
#include "Store/KaloCollectableStoreManager.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Crates/KaloRewardManager.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Store/KaloCrateConfirmHook.h"

using nlohmann::json;

namespace store_purchase_detail {

// Given to the reward manager when sendBatch raises its block; kBulkBuyEnd goes with the matching
// decrement in the last command's callbacks.
constexpr const char* kBulkBuyStart = "BulkBuyStart";
constexpr const char* kBulkBuyEnd = "BulkBuyEnd";
// The batch option the purchase commands are queued with.
constexpr std::int32_t kBatchRetries = 3;
// Used twice by confirmAndSend: as the text shown to the player and as the message passed to
// onFailure.
constexpr const char* kNoConfirmation = "Buying with rubies is not available yet.";

// Used by buyPack for indices and packs that do not fit the loaded catalogue. It does not tell the
// caller, so each use is followed by a call to fail.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// What one purchase keeps alive in its callbacks, so a reload cannot pull it away.
struct Purchase {
    // Lambdas capture the whole struct by value, because a reply can arrive after buyPack has
    // returned and its local Purchase is gone.
    std::shared_ptr<KaloCollectableStoreSection> section;
    std::shared_ptr<KaloCollectableStoreItem> item;
    std::shared_ptr<KaloCollectableStorePack> pack;
    int sectionIndex = 0;
    int packIndex = 0;
    // Kept as the caller gave it, even zero or negative: balanceCovers prices it as at least one
    // pack and sendBatch stops below one.
    int quantity = 0;
    KaloCollectableStoreManager::PurchaseSuccess onSuccess;
    KaloCollectableStoreManager::PurchaseFailure onFailure;

    // Either callback may be left empty; calling an empty std::function would throw
    // std::bad_function_call.
    void succeed(const json& reply) const
    {
        if (onSuccess)
            onSuccess(reply);
    }
    void fail(const json& value, const std::string& message) const
    {
        if (onFailure)
            onFailure(value, message);
    }
};

// The server command goes first and the platform's store is opened only from its success callback,
// so a refused command never reaches the store. The quantity is not used here. The spinner added
// at the start is removed on each of the three ways out: store success, store failure and command
// failure.
void buyWithRealMoney(const Purchase& purchase)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The server gets item->index, the position in the configuration, not the caller's itemIndex.
    // If the second of three configured items is not listed, the third sits at items[1] but is
    // sent as index 2.
    KaloServerCommand::setiAPCollectableCardPack(
        purchase.sectionIndex, static_cast<int>(purchase.item->index), purchase.packIndex,
        purchase.section->sectionName, purchase.item->name, purchase.pack->name,
        [purchase](const json&) {
            ZPPlatform::purchaseProduct(
                purchase.pack->iAPProduct,
                [purchase] {
                    // The store's success callback carries no reply, so an empty object is passed
                    // on. onSuccess runs while the spinner is still up; in the batch the spinner
                    // goes first.
                    purchase.succeed(json::object());
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                },
                [purchase](std::string message) {
                    purchase.fail(json::object(), message);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "Error");
                });
        },
        [purchase](const json& value, const std::string& message) {
            purchase.fail(value, message);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

// Receives the answer to the confirmation, or a direct yes for coins when no hook is registered.
// One command is made per pack, and the purchase's callbacks hang on the last one alone, so the
// caller hears one result for the whole batch.
void sendBatch(const Purchase& purchase, bool yes)
{
    if (!yes) {
        // The value is JSON null here, while the failures found before sending pass an empty
        // object.
        purchase.fail(json(), "User Cancelled");
        return;
    }
    // An empty batch would raise the spinner and the reward block with no last command to lower
    // them again.
    if (purchase.quantity < 1)
        return;
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    commands.reserve(static_cast<std::size_t>(purchase.quantity));
    for (int n = 0; n < purchase.quantity; ++n) {
        // With quantity 3, n = 0 and n = 1 keep the plain callbacks, which ignore success and only
        // show a failure, and n = 2 gets the closing ones.
        const bool last = n + 1 == purchase.quantity;
        KaloServerCommand::SuccessCallback onSuccess = [](const json&) {};
        KaloServerCommand::FailureCallback onFailure = [](const json&, const std::string& message) {
            ZPShowMessage(message, "ERROR");
        };
        if (last) {
            onSuccess = [purchase](const json& reply) {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                KaloRewardManager* rewards = KaloRewardManager::sharedManager();
                // Merged while the block is still held, so that the packs' rewards come out as one
                // reveal; lifting the block first could let them be handled one by one.
                rewards->mergeQueuedRewards();
                rewards->decrementBlockRewardHandling(kBulkBuyEnd);
                purchase.succeed(reply);
            };
            // Does the same clean-up as success: earlier packs of the batch may have queued
            // rewards, and the block raised below must be lowered whichever way the last command
            // ends.
            onFailure = [purchase](const json& value, const std::string& message) {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                KaloRewardManager* rewards = KaloRewardManager::sharedManager();
                rewards->mergeQueuedRewards();
                rewards->decrementBlockRewardHandling(kBulkBuyEnd);
                purchase.fail(value, message);
                ZPShowMessage(message, "ERROR");
            };
        }
        commands.push_back(KaloServerCommand::createBuyCollectableCardPackCommand(
            purchase.sectionIndex, static_cast<int>(purchase.item->index), purchase.packIndex,
            purchase.section->sectionName, purchase.item->name, purchase.pack->name, onSuccess, onFailure));
    }
    // Spinner and block are raised before the batch is queued, so they are in place by the time
    // any command's callback undoes them.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloRewardManager::sharedManager()->incrementBlockRewardHandling(kBulkBuyStart);
    ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
        std::make_shared<ZPServerCommandBatch>(std::move(commands), kBatchRetries));
}

// The balance covers all the packs asked for; the popups of a short balance otherwise.
bool balanceCovers(const Purchase& purchase)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const bool coins = purchase.pack->currency == KaloCollectableStoreCurrency::GoldCoins;
    // buyPack calls this only for coins and rubies, so anything that is not coins is rubies.
    const std::int64_t balance = coins ? user->goldCoins : user->rubies;
    // The whole purchase, not one pack: a partial batch would fail on coins never held.
    const std::int64_t price = static_cast<std::int64_t>(purchase.pack->cost) * std::max(purchase.quantity, 1);
    // An exact balance is enough: three packs at 50 cost 150, and 150 passes. The product is
    // computed in 64 bits, since 300000 times 10000 would overflow an int.
    if (balance >= price)
        return true;
    if (coins) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NOT ENOUGH COINS", "You do not have enough coins to make this purchase.", {"OK"}, [](int) {});
        return false;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "NOT ENOUGH RUBIES", "You do not have enough rubies. Would you like to jump to them in the store?",
        {"CANCEL", "OPEN RUBIES"}, [](int button) {
            // Buttons count from 0 in list order, so 1 is "OPEN RUBIES". The link is looked up
            // when the button is pressed, not when the popup is built.
            if (button != 1)
                return;
            KaloCollectableStoreLinks& links = KaloCollectableStoreLinks::links();
            if (links.openRubies)
                links.openRubies();
            else
                ZPLogMessage("KaloCollectableStoreManager: no link is installed for the store screen; OPEN RUBIES does "
                             "nothing.");
        });
    // Reported straight after the popup is put up, without waiting for a button; opening the
    // rubies does not resume this purchase.
    purchase.fail(json::object(), "Not enough rubies");
    return false;
}

// Runs only after balanceCovers has agreed. A registered hook gets every coins and rubies
// purchase, coins with skip set; without a hook, coins go straight to sendBatch and rubies are
// refused.
void confirmAndSend(const Purchase& purchase)
{
    const KaloCollectableStorePack& pack = *purchase.pack;
    // A copy, because toUppercase changes its argument and the server must get the pack's name
    // unchanged. Three of "Gold Pack" give the title "3x GOLD PACK".
    std::string title = pack.name;
    ZPString::toUppercase(title);
    if (purchase.quantity != 1)
        title = std::to_string(purchase.quantity) + "x " + title;
    const std::int64_t price = static_cast<std::int64_t>(purchase.quantity) * pack.cost;
    const bool skip = pack.currency != KaloCollectableStoreCurrency::Rubies;
    const std::string crate = KaloCollectableStoreManager::crateForPack(*purchase.item, purchase.packIndex);
    // Holds its own copy of the purchase, as the hook may answer after this function has returned.
    auto answer = [purchase](bool yes) { sendBatch(purchase, yes); };
    if (const auto hook = KaloCrateConfirmHook::registeredHook()) {
        hook->confirmPurchase(crate, title, static_cast<int>(price), skip, answer);
        return;
    }
    if (skip) {
        answer(true);
        return;
    }
    ZPLogMessage(
        "KaloCollectableStoreManager: no hook is registered for the crate confirmation; the rubies purchase is "
        "refused and nothing is sent.");
    ZPShowMessage(kNoConfirmation, "Error");
    purchase.fail(json::object(), kNoConfirmation);
}

}  // namespace store_purchase_detail

const std::vector<std::string>& KaloCollectableStoreManager::defaultCrateNames()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> names = {"StoreCrateA", "StoreCrateB", "StoreCrate3", "StoreCrate3",
                                                   "StoreCrate3", "StoreCrate3", "StoreCrate3"};
    return names;
}

// Also accepts an index outside the item's packs: the pack's own crate is then passed over and the
// default table answers.
std::string KaloCollectableStoreManager::crateForPack(const KaloCollectableStoreItem& item, int packIndex)
{
    if (packIndex >= 0 && static_cast<std::size_t>(packIndex) < item.packs.size() && item.packs[packIndex] &&
        !item.packs[packIndex]->crate.empty())
        return item.packs[packIndex]->crate;
    // With two packs and the first in rubies, pack 0 gets "StoreCrateB" and pack 1 "StoreCrate3".
    // With the first in coins, they get "StoreCrateA" and "StoreCrateB".
    const bool shifted = item.packs.size() == 2 && item.packs.front() &&
                         item.packs.front()->currency != KaloCollectableStoreCurrency::GoldCoins;
    const std::vector<std::string>& names = defaultCrateNames();
    const long position = static_cast<long>(packIndex) + (shifted ? 1 : 0);
    // Beyond the table the last default crate stands in.
    if (position < 0)
        return names.front();
    // Position 9 is cut to 6, the last of the seven entries.
    return names[std::min(static_cast<std::size_t>(position), names.size() - 1)];
}

// Checks section, item and pack from the outside in, each check relying on the one before, then
// picks the route by currency. A failed check is reported, passed to onFailure and sends nothing.
void KaloCollectableStoreManager::buyPack(int sectionIndex, int itemIndex, int packIndex, int quantity,
                                          PurchaseSuccess onSuccess, PurchaseFailure onFailure)
{
    using namespace store_purchase_detail;
    Purchase purchase;
    purchase.sectionIndex = sectionIndex;
    purchase.packIndex = packIndex;
    purchase.quantity = quantity;
    purchase.onSuccess = std::move(onSuccess);
    purchase.onFailure = std::move(onFailure);

    const std::string sectionText = "section #" + std::to_string(sectionIndex);
    const std::string itemText = sectionText + " item #" + std::to_string(itemIndex);
    const std::string packText = itemText + " pack #" + std::to_string(packIndex);
    // getSection returns an empty pointer for a bad index, so it must be tested before items is
    // read.
    purchase.section = getSection(sectionIndex);
    if (!purchase.section || itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= purchase.section->items.size() ||
        !purchase.section->items[itemIndex]) {
        report("KaloCollectableStoreManager buyPack: Invalid section structure for " + sectionText + ".");
        purchase.fail(json::object(), "Invalid section structure");
        return;
    }
    purchase.item = purchase.section->items[itemIndex];
    if (packIndex < 0 || static_cast<std::size_t>(packIndex) >= purchase.item->packs.size()) {
        report("KaloCollectableStoreManager buyPack: Invalid item structure for " + itemText + ".");
        purchase.fail(json::object(), "Invalid item structure");
        return;
    }
    purchase.pack = purchase.item->packs[packIndex];
    if (!purchase.pack) {
        report("KaloCollectableStoreManager buyPack: Invalid pack structure for " + packText + ".");
        purchase.fail(json::object(), "Invalid pack structure");
        return;
    }
    // The handled currencies return from the switch, so None, or a value outside the enum, falls
    // through to the report below it.
    switch (purchase.pack->currency) {
    case KaloCollectableStoreCurrency::iAP:
        buyWithRealMoney(purchase);
        return;
    case KaloCollectableStoreCurrency::GoldCoins:
    case KaloCollectableStoreCurrency::Rubies:
        if (balanceCovers(purchase))
            confirmAndSend(purchase);
        return;
    case KaloCollectableStoreCurrency::None:
        break;
    }
    report("KaloCollectableStoreManager buyPack: No currency type set for " + packText + ".");
    purchase.fail(json::object(), "No currency set");
}
