// Buying card packs through the game's own queue against the loopback game server: the
// server's prices, stock, limits and refusals word for word, the records and cards it sends,
// and the purchase flow's batch, spinner and callbacks.
#include "../Product/CommandQueueTestKit.h"

#include <algorithm>

#include "Product/ZPProductUserManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "RecordingCrateConfirm.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "ShownTexts.h"
#include "Store/KaloCollectableStoreManager.h"

namespace pack_purchase_test {

using namespace command_queue_kit;

// Buys card packs in two ways: as single commands through buy(), whose answer is compared as text,
// and through the store manager's buyPack, which reports by callback. A pack is named by its
// indices and by its names, and both travel in the command, so a test can make the two disagree.
// Results are read from the last reply, from the client's object store through row(), and from the
// request bodies through sent(). Request and spinner counts add up, so tests take a baseline first
// and compare with it.
struct PackAt {
    int section;
    int item;
    int pack;
    const char* sectionName;
    const char* itemName;
    const char* packName;
    json body() const
    {
        return json{{"sectionIndex", section}, {"itemIndex", item},         {"packIndex", pack},
                    {"sectionName", sectionName}, {"itemName", itemName}, {"packName", packName}};
    }
};
// The indices and names have to match the configuration the game server serves. The coin and
// limited packs share section and item and differ in the pack index; the old pack sits in section
// 2, whose items the client no longer lists.
const PackAt kCoinPack{0, 0, 0, "CARD PACKS", "Demo Packs", "Coin Pack"};
const PackAt kLimitedPack{0, 0, 1, "CARD PACKS", "Demo Packs", "Limited Pack"};
const PackAt kRubyPack{0, 1, 0, "CARD PACKS", "Frontier Packs", "Ruby Pack"};
const PackAt kOldPack{2, 0, 0, "LAST SEASON", "Old Packs", "Old Pack"};

class PackPurchaseTest : public QueueWithGameServer {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then a newly registered user, so limits and rubies start
        // fresh for each test.
        QueueWithGameServer::SetUp();
        registerUser();
    }
    void TearDown() override
    {
        // The hook is static and would outlive the test. PurchasesThatCannotGoThroughSendNothing
        // begins by expecting no confirmation at all, so a hook left over from another test would
        // break it.
        KaloCrateConfirmHook::registerHook(nullptr);
        QueueWithGameServer::TearDown();
    }
    // Reads the client's object store and not the reply, so a check through it also shows that the
    // records the server sent were taken in.
    static ZPRow row(const std::string& table, const std::string& key)
    {
        return ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key);
    }
    // Gives "success..." or "failure " followed by the error. Tests look for the first with
    // rfind("success", 0) == 0, which is a starts-with check.
    std::string buy(const PackAt& pack) { return answerOf("BuyCollectableCardPack", pack.body()); }
    // Returns void because ASSERT macros need a function without a return value.
    void userData() { ASSERT_EQ(answerOf("GetUserData").rfind("success", 0), 0u); }
    // Counts over all request bodies so far, so compare it with an earlier count and not with
    // zero.
    std::size_t sent(const std::string& name) { return zptest::commandsNamed(bodies(), name).size(); }
    static int spinners() { return ZPQuickSpinnerScreen::screen()->requestCount; }
};

TEST_F(PackPurchaseTest, APurchaseChargesTheServersPriceAndSendsTheRecordsAndCards)
{
    userData();
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // Read before the purchase so the price shows as a difference: 510 - 40 = 470. The command's
    // body carries no price, so the 40 has to come from the server.
    const int rubies = user->rubies;
    ASSERT_EQ(rubies, 510) << "the starting rubies and the welcome reward's";
    const std::string answer = buy(kLimitedPack);
    ASSERT_EQ(answer.rfind("success", 0), 0u) << answer;
    EXPECT_EQ(user->rubies, rubies - 40);
    // The sold counters are numbered from one while pack indices start at zero: pack 1 raises
    // bought2, and bought1 stays "0" because pack 0 was not touched.
    EXPECT_EQ(row("KaloCollectableSets", "DemoSet")["bought2"], "1");
    EXPECT_EQ(row("KaloCollectableSets", "DemoSet")["bought1"], "0");
    // The key is built from the set, the card group and the pack's name, joined by underscores
    // after "cardpack".
    EXPECT_EQ(row("KaloPersonalPurchases", "cardpack_DemoSet_Dawn Patrol_Limited Pack")["quantity"], "1");
    // Three cards of the set's group, the guaranteed gold one among them.
    ASSERT_EQ(last["cards"].size(), 3u);
    // At least one gold card is required and not exactly one, as the other two cards may be gold
    // as well.
    int gold = 0;
    for (const json& card : last["cards"]) {
        const ZPRow cardRow = row("KaloCollectableCards", card.get<std::string>());
        EXPECT_EQ(cardRow["groupKey"], "Dawn Patrol");
        gold += cardRow["variantKey"] == "Gold" ? 1 : 0;
        // Each card key in the reply must lead to a catalogue row and to an owned row of the same
        // key.
        EXPECT_TRUE(row("KaloOwnedCollectableCards", card.get<std::string>()).exists);
    }
    EXPECT_GE(gold, 1);
}

TEST_F(PackPurchaseTest, TheServerRefusesWhatItDoesNotSellWordForWord)
{
    // The indices still point at the real coin pack and the name differs by one trailing space, so
    // the refusal shows that names are compared exactly. The next copy does the reverse: a right
    // name with an index that has no pack.
    PackAt renamed = kCoinPack;
    renamed.packName = "Coin Pack ";
    PackAt outOfRange = kCoinPack;
    outOfRange.pack = 7;
    // The error is written without the "failure " prefix, which the loop puts in front.
    struct Case {
        const char* name;
        std::string command;
        json body;
        const char* error;
    };
    // The coin pack appears twice on purpose. Bought with the coin command it is known and fails
    // for lack of coins; sent with the real-money command the same body is an unknown pack.
    const std::vector<Case> cases = {
        {"no coins yet", "BuyCollectableCardPack", kCoinPack.body(), "Error: Not enough coins"},
        {"a name that does not match", "BuyCollectableCardPack", renamed.body(), "Error: Unknown pack"},
        {"no such pack", "BuyCollectableCardPack", outOfRange.body(), "Error: Unknown pack"},
        {"an ended item", "BuyCollectableCardPack", kOldPack.body(), "Error: Unknown pack"},
        {"a pack for coins is not real money", "SetiAPCollectableCardPack", kCoinPack.body(), "Error: Unknown pack"},
        {"no such special", "SetiAPToSpecial", json{{"special", "Nope"}}, "Error: Unknown special"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerOf(c.command, c.body), std::string("failure ") + c.error);
    }
    // The same command with a special that exists succeeds, so "Nope" above was refused for its
    // name and not for the command.
    EXPECT_EQ(answerOf("SetiAPToSpecial", json{{"special", "Starter"}}).rfind("success", 0), 0u);
    EXPECT_EQ(row("KaloCollectableSets", "DemoSet")["bought1"], "0") << "nothing was bought";
}

TEST_F(PackPurchaseTest, StockForEveryoneAndThePlayersOwnLimitAreTheServers)
{
    // Five packs at 50 rubies cost 250, so the player can still pay for a sixth and the refusal
    // that follows comes from the limit, not from the balance.
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(buy(kRubyPack).rfind("success", 0), 0u) << n;
    EXPECT_EQ(buy(kRubyPack), "failure Error: Pack limit reached");
    EXPECT_EQ(row("KaloPersonalPurchases", "cardpack_FrontierSet_Frontier Days_Ruby Pack")["quantity"], "5");

    // Ten of the limited pack for all players; a second player buys what is left.
    for (int n = 0; n < 6; ++n)
        ASSERT_EQ(buy(kLimitedPack).rfind("success", 0), 0u) << n;
    // Six at 40 cost 240, which makes 490 with the ruby packs. Of 510 rubies at most 20 are left,
    // too few for a seventh, while four of the ten are still in stock.
    EXPECT_EQ(buy(kLimitedPack), "failure Error: Not enough rubies");
    // A new user brings new rubies and a new personal limit, but the stock is shared: 10 - 6
    // leaves four. After those four cost 160, the fifth is refused for stock although rubies
    // remain.
    registerUser();
    for (int n = 0; n < 4; ++n)
        ASSERT_EQ(buy(kLimitedPack).rfind("success", 0), 0u) << n;
    EXPECT_EQ(buy(kLimitedPack),
              "failure Error occurred during BuyCollectableCardPack Error: All of these packs have been sold");
    // The counter covers both players: 6 + 4 = 10.
    EXPECT_EQ(row("KaloCollectableSets", "DemoSet")["bought2"], "10");
}

TEST_F(PackPurchaseTest, ABulkBuyIsOneBatchOneSpinnerAndOneSuccess)
{
    userData();
    // Must be registered before buyPack, since a purchase for rubies is refused without a
    // confirmation.
    auto confirm = std::make_shared<zptest::RecordingCrateConfirm>();
    KaloCrateConfirmHook::registerHook(confirm);
    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    // The section of the ended item still counts and keeps its index 2; it is just empty.
    ASSERT_EQ(store->getSectionCount(), 3) << "the served configuration";
    ASSERT_EQ(store->getSection(2)->items.size(), 0u) << "the ended item is not listed";
    const int before = spinners();
    std::vector<json> successes;
    std::vector<std::string> failures;
    // The callbacks write to this test's locals by reference, so the queue has to be idle before
    // the test ends.
    auto onSuccess = [&](const json& reply) { successes.push_back(reply); };
    auto onFailure = [&](const json&, const std::string& message) { failures.push_back(message); };

    // One request more than this, holding three buy commands, is what proves the batch; three
    // separate requests would also have sold three packs.
    const std::size_t requests = bodies().size();
    store->buyPack(0, 1, 0, 3, onSuccess, onFailure);
    // Checked before waiting: the spinner is requested once for the whole batch as soon as buyPack
    // returns, and released by the time the queue is idle.
    EXPECT_EQ(spinners(), before + 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(bodies().size(), requests + 1);
    EXPECT_EQ(zptest::commandsNamed({bodies().back()}, "BuyCollectableCardPack").size(), 3u);
    EXPECT_EQ(spinners(), before);
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0]["cards"].size(), 3u);
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(confirm->asked.size(), 1u);
    EXPECT_EQ(confirm->asked[0].title, "3x RUBY PACK");
    // The confirmation shows the total, 3 x 50, under the quantity and the pack's name in
    // capitals.
    EXPECT_EQ(confirm->asked[0].price, 150);
    EXPECT_EQ(confirm->asked[0].crate, "DailyCrate");
    EXPECT_FALSE(confirm->asked[0].skip);
    EXPECT_EQ(row("KaloPersonalPurchases", "cardpack_FrontierSet_Frontier Days_Ruby Pack")["quantity"], "3");

    // Two more are within the player's limit: the third of this batch is refused, so the last
    // command's failure shows its "ERROR" and calls onFailure once.
    services.messageBox->shown.clear();
    store->buyPack(0, 1, 0, 3, onSuccess, onFailure);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinners(), before);
    // Still the success of the first batch. Although the server sells two of these three packs, a
    // batch whose last command fails reports no success.
    EXPECT_EQ(successes.size(), 1u);
    EXPECT_EQ(failures, std::vector<std::string>{"Error: Pack limit reached"});
    // The other messages are the reveal's: this fixture has no reveal layouts.
    const std::vector<std::string> titles = zptest::messageBoxTitles(*services.messageBox);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "ERROR"), 1);
}

TEST_F(PackPurchaseTest, PurchasesThatCannotGoThroughSendNothing)
{
    userData();
    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    const int before = spinners();
    std::vector<std::string> failures;
    int successes = 0;
    auto onSuccess = [&](const json&) { ++successes; };
    auto onFailure = [&](const json&, const std::string& message) { failures.push_back(message); };
    const std::size_t buys = sent("BuyCollectableCardPack");

    // Without the crate confirmation a rubies purchase is refused with a message.
    store->buyPack(0, 1, 0, 1, onSuccess, onFailure);
    // Looked at straight after buyPack with no waiting, so the refusal has to reach the callback
    // and the message box before the call returns.
    EXPECT_EQ(failures, std::vector<std::string>{"Buying with rubies is not available yet."});
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"Error"});

    // With a confirmation registered, the ruby cases below get past the refusal above and reach
    // the later checks.
    auto confirm = std::make_shared<zptest::RecordingCrateConfirm>();
    KaloCrateConfirmHook::registerHook(confirm);
    // The field yes is what the confirmation answers, and failures is the exact list onFailure
    // must receive; an empty list means it is not called at all.
    struct Case {
        const char* name;
        int section, item, pack, quantity;
        bool yes;
        std::vector<std::string> failures;
    };
    const std::vector<Case> cases = {
        {"declined", 0, 1, 0, 2, false, {"User Cancelled"}},
        // 11 x 50 is more than the 510 rubies, though one pack is not.
        {"more rubies than the balance", 0, 1, 0, 11, true, {"Not enough rubies"}},
        {"no coins for five", 0, 0, 0, 5, true, {}},
        {"quantity zero", 0, 0, 0, 0, true, {}},
        {"no such section", 7, 0, 0, 1, true, {"Invalid section structure"}},
        {"no such item", 0, 5, 0, 1, true, {"Invalid section structure"}},
        {"no such pack", 0, 0, 4, 1, true, {"Invalid item structure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector is shared with the callback, so messages of the previous case have to go
        // first.
        failures.clear();
        confirm->yes = c.yes;
        store->buyPack(c.section, c.item, c.pack, c.quantity, onSuccess, onFailure);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(spinners(), before);
    }
    ASSERT_TRUE(waitUntilIdle());
    // Counted after the queue has run dry, so that a command wrongly queued by a case would have
    // been sent by now and would show.
    EXPECT_EQ(sent("BuyCollectableCardPack"), buys);
    EXPECT_EQ(successes, 0);
}

}  // namespace pack_purchase_test
