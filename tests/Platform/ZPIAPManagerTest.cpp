/*
 * Drives the in-app purchase path from ZPPlatform's static calls through the shared ZPIAPManager
 * to a host store built from a JSON document or a fixture file. The fixture installs a virtual
 * clock, fake services and a counting spinner; a test then picks its store, loads the products and
 * buys. Store answers arrive on turns of the host run loop, so the tests alternate between
 * calling, pumping and checking callbacks, alerts, journal entries and the spinner level. A second
 * group checks how prices and locale names are formatted, using locales found through LOCPATH. The
 * last test puts a receipt verifier between the store's answer and the buyer's callback.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "Foundation/ZPNotificationManager.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostRunLoop.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPCurrencyFormatter.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProduct.h"
#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// The test locales (and, when given, the user's locale) for the life of the object. glibc
// leaks a little of every locale lookup made under LOCPATH, so the leak check looks away
// meanwhile; without LOCPATH, as the program runs, nothing leaks.
class TestLocales {
public:
    explicit TestLocales(const std::string& userLocale = {})
    {
#ifdef __SANITIZE_ADDRESS__
        // Disabling is counted, so the destructor's enable has to match this call one to one.
        __lsan_disable();
#endif
        setenv("LOCPATH", zptest::testLocaleDir().c_str(), 1);
        // Returning early still leaves a fully built object, so the destructor runs. With
        // changedLocale_ false it removes LOCPATH and leaves LC_ALL as it was.
        if (userLocale.empty())
            return;
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        if (const char* was = std::getenv("LC_ALL"))
            previous_ = was;
        changedLocale_ = true;
        setenv("LC_ALL", userLocale.c_str(), 1);
    }
    ~TestLocales()
    {
        // LOCPATH is removed, not put back to an earlier value, so the lifetimes of two such
        // objects must not overlap: the first to end would take the locales away from the other.
        unsetenv("LOCPATH");
        if (changedLocale_ && previous_)
            setenv("LC_ALL", previous_->c_str(), 1);
        else if (changedLocale_)
            unsetenv("LC_ALL");
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
    }
    // A copy would run the destructor a second time, undoing the environment twice and unbalancing
    // the leak check's disable and enable.
    TestLocales(const TestLocales&) = delete;
    TestLocales& operator=(const TestLocales&) = delete;

private:
    bool changedLocale_ = false;
    // Empty means LC_ALL was not set at all, which differs from being set to an empty string. The
    // destructor then unsets it instead of writing "".
    std::optional<std::string> previous_;
};

// The quick spinner as the screens layer will count it.
struct SpinnerCount {
    int shows = 0;
    int hides = 0;
    // Hides that arrive while the level is 0. They are kept out of hides, so the level cannot go
    // negative and an extra hide cannot be masked by a later show.
    int overRemoved = 0;
    int level() const { return shows - hides; }
};

// What the callbacks of a purchase reported. Counting successes and keeping each failure message
// lets a test notice a callback that came twice, not just one that came.
struct Outcomes {
    int successes = 0;
    std::vector<std::string> failures;
};

// Records what it is notified of. The payload is kept as a bare pointer and compared by address,
// never dereferenced.
class ProductsConsumer : public ZPNotificationConsumer {
public:
    void receiveNotification(std::string name, void* payload) override
    {
        names.push_back(name);
        payloads.push_back(payload);
    }
    std::vector<std::string> names;
    std::vector<void*> payloads;
};

// Answers true without opening anything, so a test sees the requested address and no browser
// starts.
class UrlRecorder : public zhost::IUrlOpener {
public:
    bool openURL(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    bool canOpenURL(const std::string&) override { return true; }
    std::vector<std::string> opened;
};

// SetUp leaves the store to the test, because tests differ in what the store knows. The usual
// order is useStore or useBasicStore, then loadProducts, then buy, then pump.
class ZPIAPManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        zhost::HostClock::setCurrent(zhost::HostClock::createVirtual());
        fakes_ = zptest::FakeServices::install();
        // Both lambdas capture the fixture, so TearDown has to replace them before the fixture is
        // destroyed; otherwise the manager would keep calls into a dead object.
        ZPIAPManager::setSpinner({[this] { ++spinner_.shows; },
                                  [this] {
                                      if (spinner_.level() == 0)
                                          ++spinner_.overRemoved;
                                      else
                                          ++spinner_.hides;
                                  }});
    }

    void TearDown() override
    {
        ZPIAPManager::setSpinner({});
        zhost::HostClock::setCurrent(nullptr);
    }

    static std::string basicStorePath() { return zptest::fixturesDir() + "/dev-store/basic.json"; }

    // The store the manager is made over; install before the manager's first use.
    static void useStore(const nlohmann::json& document)
    {
        // Names just the store among the services. ManageSubscriptionOpensTheStorePage relies on
        // this leaving an opener installed earlier in place.
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(document, "test store")});
    }
    static void useBasicStore()
    {
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(basicStorePath())});
    }

    // Turns the run loop a fixed number of times instead of waiting for a result, so a callback
    // that never comes shows up as a failed check and not as a hang.
    static void pump(int iterations = 8)
    {
        for (int i = 0; i < iterations; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    // Starts the product request, lets its answer arrive, and returns what was printed meanwhile.
    // GoogleTest allows one stdout capture at a time, so this must not be called while a test has
    // its own capture open.
    static std::string loadProducts()
    {
        testing::internal::CaptureStdout();
        ZPPlatform::OSNotifyAppReady();
        pump();
        return testing::internal::GetCapturedStdout();
    }

    // The callbacks hold a reference to outcomes, so the caller's object must live until the
    // purchase has ended, which happens in a later pump and not in this call.
    static void buy(const std::string& baseKey, Outcomes& outcomes)
    {
        ZPPlatform::purchaseProduct(
            baseKey, [&outcomes] { ++outcomes.successes; },
            [&outcomes](std::string message) { outcomes.failures.push_back(std::move(message)); });
    }

    zptest::FakeServices fakes_;
    SpinnerCount spinner_;
};

TEST_F(ZPIAPManagerTest, ProductTableKeepsItsOrderAndPrefix)
{
    // The later tests count on this size: the request must carry 30 identifiers, and the invalid
    // count of 26 is worked out from it.
    ASSERT_EQ(ZPProduct::iAPItems.size(), 30u);
    EXPECT_EQ(ZPProduct::iAPItems.front(), "subscription7");
    // Not sorted: the 30-bundle follows the 100-bundle.
    EXPECT_EQ(ZPProduct::iAPItems[19], "salebundle100");
    EXPECT_EQ(ZPProduct::iAPItems[20], "salebundle30");
    EXPECT_EQ(ZPProduct::iAPItems.back(), "rubies14000");
    EXPECT_EQ(ZPProduct::iAPPrefix, "com.kalovex.game.");
    useBasicStore();
    EXPECT_EQ(ZPIAPManager::sharedZPIAPManager()->getIAPProductKeyWithBaseKey("coins100"),
              ZPProduct::iAPPrefix + "coins100");
}

TEST_F(ZPIAPManagerTest, ProductsAreValidOnlyOnceTheStoreHasAnswered)
{
    useBasicStore();
    ProductsConsumer consumer;
    ZPNotificationManager::sharedManager()->subscribeToNotification(ZPIAPManager::kProductsAvailableNotification,
                                                                    &consumer);

    EXPECT_TRUE(ZPPlatform::canMakePurchases());
    // The store can already take payments here, but nothing has been pumped, so no product is
    // known and the price is the "---" placeholder.
    EXPECT_FALSE(ZPPlatform::isProductValid("coins100"));
    EXPECT_EQ(ZPPlatform::getCostStringForProduct("coins100"), "---");

    const std::string log = loadProducts();

    EXPECT_TRUE(ZPPlatform::isProductValid("coins100"));
    EXPECT_TRUE(ZPPlatform::isProductValid("goldpass"));
    // Three different ways to be invalid: named in the store's invalid list, absent from the
    // store's file, and absent from the product table, so never asked about.
    EXPECT_FALSE(ZPPlatform::isProductValid("rubies14000")) << "the store reports it invalid";
    EXPECT_FALSE(ZPPlatform::isProductValid("everything1")) << "the store does not have it";
    EXPECT_FALSE(ZPPlatform::isProductValid("coins999")) << "not in the product table";
    // 30 asked, 4 known: rubies80, coins100, goldpass and subscription30.
    EXPECT_NE(log.find("Invalid product IDs count 26\n"), std::string::npos) << log;
    ASSERT_EQ(consumer.names.size(), 1u);
    EXPECT_EQ(consumer.payloads[0], ZPIAPManager::sharedZPIAPManager());
    // The consumer is a local of this test, so the notification manager must drop its pointer
    // before the test returns.
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(&consumer);

    // The table goes out as one request holding all 30 identifiers, not as one request per
    // product.
    const auto requests = fakes_.journal->events("store.request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["products"].size(), 30u);
}

TEST_F(ZPIAPManagerTest, AnIdentifierReportedInvalidLaterIsDropped)
{
    useBasicStore();
    loadProducts();
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    ASSERT_TRUE(ZPPlatform::isProductValid("coins100"));

    // A second answer is built by hand and passed straight to the manager. It withdraws coins100
    // and adds everything1, while goldpass is in neither list and so shows whether an answer
    // replaces the known products or is merged into them.
    zhost::ProductsResponse later;
    later.invalidIdentifiers = {manager->getIAPProductKeyWithBaseKey("coins100")};
    later.products = {{manager->getIAPProductKeyWithBaseKey("everything1"), "9.99", "USD", "", ""}};
    testing::internal::CaptureStdout();
    manager->productsRequestDidReceiveResponse(later);
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(ZPPlatform::isProductValid("coins100"));
    EXPECT_TRUE(ZPPlatform::isProductValid("everything1"));
    EXPECT_TRUE(ZPPlatform::isProductValid("goldpass")) << "the rest stays";
    // The count belongs to this answer alone: 1, not the 26 of the first answer plus 1.
    EXPECT_EQ(log, "Invalid product IDs count 1\n");
}

TEST_F(ZPIAPManagerTest, AFailedRequestIsLoggedAndStillCompletes)
{
    // In this JSON notation a list whose elements are all pairs led by a string becomes an object,
    // so the doubled braces matter: {{"price", "0.99"}} is an object with one member, while
    // {"price", "0.99"} would be an array of two strings. The store does hold coins100, so its
    // absence afterwards comes from the error.
    useStore({{"products", {{"coins100", {{"price", "0.99"}}}}}, {"requestError", "The network is down"}});
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    ZPPlatform::OSNotifyAppReady();
    int completions = 0;
    std::optional<std::string> error;
    // Starts at a value the handler cannot produce here, so a 0 afterwards proves that the handler
    // ran and was given an empty list.
    std::size_t productCount = 99;
    // Replaces the handler the request set, as a caller of the manager may.
    manager->completionHandler = [&](const std::vector<zhost::StoreProduct>& products,
                                     const std::optional<std::string>& failure) {
        ++completions;
        productCount = products.size();
        error = failure;
    };
    // The handler has to be replaced between the request and this pump: earlier, the request would
    // overwrite it; later, the answer would already have gone to the old one.
    testing::internal::CaptureStdout();
    pump();
    const std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(productCount, 0u);
    EXPECT_EQ(error, std::optional<std::string>("The network is down"));
    EXPECT_NE(log.find("WARNING:  SKProductsRequest failed!The network is down\n"), std::string::npos) << log;
    EXPECT_FALSE(ZPPlatform::isProductValid("coins100"));
}

// One purchase and everything it should leave behind. Zero successes together with an empty
// failures list means that neither callback may run.
struct PurchaseCase {
    const char* baseKey;
    int successes;
    std::vector<std::string> failures;
    const char* alertTitle;  // nullptr = no alert
    const char* alertMessage;
    const char* logLine;  // nullptr = none expected
};

TEST_F(ZPIAPManagerTest, EachOutcomeCallsExactlyOneCallbackAndTakesTheSpinnerDown)
{
    // The order of the rows matters: payments are numbered from 1 as they are made, so
    // subscription30 in fourth place is payment 4, which the check after the loop looks up.
    const std::vector<PurchaseCase> cases = {
        {"coins100", 1, {}, nullptr, nullptr, "Submitting payment\n"},
        {"goldpass", 0, {"User Cancelled iAP"}, nullptr, nullptr, "IAP Cancelled!\n"},
        {"rubies80",
         0,
         {"Unable to connect to iTunes, please try again later!"},
         "Purchase Failed",
         "Payment declined",
         "Purchase Error = Payment declined\n"},
        // A state the manager does not know: no callback, but the spinner goes.
        {"subscription30", 0, {}, nullptr, nullptr, "Submitting payment\n"},
    };
    useBasicStore();
    loadProducts();
    for (const PurchaseCase& c : cases) {
        SCOPED_TRACE(c.baseKey);
        // The store and the manager carry over from row to row, so the recorded alerts and spinner
        // counts are emptied to make each row's numbers its own.
        fakes_.messageBox->shown.clear();
        spinner_ = {};
        Outcomes outcomes;
        testing::internal::CaptureStdout();
        buy(c.baseKey, outcomes);
        EXPECT_EQ(spinner_.level(), 1);
        // A single turn delivers the in-progress report. Pumping more here would run into the
        // outcome and hide whether the spinner survived state 0.
        pump(1);  // in progress
        EXPECT_EQ(spinner_.level(), 1) << "state 0 leaves the spinner up";
        EXPECT_EQ(outcomes.successes, 0);
        // More turns than the outcome needs, so a second callback or a second hide would have time
        // to arrive and break the exact counts below.
        pump(10);  // the outcome, and nothing after it
        const std::string log = testing::internal::GetCapturedStdout();

        EXPECT_EQ(outcomes.successes, c.successes);
        EXPECT_EQ(outcomes.failures, c.failures);
        EXPECT_EQ(spinner_.level(), 0);
        EXPECT_EQ(spinner_.overRemoved, 0);
        if (c.alertTitle) {
            // Stops the test if the count is wrong, because the next two checks read element 0.
            ASSERT_EQ(fakes_.messageBox->shown.size(), 1u);
            EXPECT_EQ(fakes_.messageBox->shown[0].title, std::optional<std::string>(c.alertTitle));
            EXPECT_EQ(fakes_.messageBox->shown[0].message, std::optional<std::string>(c.alertMessage));
        } else {
            EXPECT_TRUE(fakes_.messageBox->shown.empty());
        }
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    EXPECT_TRUE(ZPIAPManager::sharedZPIAPManager()->progressHandlers.count(4) == 1)
        << "an unknown state keeps the payment's handler for its real outcome";
}

TEST_F(ZPIAPManagerTest, APaymentReportedAgainAfterItEndedCallsNothingMore)
{
    useBasicStore();
    loadProducts();
    Outcomes outcomes;
    buy("coins100", outcomes);
    pump();
    ASSERT_EQ(outcomes.successes, 1);

    // The store repeats the outcome (as a queue does after a restart), and sends a late
    // progress report.
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    const std::string identifier = manager->getIAPProductKeyWithBaseKey("coins100");
    // Payment 1 is the one bought above. Its handler went when it ended, so neither the repeated
    // success nor the contradicting failure finds a callback to run or a spinner share to take
    // down; a second hide at level 0 would show up in overRemoved.
    manager->paymentQueueUpdatedTransaction({1, identifier, zhost::kTransactionPurchased, {}, {}});
    manager->paymentQueueUpdatedTransaction({1, identifier, zhost::kTransactionFailed, "again", {}});
    EXPECT_EQ(outcomes.successes, 1);
    EXPECT_TRUE(outcomes.failures.empty());
    EXPECT_EQ(spinner_.level(), 0);
    EXPECT_EQ(spinner_.overRemoved, 0);
}

TEST_F(ZPIAPManagerTest, AnUnknownStateThenTheRealOutcomeTakesTheSpinnerDownOnce)
{
    useStore({{"products", {{"coins100", {{"price", "0.99"}}}}}, {"results", {{"coins100", "purchased"}}}});
    loadProducts();
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    Outcomes outcomes;
    buy("coins100", outcomes);
    // Must be read before pumping. This purchase is the sole pending one, so the first entry is
    // its handler, and the entry disappears once the outcome has been delivered.
    const zhost::PaymentId payment = manager->progressHandlers.begin()->first;
    const std::string identifier = manager->getIAPProductKeyWithBaseKey("coins100");
    // Sent before the store reports anything. The level goes from 1 to 0 here, so the real outcome
    // must still call success but must not hide again: a second hide would make overRemoved 1.
    manager->paymentQueueUpdatedTransaction({payment, identifier, 5, {}, {}});  // e.g. waiting for approval
    EXPECT_EQ(spinner_.level(), 0);
    pump();  // then the store's own purchased
    EXPECT_EQ(outcomes.successes, 1);
    EXPECT_EQ(spinner_.overRemoved, 0);
}

TEST_F(ZPIAPManagerTest, TwoPurchasesKeepTheirOwnHandlersAndTheSpinnerUntilBothEnd)
{
    useBasicStore();
    loadProducts();
    Outcomes coins;
    Outcomes pass;
    // Impossible starting values, here and in the next counter, so a callback that never ran
    // cannot pass for one that saw the expected numbers.
    int levelWhenCoinsEnded = -1;
    std::size_t passEndingsWhenCoinsEnded = 99;
    // Calls purchaseProduct directly because these callbacks must also read the spinner at the
    // moment they run, which buy does not do.
    ZPPlatform::purchaseProduct(
        "coins100",
        [&] {
            ++coins.successes;
            levelWhenCoinsEnded = spinner_.level();
            passEndingsWhenCoinsEnded = pass.successes + pass.failures.size();
        },
        [&](std::string message) { coins.failures.push_back(message); });
    int levelWhenPassEnded = -1;
    ZPPlatform::purchaseProduct(
        "goldpass", [&] { ++pass.successes; },
        [&](std::string message) {
            pass.failures.push_back(message);
            levelWhenPassEnded = spinner_.level();
        });
    // Each purchase holds its own share of the spinner: two buys give 2. The coins100 callback
    // still sees 2 because its share is released just after it returns, goldpass then sees 1, and
    // the level ends at 0.
    EXPECT_EQ(spinner_.level(), 2);
    testing::internal::CaptureStdout();
    pump();
    testing::internal::GetCapturedStdout();

    // coins100 ended first, while goldpass kept the spinner up until it ended too.
    EXPECT_EQ(passEndingsWhenCoinsEnded, 0u);
    EXPECT_EQ(levelWhenCoinsEnded, 2) << "a purchase's share goes right after its callback";
    EXPECT_EQ(levelWhenPassEnded, 1);

    EXPECT_EQ(coins.successes, 1);
    EXPECT_TRUE(coins.failures.empty());
    EXPECT_EQ(pass.successes, 0);
    EXPECT_EQ(pass.failures, std::vector<std::string>{"User Cancelled iAP"});
    EXPECT_EQ(spinner_.level(), 0);
    EXPECT_EQ(spinner_.overRemoved, 0);
    EXPECT_TRUE(ZPIAPManager::sharedZPIAPManager()->progressHandlers.empty());
}

TEST_F(ZPIAPManagerTest, AProductTheStoreHasNotGivenFailsWithoutAPayment)
{
    useBasicStore();
    loadProducts();
    // The keys fail for different reasons: coins999 is not in the product table, the store reports
    // rubies14000 as invalid, and its file lacks everything1. The buyer gets the same message and
    // alert for each.
    for (const std::string key : {"coins999", "rubies14000", "everything1"}) {
        SCOPED_TRACE(key);
        fakes_.messageBox->shown.clear();
        Outcomes outcomes;
        buy(key, outcomes);
        // The failure is delivered from the run loop, so a caller can finish its own setup after
        // purchaseProduct returns before hearing about it.
        EXPECT_TRUE(outcomes.failures.empty()) << "never inside the call";
        pump();
        EXPECT_EQ(outcomes.successes, 0);
        EXPECT_EQ(outcomes.failures, std::vector<std::string>{"Unable to connect to iTunes, please try again later!"});
        EXPECT_EQ(spinner_.level(), 0);
        ASSERT_EQ(fakes_.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes_.messageBox->shown[0].title, std::optional<std::string>("Error Purchasing"));
        EXPECT_EQ(fakes_.messageBox->shown[0].message,
                  std::optional<std::string>(
                      "There was an error trying to to find the product to purchase. Please restart and try again."));
    }
    // Checked after the loop, so it covers all three keys: none of them got as far as a payment in
    // the store.
    EXPECT_TRUE(fakes_.journal->events("store.payment").empty());
    EXPECT_EQ(spinner_.overRemoved, 0);
}

TEST_F(ZPIAPManagerTest, ADeviceThatCannotPayRequestsNothingAndFailsPurchases)
{
    // The store knows coins100 and would report it purchased, so the failure below can come only
    // from payments being switched off.
    useStore({{"canMakePayments", false}, {"products", {{"coins100", {{"price", "0.99"}}}}},
              {"results", {{"coins100", "purchased"}}}});
    EXPECT_FALSE(ZPPlatform::canMakePurchases());
    loadProducts();
    EXPECT_TRUE(fakes_.journal->events("store.request").empty());

    Outcomes outcomes;
    buy("coins100", outcomes);
    pump();
    EXPECT_EQ(outcomes.successes, 0);
    EXPECT_EQ(outcomes.failures, std::vector<std::string>{"Unable to connect to iTunes, please try again later!"});
    EXPECT_EQ(spinner_.level(), 0);
    EXPECT_EQ(spinner_.overRemoved, 0);
    EXPECT_TRUE(fakes_.journal->events("store.payment").empty());
}

TEST_F(ZPIAPManagerTest, AMalformedStoreFileNeverGrantsAPurchase)
{
    const std::string path = zptest::fixturesDir() + "/dev-store/malformed.json";
    // The capture surrounds the construction because the store reads its file, and complains about
    // it, while being made.
    testing::internal::CaptureStdout();
    zhost::installForTest({.store = std::make_shared<zhost::HostStore>(path)});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("HostStore: the store file " + path), std::string::npos) << log;

    loadProducts();
    Outcomes outcomes;
    buy("coins100", outcomes);
    pump();
    EXPECT_FALSE(ZPPlatform::canMakePurchases());
    EXPECT_EQ(outcomes.successes, 0);
    // Checks that one failure arrived, without tying the test to its text. What matters is that an
    // unreadable store turns payments off and does not grant the item.
    EXPECT_EQ(outcomes.failures.size(), 1u);
    EXPECT_EQ(spinner_.level(), 0);
}

TEST_F(ZPIAPManagerTest, EmptyCallbacksAreSkipped)
{
    useBasicStore();
    loadProducts();
    testing::internal::CaptureStdout();
    // The three calls reach different empty callbacks: coins100 succeeds with no success callback,
    // goldpass is cancelled with no failure callback, and coins999 fails on lookup with none
    // given. Calling an empty std::function would throw, so each of these paths needs its own
    // check.
    ZPPlatform::purchaseProduct("coins100", nullptr, nullptr);
    ZPPlatform::purchaseProduct("goldpass", [] {}, nullptr);
    ZPIAPManager::buyItemWithSuffix("coins999");
    pump();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(spinner_.level(), 0);
    EXPECT_EQ(spinner_.overRemoved, 0);
}

TEST_F(ZPIAPManagerTest, ARestoreGivesNoPurchaseCallbackAgain)
{
    useBasicStore();
    loadProducts();
    Outcomes outcomes;
    testing::internal::CaptureStdout();
    buy("coins100", outcomes);
    pump();
    ZPPlatform::restorePurchases();
    pump();
    testing::internal::GetCapturedStdout();

    // Still 1 after the restore: the handler of coins100 went with its first outcome. The restore
    // covers goldpass and subscription30 and leaves coins100 out.
    EXPECT_EQ(outcomes.successes, 1);
    EXPECT_TRUE(outcomes.failures.empty());
    const auto restores = fakes_.journal->events("store.restore");
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_EQ(restores[0]["products"], nlohmann::json({"goldpass", "subscription30"}));
    EXPECT_EQ(spinner_.level(), 0);
}

TEST_F(ZPIAPManagerTest, ManageSubscriptionOpensTheStorePage)
{
    auto opener = std::make_shared<UrlRecorder>();
    zhost::Services services;
    // The test keeps its own reference to the opener, since the services object is moved away on
    // the next line and the record is read at the end.
    services.urlOpener = opener;
    zhost::installForTest(std::move(services));
    useBasicStore();
    ZPPlatform::manageSubscription();
    ZPPlatform::refetchProductDetails();  // does nothing
    EXPECT_EQ(opener->opened, std::vector<std::string>{ZPIAPManager::kManageSubscriptionsURL});
    EXPECT_TRUE(fakes_.journal->events("store.request").empty());
}

// ---------------------------------------------------------------------------------------
// Prices

struct PriceCase {
    const char* locale;
    const char* price;
    const char* currency;  // the product's; "" = the locale's own
    bool removeUnicodeCurrency;
    const char* expected;
};

TEST_F(ZPIAPManagerTest, PricesFollowTheLocale)
{
    // Halves go to the even cent: 0.125 lies between 0.12 and 0.13 and becomes 0.12, 0.135 becomes
    // 0.14, and 0.1251 is past the half and becomes 0.13. The carry can run through the whole
    // number, as when 999.995 becomes 1,000.00. Yen are shown without decimals, so 120 stays 120.
    const std::vector<PriceCase> cases = {
        {"en_US.UTF-8", "0.99", "", false, "$0.99"},
        {"en_US.UTF-8", "1234.5", "USD", false, "$1,234.50"},
        {"en_US.UTF-8", "1234567", "", false, "$1,234,567.00"},
        {"de_DE.UTF-8", "0.99", "", false, "0,99 \u20AC EUR"},
        {"de_DE.UTF-8", "1234567.891", "EUR", false, "1.234.567,89 \u20AC EUR"},
        // A store price in another currency than the user's keeps its own currency.
        {"de_DE.UTF-8", "0.99", "USD", false, "0,99 $ USD"},
        {"en_US.UTF-8", "120", "JPY", false, "\u00A5120"},
        {"en_US.UTF-8", "4.99", "CHF", false, "CHF4.99"},
        // Rounded half to even, as the platform's formatter does.
        {"en_US.UTF-8", "0.125", "", false, "$0.12"},
        {"en_US.UTF-8", "0.135", "", false, "$0.14"},
        {"en_US.UTF-8", "0.1251", "", false, "$0.13"},
        {"en_US.UTF-8", "999.995", "", false, "$1,000.00"},
        {"en_US.UTF-8", "007", "", false, "$7.00"},
        // The international symbol in place of any symbol but "$".
        {"de_DE.UTF-8", "0.99", "", true, "0,99  EUR  EUR"},
        {"en_US.UTF-8", "0.99", "", true, "$0.99"},
        // A locale the system lacks formats plainly and still names the currency.
        {"xx_YY.UTF-8", "0.99", "USD", false, "$0.99 USD"},
        {"C", "0.99", "", false, "0.99"},
        // Not a price.
        {"en_US.UTF-8", "abc", "", false, "---"},
        {"en_US.UTF-8", "-1", "", false, "---"},
        {"en_US.UTF-8", ".5", "", false, "---"},
    };
    useBasicStore();
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    // Made without a user locale because each row passes its locale by name; what is needed here
    // is that the names can be found.
    TestLocales locales;
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.price + " " + c.currency);
        EXPECT_EQ(manager->localizedPrice(c.price, c.locale, c.removeUnicodeCurrency, c.currency), c.expected);
    }
}

TEST_F(ZPIAPManagerTest, AReplacedSymbolDoesNotCarryOverToTheNextPrice)
{
    useBasicStore();
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    TestLocales locales;
    // The replacing call comes first on purpose. If the manager kept the swapped symbol, the next
    // call for the same locale would show it again, and the third checks the same across a change
    // of locale.
    EXPECT_EQ(manager->localizedPrice("0.99", "de_DE.UTF-8", true), "0,99  EUR  EUR");
    EXPECT_EQ(manager->localizedPrice("0.99", "de_DE.UTF-8", false), "0,99 \u20AC EUR");
    EXPECT_EQ(manager->localizedPrice("0.99", "en_US.UTF-8", false), "$0.99");
}

TEST_F(ZPIAPManagerTest, TheProductListShowsPricesInTheUsersLocale)
{
    useStore({{"products",
               {{"coins100", {{"price", "0.99"}}},
                {"goldpass", {{"price", "4.99"}, {"currency", "USD"}}},
                {"rubies80", {{"price", "1999"}, {"currency", "EUR"}}}}}});
    // Loaded once, before either locale is set. The same products then give German and American
    // texts, so the price must be formatted when asked for and not when the store answers.
    // coins100 names no currency and therefore changes from euro to dollar, while goldpass stays
    // in dollars.
    loadProducts();
    struct Row {
        const char* baseKey;
        const char* german;
        const char* american;
    };
    const std::vector<Row> rows = {
        {"coins100", "0,99 \u20AC EUR", "$0.99"},
        {"goldpass", "4,99 $ USD", "$4.99"},
        {"rubies80", "1.999,00 \u20AC EUR", "\u20AC1,999.00"},
        {"everything1", "---", "---"},
    };
    {
        // The braces end this object before the next one starts, so that LC_ALL and LOCPATH are
        // restored in between.
        TestLocales german("de_DE.UTF-8");
        for (const Row& row : rows)
            EXPECT_EQ(ZPPlatform::getCostStringForProduct(row.baseKey), row.german) << row.baseKey;
    }
    {
        TestLocales american("en_US.UTF-8");
        for (const Row& row : rows)
            EXPECT_EQ(ZPPlatform::getCostStringForProduct(row.baseKey), row.american) << row.baseKey;
    }
}

TEST(ZPCurrencyFormatter, LocaleIdentifiersDropTheCharacterSet)
{
    // The part from the dot up to an at sign is cut and the modifier stays: de_DE.utf8@euro
    // becomes de_DE@euro. Names without a dot, the empty one included, pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"en_US.UTF-8", "en_US"}, {"en_US", "en_US"}, {"de_DE.utf8@euro", "de_DE@euro"}, {"C", "C"}, {"", ""},
    };
    for (const auto& [name, identifier] : names)
        EXPECT_EQ(ZPCurrencyFormatter::identifierForLocaleName(name), identifier) << name;
}

TEST(ZPCurrencyFormatter, TheCurrentLocaleComesFromTheEnvironmentInOrder)
{
    // After the loop these pointers serve just to tell whether a variable was set. Its text is
    // kept in copies, because changing the environment may invalidate what getenv returned.
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MONETARY", "LANG"};
    std::string copies[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        copies[i] = saved[i] ? saved[i] : "";
        unsetenv(names[i]);
    }
    EXPECT_EQ(ZPCurrencyFormatter::currentLocaleName(), "C");
    // Set from the weakest to the strongest, leaving the earlier ones in place, so each step
    // proves that the new variable overrides those before it. With none set, the result is "C".
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(ZPCurrencyFormatter::currentLocaleName(), "fr_FR.UTF-8");
    setenv("LC_MONETARY", "de_DE.UTF-8", 1);
    EXPECT_EQ(ZPCurrencyFormatter::currentLocaleName(), "de_DE.UTF-8");
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(ZPCurrencyFormatter::currentLocaleName(), "en_US.UTF-8");
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], copies[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace

TEST_F(ZPIAPManagerTest, WithAVerifierAPurchaseEndsOnlyWhenItsReceiptIsVerifiedOrRefused)
{
    // The development store signs with the key the settings hold (a local server's run secret).
    ZPEnvironmentManager::sharedManager()->setData(std::string("AKeyForTheTestsReceipts"),
                                                   ZPIAPManager::kReceiptKeySetting,
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    useBasicStore();
    loadProducts();
    // A verifier call held open: the test keeps both answers and gives one when it chooses, as a
    // server would after some delay.
    struct Asked {
        std::string product;
        std::string receipt;
        std::function<void()> verified;
        std::function<void(std::string)> refused;
    };
    std::vector<Asked> asked;
    ZPIAPManager::setReceiptVerifier([&asked](const std::string& product, const std::string& receipt,
                                              std::function<void()> verified, std::function<void(std::string)> refused) {
        asked.push_back({product, receipt, std::move(verified), std::move(refused)});
    });
    // coins100 is bought twice so that one purchase can be granted and the other refused, and so
    // that the receipts of two payments for the same product can be compared.
    Outcomes granted, refused, cancelled;
    testing::internal::CaptureStdout();
    buy("coins100", granted);
    buy("coins100", refused);
    buy("goldpass", cancelled);
    pump(10);
    ASSERT_EQ(asked.size(), 2u) << "only the purchases are verified";
    EXPECT_EQ(asked[0].product, "coins100");
    EXPECT_NE(asked[0].receipt.find("\"signature\""), std::string::npos) << asked[0].receipt;
    EXPECT_NE(asked[0].receipt, asked[1].receipt);
    EXPECT_EQ(cancelled.failures, std::vector<std::string>{"User Cancelled iAP"});
    EXPECT_EQ(granted.successes + refused.successes, 0) << "no purchase succeeds before the verifier answers";
    // Three purchases raised the spinner to 3 and the cancelled one released its share, which
    // leaves 2. Each answer below takes one more.
    EXPECT_EQ(spinner_.level(), 2) << "the spinner stays while the server checks";

    // Both answers are given without pumping afterwards, so the buyer's callback and the spinner's
    // hide have to happen inside these calls.
    asked[0].verified();
    asked[1].refused("Error: Invalid receipt");
    const std::string log = testing::internal::GetCapturedStdout();
    // The verifier refers to the local list asked, so it is taken out before that list is
    // destroyed.
    ZPIAPManager::setReceiptVerifier(nullptr);
    EXPECT_EQ(granted.successes, 1);
    EXPECT_TRUE(granted.failures.empty());
    EXPECT_EQ(refused.successes, 0);
    EXPECT_EQ(refused.failures, std::vector<std::string>{"Error: Invalid receipt"});
    EXPECT_NE(log.find("Purchase not granted = Error: Invalid receipt"), std::string::npos) << log;
    EXPECT_EQ(spinner_.level(), 0);
    EXPECT_EQ(spinner_.overRemoved, 0);
}
