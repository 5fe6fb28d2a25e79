#pragma once

// The app store (IStore, HostServices.h) on Linux. There is no store: a release build reports
// that the device cannot make purchases (and refuses --dev-store); development builds and tests
// answer from a local store file (docs/formats/dev-store.md).

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Host/HostServices.h"

namespace zhost {

struct HostOptions;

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
    // Whether the text is one of those outcomes.
    static bool isResultText(const std::string& result);

    // Where the key that signs the receipts comes from (a setting the platform layer reads;
    // asked at each purchase). A purchase made while it gives "" carries no receipt.
    static void setReceiptKeySource(std::function<std::string()> source);
    // The receipt of one purchase: {"payload": the purchase's JSON text ("transactionID" 32
    // random hex digits, "productID", "price", "currency", "purchaseDate" in ms), "signature":
    // lower-case hex HMAC-SHA256 of the payload's text under the key}, as compact JSON text.
    static std::string makeReceipt(const std::string& key, const std::string& productIdentifier,
                                   const StoreProduct& product);

    // Where the store file is looked for: --store-file, else $KALOVEX_STORE_FILE, else
    // "DevStore.json" in the bundle.
    static std::string storeFilePath(const HostOptions& options);
    // True in development builds (the ZP_DEVELOPMENT_BUILD option, Foundation/ZPBuild.h).
    static bool isDevelopmentBuild();
    // The store a run uses: the store file in development builds, else the store of a device
    // that cannot make purchases (--dev-store is refused there with one line).
    static std::shared_ptr<IStore> storeFor(const HostOptions& options, bool developmentBuild);
    // Installs storeFor(options, isDevelopmentBuild()) as the registry's store
    // (services().store).
    static void configure(const HostOptions& options);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zhost
