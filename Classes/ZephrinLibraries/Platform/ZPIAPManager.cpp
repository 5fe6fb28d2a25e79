#include "Platform/ZPIAPManager.h"

#include <exception>
#include <set>
#include <utility>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProduct.h"

namespace {

ZPIAPManager::Spinner& spinnerSlot()
{
    static ZPIAPManager::Spinner spinner;
    return spinner;
}

ZPIAPManager::ReceiptVerifier& verifierSlot()
{
    static ZPIAPManager::ReceiptVerifier verifier;
    return verifier;
}

void showSpinner()
{
    if (const auto& show = spinnerSlot().show)
        show();
}

void hideSpinner()
{
    if (const auto& hide = spinnerSlot().hide)
        hide();
}

bool endsPayment(int state)
{
    return state == zhost::kTransactionPurchased || state == zhost::kTransactionFailed
           || state == zhost::kTransactionCancelled;
}

// Calls the manager's completion handler on the main queue, unless the manager has gone.
void postCompletion(std::weak_ptr<ZPIAPManager*> weak, std::vector<zhost::StoreProduct> products,
                    std::optional<std::string> error)
{
    zhost::HostRunLoop::main().post([weak = std::move(weak), products = std::move(products), error = std::move(error)] {
        const std::shared_ptr<ZPIAPManager*> manager = weak.lock();
        if (!manager || !(*manager)->completionHandler)
            return;
        // A copy: the handler may replace itself while it runs.
        const ZPIAPManager::CompletionHandler handler = (*manager)->completionHandler;
        handler(products, error);
    });
}

}  // namespace

void ZPIAPManager::setSpinner(Spinner spinner)
{
    spinnerSlot() = std::move(spinner);
}

void ZPIAPManager::setReceiptVerifier(ReceiptVerifier verifier)
{
    verifierSlot() = std::move(verifier);
}

ZPIAPManager* ZPIAPManager::sharedZPIAPManager()
{
    static ZPIAPManager* const instance = new ZPIAPManager(zhost::services().store);
    return instance;
}

ZPIAPManager::ZPIAPManager(std::shared_ptr<zhost::IStore> store)
    : store_(store ? std::move(store) : zhost::makeUnavailableStore()),
      self_(std::make_shared<ZPIAPManager*>(this))
{
    currencyFormatter.setLocale(ZPCurrencyFormatter::currentLocaleName());
    zhost::HostStore::setReceiptKeySource([] {
        return ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(kReceiptKeySetting, "");
    });
    canMakePayments_ = store_->canMakePayments();
    if (!canMakePayments_)
        ZPAlertMessage("Device cannot make App Store purchases");
    // Observed even when payments are off now: a payment the store allows later must still
    // reach its handler, or its spinner and callbacks would wait for good.
    std::weak_ptr<ZPIAPManager*> weak = self_;
    store_->setTransactionObserver([weak](const zhost::TransactionUpdate& update) {
        if (const std::shared_ptr<ZPIAPManager*> manager = weak.lock())
            (*manager)->paymentQueueUpdatedTransaction(update);
    });
}

ZPIAPManager::~ZPIAPManager()
{
    store_->setTransactionObserver(nullptr);
}

std::string ZPIAPManager::getIAPProductKeyWithBaseKey(const std::string& baseKey) const
{
    return ZPProduct::iAPPrefix + baseKey;
}

void ZPIAPManager::requestProductsWithIDs(const std::vector<std::string>& baseKeys)
{
    if (!canMakePayments_)
        return;
    std::set<std::string> identifiers;
    for (const std::string& baseKey : baseKeys)
        identifiers.insert(getIAPProductKeyWithBaseKey(baseKey));
    completionHandler = [this](const std::vector<zhost::StoreProduct>&, const std::optional<std::string>&) {
        ZPNotificationManager::sharedManager()->emitNotification(kProductsAvailableNotification, this);
    };
    std::weak_ptr<ZPIAPManager*> weak = self_;
    store_->requestProducts(identifiers, [weak](const zhost::ProductsResponse& response) {
        const std::shared_ptr<ZPIAPManager*> manager = weak.lock();
        if (!manager)
            return;
        if (response.error) {
            (*manager)->requestDidFail(*response.error);
            return;
        }
        (*manager)->productsRequestDidReceiveResponse(response);
        (*manager)->requestDidFinish();
    });
}

void ZPIAPManager::productsRequestDidReceiveResponse(const zhost::ProductsResponse& response)
{
    for (const std::string& identifier : response.invalidIdentifiers)
        availableProducts.erase(identifier);
    if (!response.invalidIdentifiers.empty())
        ZPLogMessage("Invalid product IDs count " + std::to_string(response.invalidIdentifiers.size()));
    for (const zhost::StoreProduct& product : response.products)
        availableProducts[product.identifier] = product;
}

void ZPIAPManager::requestDidFinish()
{
    std::vector<zhost::StoreProduct> products;
    products.reserve(availableProducts.size());
    for (const auto& entry : availableProducts)
        products.push_back(entry.second);
    postCompletion(self_, std::move(products), std::nullopt);
}

void ZPIAPManager::requestDidFail(const std::string& error)
{
    ZPLogMessage("WARNING:  SKProductsRequest failed!" + error);
    postCompletion(self_, {}, error);
}

std::string ZPIAPManager::localizedPrice(const std::string& price, const std::string& localeName,
                                         bool removeUnicodeCurrency, const std::string& currencyCode)
{
    // The locale is taken afresh each call, so a symbol replaced for one price never
    // carries over to the next.
    currencyFormatter.setLocale(localeName);
    currencyFormatter.setCurrencyCode(currencyCode);
    if (removeUnicodeCurrency && currencyFormatter.currencySymbol() != "$")
        currencyFormatter.setCurrencySymbol(" " + currencyFormatter.internationalCurrencySymbol() + " ");
    const std::string formatted = currencyFormatter.stringFromDecimal(price);
    if (formatted.empty())
        return "---";
    if (currencyFormatter.localeIdentifier() == "en_US" || currencyFormatter.currencyCode().empty())
        return formatted;
    return formatted + " " + currencyFormatter.currencyCode();
}

bool ZPIAPManager::buyItemWithSuffix(const std::string& baseKey, ProgressHandler progressHandler)
{
    try {
        if (!store_->canMakePayments())
            return false;
        const std::string identifier = getIAPProductKeyWithBaseKey(baseKey);
        if (availableProducts.find(identifier) == availableProducts.end()) {
            ZPShowMessage("There was an error trying to to find the product to purchase. Please restart and try again.",
                          "Error Purchasing");
            return false;
        }
        const zhost::PaymentId payment = store_->addPayment(identifier);
        if (payment == 0) {
            ZPAlertMessage("Invalid payment = " + identifier);
            return false;
        }
        progressHandlers[payment] = std::move(progressHandler);
        ZPLogMessage("Submitting payment");
        return true;
    } catch (const std::exception&) {
        ZPShowMessage("There was an error trying to purchase. Please restart and try again.", "Error Purchasing");
        return false;
    }
}

void ZPIAPManager::buyItemWithSuffix(const std::string& baseKey, std::function<void()> success,
                                     std::function<void(std::string)> fail)
{
    showSpinner();
    // A payment reported in progress again after a state that took the spinner down must
    // not take it down a second time.
    auto spinnerUp = std::make_shared<bool>(true);
    const auto hideOnce = [spinnerUp] {
        if (*spinnerUp) {
            *spinnerUp = false;
            hideSpinner();
        }
    };
    ProgressHandler handler = [baseKey, success, fail, hideOnce](int state, const std::string& error,
                                                                 const std::string& receipt) {
        switch (state) {
        case zhost::kTransactionPurchasing:
            return;
        case zhost::kTransactionPurchased:
            if (const ReceiptVerifier verifier = verifierSlot()) {
                // The spinner stays until the server has answered: what it grants is the outcome.
                verifier(
                    baseKey, receipt,
                    [success, hideOnce] {
                        if (success)
                            success();
                        hideOnce();
                    },
                    [fail, hideOnce](const std::string& message) {
                        ZPLogMessage("Purchase not granted = " + message);
                        if (fail)
                            fail(message);
                        else
                            ZPShowMessage(message, "Purchase Failed");
                        hideOnce();
                    });
                return;
            }
            if (success)
                success();
            break;
        case zhost::kTransactionFailed:
            ZPLogMessage("Purchase Error = " + error);
            ZPShowMessage(error, "Purchase Failed");
            if (fail)
                fail(kPurchaseFailedMessage);
            break;
        case zhost::kTransactionCancelled:
            ZPLogMessage("IAP Cancelled!");
            if (fail)
                fail(kPurchaseCancelledMessage);
            break;
        default:
            break;
        }
        hideOnce();
    };
    if (sharedZPIAPManager()->buyItemWithSuffix(baseKey, std::move(handler)))
        return;
    // Nothing was submitted, so no outcome will come: the caller hears of the failure as it
    // would of any other, on the main queue after this call has returned.
    zhost::HostRunLoop::main().post([fail, hideOnce] {
        if (fail)
            fail(kPurchaseFailedMessage);
        hideOnce();
    });
}

void ZPIAPManager::buyItemWithSuffix(const std::string& baseKey)
{
    buyItemWithSuffix(baseKey, nullptr, nullptr);
}

void ZPIAPManager::paymentQueueUpdatedTransaction(const zhost::TransactionUpdate& update)
{
    const auto found = progressHandlers.find(update.payment);
    if (found == progressHandlers.end())
        return;
    // Taken out before it runs: an ended payment is never reported twice, and the handler
    // may itself start another purchase.
    const ProgressHandler handler = found->second;
    if (endsPayment(update.state))
        progressHandlers.erase(found);
    if (handler)
        handler(update.state, update.error, update.receipt);
}

void ZPIAPManager::restoreNonConsumables()
{
    store_->restoreCompletedTransactions();
}

void ZPIAPManager::showManageSubscriptions()
{
    ZPPlatform::openURL(kManageSubscriptionsURL);
}
