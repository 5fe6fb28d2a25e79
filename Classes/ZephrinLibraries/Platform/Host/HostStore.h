#pragma once

// The app store as the store manager uses it: product details, payments with their outcome,
// and the restore of earlier purchases. On Linux there is no store: a release build reports
// that the device cannot make purchases; development builds, tests and runs with
// --dev-store answer from a local store file (docs/formats/dev-store.md).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zhost {

struct HostOptions;

// One product as the store describes it.
struct StoreProduct {
    std::string identifier;    // the full store identifier ("com.kalovex.game.coins100")
    std::string price;         // a non-negative decimal text ("0.99")
    std::string currencyCode;  // "USD"; "" = the user's own currency
    std::string title;
    std::string description;
};

// The answer to one product request.
struct ProductsResponse {
    std::vector<StoreProduct> products;
    std::vector<std::string> invalidIdentifiers;
    // Set when the request failed; products and invalid identifiers are then empty.
    std::optional<std::string> error;
};

// A payment's state as the store reports it.
enum StoreTransactionState : int {
    kTransactionPurchasing = 0,
    kTransactionPurchased = 1,
    kTransactionFailed = 2,
    kTransactionCancelled = 3,
    kTransactionRestored = 4,  // an earlier purchase given back by a restore; no payment of this run
};

using PaymentId = std::uint64_t;  // 0 = no payment

struct TransactionUpdate {
    PaymentId payment = 0;
    std::string productIdentifier;
    int state = kTransactionPurchasing;  // a StoreTransactionState, or another number the store sends
    std::string error;                   // for kTransactionFailed
};

// Every answer arrives on the main queue (HostRunLoop::main()), never inside the call.
struct IStore {
    virtual ~IStore() = default;
    // Whether the device may pay at this moment.
    virtual bool canMakePayments() = 0;
    // Asks for the details of the products with these identifiers; done runs once.
    virtual void requestProducts(const std::set<std::string>& identifiers,
                                 std::function<void(const ProductsResponse&)> done) = 0;
    // Submits a payment for the product; its states go to the transaction observer.
    // 0 when no payment could be made.
    virtual PaymentId addPayment(const std::string& productIdentifier) = 0;
    // Hears every transaction update; an empty function stops listening.
    virtual void setTransactionObserver(std::function<void(const TransactionUpdate&)> observer) = 0;
    // Reports the earlier purchases to the observer as kTransactionRestored.
    virtual void restoreCompletedTransactions() = 0;
};

// The store read from a local store file. A file that is missing or malformed is reported
// (log line) and leaves a store that cannot take payments; nothing in it is half used.
class HostStore final : public IStore {
public:
    // Reads the file now.
    explicit HostStore(const std::string& filePath);
    // The same from a document already parsed (sourceName names it in log lines).
    HostStore(const nlohmann::json& document, const std::string& sourceName);
    ~HostStore() override;
    HostStore(const HostStore&) = delete;
    HostStore& operator=(const HostStore&) = delete;

    // Whether the file was read and is well formed; when false, why.
    bool loaded() const;
    const std::string& loadError() const;

    bool canMakePayments() override;
    void requestProducts(const std::set<std::string>& identifiers,
                         std::function<void(const ProductsResponse&)> done) override;
    PaymentId addPayment(const std::string& productIdentifier) override;
    void setTransactionObserver(std::function<void(const TransactionUpdate&)> observer) override;
    void restoreCompletedTransactions() override;

    // Replaces the outcome of later payments for the base key: "purchased", "cancelled",
    // "failed:<message>" or "state:<n>". False (nothing changed) for any other text.
    bool setResult(const std::string& baseKey, const std::string& result);

    // Where the store file is looked for: --store-file, else $KALOVEX_STORE_FILE, else
    // "DevStore.json" in the bundle.
    static std::string storeFilePath(const HostOptions& options);
    // True in development builds (no NDEBUG, or ZP_DEV_STORE defined).
    static bool isDevelopmentBuild();
    // The store a run uses: the store file in development builds or with --dev-store, else
    // the store of a device that cannot make purchases.
    static std::shared_ptr<IStore> storeFor(const HostOptions& options, bool developmentBuild);
    // Installs storeFor(options, isDevelopmentBuild()).
    static void configure(const HostOptions& options);

    // The process-wide store; until one is installed, one that cannot make purchases.
    static std::shared_ptr<IStore> shared();
    static void install(std::shared_ptr<IStore> store);
    // A store that refuses every payment: canMakePayments() is false.
    static std::shared_ptr<IStore> makeUnavailableStore();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zhost
