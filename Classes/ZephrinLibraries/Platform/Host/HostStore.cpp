#include "Platform/Host/HostStore.h"

#include "Foundation/ZPBuild.h"

#include <chrono>
#include <cstdlib>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostServices.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"

namespace zhost {

// Named, not anonymous: HostStore::State holds outcomes, and a unity batch would otherwise give
// the class a member of a type with internal linkage.
namespace host_store_detail {

struct Outcome {
    int state = kTransactionFailed;
    std::string error;
    std::string receipt;
};

}  // namespace host_store_detail

namespace {

using host_store_detail::Outcome;

constexpr std::size_t kMaxStoreFileBytes = 1u << 20;
constexpr int kMaxLatencyFrames = 3600;

std::optional<Outcome> parseOutcome(const std::string& text)
{
    if (text == "purchased")
        return Outcome{kTransactionPurchased, {}, {}};
    if (text == "cancelled")
        return Outcome{kTransactionCancelled, {}, {}};
    if (text.rfind("failed:", 0) == 0)
        return Outcome{kTransactionFailed, text.substr(7), {}};
    if (text.rfind("state:", 0) == 0) {
        const std::string number = text.substr(6);
        if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return Outcome{std::atoi(number.c_str()), {}, {}};
    }
    return std::nullopt;
}

std::function<std::string()>& receiptKeySource()
{
    static std::function<std::string()> source;
    return source;
}

std::string hexOf(const unsigned char* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return text;
}

bool isBaseKey(const std::string& key)
{
    return !key.empty() && key.size() <= 100
           && key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-")
                  == std::string::npos;
}

bool isDecimalText(const std::string& text)
{
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    return !whole.empty() && whole.size() <= 15 && whole.find_first_not_of("0123456789") == std::string::npos
           && (point == std::string::npos || (!fraction.empty() && fraction.size() <= 15))
           && fraction.find_first_not_of("0123456789") == std::string::npos;
}

bool isCurrencyCode(const std::string& code)
{
    return code.size() == 3 && code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
}

}  // namespace

struct HostStore::State {
    bool loaded = false;
    std::string loadError;
    bool canMakePayments = false;
    std::map<std::string, StoreProduct> products;  // by base key
    std::set<std::string> invalid;
    std::map<std::string, Outcome> results;
    std::vector<std::string> owned;
    std::optional<std::string> requestError;
    int latencyFrames = 0;
    PaymentId nextPayment = 1;
    std::function<void(const TransactionUpdate&)> observer;

    // The base key of a full store identifier; "" when it is not one of this app's.
    static std::string baseKeyOf(const std::string& identifier)
    {
        const std::string& prefix = HostPaths::storeProductPrefix();
        if (identifier.size() <= prefix.size() || identifier.compare(0, prefix.size(), prefix) != 0)
            return {};
        return identifier.substr(prefix.size());
    }

    // Reads the whole document; on the first fault stops with a reason and changes nothing.
    bool parse(const nlohmann::json& document, std::string& error);
};

bool HostStore::State::parse(const nlohmann::json& document, std::string& error)
{
    if (!document.is_object()) {
        error = "the document is not a JSON object";
        return false;
    }
    State read;
    read.canMakePayments = true;
    if (const auto found = document.find("canMakePayments"); found != document.end()) {
        if (!found->is_boolean()) {
            error = "\"canMakePayments\" is not true or false";
            return false;
        }
        read.canMakePayments = found->get<bool>();
    }

    const auto products = document.find("products");
    if (products == document.end() || !products->is_object()) {
        error = "\"products\" is missing or not an object";
        return false;
    }
    for (const auto& [key, entry] : products->items()) {
        if (!isBaseKey(key)) {
            error = "product key \"" + key + "\" is not a base key (letters, digits, '_' and '-')";
            return false;
        }
        if (!entry.is_object()) {
            error = "product \"" + key + "\" is not an object";
            return false;
        }
        StoreProduct product;
        product.identifier = HostPaths::storeProductPrefix() + key;
        const auto price = entry.find("price");
        if (price != entry.end() && price->is_string())
            product.price = price->get<std::string>();
        else if (price != entry.end() && price->is_number())
            product.price = price->dump();  // 0.99 -> "0.99"; negatives and exponents fail below
        if (!isDecimalText(product.price)) {
            error = "product \"" + key + "\" has no price as a non-negative decimal (\"0.99\")";
            return false;
        }
        for (const char* field : {"currency", "title", "description"}) {
            const auto value = entry.find(field);
            if (value == entry.end())
                continue;
            if (!value->is_string()) {
                error = "product \"" + key + "\": \"" + field + "\" is not a text";
                return false;
            }
            const std::string text = value->get<std::string>();
            if (std::string(field) == "currency") {
                if (!isCurrencyCode(text)) {
                    error = "product \"" + key + "\": currency \"" + text + "\" is not a three-letter code";
                    return false;
                }
                product.currencyCode = text;
            } else if (std::string(field) == "title") {
                product.title = text;
            } else {
                product.description = text;
            }
        }
        read.products[key] = product;
    }

    for (const char* listName : {"invalid", "owned"}) {
        const auto list = document.find(listName);
        if (list == document.end())
            continue;
        if (!list->is_array()) {
            error = std::string("\"") + listName + "\" is not a list";
            return false;
        }
        for (const auto& item : *list) {
            if (!item.is_string() || !isBaseKey(item.get<std::string>())) {
                error = std::string("\"") + listName + "\" holds something other than a base key";
                return false;
            }
            const std::string key = item.get<std::string>();
            if (std::string(listName) == "invalid") {
                read.invalid.insert(key);
            } else if (!read.products.count(key)) {
                error = "\"owned\" names \"" + key + "\", which is not among the products";
                return false;
            } else {
                read.owned.push_back(key);
            }
        }
    }

    if (const auto results = document.find("results"); results != document.end()) {
        if (!results->is_object()) {
            error = "\"results\" is not an object";
            return false;
        }
        for (const auto& [key, value] : results->items()) {
            if (!read.products.count(key)) {
                error = "\"results\" names \"" + key + "\", which is not among the products";
                return false;
            }
            std::optional<Outcome> outcome;
            if (value.is_string())
                outcome = parseOutcome(value.get<std::string>());
            if (!outcome) {
                error = "result of \"" + key + "\" is not purchased, cancelled, failed:<message> or state:<n>";
                return false;
            }
            read.results[key] = *outcome;
        }
    }

    if (const auto requestError = document.find("requestError"); requestError != document.end()) {
        if (requestError->is_string())
            read.requestError = requestError->get<std::string>();
        else if (!requestError->is_null()) {
            error = "\"requestError\" is neither null nor a text";
            return false;
        }
    }

    if (const auto latency = document.find("latencyFrames"); latency != document.end()) {
        if (!latency->is_number_integer() || latency->get<long long>() < 0
            || latency->get<long long>() > kMaxLatencyFrames) {
            error = "\"latencyFrames\" is not a whole number from 0 to " + std::to_string(kMaxLatencyFrames);
            return false;
        }
        read.latencyFrames = latency->get<int>();
    }

    read.loaded = true;
    *this = std::move(read);
    return true;
}

namespace {

nlohmann::json readDocument(const std::string& path, std::string& error)
{
    // A regular file only: a pipe named here would hold the start-up for good.
    std::string text;
    const zpfile::ReadResult read = zpfile::readRegularFile(path, kMaxStoreFileBytes, text);
    if (read != zpfile::ReadResult::Ok) {
        error = "cannot be opened (" + zpfile::describe(read, kMaxStoreFileBytes) + ")";
        return nullptr;
    }
    nlohmann::json document = ZPJSON::parseOutside(text);
    if (document.is_discarded()) {
        error = ZPJSON::nestsAtMost(text, ZPJSON::kMaxOutsideDepth)
                    ? "is not valid JSON"
                    : "nests deeper than " + std::to_string(ZPJSON::kMaxOutsideDepth) + " levels";
        return nullptr;
    }
    return document;
}

// Runs fn on the main queue after the store's latency.
void deliverLater(int latencyFrames, std::function<void()> fn)
{
    if (latencyFrames <= 0)
        HostRunLoop::main().post(std::move(fn));
    else
        HostRunLoop::main().scheduleOnce(latencyFrames / HostRunLoop::kRefreshRate, std::move(fn));
}

void notifyObserver(const std::weak_ptr<HostStore::State>& weak, const TransactionUpdate& update);

}  // namespace

HostStore::HostStore(const std::string& filePath) : state_(std::make_shared<State>())
{
    std::string error;
    const nlohmann::json document = readDocument(filePath, error);
    if (!error.empty()) {
        state_->loadError = "the store file " + filePath + " " + error;
        ZPPrintLine("HostStore: " + state_->loadError + "; no purchases can be made");
        return;
    }
    if (!state_->parse(document, error)) {
        state_->loadError = "the store file " + filePath + ": " + error;
        ZPPrintLine("HostStore: " + state_->loadError + "; no purchases can be made");
    }
}

HostStore::HostStore(const nlohmann::json& document, const std::string& sourceName) : state_(std::make_shared<State>())
{
    std::string error;
    if (!state_->parse(document, error)) {
        state_->loadError = sourceName + ": " + error;
        ZPPrintLine("HostStore: " + state_->loadError + "; no purchases can be made");
    }
}

HostStore::~HostStore() = default;

bool HostStore::loaded() const
{
    return state_->loaded;
}

const std::string& HostStore::loadError() const
{
    return state_->loadError;
}

bool HostStore::canMakePayments()
{
    return state_->loaded && state_->canMakePayments;
}

void HostStore::requestProducts(const std::set<std::string>& identifiers,
                                std::function<void(const ProductsResponse&)> done)
{
    services().journal->append({{"event", "store.request"}, {"products", identifiers}});
    ProductsResponse response;
    if (state_->requestError) {
        response.error = *state_->requestError;
    } else {
        for (const std::string& identifier : identifiers) {
            const std::string key = State::baseKeyOf(identifier);
            const auto product = state_->products.find(key);
            if (!state_->loaded || state_->invalid.count(key) || product == state_->products.end())
                response.invalidIdentifiers.push_back(identifier);
            else
                response.products.push_back(product->second);
        }
    }
    if (!done)
        return;
    deliverLater(state_->latencyFrames, [done = std::move(done), response = std::move(response)] { done(response); });
}

PaymentId HostStore::addPayment(const std::string& productIdentifier)
{
    if (!canMakePayments())
        return 0;
    const PaymentId payment = state_->nextPayment++;
    const std::string key = State::baseKeyOf(productIdentifier);
    Outcome outcome{kTransactionFailed, "No result for " + key + " in the store file", {}};
    if (!state_->products.count(key))
        outcome.error = "Unknown product " + productIdentifier;
    else if (const auto result = state_->results.find(key); result != state_->results.end())
        outcome = result->second;
    // A purchase carries the store's receipt, signed now with the key in force.
    if (outcome.state == kTransactionPurchased && state_->products.count(key)) {
        const std::string receiptKey = receiptKeySource() ? receiptKeySource()() : std::string();
        if (!receiptKey.empty())
            outcome.receipt = makeReceipt(receiptKey, productIdentifier, state_->products.at(key));
    }
    services().journal->append({{"event", "store.payment"},
             {"product", productIdentifier},
             {"payment", payment},
             {"state", outcome.state},
             {"error", outcome.error}});

    const std::weak_ptr<State> weak = state_;
    HostRunLoop::main().post([weak, payment, productIdentifier] {
        notifyObserver(weak, {payment, productIdentifier, kTransactionPurchasing, {}, {}});
    });
    deliverLater(state_->latencyFrames, [weak, payment, productIdentifier, outcome] {
        notifyObserver(weak, {payment, productIdentifier, outcome.state, outcome.error, outcome.receipt});
    });
    return payment;
}

void HostStore::setTransactionObserver(std::function<void(const TransactionUpdate&)> observer)
{
    state_->observer = std::move(observer);
}

void HostStore::restoreCompletedTransactions()
{
    services().journal->append({{"event", "store.restore"}, {"products", state_->owned}});
    if (!canMakePayments())
        return;
    const std::weak_ptr<State> weak = state_;
    for (const std::string& key : state_->owned) {
        const std::string identifier = HostPaths::storeProductPrefix() + key;
        deliverLater(state_->latencyFrames,
                     [weak, identifier] { notifyObserver(weak, {0, identifier, kTransactionRestored, {}, {}}); });
    }
}

void HostStore::setReceiptKeySource(std::function<std::string()> source)
{
    receiptKeySource() = std::move(source);
}

std::string HostStore::makeReceipt(const std::string& key, const std::string& productIdentifier,
                                   const StoreProduct& product)
{
    unsigned char random[16];
    if (RAND_bytes(random, sizeof(random)) != 1)
        return {};
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::string payload = nlohmann::json{{"transactionID", hexOf(random, sizeof(random))},
                                               {"productID", productIdentifier},
                                               {"price", product.price},
                                               {"currency", product.currencyCode},
                                               {"purchaseDate", static_cast<long long>(now.count())}}
                                    .dump();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), mac, &length) == nullptr)
        return {};
    return nlohmann::json{{"payload", payload}, {"signature", hexOf(mac, length)}}.dump();
}

bool HostStore::isResultText(const std::string& result)
{
    return parseOutcome(result).has_value();
}

bool HostStore::setResult(const std::string& baseKey, const std::string& result)
{
    const std::optional<Outcome> outcome = parseOutcome(result);
    if (!outcome || !state_->products.count(baseKey))
        return false;
    state_->results[baseKey] = *outcome;
    return true;
}

namespace {

void notifyObserver(const std::weak_ptr<HostStore::State>& weak, const TransactionUpdate& update)
{
    const std::shared_ptr<HostStore::State> state = weak.lock();
    if (!state || !state->observer)
        return;
    // A copy: the observer may replace itself while it runs.
    const auto observer = state->observer;
    observer(update);
}

// The store of a device that may not pay: no products, no payments, nothing to restore.
class UnavailableStore final : public IStore {
public:
    bool canMakePayments() override { return false; }
    void requestProducts(const std::set<std::string>& identifiers,
                         std::function<void(const ProductsResponse&)> done) override
    {
        if (!done)
            return;
        ProductsResponse response;
        response.invalidIdentifiers.assign(identifiers.begin(), identifiers.end());
        HostRunLoop::main().post([done = std::move(done), response = std::move(response)] { done(response); });
    }
    PaymentId addPayment(const std::string&) override { return 0; }
    void setTransactionObserver(std::function<void(const TransactionUpdate&)>) override {}
    void restoreCompletedTransactions() override {}
};

}  // namespace

std::string HostStore::storeFilePath(const HostOptions& options)
{
    if (std::string path = options.value("store-file"); !path.empty())
        return path;
    if (const char* path = std::getenv("KALOVEX_STORE_FILE"); path != nullptr && *path != '\0')
        return path;
    return HostPaths::bundle() + "/DevStore.json";
}

bool HostStore::isDevelopmentBuild()
{
    return ZP_DEVELOPMENT_BUILD != 0;
}

std::shared_ptr<IStore> HostStore::storeFor(const HostOptions& options, bool developmentBuild)
{
    if (!developmentBuild) {
        // A store file grants purchases without any payment: a release build never reads one.
        const char* fromEnvironment = std::getenv("KALOVEX_STORE_FILE");
        if (options.has("dev-store"))
            ZPPrintLine("HostStore: --dev-store is refused in a release build; no purchases can be made");
        else if (options.has("store-file") || (fromEnvironment != nullptr && *fromEnvironment != '\0'))
            ZPPrintLine("HostStore: a release build reads no store file; no purchases can be made");
        return makeUnavailableStore();
    }
    return std::make_shared<HostStore>(storeFilePath(options));
}

void HostStore::configure(const HostOptions& options)
{
    Services chosen;
    chosen.store = storeFor(options, isDevelopmentBuild());
    zhost::install(std::move(chosen));
}

std::shared_ptr<IStore> makeUnavailableStore()
{
    return std::make_shared<UnavailableStore>();
}

}  // namespace zhost
