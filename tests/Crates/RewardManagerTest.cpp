/*
 * Follows a reward from the server's JSON through the manager's raw list, queue and block counter
 * to the screen that shows it. The counter drives the flow: while it is above 0 rewards wait, and
 * lowering it to 0 hands the next one to the reveal or the currency screen, which raises it again
 * until it closes. The tests raise and lower the counter by hand, close the reveal with
 * closeReveal, and read the trail of names that raised it. A local HTTPS server collects the
 * analytics events, and a recording hook the season task calls.
 */
#include "RewardScreensKit.h"

#include <chrono>

#include "Cards/KaloRewardSeams.h"
#include "MainThreadPump.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Networking/ZPNetworkThread.h"
#include "Platform/ZPEnvironmentManager.h"
#include "TestHttpsServer.h"
#include "TestFiles.h"

namespace reward_manager_test {

using namespace zptest::rewards;

// Records what the season pass would be told.
struct RecordingSeasonTasks : KaloSeasonTaskHook {
    void progressCollectTasks(const std::vector<std::string>& received) override { collected.push_back(received); }
    void progressTradeTasks(const std::vector<std::string>& given, const std::vector<std::string>& received) override
    {
        // The pair holds the cards given first and the cards received second.
        traded.push_back({given, received});
    }
    void progressMergeTasks(const std::vector<std::string>& consumed) override { merged.push_back(consumed); }
    // One inner list per call, so a test can tell one call with two cards from two calls with one.
    std::vector<std::vector<std::string>> collected;
    std::vector<std::vector<std::string>> merged;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> traded;
};

// Adds a local analytics endpoint to the reward screens fixture and removes the season hook after
// the test.
class RewardManagerTest : public RewardScreensFixture {
protected:
    void SetUp() override
    {
        RewardScreensFixture::SetUp();
        // A fatal failure in the base set-up returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        // The network thread has to accept the test server's certificate, and the reply has to be
        // in place before the first event is posted.
        ZPNetworkThread::setCAFile(analytics.caFile());
        analytics.setReply("/track", {});
        auto* environment = ZPEnvironmentManager::sharedManager();
        // Points the helper's token and endpoint keys at this test's server, so events do not go
        // to a real one.
        environment->setData("project-token", ZPMixpanelHelper::kTokenKey, ZPEnvironmentManagerDataLevel::Temporary);
        environment->setData(analytics.url("/track"), ZPMixpanelHelper::kEndpointKey,
                             ZPEnvironmentManagerDataLevel::Temporary);
    }

    void TearDown() override
    {
        // The hook is registered globally and would otherwise outlive the test and record the next
        // one's rewards.
        KaloSeasonTaskHook::registerHook(nullptr);
        RewardScreensFixture::TearDown();
    }

    // A reward with a card, so it goes to the reveal; its message tells it apart.
    static json cardReward(const std::string& message, const std::string& card = "c1")
    {
        json reward = json::parse(R"({"command": "GotReward", "KaloCollectableCards": []})");
        reward["KaloCollectableCards"].push_back(card);
        reward["message"] = message;
        return reward;
    }

    // Messages in the order of the hand-over, so a comparison shows a wrong order as well as a
    // reward shown twice.
    std::vector<std::string> revealedMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& reward : revealed)
            messages.push_back(reward->message);
        return messages;
    }

    // The analytics events posted, once count of them have arrived.
    std::vector<json> analyticsEvents(std::size_t count)
    {
        using namespace std::chrono_literals;
        // The wait ends at count or more.
        EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return analytics.requestCount() >= count; }));
        // Gives a surplus event time to arrive, so that a caller's check of the size can catch it.
        zptest::pumpMainThreadFor(200ms);
        // An event travels as JSON text in the "data" field of a posted form.
        std::vector<json> events;
        for (const auto& request : analytics.requests())
            events.push_back(json::parse(zptest::TestHttpsServer::parseForm(request.body).at("data")));
        return events;
    }

    // New for each test, so the request count starts at 0.
    zptest::TestHttpsServer analytics;
};

}  // namespace reward_manager_test

using namespace reward_manager_test;

TEST_F(RewardManagerTest, RewardsOfTheStartUpWaitRawAndAreShownOneAfterAnotherOnceItEnds)
{
    // The reset holds a block of its own, and until start-up has completed arrivals stay in the
    // raw list as JSON.
    manager()->reset();
    for (const char* message : {"one", "two", "three"})
        manager()->addRewardFromJson(cardReward(message));
    EXPECT_EQ(manager()->pendingRawRewards.size(), 3u);
    EXPECT_TRUE(manager()->rewardQueue.empty());
    EXPECT_TRUE(revealed.empty());

    // Completion queues the three raw rewards and lowers the reset's block. The first is handed
    // over and its screen raises the counter again, which leaves two in the queue.
    manager()->completeWithoutErrors();
    EXPECT_TRUE(manager()->isEnabled);
    EXPECT_TRUE(manager()->pendingRawRewards.empty());
    EXPECT_EQ(revealedMessages(), std::vector<std::string>{"one"});
    EXPECT_EQ(manager()->rewardQueue.size(), 2u);
    closeReveal();
    EXPECT_EQ(revealedMessages(), (std::vector<std::string>{"one", "two"}));
    closeReveal();
    // With the queue empty, this close shows nothing and only brings the counter back to 0.
    closeReveal();
    EXPECT_EQ(revealedMessages(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(manager()->blockRewardHandling, 0);
    EXPECT_TRUE(manager()->rewardQueue.empty());
}

// Raw rewards turn into queued ones at any decrement, even one that leaves a block held.
TEST_F(RewardManagerTest, RawRewardsAreQueuedAtAnyDecrement)
{
    manager()->reset();
    manager()->incrementBlockRewardHandling("SpinShow");
    manager()->incrementBlockRewardHandling("Trivia");
    manager()->addRewardFromJson(cardReward("raw"));
    manager()->decrementBlockRewardHandling("Trivia");
    EXPECT_TRUE(manager()->pendingRawRewards.empty());
    EXPECT_EQ(manager()->rewardQueue.size(), 1u);
    // The reset, SpinShow and Trivia make 3, and one decrement leaves 2.
    EXPECT_EQ(manager()->blockRewardHandling, 2);
    EXPECT_TRUE(revealed.empty());
}

TEST_F(RewardManagerTest, EachRewardArrivingBehindABlockIsReportedWithTheTrailAndShownWhenItIsLowered)
{
    startUp();
    manager()->incrementBlockRewardHandling("SpinShow");
    // An entry is the counter after the increment and the name given, so the trail tells who holds
    // the block.
    EXPECT_EQ(manager()->blockTrail, "1:SpinShow;");
    manager()->addRewardFromJson(cardReward("first"));
    manager()->addRewardFromJson(cardReward("second"));
    EXPECT_EQ(manager()->rewardQueue.size(), 2u);
    EXPECT_TRUE(revealed.empty());
    // One event for each arrival, not one for the block as a whole.
    const std::vector<json> events = analyticsEvents(2);
    ASSERT_EQ(events.size(), 2u);
    for (const json& event : events) {
        EXPECT_EQ(event["event"], "Error_RewardDidNotShow");
        EXPECT_EQ(event["properties"]["DebugInformation"], "1:SpinShow;");
    }

    // The name need not match the one that raised the block; only the counter decides.
    manager()->decrementBlockRewardHandling("SpinTimeUp");
    EXPECT_EQ(revealedMessages(), std::vector<std::string>{"first"});
    EXPECT_EQ(manager()->blockTrail, "1:RewardsStart;") << "cleared when the counter was back at 0";
}

TEST_F(RewardManagerTest, ASurplusDecrementIsAlertedAndClampedAndAProcessCallWhileBlockedOrEmptyIsRefused)
{
    startUp();
    // The counter is 0 after start-up, so this decrement has no increment to undo. Were it to
    // reach -1, the next increment would only bring it to 0 and would hold nothing back.
    EXPECT_EQ(loggedLines([&] { manager()->decrementBlockRewardHandling("SpinFail"); }),
              std::vector<std::string>{"KaloRewardManager decrementBlockRewardHandling: Attempted to decrement "
                                       "BlockRewardHandling to a negative value. Resetting to zero."});
    EXPECT_EQ(manager()->blockRewardHandling, 0);
    EXPECT_EQ(manager()->blockTrail, "");

    // An empty queue is refused with a log line alone: the event count at the end of the test
    // leaves no room for an event from here.
    EXPECT_EQ(loggedLines([&] { manager()->processNextReward(); }),
              std::vector<std::string>{"KaloRewardManager processNextReward: Attempted to process a reward, but the "
                                       "rewards queue is empty."});

    // The arrival behind the block posts one event and the refused call a second. The refused
    // reward stays in the queue and is not lost.
    manager()->incrementBlockRewardHandling("Trivia");
    manager()->addRewardFromJson(cardReward("held"));
    EXPECT_EQ(loggedLines([&] { manager()->processNextReward(); }),
              std::vector<std::string>{"KaloRewardManager processNextReward: Attempted to process a reward while "
                                       "reward handling is blocked."});
    EXPECT_EQ(manager()->rewardQueue.size(), 1u);
    EXPECT_TRUE(revealed.empty());
    EXPECT_EQ(analyticsEvents(2).size(), 2u) << "the blocked arrival and the refused call";
}

TEST_F(RewardManagerTest, ASilentRewardIsNotShownButAdvancesTheSeasonTasksAndTheNextIsShownAtOnce)
{
    auto tasks = std::make_shared<RecordingSeasonTasks>();
    // The test keeps its own pointer to the hook to read the records afterwards.
    KaloSeasonTaskHook::registerHook(tasks);
    startUp();
    manager()->incrementBlockRewardHandling("BulkBuyStart");
    json silent = cardReward("silent", "c7");
    silent["isSilent"] = true;
    manager()->addRewardFromJson(silent);
    json trade = cardReward("trade", "c8");
    // Exchanged cards make the reward a trade: c2 and c3 given and c8 received go to the trade
    // tasks, and the collect tasks see only the silent reward's c7.
    trade["ExchangedCards"] = json::array({"c2", "c3"});
    manager()->addRewardFromJson(trade);
    // A silent reward raises no block, so this one decrement passes it and goes on to the trade.
    manager()->decrementBlockRewardHandling("BulkBuyEnd");

    EXPECT_EQ(revealedMessages(), std::vector<std::string>{"trade"});
    EXPECT_EQ(tasks->collected, std::vector<std::vector<std::string>>{{"c7"}});
    ASSERT_EQ(tasks->traded.size(), 1u);
    EXPECT_EQ(tasks->traded[0].first, (std::vector<std::string>{"c2", "c3"}));
    EXPECT_EQ(tasks->traded[0].second, std::vector<std::string>{"c8"});

    // Without the season pass the call is a logged no-op.
    KaloSeasonTaskHook::registerHook(nullptr);
    // The trade's reveal still holds the block; without this close the next reward would only be
    // queued.
    closeReveal();
    const std::string log = zptest::capturedStdout([&] { manager()->addRewardFromJson(cardReward("later")); });
    EXPECT_NE(log.find("KaloRewardSeams: no hook is registered for the season pass; no collect task advances"),
              std::string::npos)
        << log;
}

TEST_F(RewardManagerTest, CoinsAndReticlesGoToTheCurrencyScreenAndEverythingElseToTheReveal)
{
    startUp();
    struct Case {
        const char* json;
        bool reveal;
    };
    // Gold coins, a reticle, or new stickers with clan coins lead to the currency screen. Adding
    // totalRubies to the same gold coins turns the reward to the reveal, as do event currency and
    // a title.
    const std::vector<Case> cases = {
        {R"({"goldCoins": 25, "totalGoldCoins": 25})", false},
        {R"({"goldCoins": 25, "totalGoldCoins": 25, "totalRubies": 5})", true},
        {R"({"KaloReticle": {"Dot": 0}})", false},
        {R"({"totalEventCurrency": 3})", true},
        {R"({"KaloProfileTitle": {"Ace": 0}})", true},
        {R"({"newStickers": {"s": 1}, "clanCoins": 4})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Leaves only this case's reward to count.
        revealed.clear();
        manager()->addRewardFromJson(json::parse(c.json));
        EXPECT_EQ(revealed.size(), c.reveal ? 1u : 0u);
        // The name in the trail tells which of the two screens took the reward.
        EXPECT_EQ(manager()->blockTrail, c.reveal ? "1:RewardsStart;" : "1:CurrencyStart;");
        if (c.reveal) {
            closeReveal();
            continue;
        }
        settle();
        EXPECT_TRUE(shown("CurrencyReceivedScreen"));
        // The screen leaves by itself once nothing is left to count.
        currency()->reward->goldCoins = 0;
        currency()->reward->totalRubies = 0;
        // Fatal, because a screen still up would hold the block and the next case's reward would
        // only be queued.
        ASSERT_TRUE(framesUntil([&] { return !shown("CurrencyReceivedScreen"); }));
        EXPECT_EQ(manager()->blockRewardHandling, 0);
    }
}

TEST_F(RewardManagerTest, ABulkMergeShowsTheSummedRewardOfItsBatchOnOneScreen)
{
    startUp();
    // Keeps the ten rewards in the queue; without the block the first would be shown as soon as it
    // arrived.
    manager()->incrementBlockRewardHandling("BulkMergeStart");
    for (int i = 0; i < 10; ++i) {
        json reward = cardReward("merge", "card" + std::to_string(i));
        reward["totalGoldCoins"] = 10;
        manager()->addRewardFromJson(reward);
    }
    // Merging has to come before the decrement, which would otherwise show the first reward alone.
    // Ten rewards of 10 coins and one card each become one with 100 coins and ten cards, in order
    // of arrival.
    manager()->mergeQueuedRewards();
    ASSERT_EQ(manager()->rewardQueue.size(), 1u);
    manager()->decrementBlockRewardHandling("BulkMergeEnd");
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0]->totalGoldCoins, 100);
    EXPECT_EQ(revealed[0]->collectableCards.size(), 10u);
    EXPECT_EQ(revealed[0]->collectableCards.front(), "card0");
    manager()->mergeQueuedRewards();
    EXPECT_TRUE(manager()->rewardQueue.empty()) << "merging an empty queue changes nothing";
}

// The server has credited queued rewards already, so a lifecycle reset keeps them: they wait
// behind its block and are shown once start-up completes again.
TEST_F(RewardManagerTest, ALaterResetKeepsTheQueuedRewardsAndTheManagerEnabled)
{
    startUp();
    manager()->incrementBlockRewardHandling("SpinShow");
    manager()->addRewardFromJson(cardReward("credited"));
    // SpinShow had the counter at 1 and the reset leaves it at 1, not 2: earlier blocks are
    // replaced by the reset's own, so the single completeWithoutErrors below is enough to reach 0.
    manager()->reset();
    EXPECT_EQ(manager()->blockRewardHandling, 1);
    EXPECT_TRUE(manager()->isEnabled);
    EXPECT_EQ(manager()->rewardQueue.size(), 1u);
    manager()->addRewardFromJson(cardReward("after reset"));
    EXPECT_TRUE(manager()->pendingRawRewards.empty()) << "queued, not kept raw";
    EXPECT_EQ(manager()->rewardQueue.size(), 2u);
    EXPECT_TRUE(revealed.empty());

    manager()->completeWithoutErrors();
    EXPECT_EQ(revealedMessages(), std::vector<std::string>{"credited"});
    closeReveal();
    EXPECT_EQ(revealedMessages(), (std::vector<std::string>{"credited", "after reset"}));
}

TEST_F(RewardManagerTest, WithoutTheRevealScreenARewardIsLoggedAndTheQueueGoesOn)
{
    // Takes out the link the fixture installed.
    KaloRewardManager::links().showRewardsReceived = nullptr;
    startUp();
    // Both rewards have to be waiting before the decrement, to show that one pass goes on from the
    // cards to the coins.
    manager()->incrementBlockRewardHandling("SpinShow");
    manager()->addRewardFromJson(cardReward("cards"));
    manager()->addRewardFromJson(json::parse(R"({"goldCoins": 5, "totalGoldCoins": 5})"));
    // A reward without a screen raises no block, so the queue is not left waiting for a close that
    // can't come.
    const std::string log = zptest::capturedStdout([&] { manager()->decrementBlockRewardHandling("SpinTimeUp"); });
    EXPECT_NE(
        log.find("KaloRewardManager: no link is installed for the reward reveal screen; the reward is not shown."),
        std::string::npos)
        << log;
    EXPECT_TRUE(manager()->rewardQueue.empty());
    EXPECT_EQ(manager()->blockTrail, "1:CurrencyStart;") << "the coins behind it reach the currency screen";
}
