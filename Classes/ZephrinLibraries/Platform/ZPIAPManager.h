#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/HostServices.h"
#include "Platform/ZPCurrencyFormatter.h"

// The in-app purchase layer: product details from the store, display prices, purchases
// with their callbacks, the restore of earlier purchases and the subscription page.
// Callers name products by base key ("coins100"); the store identifier is formed here.
// Main thread only.
class ZPIAPManager {
public:
    // A payment's progress: 0 in progress, 1 purchased, 2 failed (with the store's error),
    // 3 cancelled by the user, anything else as the store sends it.
    // A purchase (state 1) comes with the store's receipt ("" when the store signs none).
    using ProgressHandler = std::function<void(int state, const std::string& error, const std::string& receipt)>;
    // Hands a purchase's receipt to whoever grants it (the game's server), which answers once:
    // verified, or refused with a message for the player.
    using ReceiptVerifier =
        std::function<void(const std::string& baseKey, const std::string& receipt, std::function<void()> verified,
                           std::function<void(std::string message)> refused)>;
    // The end of a product request: the products known so far, or none and the error.
    using CompletionHandler =
        std::function<void(const std::vector<zhost::StoreProduct>& products, const std::optional<std::string>& error)>;

    // The busy spinner shown while a purchase runs. The screens layer installs its quick
    // spinner here (each show counted, each hide taking one away); until then nothing shows.
    struct Spinner {
        std::function<void()> show;
        std::function<void()> hide;
    };
    static void setSpinner(Spinner spinner);
    // The game installs its server's check here. While one is installed a purchase succeeds
    // only once its receipt is verified; a refusal ends it in the failure callback with the
    // verifier's message. Without one (a host with no server) a purchase succeeds as the
    // store reports it.
    static void setReceiptVerifier(ReceiptVerifier verifier);
    // The setting holding the key the development store signs its receipts with (level 3,
    // from the local game server's descriptor; never logged).
    static constexpr const char* kReceiptKeySetting = "ZP_Dev_Store_Receipt_Key";

    // The notification posted when a product request has ended (payload: the manager).
    static constexpr const char* kProductsAvailableNotification = "ZP_IAP_MANAGER_PRODUCTS_AVAILABLE";
    // The store's subscription management page (a product setting).
    static constexpr const char* kManageSubscriptionsURL = "https://apps.apple.com/account/subscriptions";
    // What the failure callback hears.
    static constexpr const char* kPurchaseFailedMessage = "Unable to connect to iTunes, please try again later!";
    static constexpr const char* kPurchaseCancelledMessage = "User Cancelled iAP";

    // The one instance over the process-wide store, made on first use and never destroyed.
    static ZPIAPManager* sharedZPIAPManager();

    // Reads whether the store allows payments now and, when it does, observes its payments.
    explicit ZPIAPManager(std::shared_ptr<zhost::IStore> store);
    ~ZPIAPManager();
    ZPIAPManager(const ZPIAPManager&) = delete;
    ZPIAPManager& operator=(const ZPIAPManager&) = delete;

    // Whether the device allowed payments when the manager was made.
    bool canMakePayments() const { return canMakePayments_; }

    // "<lower-case bundle identifier>.<base key>"
    std::string getIAPProductKeyWithBaseKey(const std::string& baseKey) const;

    // Asks the store for these products' details (nothing when payments are not allowed).
    void requestProductsWithIDs(const std::vector<std::string>& baseKeys);

    // The price (a decimal text) in the locale's currency style; outside "en_US" the currency
    // code follows after one space. With removeUnicodeCurrency a symbol other than "$"
    // becomes the international one with a space on each side. currencyCode: the product's
    // currency when it is not the locale's own ("" = the locale's). "---" for a price that is
    // not a decimal number.
    std::string localizedPrice(const std::string& price, const std::string& localeName, bool removeUnicodeCurrency,
                               const std::string& currencyCode = {});

    // Starts a payment; the handler hears its progress. False when nothing was submitted
    // (payments not allowed, product unknown, no payment made); the handler is then not kept.
    bool buyItemWithSuffix(const std::string& baseKey, ProgressHandler progressHandler);
    // The purchase the game uses: shows the spinner; when the purchase ends (or could not
    // start) exactly one of the callbacks runs, on the main queue and never inside this call
    // (either may be empty), and the spinner goes again.
    static void buyItemWithSuffix(const std::string& baseKey, std::function<void()> success,
                                  std::function<void(std::string)> fail);
    static void buyItemWithSuffix(const std::string& baseKey);

    void restoreNonConsumables();
    void showManageSubscriptions();

    // The store's answers.
    void productsRequestDidReceiveResponse(const zhost::ProductsResponse& response);
    void requestDidFinish();
    void requestDidFail(const std::string& error);
    void paymentQueueUpdatedTransaction(const zhost::TransactionUpdate& update);

    ZPCurrencyFormatter currencyFormatter;
    // Store identifier -> the store's product, filled by product responses.
    std::map<std::string, zhost::StoreProduct> availableProducts;
    std::map<std::string, zhost::StoreProduct>& validProducts() { return availableProducts; }
    CompletionHandler completionHandler;
    // Payment -> its progress handler, until the payment has ended.
    std::map<zhost::PaymentId, ProgressHandler> progressHandlers;

private:
    std::shared_ptr<zhost::IStore> store_;
    bool canMakePayments_ = false;
    // Store callbacks hold this weakly, so none reaches a manager that has gone.
    std::shared_ptr<ZPIAPManager*> self_;
};
