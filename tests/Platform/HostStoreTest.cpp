/*
 * Checks the host store end to end: how it judges its JSON document, answers product requests,
 * reports payments and restores, attaches receipts, and whether a release or a development build
 * uses it at all. The fixture installs a virtual clock and fake services for each test, and
 * deferred answers arrive only while a test turns the main run loop by hand. Tests of the store's
 * behaviour therefore build a store, register a callback, make calls, pump the loop and then look
 * at what arrived. Tests of faults capture standard output, because the store reports its refusals
 * there as log lines.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "FakeServices.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostOptions.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPProduct.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "RunHostMain.h"

namespace {

using zhost::HostStore;

// The clock and the run loop are process-wide, so the fixture sets up before each test what the
// test needs and takes the clock away afterwards. Helpers are static because they use no state of
// the test object.
class HostStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        fakes_ = zptest::FakeServices::install();
    }
    // Without this the virtual clock would stay current for tests that run later in the same
    // process.
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    // Turns the loop a given number of times instead of waiting for real time. A test can thus
    // look between two turns and tell an answer given too early from one given after the latency.
    static void pump(int iterations)
    {
        for (int i = 0; i < iterations; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    // Puts a file into the temporary home of the process and returns its full path. An existing
    // file of that name is truncated, so a loop over cases can use one name again and again.
    static std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = zptest::processHome().file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone opens the path to read. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Makes the store, keeping its log line out of the test output.
    static std::shared_ptr<HostStore> quietStore(const nlohmann::json& document, std::string* log = nullptr)
    {
        // Only one capture of standard output can be active at a time, so this helper must not be
        // called between a test's own CaptureStdout and GetCapturedStdout.
        testing::internal::CaptureStdout();
        auto store = std::make_shared<HostStore>(document, "test store");
        const std::string text = testing::internal::GetCapturedStdout();
        if (log)
            *log = text;
        return store;
    }

    // Store documents name products by base key, while the store's calls take full identifiers.
    // This makes the second from the first, so a document's "coins100" is asked for as the prefix
    // followed by "coins100".
    static std::string id(const std::string& baseKey) { return ZPProduct::iAPPrefix + baseKey; }

    // Kept as a member so that the tests can read the journal in which requests and payments are
    // recorded.
    zptest::FakeServices fakes_;
};

// A store whose file has any of these faults must still construct, say why in its log line, and
// then refuse to take payments.
TEST_F(HostStoreTest, AFaultyStoreFileTakesNoPayments)
{
    struct Case {
        const char* what;
        // A string of its own rather than a pointer, because the deeply nested case is put
        // together at run time.
        std::string text;  // file content
        const char* reason;  // part of the log line
    };
    // Every case has its own log fragment, so a file refused for the wrong reason fails the test
    // too. Some values look usable at first sight: "1e3" would read as 1000 in a general number
    // parser, but counts as no price here. The last case is balanced JSON, with 100000 brackets
    // opened and closed, so that only its depth can be at fault.
    const std::vector<Case> cases = {
        {"not JSON", "{\"products\": {", "is not valid JSON"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"no products", "{}", "\"products\" is missing"},
        {"product not an object", R"({"products": {"coins100": "0.99"}})", "is not an object"},
        {"no price", R"({"products": {"coins100": {}}})", "has no price"},
        {"negative price", R"({"products": {"coins100": {"price": -1}}})", "has no price"},
        {"exponent price", R"({"products": {"coins100": {"price": "1e3"}}})", "has no price"},
        {"price with a comma", R"({"products": {"coins100": {"price": "0,99"}}})", "has no price"},
        {"bad currency", R"({"products": {"coins100": {"price": "1", "currency": "usd"}}})", "three-letter"},
        {"bad key", R"({"products": {"../coins": {"price": "1"}}})", "is not a base key"},
        {"unknown result product", R"({"products": {"a": {"price": "1"}}, "results": {"b": "purchased"}})",
         "not among the products"},
        {"unknown result text", R"({"products": {"a": {"price": "1"}}, "results": {"a": "won"}})",
         "is not purchased"},
        {"unknown owned product", R"({"products": {"a": {"price": "1"}}, "owned": ["b"]})", "not among the products"},
        {"invalid not a list", R"({"products": {"a": {"price": "1"}}, "invalid": "b"})", "is not a list"},
        {"payments not a bool", R"({"products": {}, "canMakePayments": "yes"})", "canMakePayments"},
        {"latency out of range", R"({"products": {}, "latencyFrames": -1})", "latencyFrames"},
        {"request error a number", R"({"products": {}, "requestError": 5})", "requestError"},
        {"nested too deep", R"({"products": {}, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "nests deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("store.json", c.text);
        // The file is read in the constructor, so the capture has to surround the construction.
        testing::internal::CaptureStdout();
        HostStore store(path);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(store.loaded());
        EXPECT_FALSE(store.canMakePayments());
        // A payment id of 0 means that no payment was started. Several of the cases do list "a" as
        // a product, so there the refusal comes from the faulty file and not from an unknown
        // product.
        EXPECT_EQ(store.addPayment(id("a")), 0u);
        EXPECT_NE(log.find("HostStore: the store file " + path), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }

    // A path with no file behind it has no content to list in the table, so it is checked apart.
    // It ends in the same state, a store that cannot pay, with its own reason in the log.
    testing::internal::CaptureStdout();
    HostStore missing(zptest::processHome().file("no-such-store.json"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing.canMakePayments());
    EXPECT_NE(log.find("cannot be opened"), std::string::npos) << log;
}

TEST_F(HostStoreTest, OnlyARegularFileIsReadAsTheStoreFile)
{
    // A pipe named by --store-file or KALOVEX_STORE_FILE would hold the start-up for good.
    const std::string pipe = zptest::processHome().file("store.fifo");
    ::unlink(pipe.c_str());
    // mkfifo fails when the name exists, hence the unlink before it, which removes a pipe left by
    // an earlier run. No one writes to this pipe, so an ordinary blocking open for reading would
    // hang here rather than fail.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    HostStore store(pipe);
    const std::string log = testing::internal::GetCapturedStdout();
    ::unlink(pipe.c_str());
    EXPECT_FALSE(store.loaded());
    // The reason in brackets tells this refusal apart from that of a file which does not exist.
    EXPECT_NE(log.find("HostStore: the store file " + pipe + " cannot be opened (not a regular file)"), std::string::npos)
        << log;
}

TEST_F(HostStoreTest, AnOversizedFileIsRefused)
{
    // The padding is 2u << 20, or 2097152 characters. The document is otherwise well formed and
    // has a products object, so its size is the only ground for refusing it.
    const std::string path = writeFile("big.json", "{\"products\": {}, \"pad\": \"" + std::string(2u << 20, 'x') + "\"}");
    testing::internal::CaptureStdout();
    HostStore store(path);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(store.loaded());
    EXPECT_NE(log.find("larger than"), std::string::npos) << log;
}

TEST_F(HostStoreTest, RequestsAnswerOnTheMainQueueAfterTheLatency)
{
    // One price is a JSON number and the other a string, since a document may use either. The
    // product goldpass is listed with a price and also under "invalid", which must win.
    auto store = quietStore({{"products", {{"coins100", {{"price", 0.99}, {"currency", "USD"}, {"title", "Coins"}}},
                                           {"goldpass", {{"price", "4.99"}}}}},
                             {"invalid", {"goldpass"}},
                             {"latencyFrames", 3}});
    ASSERT_TRUE(store->loaded()) << store->loadError();
    int answers = 0;
    zhost::ProductsResponse response;
    // One identifier is good and three are not, each for another reason: goldpass is declared
    // invalid, rubies80 is not in the document, and the last does not carry the game's prefix.
    store->requestProducts({id("coins100"), id("goldpass"), id("rubies80"), "com.other.app.coins100"},
                           [&](const zhost::ProductsResponse& r) {
                               // Counting the calls, rather than just keeping the response, also
                               // catches an answer that is delivered twice.
                               ++answers;
                               response = r;
                           });
    EXPECT_EQ(answers, 0) << "never inside the call";
    // With a latency of 3 frames, three turns must not yet bring the answer. Two more must, which
    // leaves a turn of slack so that the test does not fix the exact one.
    pump(3);
    EXPECT_EQ(answers, 0);
    pump(2);
    ASSERT_EQ(answers, 1);
    ASSERT_EQ(response.products.size(), 1u);
    EXPECT_EQ(response.products[0].identifier, id("coins100"));
    // The number 0.99 of the document comes back as text, without digits added by a conversion
    // from floating point.
    EXPECT_EQ(response.products[0].price, "0.99");
    EXPECT_EQ(response.products[0].currencyCode, "USD");
    EXPECT_EQ(response.products[0].title, "Coins");
    EXPECT_EQ(response.invalidIdentifiers.size(), 3u);
    EXPECT_FALSE(response.error);
    EXPECT_EQ(fakes_.journal->events("store.request").size(), 1u);
}

TEST_F(HostStoreTest, TheShippedStoreFileListsEveryProductTheGameAsksFor)
{
    testing::internal::CaptureStdout();
    auto store = std::make_shared<HostStore>(zptest::sourceDir() + "/Resources/DevStore.json");
    // The text is not needed, but this call is what ends the capture.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(store->loaded()) << store->loadError();
    // A set drops duplicates, so the final comparison of sizes counts distinct identifiers.
    std::set<std::string> asked;
    for (const std::string& product : ZPProduct::iAPItems)
        asked.insert(id(product));
    std::optional<zhost::ProductsResponse> response;
    store->requestProducts(asked, [&](const zhost::ProductsResponse& r) { response = r; });
    // Ten turns are an upper bound on the latency that the file may ask for.
    pump(10);
    ASSERT_TRUE(response);
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the identifiers that are missing from the file.
    EXPECT_EQ(response->invalidIdentifiers, std::vector<std::string>());
    EXPECT_EQ(response->products.size(), asked.size());
}

TEST_F(HostStoreTest, PaymentsReportProgressThenTheirOutcome)
{
    // The product rubies80 has a price but no entry under "results", so it can be asked for but
    // has no outcome to report.
    auto store = quietStore({{"products",
                              {{"coins100", {{"price", "0.99"}}},
                               {"goldpass", {{"price", "4.99"}}},
                               {"rubies80", {{"price", "0.99"}}}}},
                             {"results", {{"coins100", "purchased"}, {"goldpass", "failed:Card declined"}}}});
    std::vector<zhost::TransactionUpdate> updates;
    store->setTransactionObserver([&](const zhost::TransactionUpdate& update) { updates.push_back(update); });

    const zhost::PaymentId first = store->addPayment(id("coins100"));
    const zhost::PaymentId second = store->addPayment(id("goldpass"));
    const zhost::PaymentId noResult = store->addPayment(id("rubies80"));
    // An unknown product is not turned away at the call. It gets an id and fails later through the
    // observer, unlike a payment at a store that cannot pay, which gives 0.
    const zhost::PaymentId unknown = store->addPayment(id("everything1"));
    // Nothing may reach the observer inside addPayment, since the caller does not have the payment
    // id yet.
    EXPECT_TRUE(updates.empty());
    pump(2);

    struct Expected {
        zhost::PaymentId payment;
        int finalState;
        std::string error;
    };
    const std::vector<Expected> expected = {
        {first, zhost::kTransactionPurchased, ""},
        {second, zhost::kTransactionFailed, "Card declined"},
        {noResult, zhost::kTransactionFailed, "No result for rubies80 in the store file"},
        {unknown, zhost::kTransactionFailed, "Unknown product " + id("everything1")},
    };
    // Four payments with two updates each, purchasing and then the final state, make 8.
    ASSERT_EQ(updates.size(), 8u);
    // Updates are sorted out by payment id, so the test requires an order within each payment but
    // not between different payments.
    for (const Expected& e : expected) {
        std::vector<zhost::TransactionUpdate> mine;
        for (const auto& update : updates)
            if (update.payment == e.payment)
                mine.push_back(update);
        ASSERT_EQ(mine.size(), 2u) << e.payment;
        EXPECT_EQ(mine[0].state, zhost::kTransactionPurchasing);
        EXPECT_EQ(mine[1].state, e.finalState);
        // For a result such as "failed:Card declined" the part after the colon is the error text
        // that the observer gets.
        EXPECT_EQ(mine[1].error, e.error);
    }
    // Failed and unknown payments are recorded in the journal as well, not just the successful
    // one.
    EXPECT_EQ(fakes_.journal->events("store.payment").size(), 4u);
}

TEST_F(HostStoreTest, ResultsCanBeReplacedAtRunTime)
{
    auto store = quietStore({{"products", {{"coins100", {{"price", "0.99"}}}}}});
    // The form "state:" with a number makes that number the final state as it stands, so a test
    // can send the game a state for which there is no named constant.
    EXPECT_TRUE(store->setResult("coins100", "state:7"));
    // Rejected for three different reasons: a word that is no result, a state without its number,
    // and a product the document does not have.
    EXPECT_FALSE(store->setResult("coins100", "refunded"));
    EXPECT_FALSE(store->setResult("coins100", "state:"));
    EXPECT_FALSE(store->setResult("goldpass", "purchased")) << "not a product of the file";
    std::vector<int> states;
    store->setTransactionObserver([&](const zhost::TransactionUpdate& update) { states.push_back(update.state); });
    store->addPayment(id("coins100"));
    pump(2);
    // The 7 also shows that the rejected calls left the accepted result in place.
    EXPECT_EQ(states, (std::vector<int>{zhost::kTransactionPurchasing, 7}));
}

// Work already queued must neither keep the store alive nor reach it once it has been destroyed.
TEST_F(HostStoreTest, AStoreThatIsGoneCallsNoOneBack)
{
    auto store = quietStore({{"products", {{"coins100", {{"price", "0.99"}}}}},
                             {"results", {{"coins100", "purchased"}}},
                             {"owned", {"coins100"}}});
    int calls = 0;
    store->setTransactionObserver([&](const zhost::TransactionUpdate&) { ++calls; });
    store->addPayment(id("coins100"));
    store->restoreCompletedTransactions();
    // This drops the test's reference while a payment and a restore are both still waiting for the
    // loop. The turns that follow run whatever was queued for them.
    store.reset();
    pump(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(HostStoreTest, ARestoreReportsTheOwnedProducts)
{
    auto store = quietStore({{"products", {{"goldpass", {{"price", "4.99"}}}, {"coins100", {{"price", "0.99"}}}}},
                             {"owned", {"goldpass"}}});
    std::vector<zhost::TransactionUpdate> updates;
    store->setTransactionObserver([&](const zhost::TransactionUpdate& update) { updates.push_back(update); });
    // Only goldpass is owned, so coins100 must not show up although it is a product too.
    store->restoreCompletedTransactions();
    pump(2);
    ASSERT_EQ(updates.size(), 1u);
    // A restored product belongs to no payment made here, so its payment id is 0. It also comes as
    // a single update, with no purchasing step before it.
    EXPECT_EQ(updates[0].payment, 0u);
    EXPECT_EQ(updates[0].productIdentifier, id("goldpass"));
    EXPECT_EQ(updates[0].state, zhost::kTransactionRestored);
}

TEST_F(HostStoreTest, AFailingRequestGivesTheErrorAndNoProducts)
{
    // The product exists in the document, so the empty list below comes from the request error and
    // not from an unknown identifier.
    auto store = quietStore({{"products", {{"coins100", {{"price", "0.99"}}}}}, {"requestError", "offline"}});
    std::optional<zhost::ProductsResponse> response;
    store->requestProducts({id("coins100")}, [&](const zhost::ProductsResponse& r) { response = r; });
    // One turn is enough because the document sets no latency.
    pump(1);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error, std::optional<std::string>("offline"));
    EXPECT_TRUE(response->products.empty());
}

// Runs the choice of store for both kinds of build, with the file named on the command line, in
// the environment or not at all.
TEST_F(HostStoreTest, OnlyDevelopmentBuildsReadTheFile)
{
    const std::string file = zptest::fixturesDir() + "/dev-store/basic.json";
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // The kind of build is handed to storeFor as an argument, so the release behaviour can be
        // tested from a development build.
        bool developmentBuild;
        bool fromEnvironment;
        bool canPay;
        std::string log;
    };
    // The log is compared as a whole, down to the newline, so a second line or a message in a
    // quiet case fails the test.
    const std::string ignored = "HostStore: a release build reads no store file; no purchases can be made\n";
    const std::string refused = "HostStore: --dev-store is refused in a release build; no purchases can be made\n";
    const std::vector<Case> cases = {
        {"release, file named", {"--store-file", file}, false, false, false, ignored},
        {"release, file in the environment", {}, false, true, false, ignored},
        {"release, nothing named", {}, false, false, false, ""},
        {"release with --dev-store", {"--dev-store", "--store-file", file}, false, false, false, refused},
        {"release with --dev-store, file in the environment", {"--dev-store"}, false, true, false, refused},
        {"development build", {"--store-file", file}, true, false, true, ""},
        {"development build with --dev-store", {"--dev-store", "--store-file", file}, true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The variable stays set through both parse and storeFor, so it does not matter which of
        // them reads it. It is removed straight afterwards so that the next case starts without
        // it.
        if (c.fromEnvironment)
            setenv("KALOVEX_STORE_FILE", file.c_str(), 1);
        zhost::HostOptions options;
        std::string error;
        ASSERT_TRUE(zhost::HostOptions::parse(c.arguments, options, error)) << error;
        testing::internal::CaptureStdout();
        const std::shared_ptr<zhost::IStore> store = HostStore::storeFor(options, c.developmentBuild);
        const std::string log = testing::internal::GetCapturedStdout();
        unsetenv("KALOVEX_STORE_FILE");
        EXPECT_EQ(store->canMakePayments(), c.canPay);
        EXPECT_EQ(log, c.log);
        // A store that cannot pay makes no payment at all.
        if (!c.canPay) {
            EXPECT_EQ(store->addPayment(id("coins100")), 0u);
        }
    }
}

// What the store of a launched program can do, for the given command line.
bool launchedStoreCanPay(std::vector<std::string> arguments)
{
    // Looks at the store from inside the running program, at the moment the application is told
    // that it has launched. By then the store chosen from the command line must be in place.
    class Probe : public zhost::HostAppDelegate {
    public:
        explicit Probe(bool& canPay) : canPay_(canPay) {}
        bool didFinishLaunching(const zhost::LaunchOptions&) override
        {
            canPay_ = zhost::services().store->canMakePayments();
            return true;
        }

    private:
        // The host takes ownership of the probe, so the answer is written through a reference to a
        // local of the caller, which is still there after the run.
        bool& canPay_;
    };
    // Stays false if the launch callback is never reached.
    bool canPay = false;
    // Put in front of the caller's arguments. A single frame without a window lets the run end by
    // itself.
    arguments.insert(arguments.begin(), {"--headless", "--frames", "1"});
    testing::internal::CaptureStdout();
    const int exitCode = zptest::runHostMain(std::move(arguments), std::make_unique<Probe>(canPay));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 0);
    // The loop is shared by the whole process, so what the run left in it must not carry over to
    // the next launch or to a later test.
    zhost::HostRunLoop::main().reset();
    return canPay;
}

TEST_F(HostStoreTest, TheProgramOfADevelopmentBuildReadsTheStoreFile)
{
    // The tests build only in a development build (the top CMakeLists refuses otherwise).
    ASSERT_TRUE(HostStore::isDevelopmentBuild());
    const std::string file = zptest::fixturesDir() + "/dev-store/basic.json";
    EXPECT_TRUE(launchedStoreCanPay({"--store-file", file}));
    EXPECT_TRUE(launchedStoreCanPay({"--dev-store", "--store-file", file}));
    // A malformed file does not stop the launch, as the helper still expects exit code 0. The
    // program simply runs with a store that cannot pay.
    EXPECT_FALSE(launchedStoreCanPay({"--dev-store", "--store-file", zptest::fixturesDir() + "/dev-store/malformed.json"}));
}

TEST_F(HostStoreTest, DevStoreIsASwitch)
{
    zhost::HostOptions options;
    std::string error;
    EXPECT_TRUE(zhost::HostOptions::parse({"--dev-store"}, options, error)) << error;
    EXPECT_TRUE(options.has("dev-store"));
    // An option that is a switch takes no value, so giving it one is a parse error.
    EXPECT_FALSE(zhost::HostOptions::parse({"--dev-store=yes"}, options, error));
}

TEST_F(HostStoreTest, TheDefaultStoreCannotPay)
{
    // Before the application configures one, the process has the store of a device that
    // cannot make purchases.
    const std::shared_ptr<zhost::IStore> store = zhost::services().store;
    EXPECT_FALSE(store->canMakePayments());
    int answers = 0;
    // Even this store answers a request, naming the identifier as invalid, so a caller that waits
    // for the answer is not left hanging.
    store->requestProducts({id("coins100")}, [&](const zhost::ProductsResponse& response) {
        ++answers;
        EXPECT_EQ(response.invalidIdentifiers.size(), 1u);
    });
    pump(1);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(store->addPayment(id("coins100")), 0u);
}

}  // namespace

TEST_F(HostStoreTest, OnlyAPurchaseCarriesAReceiptSignedWithTheKeyInForceAtItsPayment)
{
    auto store = quietStore({{"products", {{"coins100", {{"price", "0.99"}, {"currency", "USD"}}}, {"goldpass", {{"price", "4.99"}}}}},
                             {"results", {{"coins100", "purchased"}, {"goldpass", "cancelled"}}}});
    std::vector<zhost::TransactionUpdate> ended;
    store->setTransactionObserver([&](const zhost::TransactionUpdate& update) {
        // The purchasing step is dropped, which leaves one entry for each payment. The checks
        // below rely on these being in the order in which the payments were made.
        if (update.state != zhost::kTransactionPurchasing)
            ended.push_back(update);
    });
    const std::string kKey = "TheRunsReceiptKeyOfLettersAnd42";
    std::string key;
    // The source captures the variable by reference, so each assignment to key below changes what
    // the store is given from then on.
    HostStore::setReceiptKeySource([&key] { return key; });
    store->addPayment(id("coins100"));  // no key yet: no receipt
    key = kKey;
    store->addPayment(id("coins100"));
    store->addPayment(id("coins100"));
    store->addPayment(id("goldpass"));
    // Cleared before the loop delivers anything. Receipts in the second and third updates can then
    // only come from a key that was taken at addPayment.
    key.clear();
    pump(2);
    // The source is a static setting that refers to a local variable, so it has to go before the
    // test returns. It comes ahead of the first ASSERT because a failing one leaves the test
    // early.
    HostStore::setReceiptKeySource(nullptr);

    ASSERT_EQ(ended.size(), 4u);
    EXPECT_EQ(ended[0].receipt, "");
    EXPECT_EQ(ended[3].receipt, "") << "a cancelled payment proves nothing";
    std::set<std::string> transactions;
    for (const zhost::TransactionUpdate* update : {&ended[1], &ended[2]}) {
        const nlohmann::json receipt = nlohmann::json::parse(update->receipt);
        // The payload is JSON text held in a JSON string. The signature covers these exact bytes,
        // so they are hashed as found; writing the parsed object out again could change spacing or
        // key order.
        const std::string payloadText = receipt["payload"].get<std::string>();
        const nlohmann::json payload = nlohmann::json::parse(payloadText);
        EXPECT_EQ(payload["productID"], id("coins100"));
        EXPECT_EQ(payload["price"], "0.99");
        EXPECT_EQ(payload["currency"], "USD");
        transactions.insert(payload["transactionID"].get<std::string>());
        // Signed with the key that was in force when it was paid, as openssl computes it.
        unsigned char mac[32];
        unsigned int length = 0;
        // HMAC with SHA-256 gives 32 bytes, which fill mac exactly and make 64 hex digits.
        HMAC(EVP_sha256(), kKey.data(), static_cast<int>(kKey.size()),
             reinterpret_cast<const unsigned char*>(payloadText.data()), payloadText.size(), mac, &length);
        std::string hex;
        for (unsigned int i = 0; i < length; ++i) {
            // High half first, in lower case: a byte of 167 gives 167 >> 4 = 10, "a", and then 167
            // & 15 = 7, so "a7".
            hex += "0123456789abcdef"[mac[i] >> 4];
            hex += "0123456789abcdef"[mac[i] & 15];
        }
        EXPECT_EQ(receipt["signature"], hex);
        EXPECT_EQ(fakes_.journal->events("store.payment").back().dump().find(receipt["signature"].get<std::string>()),
                  std::string::npos)
            << "the journal never holds a receipt";
    }
    // The set would hold a single entry if the two purchases of the same product shared an id.
    EXPECT_EQ(transactions.size(), 2u) << "every purchase has a transaction of its own";
}
